#!/usr/bin/env bash
# The skip lines at the end of `make test`, on the output and the full log of a real CTest run kept as fixtures: a
# test skipped by its wrapper, which said why as it ended; one skipped without a word; and one that passed with a
# case skipped inside it, which is no skip of CTest's.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
summary="$here/../../scripts/skipped-tests.sh"
# shellcheck source=expect.sh
source "$here/expect.sh"
expect "skipped tests with their reasons" "skipped: tests_app_small_folders (in-small-folders.sh: skipped: this machine does not allow private mount namespaces (unshare --map-root-user --mount: unshare failed: Operation not permitted))
skipped: app_welcome_netns (it said nothing of why)" \
  "$(bash "$summary" "$here/ctest-skipped.log" "$here/ctest-skipped-full.log")"
# Without the full log the names still come, each without its reason.
expect "no full log" "skipped: tests_app_small_folders (it said nothing of why)
skipped: app_welcome_netns (it said nothing of why)" \
  "$(bash "$summary" "$here/ctest-skipped.log" "$here/missing.log")"
# A run that skipped nothing prints nothing.
expect "nothing skipped" "" "$(bash "$summary" "$here/ctest-padded.log" "$here/ctest-skipped-full.log")"
exit "$status"
