#!/usr/bin/env bash
# The main window as a person sees it after `make run`: the stand-in service and the program on a virtual display
# (1600 × 1000, dark, fonts at 96 dpi), a picture of the window once it is up and signed in, then both stopped.
# Writes build/screenshots/shell.png. Uses ImageMagick's import when it is there, else ffmpeg's X11 grab.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

out="$root/build/screenshots/shell.png"
wait_seconds="${TESSARY_SCREENSHOT_WAIT:-12}"
mkdir -p "$(dirname "$out")"

display=":$((90 + RANDOM % 100))"
Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
run_pid=
cleanup() {
  [ -n "$run_pid" ] && kill "$run_pid" 2>/dev/null && wait "$run_pid" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done

# The run script starts the stand-in, signs the program in through the QA variables and stops the stand-in when
# the program ends.
DISPLAY="$display" QT_QPA_PLATFORM=xcb QT_FONT_DPI=96 \
  bash scripts/run.sh &
run_pid=$!
sleep "$wait_seconds"

# The window opens at its default size in the top left corner of the bare display.
if command -v import >/dev/null; then
  DISPLAY="$display" import -window root -crop 1440x900+0+0 "$out"
else
  ffmpeg -loglevel error -y -f x11grab -video_size 1600x1000 -i "$display" -frames:v 1 \
    -vf crop=1440:900:0:0 "$out"
fi
echo "screenshot: $out"
