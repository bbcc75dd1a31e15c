#!/usr/bin/env bash
# Installs what is missing for building, testing and running Tessary on Debian 12.
# Idempotent: does nothing (and needs no network) when everything is already there.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)

wanted=$(grep -vE '^\s*(#|$)' "$here/packages.txt")
missing=()
for pkg in $wanted; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$pkg")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
fi

# The local stand-in service: install its exact locked dependencies once.
if [ -f "$root/qaservice/package-lock.json" ]; then
  stamp="$root/qaservice/node_modules/.tessary-lock-stamp"
  if [ ! -f "$stamp" ] || ! cmp -s "$root/qaservice/package-lock.json" "$stamp"; then
    echo "setup: npm ci in qaservice/"
    (cd "$root/qaservice" && npm ci --no-audit --no-fund --loglevel=error)
    cp "$root/qaservice/package-lock.json" "$stamp"
  fi
fi
