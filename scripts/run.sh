#!/usr/bin/env bash
# Starts the local stand-in service with the seeded account and runs the program against it through the QA variables.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
program="$root/build/dev/Tessary/app/tessary"

if [ -f qaservice/scripts/start.sh ]; then
  state="$root/build/dev/qaservice-run"
  mkdir -p "$state"
  # start.sh prints the environment the program needs (VEMARIS_QA_*) and the service's pid; export all of it. The
  # seeded account gives every screen something to show: a film of four scenes with its thread and director, a
  # storyboard made in the storyboard editor whose clip under way finishes after a few polls, and eight pieces of
  # work. Its media are on the same plain http listener on 127.0.0.1 as the endpoint, which this build
  # accepts for a loopback host (it never trusts the stand-in's test CA).
  # The update feed offers the package `make package` built, when there is one.
  export TESSARY_PACKAGE_FOLDER="$root/build/dev"
  set -a
  eval "$(bash qaservice/scripts/start.sh --state "$state" --seed)"
  set +a
  trap 'bash "$root/qaservice/scripts/stop.sh" --state "$state"' EXIT
  echo "run: stand-in service at $VEMARIS_QA_ENDPOINT (log: $state/service.log)"
fi

launch=("$program" "$@")

# Without a graphical session (a bare machine, a container), show the window on a virtual display.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no display; running on a virtual X display (xvfb-run)"
  launch=(xvfb-run -a -s "-screen 0 1600x1000x24" "${launch[@]}")
fi

# The program keeps credentials in the Secret Service. Without a session bus there is none, so give this run a
# private bus with a keyring of its own (kept under the build folder, never the person's keyring).
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && command -v dbus-run-session >/dev/null \
   && command -v gnome-keyring-daemon >/dev/null; then
  keyrings="$root/build/dev/run-keyring"
  mkdir -p "$keyrings" && chmod 700 "$keyrings"
  echo "run: no session bus; using a private one with a keyring in $keyrings"
  export TESSARY_RUN_KEYRINGS="$keyrings" QTKEYCHAIN_BACKEND=libsecret
  dbus-run-session -- bash -c '
    printf %s tessary-run | XDG_DATA_HOME="$TESSARY_RUN_KEYRINGS" gnome-keyring-daemon --unlock --components=secrets >/dev/null
    "$@"' run "${launch[@]}"
  exit $?
fi

"${launch[@]}"
