#!/usr/bin/env bash
# Runs a command on a private virtual X display (Xvfb, 24-bit colour, with its GLX through Mesa), with
# QT_QPA_PLATFORM=xcb, so that widgets meet a real X server and OpenGL as on a desktop without a GPU.
#
#   in-xvfb.sh <command...>
#
# Exit status: the command's, or 77 (reported as skipped) when Xvfb is not installed or no display could be started.
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: in-xvfb.sh <command...>" >&2; exit 2; }

if ! command -v Xvfb >/dev/null 2>&1; then
  echo "in-xvfb.sh: Xvfb is not installed (Debian: xvfb)" >&2
  exit 77
fi

work=$(mktemp -d)
server=
cleanup() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# The server picks a free display itself and writes its number once it accepts connections.
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
server=$!
display=
if ! read -r -t 20 display <"$work/display" || [ -z "$display" ]; then
  echo "in-xvfb.sh: no virtual display could be started:" >&2
  cat "$work/xvfb.log" >&2 || true
  exit 77
fi

set +e
DISPLAY=":$display" QT_QPA_PLATFORM=xcb "$@"
status=$?
set -e
exit $status
