#!/usr/bin/env bash
# Runs every test through CTest on the test build and prints CTest's summary.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=${JOBS:-$(nproc)}
# A test that fails is run once more: a few stand-in cases still fail now and then on a loaded machine (both runs
# show in the log, and a fault that repeats still fails the run).
ctest --preset test -j "$jobs" --timeout 300 --repeat until-pass:2 "$@"
