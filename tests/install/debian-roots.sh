#!/usr/bin/env bash
# The package as a new person meets it, on Debian 12 made afresh (run by hand, as root; not part of `make test`):
#  1. a minbase Debian 12 root (debootstrap), made once and kept as the base of the others;
#  2. the build root, a copy of it kept between runs: the README's first line (make and git), this tree, then
#     `make package` twice, from two clones of the tree, which must give the same bytes, and the install test of the
#     test build (all of `make test` with --full), which install what they need themselves from
#     scripts/packages.txt; lintian on the package;
#  3. the run root, a new copy of the base each run: the package installed with apt alone, then the installed
#     program's checks: its version, a film of two clips rendered to an MP4 (read back with ffprobe), a title spoken,
#     a HEIC picture read, a picture pass and the transcriber started (the install smoke program, built of the
#     program's own libraries), and the window on Xvfb for a few seconds.
# Usage: tests/install/debian-roots.sh [--full] [--new-build-root]
#   TESSARY_DEBIAN_ROOTS         where the roots are kept (build/debian-roots in this tree)
#   TESSARY_DEBIAN_ROOTS_CCACHE  a compiler cache of this machine the build root's test build shares (none)
#   JOBS                         compile jobs in the build root (8)
# The build root's tree is /root/tessary; its test build sees it at /work/src (a bind mount), so that a cache that
# builds at /work/src filled serves it (the precompiled headers embed the tree's path).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tree=$(cd "$here/../.." && pwd)
roots=${TESSARY_DEBIAN_ROOTS:-$tree/build/debian-roots}
jobs=${JOBS:-8}
full=false
new_build_root=false
for argument in "$@"; do
  case "$argument" in
    --full) full=true ;;
    --new-build-root) new_build_root=true ;;
    *) echo "usage: $0 [--full] [--new-build-root]" >&2; exit 2 ;;
  esac
done
[ "$(id -u)" -eq 0 ] || { echo "debian-roots: run as root (debootstrap and chroot)" >&2; exit 2; }
say() { echo "debian-roots: $*"; }
fail() { echo "debian-roots: FAILED: $*" >&2; exit 1; }
export DEBIAN_FRONTEND=noninteractive

# Runs a command in a root as root, with its own /proc, /dev and /sys, in a mount namespace of its own so that
# nothing stays mounted when it ends.
# The certificate authorities this machine trusts go with it (a network that inspects TLS signs with its own), for
# npm's Node in particular, which reads no system store of its own.
in_root() {
  local root=$1; shift
  cp -L /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
  [ -f /etc/ssl/certs/ca-certificates.crt ] && cp /etc/ssl/certs/ca-certificates.crt "$root/etc/host-ca-certificates.crt"
  unshare -m -- bash -c '
    root=$1; shift
    mount --make-rprivate /
    mount -t proc proc "$root/proc"
    mount --rbind /dev "$root/dev"
    mount -t sysfs sysfs "$root/sys"
    mount -t tmpfs tmpfs "$root/dev/shm"
    if [ -d "$root/root/tessary" ]; then
      mkdir -p "$root/work/src" && mount --bind "$root/root/tessary" "$root/work/src"
      if [ -n "${TESSARY_DEBIAN_ROOTS_CCACHE:-}" ]; then
        mkdir -p "$root/root/.cache/ccache" && mount --bind "$TESSARY_DEBIAN_ROOTS_CCACHE" "$root/root/.cache/ccache"
      fi
    fi
    exec chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb DEBIAN_FRONTEND=noninteractive \
      NODE_EXTRA_CA_CERTS=/etc/host-ca-certificates.crt \
      PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@"' in-root "$root" "$@"
}

