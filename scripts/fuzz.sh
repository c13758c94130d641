#!/usr/bin/env bash
# Builds the fuzz targets (clang 16, libFuzzer, ASan + UBSan) in build-fuzz/
# and runs each one for a while on its corpus in fuzz/corpus/<target>/.
# Fails when any target crashes, hangs or leaks; the input that did it is
# kept in build-fuzz/artifacts/<target>/ and named in the output.
#
#   scripts/fuzz.sh [--keep] [--no-deps] [seconds per target (60)] [target…]
#
# New inputs go to a scratch folder and are thrown away, unless --keep:
# then the ones that reach new code are merged into the corpus (commit them).
# Files with a plain name in a corpus (seeds, inputs that once broke the
# target) are always kept; those named by their SHA-1 may be replaced.
# Reproduce a crash: build-fuzz/fuzz_<target> build-fuzz/artifacts/<target>/crash-…
set -euo pipefail
cd "$(dirname "$0")/.."

keep=0
deps=1
seconds=60
targets=()
for arg in "$@"; do
  case "$arg" in
    --keep) keep=1 ;;
    --no-deps) deps=0 ;;
    ''|*[!0-9]*) targets+=("$arg") ;;
    *) seconds="$arg" ;;
  esac
done
if [ ${#targets[@]} -eq 0 ]; then
  for f in fuzz/*.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi
for t in "${targets[@]}"; do
  [ -f "fuzz/$t.cpp" ] || { echo "no fuzz target named $t (fuzz/$t.cpp)" >&2; exit 2; }
done

[ "$deps" = 1 ] && scripts/deps.sh

dir=build-fuzz
CC=clang-16 CXX=clang++-16 cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVESK_FUZZ=ON -DVESK_GUI=OFF -DVESK_BENCH=OFF >/dev/null
ninja -C "$dir" "${targets[@]/#/fuzz_}"

# Undefined behaviour fails a run like a crash does.
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
# The targets write files (settings, manifests, unpacked packages) under
# $TMPDIR: a folder of this run's, in memory when there is room (no disk
# syncs to wait for), removed at the end with the new inputs.
tmp_root=/tmp
[ -d /dev/shm ] && [ -w /dev/shm ] && tmp_root=/dev/shm
scratch=$(mktemp -d "$tmp_root/vesk-fuzz-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export TMPDIR="$scratch/tmp"
mkdir -p "$TMPDIR"

# --keep: the corpus and the new inputs merged down to the fewest that reach
# every branch the corpus reaches (branches only, not how often each runs, so
# the corpus stays small). The named seeds stay whatever they reach.
keep_new() {
  local t=$1 corpus=$2 new=$3 merged="$scratch/$1.merged"
  mkdir -p "$merged"
  if ! "$dir/fuzz_$t" -merge=1 -use_counters=0 "$merged" "$corpus" "$new" >"$scratch/$t.merge.log" 2>&1; then
    echo "   the merge failed; corpus unchanged"
    return 0
  fi
  local named
  named=$(find "$corpus" -type f -regextype posix-extended ! -regex '.*/[0-9a-f]{40}' -exec sha1sum {} + | cut -d' ' -f1)
  find "$corpus" -type f -regextype posix-extended -regex '.*/[0-9a-f]{40}' -delete
  for f in "$merged"/*; do
    [ -e "$f" ] || continue
    grep -qx "$(basename "$f")" <<<"$named" || cp "$f" "$corpus/"
  done
}

failed=()
for t in "${targets[@]}"; do
  corpus="fuzz/corpus/$t"
  artifacts="$dir/artifacts/$t"
  mkdir -p "$corpus" "$artifacts" "$scratch/$t"
  log="$scratch/$t.log"
  echo "== fuzz $t: ${seconds}s on $(find "$corpus" -type f | wc -l) inputs"
  # New inputs land in the first folder (scratch); the corpus is only read.
  if "$dir/fuzz_$t" -max_total_time="$seconds" -timeout=30 -print_final_stats=1 \
       -artifact_prefix="$artifacts/" "$scratch/$t" "$corpus" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    found=$(find "$scratch/$t" -type f | wc -l)
    echo "   ok: $runs runs, $found new inputs"
    if [ "$keep" = 1 ] && [ "$found" -gt 0 ]; then
      keep_new "$t" "$corpus" "$scratch/$t"
      echo "   corpus now $(find "$corpus" -type f | wc -l) inputs"
    fi
  else
    cp "$log" "$artifacts/last.log"
    tail -n 60 "$log" | sed 's/^/   /'
    echo "   FAILED: $t (output in $artifacts/last.log)"
    failed+=("$t")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz targets that failed: ${failed[*]}"
  exit 1
fi
