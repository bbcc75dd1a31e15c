#!/usr/bin/env bash
# Runs a command in a private mount namespace where two folders stand for what a person's computer may give the
# program: TESSARY_TEST_SMALL_FOLDER, a file system of 1 MiB that the command may fill (a full disk: writes fail with
# "No space left on device"), and TESSARY_TEST_READ_ONLY_FOLDER, a read-only file system (a read-only home: writes
# fail with "Read-only file system"). Both are tmpfs mounts that live as long as the namespace; nothing outside sees
# them.
#
#   in-small-folders.sh <command...>
#
# Exit status: the command's, or 77 when this machine does not allow the namespace (unshare refused), said on its
# last line with the refusal's words. As root this uses `unshare -m`; otherwise it asks for a user namespace as well
# (`unshare -rm`).
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: in-small-folders.sh <command...>" >&2; exit 2; }

if [ "${TESSARY_SMALL_FOLDERS_CHILD:-}" != 1 ]; then
  if [ "$(id -u)" -eq 0 ]; then
    flags=(--mount)
  else
    flags=(--map-root-user --mount)
  fi
  # The skip's line says why, with unshare's own words for the refusal.
  if ! refusal=$(unshare "${flags[@]}" true 2>&1); then
    echo "in-small-folders.sh: skipped: this machine does not allow private mount namespaces" \
      "(unshare ${flags[*]}: ${refusal:-refused})" >&2
    exit 77
  fi
  base=$(mktemp -d "${TMPDIR:-/tmp}/tessary-small-folders.XXXXXX")
  trap 'rm -rf "$base"' EXIT
  mkdir "$base/small" "$base/read-only"
  status=0
  env TESSARY_SMALL_FOLDERS_CHILD=1 TESSARY_SMALL_FOLDERS_BASE="$base" unshare "${flags[@]}" --propagation private \
    bash "$0" "$@" || status=$?
  exit "$status"
fi

base=$TESSARY_SMALL_FOLDERS_BASE
if ! refusal=$(mount -t tmpfs -o size=1m,mode=0700 tessary-small "$base/small" 2>&1) \
    || ! refusal=$(mount -t tmpfs -o ro,mode=0700 tessary-read-only "$base/read-only" 2>&1); then
  echo "in-small-folders.sh: skipped: the folders could not be mounted in the namespace (${refusal:-refused})" >&2
  exit 77
fi
export TESSARY_TEST_SMALL_FOLDER="$base/small" TESSARY_TEST_READ_ONLY_FOLDER="$base/read-only"
unset TESSARY_SMALL_FOLDERS_CHILD TESSARY_SMALL_FOLDERS_BASE
exec "$@"
