#!/usr/bin/env bash
# Reads CTest's output (the file named, or standard input) and prints one line for each test that failed and then
# passed when run again (`--repeat until-pass`): "retried: NAME (F of N failed)", in the order of their first results;
# "retried: none" when no test needed it. A test that failed every time is CTest's own to list.
set -euo pipefail
awk '
# A result line: "3/6 Test #5: name ....***Failed  0.03 sec" (the count padded to the width of the total, " 3/114"), or
# without the count on a run again. Whatever the tests print in between never starts with the padded name and its
# result.
/^ *([0-9]+\/[0-9]+ )? *Test +#[0-9]+: [^ ]+ \.*(\*\*\*| +Passed)/ {
    line = $0
    sub(/^ *([0-9]+\/[0-9]+ )? *Test +#[0-9]+: /, "", line)
    name = line
    sub(/ .*/, "", name)
    result = substr(line, length(name) + 1)
    passed = result ~ /^ \.* +Passed/ || result ~ /^ \.*\*\*\*Skipped/
    if (!(name in runs)) {
        order[++count] = name
        failures[name] = 0
    }
    runs[name]++
    if (!passed)
        failures[name]++
    last[name] = passed
}
END {
    shown = 0
    for (i = 1; i <= count; i++) {
        name = order[i]
        if (failures[name] > 0 && last[name]) {
            printf "retried: %s (%d of %d failed)\n", name, failures[name], runs[name]
            shown++
        }
    }
    if (!shown)
        print "retried: none"
}
' "$@"
