#!/usr/bin/env bash
# Prints one line for each test that CTest skipped, with why: "skipped: NAME (REASON)", the reason being the last line
# the test printed (a wrapper that skips says so as it ends: "in-small-folders.sh: skipped: ..."). CTest's own result
# line says only "***Skipped", and it keeps what a test printed in its full log alone.
# Usage: skipped-tests.sh <CTest's output> <CTest's full log, Testing/Temporary/LastTest.log>
set -euo pipefail
output=$1; full=$2
# A result line: "3/6 Test #5: name ....***Skipped   0.01 sec" (the count padded as in retried-tests.sh).
names=$(sed -nE 's/^ *([0-9]+\/[0-9]+ )? *Test +#[0-9]+: ([^ ]+) \.*\*\*\*Skipped.*/\2/p' "$output" | awk '!seen[$0]++')
for name in $names; do
  reason=""
  if [ -f "$full" ]; then
    # Its part of the full log: "N/M Test: name", then what it printed between "Output:" and "<end of output>".
    reason=$(awk -v name="$name" '
      /^ *[0-9]+\/[0-9]+ Test: / { current = $NF; next }
      current == name && /^Output:$/ { printing = 1; getline; next }
      printing && /^<end of output>$/ { printing = 0; current = ""; next }
      printing && NF { last = $0 }
      END { print last }
    ' "$full")
  fi
  echo "skipped: $name (${reason:-it said nothing of why})"
done
