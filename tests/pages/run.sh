#!/usr/bin/env bash
# Page tests: the shell page (bar, side, panel frame), the content-page bridge
# and the extension popup shim, run in Node's test runner over jsdom. The
# interface's documents are put together as the build does it (cmake -P
# cmake/assemble.cmake), so cmake is needed too.
set -euo pipefail
cd "$(dirname "$0")"
npm ci --no-audit --no-fund --loglevel=error
exec node --test ./*.test.js
