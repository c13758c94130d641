#!/usr/bin/env bash
# Installs every Debian package that building, running and testing vesk needs.
# Quick when everything is already there: apt is only called for what is missing.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkg-config ccache clang libclang-rt-14-dev
  # fuzz targets: clang 14 cannot read libstdc++ 12's <expected>; clang 16 can
  # when given -D__cpp_concepts=202002L
  clang-16 libclang-rt-16-dev
  # core libraries
  nlohmann-json3-dev libsodium-dev libargon2-dev libssl-dev libzip-dev
  libcurl4-openssl-dev libpsl-dev libidn2-dev libunistring-dev publicsuffix
  libicu-dev
  # platform backend
  libgtk-4-dev libwebkitgtk-6.0-dev libsecret-1-dev libpulse-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  # TLS for GIO, and so for the engine's https (the tests' HTTPS server too)
  glib-networking
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool imagemagick python3 dbus dbus-x11 gnome-keyring
  # a private sound server (a user instance started by the sound tests) and pactl
  pulseaudio pulseaudio-utils
  # fonts for the screenshots of the Chinese and Japanese interface
  fonts-wqy-microhei
  # the installer's desktop entry and the package's AppStream file, checked by the tests
  desktop-file-utils appstream
  # the Debian package: cpack finds the program's library packages with
  # dpkg-shlibdeps, which needs file to tell programs from data
  dpkg-dev file binutils
  # page tests (Node's test runner over jsdom)
  nodejs
)
# npm comes with some builds of nodejs and is its own package in Debian's.
command -v npm >/dev/null 2>&1 || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
