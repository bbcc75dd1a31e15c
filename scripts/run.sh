#!/usr/bin/env bash
# Starts the local stand-in service and runs the program against it through the QA variables.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
program="$root/build/dev/Tessary/app/tessary"

if [ -f qaservice/scripts/start.sh ]; then
  state="$root/build/dev/qaservice-run"
  mkdir -p "$state"
  # start.sh prints the environment the program needs (VEMARIS_QA_*) and the service's pid; export all of it.
  set -a
  eval "$(bash qaservice/scripts/start.sh --state "$state")"
  set +a
  trap 'bash "$root/qaservice/scripts/stop.sh" --state "$state"' EXIT
  echo "run: stand-in service at $VEMARIS_QA_ENDPOINT (log: $state/service.log)"
fi

"$program" "$@"
