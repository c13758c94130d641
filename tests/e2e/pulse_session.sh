#!/usr/bin/env bash
# Runs a command beside a private PulseAudio server of its own: a user
# instance (no system daemon, no autospawn, no D-Bus) on a socket in a
# temporary folder, with two null sinks, "vesk_un" (the default) and
# "vesk_deux". The command finds it through PULSE_SERVER; the server is
# stopped when the command ends, whatever its outcome.
#   tests/e2e/pulse_session.sh python3 tests/e2e/sound.py build/vesk
set -euo pipefail

dir=$(mktemp -d /tmp/vesk-pulse-XXXXXX)
chmod 700 "$dir"
mkdir -p "$dir/home" "$dir/runtime"
chmod 700 "$dir/runtime"
cat > "$dir/server.pa" <<PA
load-module module-native-protocol-unix socket=$dir/native auth-anonymous=1
load-module module-null-sink sink_name=vesk_un sink_properties=device.description=Sortie_un
load-module module-null-sink sink_name=vesk_deux sink_properties=device.description=Sortie_deux
load-module module-stream-restore restore_device=true
set-default-sink vesk_un
PA

HOME="$dir/home" XDG_RUNTIME_DIR="$dir/runtime" XDG_CONFIG_HOME="$dir/home/.config" \
  pulseaudio --daemonize=no --exit-idle-time=-1 -n -F "$dir/server.pa" --use-pid-file=no \
  --system=no --disable-shm=yes --log-target=file:"$dir/server.log" &
server=$!
stop() {
  kill "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
  rm -rf "$dir"
}
trap stop EXIT

export PULSE_SERVER="unix:$dir/native"
# Nothing of the machine's own sound set-up is read.
export PULSE_CLIENTCONFIG=/dev/null
for _ in $(seq 50); do
  pactl info >/dev/null 2>&1 && break
  kill -0 "$server" 2>/dev/null || { cat "$dir/server.log" >&2; exit 1; }
  sleep 0.1
done
pactl info >/dev/null || { echo "the private sound server did not start" >&2; cat "$dir/server.log" >&2; exit 1; }
"$@"
