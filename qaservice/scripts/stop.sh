#!/usr/bin/env bash
# Stops the stand-in started by start.sh with the same state folder. Does nothing when none runs.
#   stop.sh --state DIR
set -euo pipefail
state=
while [ $# -gt 0 ]; do
  case $1 in
    --state) state=${2:?--state needs a folder}; shift 2 ;;
    *) echo "stop.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
[ -n "$state" ] || { echo "usage: stop.sh --state DIR" >&2; exit 2; }

pidfile="$state/qaservice.pid"
[ -f "$pidfile" ] || exit 0
pid=$(cat "$pidfile")

# Only a process that is this stand-in gets a signal: the pid may have been reused since.
is_ours() {
  [ -r "/proc/$pid/cmdline" ] && tr '\0' ' ' <"/proc/$pid/cmdline" | grep -qF "qaservice/src/server.mjs --state $state "
}

if [[ $pid =~ ^[0-9]+$ ]] && is_ours; then
  kill -TERM "$pid" 2>/dev/null || true
  for _ in $(seq 100); do
    is_ours || break
    sleep 0.1
  done
  if is_ours; then
    kill -KILL "$pid" 2>/dev/null || true
  fi
fi
rm -f "$pidfile" "$state/ready.json"
