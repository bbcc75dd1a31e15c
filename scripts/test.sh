#!/usr/bin/env bash
# Runs every test through CTest on the test build and prints CTest's summary.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=${JOBS:-$(nproc)}
ctest --preset test -j "$jobs" --timeout 300 "$@"
