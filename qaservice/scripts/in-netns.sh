#!/usr/bin/env bash
# Runs a command in a private network and mount namespace where the service's site names (scripts/sites.sh)
# resolve to 127.0.0.1 and the stand-in listens there on the real ports, 443 (https) and 80 (http). Nothing can
# leave the namespace: it has only its own loopback interface. The command gets the variables start.sh prints
# (exported), with VEMARIS_QA_ENDPOINT=https://vemaris.com/mcp, QASERVICE_SITE_BASE=https://vemaris.com and
# QASERVICE_IN_NETNS=1.
#
#   in-netns.sh [--state DIR] [--] <command...>
#
# The state folder (default: a fresh temporary one, removed afterwards) holds the stand-in's certificates, key
# and log. Exit status: the command's, or 77 when this machine does not allow the namespaces (unshare refused).
# As root this uses `unshare -nm`; otherwise it asks for a user namespace as well (`unshare -rnm`).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

state=
while [ $# -gt 0 ]; do
  case $1 in
    --state) state=${2:?--state needs a folder}; shift 2 ;;
    --) shift; break ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || { echo "usage: in-netns.sh [--state DIR] [--] <command...>" >&2; exit 2; }

if [ "${QASERVICE_NETNS_CHILD:-}" != 1 ]; then
  if [ "$(id -u)" -eq 0 ]; then
    flags=(--net --mount)
  else
    flags=(--map-root-user --net --mount)
  fi
  # The skip's line says why, with unshare's own words for the refusal.
  if ! refusal=$(unshare "${flags[@]}" true 2>&1); then
    echo "in-netns.sh: skipped: this machine does not allow private network namespaces" \
      "(unshare ${flags[*]}: ${refusal:-refused})" >&2
    exit 77
  fi
  state_args=()
  [ -n "$state" ] && state_args=(--state "$state")
  # --propagation private keeps the bind mount of the hosts file inside the new mount namespace.
  exec env QASERVICE_NETNS_CHILD=1 unshare "${flags[@]}" --propagation private \
    bash "$0" "${state_args[@]}" -- "$@"
fi
unset QASERVICE_NETNS_CHILD

# shellcheck source=sites.sh
source "$here/sites.sh"

ip link set lo up

cleanup_state=0
if [ -z "$state" ]; then
  state=$(mktemp -d "${TMPDIR:-/tmp}/qaservice-netns.XXXXXX")
  cleanup_state=1
fi
mkdir -p "$state"

hosts="$state/hosts"
{
  echo "127.0.0.1 localhost"
  echo "::1 localhost ip6-localhost ip6-loopback"
  echo "127.0.0.1 ${QASERVICE_SITE_HOSTS[*]}"
} >"$hosts"
mount --bind "$hosts" /etc/hosts

cleanup() {
  bash "$here/stop.sh" --state "$state" || true
  umount /etc/hosts 2>/dev/null || true
  if [ "$cleanup_state" = 1 ]; then rm -rf "$state"; fi
}
trap cleanup EXIT

assignments=$(bash "$here/start.sh" --state "$state" --http-port 80 --https-port 443 --https)
eval "$assignments"
# Inside the namespace the endpoint can carry the service's own name on the real port.
VEMARIS_QA_ENDPOINT="https://${QASERVICE_SITE_HOSTS[0]}/mcp"
QASERVICE_SITE_BASE="https://${QASERVICE_SITE_HOSTS[0]}"
export VEMARIS_QA_ENDPOINT VEMARIS_QA_KEY_FILE VEMARIS_QA_NAME QASERVICE_PID QASERVICE_STATE QASERVICE_HTTP_BASE \
  QASERVICE_HTTPS_BASE QASERVICE_HTTPS_ENDPOINT QASERVICE_CA_FILE QASERVICE_SITE_BASE
export QASERVICE_IN_NETNS=1

set +e
"$@"
status=$?
set -e
exit "$status"
