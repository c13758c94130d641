#!/usr/bin/env bash
# Installs what is missing, builds, and starts vesk with the given arguments.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
# A build is a portable copy: it keeps its data beside it, not the installer.
mkdir -p build/Vesk-data
exec build/vesk "$@"
