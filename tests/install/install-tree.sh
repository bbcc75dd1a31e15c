#!/usr/bin/env bash
# The program installed into a temporary prefix as `cmake --install` and the package install it: the program and its
# helpers in libexec/tessary with bin/tessary linking to it, the desktop entry, the launcher icons and the AppStream
# metainfo, each valid; the installed program prints its version and starts offscreen without naming a missing
# helper. Then the package CPack makes of the same tree: its name, version, dependencies (those read from the
# binaries and the package of every library the program loads itself), files and their dates, and lintian's word on
# it.
# Usage: install-tree.sh <build folder> <bundle id> <version>
set -euo pipefail
build=$1; id=$2; version=$3
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
fail() { echo "install-tree: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
for file in libexec/tessary/tessary libexec/tessary/tessary-pdftext libexec/tessary/tessary-editlab-render \
            "share/applications/$id.desktop" "share/metainfo/$id.metainfo.xml" \
            "share/icons/hicolor/scalable/apps/$id.svg"; do
  [ -e "$prefix/$file" ] || fail "missing $file"
done
for size in 16 24 32 48 64 128 256 512; do
  png="$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png"
  [ -f "$png" ] || fail "missing the ${size} px icon"
done
ls "$prefix"/libexec/tessary/*tessary_browser_web*.so >/dev/null 2>&1 || fail "missing the web engine's module"
[ "$(readlink "$prefix/bin/tessary")" = "../libexec/tessary/tessary" ] || fail "bin/tessary does not link to the program"
grep -q '^Exec=tessary %u$' "$prefix/share/applications/$id.desktop" || fail "the desktop entry's Exec line"
grep -q '^MimeType=x-scheme-handler/' "$prefix/share/applications/$id.desktop" || fail "the sign-in scheme"
desktop-file-validate "$prefix/share/applications/$id.desktop"
appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/$id.metainfo.xml" >"$work/appstream.log" 2>&1 \
  || appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" \
  || { cat "$work/appstream.log" >&2; fail "the metainfo is not valid"; }

[ "$("$prefix/bin/tessary" --version)" = "Tessary $version" ] || fail "--version printed $("$prefix/bin/tessary" --version)"
# Started offscreen on a home of its own (its log on stderr), it is still running after eight seconds and names no
# missing helper.
status=0
HOME="$work/home" XDG_RUNTIME_DIR="$work/run" QT_QPA_PLATFORM=offscreen DBUS_SESSION_BUS_ADDRESS=disabled: QT_FORCE_STDERR_LOGGING=1 \
  timeout -s TERM 8 "$prefix/bin/tessary" >"$work/run.log" 2>&1 || status=$?
[ "$status" -eq 124 ] || { cat "$work/run.log" >&2; fail "the installed program ended with $status before it was stopped"; }
! grep -q "helper program .* is missing" "$work/run.log" || { cat "$work/run.log" >&2; fail "a helper is missing"; }

# The package of the same tree, uncompressed (what is checked is its contents, not its size) and stripped as
# `make package` makes it (lintian reads the binaries' sections, and their debug information is most of them).
(cd "$build" && cpack -G DEB -B "$work/package" -D CPACK_DEBIAN_COMPRESSION_TYPE=none \
  >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$work"/package/vemaris_*_amd64.deb 2>/dev/null | head -1)
[ -n "$deb" ] || fail "no vemaris_<version>_amd64.deb was made"
case "$(basename "$deb")" in
  "vemaris_${version}_amd64.deb" | "vemaris_${version}+dirty_amd64.deb") ;;
  *) fail "the package is named $(basename "$deb")" ;;
esac
info=$(dpkg-deb --info "$deb")
grep -q '^ Package: vemaris$' <<<"$info" || fail "the package's name"
grep -Eq "^ Version: ${version}(\+dirty)?$" <<<"$info" || fail "the package's version"
grep -q '^ Depends: .*libqt6widgets6' <<<"$info" || { echo "$info" >&2; fail "the dependencies read from the binaries"; }
# Every library the program loads itself (the loaders' "Loaded:" lines, cmake/lazy/LazyLibrary.cpp.in) comes with a
# package the package depends on, as dpkg knows its owner here.
depends=$(sed -n 's/^ Depends: //p' <<<"$info" | tr ',' '\n' | sed -E 's/^ *//; s/ *\(.*//')
sonames=$(find "$build" -name '*_lazy.cpp' -exec sed -n 's|^// Loaded: ||p' {} + | tr ' ' '\n' | sort -u)
[ -n "$sonames" ] || fail "no loader of a library loaded on first use was found in $build"
for soname in $sonames; do
  owner=$(dpkg-query -S "*/$soname" 2>/dev/null | sed -n '1s/:.*//p')
  [ -n "$owner" ] || fail "no Debian package has $soname"
  grep -qxF "$owner" <<<"$depends" || { echo "$info" >&2; fail "the package does not depend on $owner ($soname)"; }
done
for package in gstreamer1.0-plugins-good gstreamer1.0-libav qt6-image-formats-plugins qt6-wayland; do
  grep -qxF "$package" <<<"$depends" || fail "the package does not depend on $package"
done
grep -Eq '^ Recommends: .*pocketsphinx-en-us' <<<"$info" || fail "the package does not recommend the speech model"
# The extended description's lines (two spaces in dpkg-deb's listing) within 80 columns.
! grep -E '^  .{80,}' <<<"$info" >&2 || fail "a line of the description is over 80 columns"
contents=$(dpkg-deb --contents "$deb")
for file in ./usr/bin/tessary ./usr/libexec/tessary/tessary ./usr/libexec/tessary/tessary-pdftext \
            "./usr/share/applications/$id.desktop" "./usr/share/metainfo/$id.metainfo.xml" \
            "./usr/share/icons/hicolor/256x256/apps/$id.png"; do
  grep -q " $file\( -> .*\)\?$" <<<"$contents" || fail "the package lacks $file"
done
dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -Eq '(postinst|prerm|postrm|preinst)$' && fail "the package has maintainer scripts"
for file in ./usr/share/doc/vemaris/copyright ./usr/share/doc/vemaris/changelog.gz ./usr/share/man/man1/tessary.1.gz; do
  grep -q " $file$" <<<"$contents" || fail "the package lacks $file"
done
# The changelog is dated by the commit the tree was built from (SOURCE_DATE_EPOCH when the builder set one), never by
# the time of the build: two builds of one commit make the same package.
source=$(cd "$(dirname "$0")/../.." && pwd)
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$source" log -1 --format=%ct 2>/dev/null || echo 1767225600)}
dated=$(gzip -dc "$prefix/share/doc/vemaris/changelog.gz" | sed -n 's/^ -- .*>  //p')
[ "$dated" = "$(LC_ALL=C date -u -d "@$epoch" '+%a, %d %b %Y %H:%M:%S +0000')" ] \
  || fail "the changelog is dated $dated, not by the commit ($(LC_ALL=C date -u -d "@$epoch" -R))"
# So is every file of the package, its two archives and their members.
when=$(LC_ALL=C date -u -d "@$epoch" '+%Y-%m-%d %H:%M:%S')
for part in --fsys-tarfile --ctrl-tarfile; do
  undated=$(dpkg-deb "$part" "$deb" | TZ=UTC tar -tv --full-time | grep -vF " $when " || true)
  [ -z "$undated" ] || { echo "$undated" >&2; fail "files of the package ($part) are not dated $when"; }
done
undated=$(LC_ALL=C TZ=UTC ar tv "$deb" | grep -vF " $(LC_ALL=C date -u -d "@$epoch" '+%b %e %H:%M %Y') " || true)
[ -z "$undated" ] || { echo "$undated" >&2; fail "members of the package are not dated $when"; }
# What Debian asks of a package: no lintian error, but for the uncompressed data of this test's package. Its
# warnings are not checked here: this is the test build, sanitized, not hardened.
lintian --fail-on error --suppress-tags uses-no-compression-for-data-tarball "$deb" >"$work/lintian.log" 2>&1 \
  || { cat "$work/lintian.log" >&2; fail "lintian reports an error"; }
echo "install-tree: the install tree and $(basename "$deb") are as they should be"
