#!/usr/bin/env bash
# Writes cmake/StartupOrder.txt: the program's functions that run from the process's start until its window is at
# rest, in the order they first run, which the link lays out together (see cmake/TessaryTargets.cmake). Read from
# the start-up benchmark's rounds under callgrind, with no library, signed in (a first start, its cache empty, and a
# returning person's, with the trends of the last start kept) and on the welcome, offscreen and (when DISPLAY is set)
# on X. Each round waits 10 s at rest before it ends: callgrind runs the program about fifty times slower, while the
# failed look-ups, refused connections and timers of the account's first requests keep the clock's pace, so the half
# second a normal round waits would end before the code they run. Run it after larger changes to what the start
# builds:
#   cmake --preset bench && cmake --build --preset bench --target bench_startup && bash scripts/startup-order.sh
# With --check it writes nothing and says whether the order is stale: it reads the rounds the same way and names the
# functions the start runs today that the order lacks (each can bring a block of the executable's code outside the
# ordered run into memory at every start); it ends with 1 when more than five in a thousand are (the rounds' own
# variation, a timer that fired or not, moves a few).
# `cmake --build --preset bench --target bench_startup_order` runs it.
set -euo pipefail
check=0
if [ "${1:-}" = "--check" ]; then
  check=1
  shift
fi
root=$(cd "$(dirname "$0")/.." && pwd)
bench=${1:-$root/build/bench/bench/startup/bench_startup}
order=$root/cmake/StartupOrder.txt
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
out=$order
[ "$check" -eq 1 ] && out=$work/today.txt

runs=("offscreen signed-in fresh" "offscreen welcome fresh" "offscreen signed-in returning")
[ -n "${DISPLAY:-}" ] && runs+=("xcb signed-in fresh")
index=0
for run in "${runs[@]}"; do
  read -r platform opens cache <<<"$run"
  mkdir -p "$work/data$index" "$work/cache$index"
  # The round's own cache folder, never the person's: empty, or holding what a returning person's start finds.
  [ "$cache" = returning ] && "$bench" --keep-trends "$work/cache$index"
  XDG_CACHE_HOME="$work/cache$index" STARTUP_BENCH_EXIT_AT_REST=1 STARTUP_BENCH_REST_MS=10000 STARTUP_BENCH_STARTED_NS=0 \
    QT_QPA_PLATFORM=$platform TESSARY_TEST_RUN=1 \
    valgrind --tool=callgrind --demangle=no --compress-strings=no --callgrind-out-file="$work/run$index" \
    "$bench" --round "$work/data$index" 0 "$opens" >/dev/null 2>&1
  index=$((index + 1))
done
# The functions with a cost of their own in the benchmark's executable (the program's code), first run first.
awk -v program="$(readlink -f "$bench")" '
  /^ob=/ { object = substr($0, 4) }
  /^fn=/ { name = substr($0, 4); if (object == program && name !~ /^0x/ && !(name in seen)) { seen[name] = 1; print name } }
' "$work"/run* > "$out"
if [ "$check" -eq 0 ]; then
  echo "$(wc -l <"$out") functions in $out"
  exit 0
fi

# What the start runs today that the order lacks, and what the order names that the start no longer runs.
missing=$(grep -cvxF -f "$order" "$out" || true)
gone=$(grep -cvxF -f "$out" "$order" || true)
total=$(wc -l <"$out")
# Five in a thousand of the start's functions (14 of 2,800), more than the rounds' own variation (8 of them): 25
# missing already cost a start about half a MiB of the executable's code brought into memory outside the ordered run.
allowed=$((total / 200))
echo "start-up order: $missing of the $total functions the start runs are not in cmake/StartupOrder.txt;" \
  "$gone of its $(wc -l <"$order") no longer run"
if [ "$missing" -gt "$allowed" ]; then
  echo "start-up order: stale (more than $allowed missing): read it again with scripts/startup-order.sh" >&2
  grep -vxF -f "$order" "$out" | sed -n '1,20s/^/  not in the order: /p' >&2
  exit 1
fi
echo "start-up order: up to date"
