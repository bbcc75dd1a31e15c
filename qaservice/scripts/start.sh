#!/usr/bin/env bash
# Starts the stand-in in the background with its state in DIR and prints, as shell assignments, what a caller
# needs: the program's QA variables (VEMARIS_QA_ENDPOINT, VEMARIS_QA_KEY_FILE, VEMARIS_QA_NAME), QASERVICE_PID,
# and for tests the https endpoint and the test CA. Use as:  eval "$(start.sh --state DIR)"
#
#   start.sh --state DIR [--http-port N] [--https-port N] [--name NAME] [--https] [--seed]
#
# --https makes VEMARIS_QA_ENDPOINT the https endpoint (only a test build trusts the test CA); by default it is the
# plain http one on 127.0.0.1, which every build accepts for a loopback host.
# --seed starts it with the seeded account (src/seed.mjs: a film of four scenes, its story-chat thread and director,
# eight pieces of work in the library); without it every list starts empty. The seed's media links (and those of a
# later POST /__seed) are on the same listener as VEMARIS_QA_ENDPOINT, so a build that reaches the endpoint can
# load them.
# A stand-in already running with the same state folder is stopped first. The test CA, the server certificate,
# the key file and the media fixtures (media-fixtures.sh) are made on first use and kept. Everything else this prints goes to standard error.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
service=$(cd "$here/.." && pwd)

state= http_port=0 https_port=0 name="Vemaris (local)" use_https=0 seed=()
while [ $# -gt 0 ]; do
  case $1 in
    --state) state=${2:?--state needs a folder}; shift 2 ;;
    --http-port) http_port=${2:?}; shift 2 ;;
    --https-port) https_port=${2:?}; shift 2 ;;
    --name) name=${2:?}; shift 2 ;;
    --https) use_https=1; shift ;;
    --seed) seed=(--seed); shift ;;
    *) echo "start.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
[ -n "$state" ] || { echo "usage: start.sh --state DIR [--http-port N] [--https-port N] [--name NAME] [--https] [--seed]" >&2; exit 2; }
mkdir -p "$state"
state=$(cd "$state" && pwd)

if [ ! -f "$service/node_modules/@modelcontextprotocol/sdk/package.json" ]; then
  echo "start.sh: installing the stand-in's locked packages (npm ci)" >&2
  (cd "$service" && npm ci --no-audit --no-fund --loglevel=error >&2)
fi

bash "$here/certs.sh" "$state/tls" >&2

# The media fixtures the media hosts serve: one set for every stand-in of a build when TESSARY_QASERVICE_ROOT names
# the build's stand-in folder (as under CTest), else the state folder's own.
if [ -n "${TESSARY_QASERVICE_ROOT:-}" ]; then
  bash "$here/media-fixtures.sh" "$TESSARY_QASERVICE_ROOT/media" "$state/media" >&2
else
  bash "$here/media-fixtures.sh" "$state/media" >&2
fi

keyfile="$state/qa-key"
if [ ! -s "$keyfile" ]; then
  (umask 077 && openssl rand -hex 24 >"$keyfile.tmp" && mv -f "$keyfile.tmp" "$keyfile")
fi

bash "$here/stop.sh" --state "$state"

seed_media=http
[ "$use_https" = 1 ] && seed_media=https

# Its own session and no terminal: the caller (a CTest fixture, make run) may exit long before the service does,
# and must not wait on the service's output.
setsid node "$service/src/server.mjs" --state "$state" --key-file "$keyfile" --tls-dir "$state/tls" \
  --http-port "$http_port" --https-port "$https_port" --name "$name" "${seed[@]}" --seed-media "$seed_media" \
  </dev/null >"$state/service.log" 2>&1 &
pid=$!
echo "$pid" >"$state/qaservice.pid"

ready="$state/ready.json"
for _ in $(seq 300); do
  if [ -f "$ready" ] && grep -q "\"pid\": $pid," "$ready"; then
    break
  fi
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "start.sh: the stand-in exited while starting; its log ($state/service.log):" >&2
    cat "$state/service.log" >&2
    rm -f "$state/qaservice.pid"
    exit 1
  fi
  sleep 0.1
done
if ! grep -q "\"pid\": $pid," "$ready" 2>/dev/null; then
  echo "start.sh: the stand-in did not get ready in 30 s; its log ($state/service.log):" >&2
  cat "$state/service.log" >&2
  bash "$here/stop.sh" --state "$state"
  exit 1
fi

read -r http_base https_base mcp_path < <(node -e '
  const ready = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
  console.log(ready.httpBase, ready.httpsBase, ready.mcpPath);' "$ready")

endpoint="$http_base$mcp_path"
[ "$use_https" = 1 ] && endpoint="$https_base$mcp_path"
printf 'VEMARIS_QA_ENDPOINT=%q\n' "$endpoint"
printf 'VEMARIS_QA_KEY_FILE=%q\n' "$keyfile"
printf 'VEMARIS_QA_NAME=%q\n' "$name"
printf 'QASERVICE_PID=%q\n' "$pid"
printf 'QASERVICE_STATE=%q\n' "$state"
printf 'QASERVICE_HTTP_BASE=%q\n' "$http_base"
printf 'QASERVICE_HTTPS_BASE=%q\n' "$https_base"
printf 'QASERVICE_HTTPS_ENDPOINT=%q\n' "$https_base$mcp_path"
printf 'QASERVICE_CA_FILE=%q\n' "$state/tls/ca.pem"
