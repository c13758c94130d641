#!/usr/bin/env bash
# Checks a built Debian package of vesk as the system's package manager would
# install it: its control data, the files it puts in place (unpacked into a
# temporary root, no administrator rights needed), its menu entry and
# AppStream data, and that the program it installs starts and shows a page.
# Usage: check_deb.sh build/vesk_<version>_<arch>.deb
# Needs a display for the last check; without one it runs under xvfb-run.
set -euo pipefail
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$@"
fi
deb=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)

fail() { echo "package check failed: $*" >&2; exit 1; }

# The control data: name, the version the program states, the libraries it
# needs found by dpkg-shlibdeps.
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = vesk ] || fail "package name is '$(field Package)'"
version=$(sed -n 's/.*kAppVersion = "\([0-9.]*\)".*/\1/p' "$here/../../src/util/app_version.h")
[ "$(field Version)" = "$version" ] || fail "version '$(field Version)', the program says '$version'"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "architecture '$(field Architecture)'"
depends=$(field Depends)
for lib in libgtk-4- libwebkitgtk-6.0- libsodium libsecret-1- libcurl4; do
  grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
# Opened by the program when it first needs it: the sound controls.
grep -q libpulse0 <<<"$(field Recommends)" || fail "Recommends lacks libpulse0"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg -x "$deb" "$root"

# Every file where a system installation looks for it, and nothing else.
expected=(
  usr/bin/vesk
  usr/share/applications/vesk.desktop
  usr/share/metainfo/io.github.k7mo.vesk.metainfo.xml
)
for s in 16 32 48 64 128 256; do expected+=("usr/share/icons/hicolor/${s}x${s}/apps/vesk.png"); done
for f in "${expected[@]}"; do [ -s "$root/$f" ] || fail "missing $f"; done
unexpected=$(cd "$root" && find . -type f -printf '%P\n' | sort | comm -23 - <(printf '%s\n' "${expected[@]}" | sort))
[ -z "$unexpected" ] || fail "unexpected files: $unexpected"
[ -x "$root/usr/bin/vesk" ] || fail "usr/bin/vesk is not executable"
for s in 16 32 48 64 128 256; do
  size=$(identify -format '%wx%h' "$root/usr/share/icons/hicolor/${s}x${s}/apps/vesk.png")
  [ "$size" = "${s}x${s}" ] || fail "the ${s}x${s} icon is $size"
done
# Stripped: the debugging data stays in the build folder.
if readelf -S "$root/usr/bin/vesk" | grep -q '\.debug_info'; then fail "usr/bin/vesk is not stripped"; fi

program_kb=$(( $(stat -c %s "$root/usr/bin/vesk") / 1024 ))
desktop-file-validate "$root/usr/share/applications/vesk.desktop"
appstreamcli validate --no-net --pedantic "$root/usr/share/metainfo/io.github.k7mo.vesk.metainfo.xml"
# The AppStream data names the menu entry and the program the package holds.
grep -q '<launchable type="desktop-id">vesk.desktop</launchable>' "$root/usr/share/metainfo/io.github.k7mo.vesk.metainfo.xml" ||
  fail "the metainfo names another menu entry"
grep -q '^Exec=vesk ' "$root/usr/share/applications/vesk.desktop" || fail "the menu entry starts another program"

# The installed program starts: given a page, it opens its window and shows it.
home="$root/home"
mkdir -p "$home" "$root/run"
chmod 700 "$root/run"
printf '<html><body style="margin:0;background:#22aa66"></body></html>' >"$root/page.html"
# The extension store is one on this machine where nothing answers. In a
# process group of its own, so that its web processes end with it.
HOME="$home" XDG_RUNTIME_DIR="$root/run" VESK_STORE_ORIGIN="http://127.0.0.1:1" \
  setsid "$root/usr/bin/vesk" "file://$root/page.html" >"$root/vesk.log" 2>&1 &
pid=$!
green=0
for _ in $(seq 60); do
  kill -0 "$pid" 2>/dev/null || { cat "$root/vesk.log" >&2; fail "the installed program ended at start-up"; }
  if xdotool search --onlyvisible --name '^vesk$' >/dev/null 2>&1; then
    # The share of the screen in the page's colour.
    green=$(import -window root png:- | convert png:- -fill black +opaque '#22aa66' -fill white -opaque '#22aa66' \
            -colorspace gray -format '%[fx:mean]' info:) || green=0
    awk "BEGIN { exit !($green > 0.3) }" && break
  fi
  sleep 0.5
done
kill -- "-$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
awk "BEGIN { exit !($green > 0.3) }" || { cat "$root/vesk.log" >&2; fail "the installed program showed no page (share of the screen in its colour: $green)"; }

echo "package ok: $(basename "$deb"), $(( $(stat -c %s "$deb") / 1024 )) KiB, ${#expected[@]} files" \
     "(usr/bin/vesk $program_kb KiB, stripped); the installed program showed the page (share of the screen: $green)"
