#!/usr/bin/env bash
# Installs the stand-in's exact locked packages (npm ci) when they are missing or older than the lock file, as
# scripts/setup.sh does; the stamp is the lock file the installed packages came from.
set -euo pipefail
service=$(cd "$(dirname "$0")/../../qaservice" && pwd)
stamp="$service/node_modules/.tessary-lock-stamp"
if [ -f "$stamp" ] && cmp -s "$service/package-lock.json" "$stamp"; then
  exit 0
fi
echo "install-packages.sh: npm ci in $service"
cd "$service"
npm ci --no-audit --no-fund --loglevel=error
cp package-lock.json "$stamp"
