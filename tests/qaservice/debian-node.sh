#!/usr/bin/env bash
# Runs node with the given arguments on Debian 12's own node (its `nodejs` package), whatever node this machine
# has (the machine's own when it is that package): the stand-in and its real servers must run on the node a fresh Debian 12 installs, and a newer one hides
# what that one lacks.
# Usage: tests/qaservice/debian-node.sh <folder> <node arguments...>
#   <folder> keeps the unpacked packages (in the build tree); they are fetched once per version with
#   `apt-get download` and unpacked with `dpkg -x`, and nothing is installed on the machine.
# Debian's node loads a few of its built-in modules from /usr/share/nodejs (packages of their own), so it runs in a
# private mount namespace where the unpacked /usr/share lies over the machine's (an overlay nobody else sees).
# Exit status: node's, or 77 when this machine does not allow the mount namespace (unshare refused).
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 <folder> <node arguments...>" >&2; exit 2; }
folder=$(mkdir -p "$1" && cd "$1" && pwd); shift
say() { echo "debian-node.sh: $*" >&2; }

# The newest Debian 12 version of a package that apt knows of (the release or its security and point updates), never
# one from another archive.
debian_version() {
  apt-cache madison "$1" 2>/dev/null | awk -F'|' '$3 ~ /bookworm/ { gsub(/ /, "", $2); print $2 }' | sort -V | tail -1
}

version=$(debian_version nodejs)
if [ -z "$version" ] && [ "$(id -u)" -eq 0 ]; then
  apt-get update -qq >&2 || true
  version=$(debian_version nodejs)
fi
[ -n "$version" ] || { say "apt knows no Debian 12 version of nodejs (is this Debian 12, with its package lists?)"; exit 1; }

# A machine whose node is Debian 12's own package (Debian 12 as shipped) runs it as it is.
installed=$(dpkg-query -W -f='${Version}' nodejs 2>/dev/null || true)
if [ -n "$installed" ] && apt-cache madison nodejs 2>/dev/null | awk -F'|' '$3 ~ /bookworm/ { gsub(/ /, "", $2); print $2 }' \
    | grep -qxF "$installed"; then
  exec node "$@"
fi

root="$folder/root"
if [ ! -x "$root/usr/bin/node" ] || [ "$(cat "$folder/version" 2>/dev/null)" != "$version" ]; then
  say "fetching Debian 12's nodejs $version"
  rm -rf "$folder/debs" "$root" "$folder/version"
  mkdir -p "$folder/debs"
  # node itself and its library at that version; the modules Debian's node loads from /usr/share/nodejs (and the
  # one those need) at whatever version Debian 12 has.
  packages=("nodejs=$version" "libnode108=$version")
  for module in node-acorn node-cjs-module-lexer node-undici node-busboy; do
    packages+=("$module=$(debian_version "$module")")
  done
  (cd "$folder/debs" && apt-get download -q "${packages[@]}" >/dev/null 2>"$folder/download.log") \
    || { cat "$folder/download.log" >&2; say "apt-get download failed"; exit 1; }
  for deb in "$folder"/debs/*.deb; do
    dpkg -x "$deb" "$root"
  done
  # What the checks start by name (scripts/start.sh runs `node`) is this node too.
  mkdir -p "$folder/bin"
  ln -sfn ../root/usr/bin/node "$folder/bin/node"
  echo "$version" >"$folder/version"
fi

flags=(-m)
[ "$(id -u)" -eq 0 ] || flags=(-r -m)
# The skip's line says why, with unshare's own words for the refusal.
if ! refusal=$(unshare "${flags[@]}" true 2>&1); then
  say "skipped: this machine does not allow a private mount namespace (unshare ${flags[*]}: ${refusal:-refused})"
  exit 77
fi
libs="$root/usr/lib/x86_64-linux-gnu"
exec unshare "${flags[@]}" --propagation private -- bash -c '
  share=$1; libs=$2; bin=$3; shift 3
  mount -t overlay debian-node -o "lowerdir=$share:/usr/share" /usr/share \
    || { echo "debian-node.sh: cannot lay Debian'\''s /usr/share/nodejs over this machine'\''s" >&2; exit 1; }
  export PATH=$bin:$PATH LD_LIBRARY_PATH=$libs${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}
  exec node "$@"' \
  debian-node "$root/usr/share" "$libs" "$(cd "$folder/bin" && pwd)" "$@"
