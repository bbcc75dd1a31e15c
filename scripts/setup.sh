#!/usr/bin/env bash
# Installs what is missing for building, testing and running Tessary on Debian 12.
# Idempotent: does nothing (and needs no network) when everything is already there.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)

wanted=$(grep -vE '^\s*(#|$)' "$here/packages.txt")
# What is installed, with what each installed package provides: a machine whose node comes from elsewhere has an
# npm inside its nodejs package (which conflicts with Debian's npm), and asking apt for it again would fail.
present=$(dpkg-query -W -f='${Status}\t${Package}\t${Provides}\n' 2>/dev/null \
  | awk -F'\t' '$1 ~ /install ok installed/ { print $2; n = split($3, p, /, */); for (i = 1; i <= n; i++) { sub(/ .*/, "", p[i]); print p[i] } }' \
  | sort -u)
missing=()
for pkg in $wanted; do
  if ! grep -qxF "$pkg" <<<"$present"; then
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
