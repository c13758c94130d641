#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors, and runs every
# test: unit tests, engine tests and end-to-end tests (the GUI ones under
# xvfb-run), and the Debian package built, unpacked, checked and started.
# Then a second build with ASan + UBSan runs the unit tests again, and every
# fuzz target runs a short while on its corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh

echo "== build"
scripts/build.sh -DVESK_WERROR=ON

echo "== unit tests"
(cd build && ctest -L unit --output-on-failure -j2)

echo "== page script tests (Node)"
tests/pages/run.sh

echo "== engine tests (WebKitGTK under Xvfb)"
# A session bus with a fresh, unlocked login keyring, for the vault's
# Secret Service key.
keyring_home=$(mktemp -d)
mkdir -p "$keyring_home/.local/share/keyrings"
printf 'login' > "$keyring_home/.local/share/keyrings/default"
HOME="$keyring_home" xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- bash -c \
  'eval "$(printf vesk-test | gnome-keyring-daemon --unlock --components=secrets)";
   # One process per test: a test that ends a web process on purpose leaves
   # WebKit unfit for the next web context of the same process (the program
   # itself has only one), and each test makes its own.
   status=0
   for t in $(build/vesk_engine --gtest_list_tests | awk "/^[^ ]/ {s=\$1} /^  / {print s \$1}"); do
     VESK_KEYRING_TEST=1 build/vesk_engine --gtest_filter="$t" --gtest_brief=1 || { echo "FAILED: $t"; status=1; }
   done
   exit $status'
rm -rf "$keyring_home"


echo "== end-to-end tests (the real vesk under Xvfb)"
xvfb-run -a -s "-screen 0 1600x1000x24" python3 tests/e2e/run.py build/vesk

echo "== sound tests (the real vesk beside a private PulseAudio server)"
xvfb-run -a -s "-screen 0 1600x1000x24" tests/e2e/pulse_session.sh python3 tests/e2e/sound.py build/vesk

echo "== Debian package (built from build/, unpacked, checked and started)"
scripts/package.sh

if [ "${VESK_SKIP_SANITIZE:-}" != "1" ]; then
  echo "== unit tests with ASan + UBSan"
  VESK_BUILD_DIR=build-asan VESK_BUILD_TYPE=Debug scripts/build.sh \
    -DVESK_WERROR=ON -DVESK_SANITIZE=ON -DVESK_GUI=OFF -DVESK_BENCH=OFF
  (cd build-asan && ctest -L unit --output-on-failure -j2)
fi

if [ "${VESK_SKIP_FUZZ:-}" != "1" ]; then
  echo "== fuzz targets, 15 s each on their corpus"
  scripts/fuzz.sh --no-deps 15
fi
