#!/usr/bin/env bash
# The retry summary at the end of `make test`, on the output of real CTest runs kept as fixtures: three tests that
# passed on their second run (a leak report, a crash, a time-out), one that failed both times, one skipped, one that
# passed at once and test output that looks like a result line; and the start of a run of 114 tests.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
summary="$here/../../scripts/retried-tests.sh"
# shellcheck source=expect.sh
source "$here/expect.sh"
expect "retried tests of a run" "retried: tests_app_directors (1 of 2 failed)
retried: tests_app_sound (1 of 2 failed)
retried: tests_media_playback (1 of 2 failed)" "$(bash "$summary" "$here/ctest-retried.log")"
# Read from standard input as well; a run where every test passed at once says so.
expect "a run with no retry" "retried: none" \
  "$(grep -v -e '\*\*\*' -e 'Test #[0-9]*: not' "$here/ctest-retried.log" | bash "$summary")"
# A larger run pads the count and the number with spaces ("  8/114 Test  #32: ..."): the start of a real one.
expect "a run with padded counts" "retried: tests_media_playback (1 of 2 failed)" \
  "$(bash "$summary" "$here/ctest-padded.log")"
# A test that failed every time is not a retry, however often it ran.
expect "a test that never passed" "retried: none" \
  "$(printf '1/1 Test #1: a ....***Failed 0.1 sec\n    Test #1: a ....***Timeout 0.1 sec\n' | bash "$summary")"
# With more than nine tests the count is padded to the total's width (" 11/114"): those lines count too.
expect "a padded count" "retried: b (1 of 2 failed)" \
  "$(printf ' 9/114 Test #3: b ....***Failed 0.1 sec\n      Test #3: b ....   Passed 0.1 sec\n' | bash "$summary")"
exit "$status"
