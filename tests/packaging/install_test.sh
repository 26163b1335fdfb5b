#!/usr/bin/env bash
# Installs the build into a scratch DESTDIR and validates what lands there:
# the programs, the desktop entry, the metainfo, the man page and the icons.
# Usage: install_test.sh BUILD_DIR APP_ID RUNS
#   RUNS  "options": the program answers --help; "libraries": it has no
#         options yet, so only its libraries are resolved
set -euo pipefail
build=$1
id=$2
runs=$3
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR=$root cmake --install "$build" --prefix /usr > "$root.log" 2>&1 ||
  { cat "$root.log" >&2; rm -f "$root.log"; fail "cmake --install"; }
rm -f "$root.log"
usr=$root/usr

for f in bin/tellurix bin/tellurix-render bin/tellurix-demo-host; do
  [ -x "$usr/$f" ] || fail "$f is not installed as a program"
done
desktop=$usr/share/applications/$id.desktop
metainfo=$usr/share/metainfo/$id.metainfo.xml
man=$usr/share/man/man1/tellurix.1.gz
doc=$usr/share/doc/tellurix
for f in "$desktop" "$metainfo" "$man" "$doc/changelog.gz" "$doc/copyright"; do
  [ -s "$f" ] || fail "${f#"$root"} is missing"
done

# The desktop entry: no errors and no warnings (the validator prints nothing
# then), and it starts the program that was installed.
out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
[ -z "$out" ] || fail "desktop-file-validate warns: $out"
exec_cmd=$(sed -n 's/^Exec=//p' "$desktop")
[ -x "$usr/bin/${exec_cmd%% *}" ] || fail "Exec=$exec_cmd is not an installed program"

# The metainfo: valid without the network, no warnings or errors, and it
# names the desktop entry it belongs to.
out=$(appstreamcli validate --no-net "$metainfo" 2>&1) || fail "appstreamcli: $out"
if grep -qE '^[WE]:' <<<"$out"; then fail "appstreamcli: $out"; fi
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
  fail "the metainfo does not launch $id.desktop"

# The man page: formats without a warning and names every option the
# program's own usage lists.
page=$(zcat "$man")
warn=$(groff -man -ww -z <<<"$page" 2>&1) || fail "groff: $warn"
[ -z "$warn" ] || fail "groff warns: $warn"
text=$(groff -man -Tascii -P-cbou <<<"$page" 2>/dev/null)
if [ "$runs" = options ]; then
  usage=$("$usr/bin/tellurix" --help) || fail "tellurix --help from the install"
  options=$(grep -oE -- '--[a-z][a-z-]*' <<<"$usage" | sort -u)
  [ -n "$options" ] || fail "tellurix --help lists no options"
  for o in $options; do
    grep -qF -- "$o" <<<"$text" || fail "the man page does not describe $o"
  done
else
  missing=$(ldd "$usr/bin/tellurix" | grep 'not found' || true)
  [ -z "$missing" ] || fail "the installed program lacks libraries: $missing"
fi
for word in WIN.INI TLRX.INI TLRX_WINDIR EXAMPLES; do
  grep -qF -- "$word" <<<"$text" || fail "the man page does not mention $word"
done

# The tools' man pages: each formats without a warning and names every
# option its program's usage lists; the installed demo host's usage names
# it by its installed name.
for tool in tellurix-render tellurix-demo-host; do
  page=$usr/share/man/man1/$tool.1.gz
  [ -s "$page" ] || fail "no man page for $tool"
  warn=$(zcat "$page" | groff -man -ww -z 2>&1) || fail "groff $tool.1: $warn"
  [ -z "$warn" ] || fail "groff warns on $tool.1: $warn"
  text=$(zcat "$page" | groff -man -Tascii -P-cbou 2>/dev/null)
  usage=$("$usr/bin/$tool" --help 2>/dev/null) || fail "$tool --help from the install"
  options=$(grep -oE -- '--[a-z][a-z-]*' <<<"$usage" | sort -u)
  [ -n "$options" ] || fail "$tool --help lists no options"
  for o in $options; do
    grep -qF -- "$o" <<<"$text" || fail "the man page of $tool does not describe $o"
  done
done
# Read whole: with pipefail, a head that stops reading early would fail the
# pipeline whenever the demo host is still writing (SIGPIPE), now and then.
usage=$("$usr/bin/tellurix-demo-host" --help) || fail "tellurix-demo-host --help from the install"
first=${usage%%$'\n'*}
[[ $first == "Usage: tellurix-demo-host "* ]] || fail "the installed demo host's usage says: $first"

# The icon at each size of the hicolor theme, a PNG of that size.
for px in 32 64 128; do
  icon=$usr/share/icons/hicolor/${px}x${px}/apps/$id.png
  [ -s "$icon" ] || fail "no ${px}x${px} icon"
  file -b "$icon" | grep -q "PNG image data, $px x $px" || fail "$icon: $(file -b "$icon")"
done
echo "install into DESTDIR: all files present and valid"
