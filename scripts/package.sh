#!/usr/bin/env bash
# Builds the Debian package of vesk into build/ and checks it: the package
# itself, its menu entry and its AppStream data.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
(cd build && cpack -G DEB >/dev/null)
deb=$(ls -t build/vesk_*.deb | head -1)
dpkg-deb --info "$deb" >/dev/null
check=$(mktemp -d)
trap 'rm -rf "$check"' EXIT
dpkg-deb -x "$deb" "$check"
test -x "$check/usr/bin/vesk"
desktop-file-validate "$check/usr/share/applications/vesk.desktop"
appstreamcli validate --no-net "$check/usr/share/metainfo/io.github.k7mo.vesk.metainfo.xml"
for s in 16 32 48 64 128 256; do test -s "$check/usr/share/icons/hicolor/${s}x${s}/apps/vesk.png"; done
echo "$deb"
