#!/bin/sh
# Runs a program inside a private D-Bus session with a fresh, unlocked gnome-keyring as its Secret
# Service. Home and data folders are a throw-away folder, so the person's own keyring is never touched.
set -eu
if [ "$#" -lt 1 ]; then
    echo "usage: $0 program [arguments...]" >&2
    exit 2
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/data" "$scratch/cache" "$scratch/config" "$scratch/run"
chmod 700 "$scratch/run"
export HOME="$scratch" XDG_DATA_HOME="$scratch/data" XDG_CACHE_HOME="$scratch/cache" \
       XDG_CONFIG_HOME="$scratch/config" XDG_RUNTIME_DIR="$scratch/run"
# Whatever desktop the caller runs, talk to the Secret Service.
export QTKEYCHAIN_BACKEND=libsecret
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION GNOME_KEYRING_CONTROL DBUS_SESSION_BUS_ADDRESS
dbus-run-session -- sh -c '
    printf %s smoke-test-keyring | gnome-keyring-daemon --unlock --components=secrets >/dev/null
    exec "$@"' run-with-secret-service "$@"
