#!/usr/bin/env bash
# Runs every test through CTest on the test build, prints CTest's summary, then one line for each test that passed
# only when run again (scripts/retried-tests.sh) and one with why for each test that was skipped
# (scripts/skipped-tests.sh).
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
# Twice as many tests as cores run at once: a test waits on its stand-in, a timer or a child process about half its
# time (on two cores the run took 531 s two at a time and 374 s four at a time). TEST_JOBS overrides it.
jobs=${TEST_JOBS:-$((2 * ${JOBS:-$(nproc)}))}
# A test that fails is run again, up to twice: a few tests still fail now and then on a loaded machine (see the
# README's notes on tests), and a retry run while the rest of the suite still runs is under the same load. A fault
# that repeats still fails the run, and every retry is named at the end.
log=build/test/ctest-output.log
mkdir -p "$(dirname "$log")"
ctest --preset test -j "$jobs" --timeout 300 --repeat until-pass:3 "$@" 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
bash "$root/scripts/retried-tests.sh" "$log"
bash "$root/scripts/skipped-tests.sh" "$log" build/test/Testing/Temporary/LastTest.log
exit "$status"
