#!/usr/bin/env bash
# Builds the Debian package of vesk into build/ (the program stripped, its
# menu entry, icons and AppStream data) and checks it: its control data, the
# files it installs, the menu entry and AppStream data validated, and the
# installed program started on a page (tests/package/check_deb.sh).
# Prints the package's path.
set -euo pipefail
cd "$(dirname "$0")/.."
# Only the package's path goes to the standard output.
scripts/deps.sh >&2
scripts/build.sh >&2
(cd build && cpack -G DEB >/dev/null)
deb=$(ls -t build/vesk_*.deb | head -1)
tests/package/check_deb.sh "$deb" >&2
echo "$deb"
