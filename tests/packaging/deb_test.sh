#!/usr/bin/env bash
# Makes the Debian package of the build, checks its contents and its
# dependencies, runs lintian on it, unpacks it into a scratch root and runs the program there.
# Usage: deb_test.sh BUILD_DIR APP_ID VERSION RUNS
#   RUNS  "options": the program answers --version; "libraries": it has no
#         options yet, so only its libraries are resolved
set -euo pipefail
build=$1
id=$2
version=$3
runs=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" > "$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack -G DEB"; }
debs=("$work"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single .deb: ${debs[*]}"
deb=${debs[0]}

[ "$(dpkg-deb -f "$deb" Package)" = tellurix ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "version $(dpkg-deb -f "$deb" Version)"

# Dependencies: the Qt libraries the program links, found by dpkg-shlibdeps,
# and the fonts the LCD text needs.
depends=$(dpkg-deb -f "$deb" Depends)
names=$(tr ',' '\n' <<<"$depends" | awk '{print $1}')
for pkg in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 fonts-liberation; do
  grep -qxF "$pkg" <<<"$names" || fail "Depends lacks $pkg: $depends"
done

# Contents: exactly the installed files, all under /usr, owned by root.
listing=$(dpkg-deb -c "$deb")
files=$(awk '$1 !~ /^d/ {print $6}' <<<"$listing" | sed 's|^\./|/|' | sort)
expected=$(printf '%s\n' \
  /usr/bin/tellurix /usr/bin/tellurix-demo-host \
  "/usr/share/applications/$id.desktop" "/usr/share/metainfo/$id.metainfo.xml" \
  /usr/share/man/man1/tellurix.1.gz /usr/share/man/man1/tellurix-render.1.gz \
  /usr/share/man/man1/tellurix-demo-host.1.gz /usr/bin/tellurix-render \
  /usr/share/doc/tellurix/changelog.gz /usr/share/doc/tellurix/copyright \
  "/usr/share/icons/hicolor/32x32/apps/$id.png" "/usr/share/icons/hicolor/64x64/apps/$id.png" \
  "/usr/share/icons/hicolor/128x128/apps/$id.png" | sort)
for f in $expected; do
  grep -qxF "$f" <<<"$files" || fail "the package lacks $f"
done
extra=$(grep -vxF -f <(printf '%s\n' $expected) <<<"$files" || true)
[ -z "$extra" ] || fail "unexpected files in the package: $extra"
if awk '{print $2}' <<<"$listing" | grep -vqx 'root/root'; then fail "files not owned by root"; fi

# Debian's own checks: lintian finds no error and no warning (its notes,
# "I:", are not failures). Its tags are listed one a line.
command -v lintian > /dev/null || fail "lintian is not installed (scripts/setup-deps.sh)"
status=0
tags=$(lintian --fail-on error,warning --no-tag-display-limit "$deb" 2>&1) || status=$?
bad=$(grep -E '^[EW]: ' <<<"$tags" || true)
[ "$status" -eq 0 ] && [ -z "$bad" ] || fail "lintian (status $status): ${bad:-$tags}"

# Unpacked into a scratch root, the program runs from there.
dpkg -x "$deb" "$work/root"
if [ "$runs" != options ]; then
  missing=$(ldd "$work/root/usr/bin/tellurix" | grep 'not found' || true)
  [ -z "$missing" ] || fail "the unpacked program lacks libraries: $missing"
  echo "package ${deb##*/}: contents, dependencies and the unpacked program's libraries all good"
  exit 0
fi
out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$work/root/usr/bin/tellurix" --version) ||
  fail "tellurix --version from the unpacked package"
[ "$out" = "tellurix $version" ] || fail "tellurix --version says: $out"
echo "package ${deb##*/}: contents, dependencies and a run from dpkg -x all good"
