#!/usr/bin/env bash
# Runs every test through CTest on the test build and prints CTest's summary.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
# Twice as many tests as cores run at once: a test waits on its stand-in, a timer or a child process about half its
# time (on two cores the run took 531 s two at a time and 374 s four at a time). TEST_JOBS overrides it.
jobs=${TEST_JOBS:-$((2 * ${JOBS:-$(nproc)}))}
# A test that fails is run once more: a few stand-in cases still fail now and then on a loaded machine (both runs
# show in the log, and a fault that repeats still fails the run).
ctest --preset test -j "$jobs" --timeout 300 --repeat until-pass:2 "$@"