# 1. The base: Debian 12 minbase from the archive this machine's apt uses (debootstrap's own default otherwise).
mkdir -p "$roots"
if [ ! -x "$roots/base/usr/bin/apt-get" ]; then
  command -v debootstrap >/dev/null || { apt-get update -qq && apt-get install -y -qq debootstrap </dev/null; }
  mirror=$(grep -hsE '^\s*URIs:|^\s*deb\s' /etc/apt/sources.list /etc/apt/sources.list.d/*.sources \
    /etc/apt/sources.list.d/*.list | grep -v security | head -1 | sed -E 's/^\s*URIs:\s*//; s/^\s*deb\s+(\[[^]]*\]\s+)?//; s/\s.*//' \
    || true)
  say "making the minbase Debian 12 root${mirror:+ from $mirror}"
  rm -rf "$roots/base.new"
  debootstrap --variant=minbase bookworm "$roots/base.new" ${mirror:+"$mirror"} >"$roots/debootstrap.log" 2>&1 \
    || { tail -20 "$roots/debootstrap.log" >&2; fail "debootstrap"; }
  # The same suites as this machine (updates and security), so that the roots install what it would.
  if ls /etc/apt/sources.list.d/*.sources >/dev/null 2>&1; then
    cp /etc/apt/sources.list.d/*.sources "$roots/base.new/etc/apt/sources.list.d/"
    rm -f "$roots/base.new/etc/apt/sources.list"
  fi
  in_root "$roots/base.new" apt-get update -qq
  mv "$roots/base.new" "$roots/base"
fi

# 2. The build root: kept, so that later runs build only what changed.
build_root=$roots/build
if $new_build_root || [ ! -d "$build_root" ]; then
  say "making the build root"
  rm -rf "$build_root"
  cp -a "$roots/base" "$build_root"
  # The README's first line, as root.
  in_root "$build_root" bash -c 'apt-get update -qq && apt-get install -y -qq make git </dev/null >/dev/null'
  git clone -q "$tree" "$build_root/root/tessary"
fi
# This tree as it is: its commit checked out in the kept clone (whose build folder built an earlier one, as a person's
# does), then its local changes over it (tracked files changed or new; what was removed here is removed there).
say "checking out this tree's commit in the build root, with its local changes"
git -C "$build_root/root/tessary" fetch -q "$tree" HEAD
git -C "$build_root/root/tessary" checkout -q --force --detach FETCH_HEAD
git -C "$build_root/root/tessary" clean -q -f -d
git -C "$tree" ls-files -z --modified --others --exclude-standard \
  | (cd "$tree" && while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done) \
  | tar -C "$tree" --null -T - -c | tar -C "$build_root/root/tessary" -x
git -C "$tree" ls-files -z --deleted | (cd "$build_root/root/tessary" && while IFS= read -r -d '' file; do
  rm -f "$file"; done)

say "make package in the build root ($jobs jobs)"
in_root "$build_root" bash -c "cd /root/tessary && make package JOBS=$jobs" >"$roots/package.log" 2>&1 \
  || { tail -40 "$roots/package.log" >&2; fail "make package (log: $roots/package.log)"; }

# The same package from a second clone of the same tree at another path, cloned with git as a person does and built
# from nothing (the build folder's path, its history and the files' times differ): the two packages are the same
# bytes. Its files are the first tree's as they were built (this tree may have moved on meanwhile): its commit, and
# its local changes copied with the copy's own times.
say "make package in a second clone, compared with the first"
rm -rf "$build_root/root/tessary-again"
git -c advice.detachedHead=false clone -q "$build_root/root/tessary" "$build_root/root/tessary-again"
git -C "$build_root/root/tessary" ls-files -z --modified --others --exclude-standard \
  | (cd "$build_root/root/tessary" && while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done) \
  | tar -C "$build_root/root/tessary" --null -T - -c | tar -C "$build_root/root/tessary-again" -x --touch
git -C "$build_root/root/tessary" ls-files -z --deleted | (cd "$build_root/root/tessary-again" && while IFS= read -r -d '' file; do
  rm -f "$file"; done)
in_root "$build_root" bash -c "cd /root/tessary-again && make package JOBS=$jobs" >"$roots/package-again.log" 2>&1 \
  || { tail -40 "$roots/package-again.log" >&2; fail "make package in the second clone (log: $roots/package-again.log)"; }
first=$(cd "$build_root/root/tessary/build/dev" && ls -t vemaris_*_amd64.deb | head -1)
again=$(cd "$build_root/root/tessary-again/build/dev" && ls -t vemaris_*_amd64.deb | head -1)
[ "$first" = "$again" ] || fail "the two clones made $first and $again"
cmp -s "$build_root/root/tessary/build/dev/$first" "$build_root/root/tessary-again/build/dev/$again" || {
  in_root "$build_root" bash -c "cd /tmp && rm -rf one two && mkdir one two && dpkg-deb -R /root/tessary/build/dev/$first one &&
    dpkg-deb -R /root/tessary-again/build/dev/$again two && diff -r one two | head -20" >&2 || true
  fail "two clones of one tree made two different packages ($first)"
}
say "the two clones made the same package ($first)"
if $full; then
  say "make test in the build root"
  in_root "$build_root" bash -c "cd /work/src && make test JOBS=$jobs" >"$roots/test.log" 2>&1 \
    || { tail -40 "$roots/test.log" >&2; fail "make test (log: $roots/test.log)"; }
else
  # The install test alone, on the test build of the programs it installs.
  say "the install test in the build root"
  in_root "$build_root" bash -c "cd /work/src && cmake --preset test >/dev/null &&
    cmake --build --preset test -j $jobs --target tessary tessary-pdftext tessary-editlab-render tessary_browser_web tessary_package_documents \
      tessary_launcher_icons && ctest --preset test -R '^install_tree\$' --output-on-failure" >"$roots/test.log" 2>&1 \
    || { tail -60 "$roots/test.log" >&2; fail "the install test (log: $roots/test.log)"; }
fi
grep -h 'retried:' "$roots/test.log" || true

deb=$(cd "$build_root/root/tessary/build/dev" && ls -t vemaris_*_amd64.deb | head -1)
[ -n "$deb" ] || fail "make package made no vemaris_<version>_amd64.deb"
say "lintian on $deb"
in_root "$build_root" bash -c "command -v lintian >/dev/null || apt-get install -y -qq lintian </dev/null >/dev/null
  lintian --fail-on error /root/tessary/build/dev/$deb" | tee "$roots/lintian.log" || fail "lintian reports an error"

# What the checks need that is not the program: made in the build root, which has ffmpeg and libheif's tools.
say "the smoke program and the media of the checks"
in_root "$build_root" bash -c "cd /root/tessary && cmake --build --preset dev -j $jobs --target tessary-install-smoke
  command -v heif-enc >/dev/null || apt-get install -y -qq libheif-examples </dev/null >/dev/null
  rm -rf /tmp/checks && mkdir -p /tmp/checks && cd /tmp/checks
  ffmpeg -loglevel error -f lavfi -i testsrc2=size=320x240:rate=30:duration=2 -f lavfi -i sine=frequency=440:duration=2 \
    -c:v libx264 -pix_fmt yuv420p -c:a aac -shortest first.mp4
  ffmpeg -loglevel error -f lavfi -i smptebars=size=320x240:rate=30:duration=2 -f lavfi -i sine=frequency=660:duration=2 \
    -c:v libx264 -pix_fmt yuv420p -c:a aac -shortest second.mp4
  ffmpeg -loglevel error -f lavfi -i testsrc2=size=256x192 -frames:v 1 still.png
  heif-enc -q 60 -o still.heic still.png >/dev/null
  cp /root/tessary/build/dev/tests/install/smoke/tessary-install-smoke ." >"$roots/checks.log" 2>&1 \
  || { tail -30 "$roots/checks.log" >&2; fail "the checks' media (log: $roots/checks.log)"; }

# 3. The run root: the package with apt alone.
run_root=$roots/run
rm -rf "$run_root"
cp -a "$roots/base" "$run_root"
cp "$build_root/root/tessary/build/dev/$deb" "$run_root/tmp/"
cp -a "$build_root/tmp/checks" "$run_root/tmp/checks"
say "apt-get install ./$deb in a new minbase root"
in_root "$run_root" bash -c "apt-get update -qq && apt-get install -y -qq /tmp/$deb </dev/null" >"$roots/install.log" 2>&1 \
  || { tail -30 "$roots/install.log" >&2; fail "apt-get install (log: $roots/install.log)"; }
say "$(grep -cE '^(Setting up|Unpacking) ' "$roots/install.log" || true) lines of apt's install log"

version=$(in_root "$run_root" tessary --version) || fail "tessary --version"
say "tessary --version: $version"
[[ "$version" =~ ^Tessary\ [0-9] ]] || fail "tessary --version printed $version"

# A film of two clips, a second and a half of each (the second one sharpened: OpenCV), rendered by the installed
# program.
cat >"$run_root/tmp/checks/two.editlab.json" <<'EOF'
{"segments": [{"file": "first.mp4", "start": 0, "end": 1.5},
              {"file": "second.mp4", "start": 0.5, "end": 2, "look": {"sharpen": 0.6}}],
 "output": {"width": 320, "height": 240, "fps": 30}}
EOF
in_root "$run_root" bash -c 'cd /tmp/checks && mkdir -p -m 700 /tmp/run && XDG_RUNTIME_DIR=/tmp/run tessary editlab-render two.editlab.json \
  --output /tmp/checks/film.mp4 --report /tmp/checks/report.json' >"$roots/render.log" 2>&1 \
  || { cat "$roots/render.log" >&2; fail "the film render"; }
cp "$run_root/tmp/checks/film.mp4" "$build_root/tmp/checks/film.mp4"
probe=$(in_root "$build_root" ffprobe -v error -show_entries stream=codec_name,width,height:format=duration -of compact \
  /tmp/checks/film.mp4)
say "the film: $(tr '\n' ' ' <<<"$probe")"
grep -q 'codec_name=h264|width=320|height=240' <<<"$probe" || fail "the film has no 320 x 240 H.264 picture"
grep -q 'codec_name=aac' <<<"$probe" || fail "the film has no AAC sound"
duration=$(sed -n 's/^format|duration=//p' <<<"$probe")
awk -v d="$duration" 'BEGIN { exit !(d > 2.8 && d < 3.3) }' || fail "the film lasts $duration s, not 3 s"

# The spoken title, the HEIC picture, a picture pass and the transcriber, through the program's own libraries.
in_root "$run_root" bash -c 'cd /tmp/checks && mkdir -p -m 700 /tmp/run && XDG_RUNTIME_DIR=/tmp/run ./tessary-install-smoke still.heic title.caf' \
  >"$roots/smoke.log" 2>&1 || { cat "$roots/smoke.log" >&2; fail "the smoke program"; }
sed 's/^/  /' "$roots/smoke.log"
cp "$run_root/tmp/checks/title.caf" "$build_root/tmp/checks/title.caf"
spoken=$(in_root "$build_root" ffprobe -v error -show_entries format=duration -of default=nw=1:nk=1 /tmp/checks/title.caf)
awk -v d="$spoken" 'BEGIN { exit !(d > 0.5) }' || fail "the spoken title lasts $spoken s"
say "the spoken title: $spoken s"

# The window on a virtual display for eight seconds (Xvfb only now, so that it brought none of the program's
# libraries to the checks above), its log on stderr for the check of what it names.
in_root "$run_root" bash -c 'apt-get install -y -qq xvfb xauth </dev/null >/dev/null'
status=0
in_root "$run_root" bash -c 'mkdir -p /tmp/home /tmp/run && chmod 700 /tmp/run &&
  HOME=/tmp/home XDG_RUNTIME_DIR=/tmp/run DBUS_SESSION_BUS_ADDRESS=disabled: QT_FORCE_STDERR_LOGGING=1 xvfb-run -a timeout -s TERM 8 tessary' \
  >"$roots/window.log" 2>&1 || status=$?
[ "$status" -eq 124 ] || { cat "$roots/window.log" >&2; fail "the window ended with $status before it was stopped"; }
! grep -qiE 'could not be loaded|needs lib|is missing' "$roots/window.log" || { cat "$roots/window.log" >&2; fail "the window's log names a missing part"; }
say "all checks passed ($deb)"
