#!/usr/bin/env bash
# Writes cmake/StartupOrder.txt: the program's functions that run from the process's start until its window is at
# rest, in the order they first run, which the link lays out together (see cmake/TessaryTargets.cmake). Read from
# the start-up benchmark's rounds under callgrind, with no library, signed in and on the welcome, offscreen and (when
# DISPLAY is set) on X. Each round waits 10 s at rest before it ends: callgrind runs the program about fifty times
# slower, while the failed look-ups, refused connections and timers of the account's first requests keep the clock's
# pace, so the half second a normal round waits would end before the code they run. Run it after larger changes to
# what the start builds:
#   cmake --preset bench && cmake --build --preset bench --target bench_startup && bash scripts/startup-order.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bench=${1:-$root/build/bench/bench/startup/bench_startup}
out=$root/cmake/StartupOrder.txt
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

runs=("offscreen signed-in" "offscreen welcome")
[ -n "${DISPLAY:-}" ] && runs+=("xcb signed-in")
index=0
for run in "${runs[@]}"; do
  read -r platform opens <<<"$run"
  mkdir -p "$work/data$index"
  STARTUP_BENCH_EXIT_AT_REST=1 STARTUP_BENCH_REST_MS=10000 STARTUP_BENCH_STARTED_NS=0 QT_QPA_PLATFORM=$platform TESSARY_TEST_RUN=1 \
    valgrind --tool=callgrind --demangle=no --compress-strings=no --callgrind-out-file="$work/run$index" \
    "$bench" --round "$work/data$index" 0 "$opens" >/dev/null 2>&1
  index=$((index + 1))
done
# The functions with a cost of their own in the benchmark's executable (the program's code), first run first.
awk -v program="$(readlink -f "$bench")" '
  /^ob=/ { object = substr($0, 4) }
  /^fn=/ { name = substr($0, 4); if (object == program && name !~ /^0x/ && !(name in seen)) { seen[name] = 1; print name } }
' "$work"/run* > "$out"
echo "$(wc -l <"$out") functions in $out"
