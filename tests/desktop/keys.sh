#!/usr/bin/env bash
# Keys typed on a real keyboard reach the host. The real program runs on a
# pty under Xvfb with openbox; keys are typed through XTEST (xdotool key,
# never xdotool type, which remaps a spare keycode) with keysyms that the
# layout of the moment has, and each key's lines are read back on the pty:
#  - us: every printable ASCII character, Ctrl+[ (260), F10 (361);
#  - de: every printable ASCII character (^ and ` through their dead keys
#    and Space), dead acute then e (233), and ü ä ö ß § £ € as their
#    Windows-1252 bytes, Ctrl+[ through AltGr;
#  - de nodeadkeys: every printable ASCII character as plain keys, and the
#    acute accent (180).
# A Shift that xdotool holds for a character sends its own 257 first, which
# is allowed before each character. Each key is followed by nothing else:
# the next key's lines start right after it, and a last key closes the run.
# Usage: keys.sh TELLURIX
set -euo pipefail
shopt -s extglob
program=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in Xvfb openbox xdotool setxkbmap xkbcomp socat; do
  command -v "$tool" > /dev/null || fail "$tool is not installed (scripts/setup-deps.sh)"
done

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2> /dev/null || true; done
  wait 2> /dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Waits up to 10 s for a command to succeed.
wait_for() {
  for _ in $(seq 200); do
    if "$@"; then return 0; fi
    sleep 0.05
  done
  return 1
}

# A display of our own. -noreset: the keyboard layout set below would go
# with the last client otherwise.
display=
for n in $(seq 90 140); do
  [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || { display=:$n; break; }
done
[ -n "$display" ] || fail "no free X display number"
export DISPLAY=$display
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb
# (xkbcomp writes its keymap to stdout: given a file name, it replaces the file.)
keymap_ok() { xkbcomp -xkb "$DISPLAY" - > /dev/null 2>&1; }
Xvfb "$DISPLAY" -noreset -nolisten tcp -screen 0 1024x768x24 > "$work/xvfb.log" 2>&1 &
pids+=($!)
wait_for keymap_ok || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
openbox --sm-disable > "$work/openbox.log" 2>&1 &
pids+=($!)

socat pty,raw,echo=0,link="$work/host" pty,raw,echo=0,link="$work/com2" 2> "$work/socat.log" &
pids+=($!)
wait_for test -e "$work/com2" || fail "socat made no pty pair"
slave=$(readlink -f "$work/com2")
printf '[ports]\nCOM2=%s\n' "$slave" > "$work/WIN.INI"
# No panel: a lamp would take the keyboard focus to a panel button.
printf '[Brenmark Tellurix]\nPort=2\nShowButtons=0\n' > "$work/TLRX.INI"
setxkbmap -synch us
TLRX_WINDIR=$work "$program" > "$work/program.out" 2>&1 &
prog=$!
pids+=("$prog")
holds_port() {
  kill -0 "$prog" 2> /dev/null || fail "the program ended: $(cat "$work/program.out")"
  for fd in /proc/"$prog"/fd/*; do
    [ "$(readlink "$fd" 2> /dev/null)" = "$slave" ] && return 0
  done
  return 1
}
wait_for holds_port || fail "the program did not open its pty"
cat "$work/host" > "$work/got" &
pids+=($!)

window=$(xdotool search --sync --limit 1 --name '^Brenmark Tellurix$')
xdotool windowactivate --sync "$window" > /dev/null 2>&1 || true
is_active() { [ "$(xdotool getactivewindow 2> /dev/null)" = "$window" ]; }
wait_for is_active || fail "the window never got the focus"

# The line the host reads for a key code (codes below 512: one or two
# integer bytes).
keyline() {
  local m=$1 int
  if ((m < 16)); then
    int=$(printf '$%02x ' $((0x40 | m)))
  else
    int=$(printf '$%02x $%02x ' $((0x60 | (m >> 5))) $((0x40 | (m & 31))))
  fi
  printf '$37 $20 $45 %s$42 \r' "$int"
}
shiftline=$(keyline 257)

# What arrived since byte `from` of the host's input.
since() { tail -c +$(($1 + 1)) "$work/got"; }
got_size() { stat -c %s "$work/got"; }
arrived() { [[ "$(since "$from")" == *"$want" ]]; }

layout=
checked=0
# type_key CODE KEYSYM...: the keysyms (one key, or a dead key and the
# next) make CODE; the host reads CODE's line, after any Shift lines, and
# nothing else.
type_key() {
  local code=$1
  shift
  from=$(got_size)
  want=$(keyline "$code")
  for k in "$@"; do xdotool key --clearmodifiers "$k"; done
  if ! wait_for arrived; then
    fail "$layout: $* gave $(since "$from" | tr '\r' '|') instead of $(printf %s "$want" | tr '\r' '|')"
  fi
  local rest
  rest=$(since "$from")
  rest=${rest%"$want"}
  while [ -n "$rest" ] && [[ "$rest" == "$shiftline"* ]]; do rest=${rest#"$shiftline"}; done
  [ -z "$rest" ] || fail "$layout: $* also sent $(printf %s "$rest" | tr '\r' '|')"
  checked=$((checked + 1))
}

# Fails unless the current layout has every keysym given (xdotool would
# otherwise map one to a spare keycode of its own).
has_keysyms() {
  local symbols
  symbols=$(xkbcomp -xkb "$DISPLAY" - 2> /dev/null | sed -n '/xkb_symbols/,$p')
  for k in "$@"; do
    grep -qE "[[ ,]$k[] ,]" <<< "$symbols" || fail "$layout has no keysym $k"
  done
}

ascii_keysyms=(space exclam quotedbl numbersign dollar percent ampersand apostrophe
  parenleft parenright asterisk plus comma minus period slash 0 1 2 3 4 5 6 7 8 9
  colon semicolon less equal greater question at
  A B C D E F G H I J K L M N O P Q R S T U V W X Y Z
  bracketleft backslash bracketright asciicircum underscore grave
  a b c d e f g h i j k l m n o p q r s t u v w x y z
  braceleft bar braceright asciitilde)
# ascii_keys DEADS...: every printable character from 0x20 on, those named
# in DEADS through their dead key and Space.
ascii_keys() {
  local code=32 k
  for k in "${ascii_keysyms[@]}"; do
    case " $* " in
      *" $k "*) type_key "$code" "dead_$([ "$k" = asciicircum ] && echo circumflex || echo "$k")" space ;;
      *) type_key "$code" "$k" ;;
    esac
    code=$((code + 1))
  done
}

switch_layout() {
  layout="$*"
  setxkbmap -synch "$@"
}

switch_layout us
has_keysyms "${ascii_keysyms[@]}"
type_key 97 a   # the keys reach the program
ascii_keys
type_key 260 ctrl+bracketleft
type_key 361 F10

switch_layout de
has_keysyms "${ascii_keysyms[@]/#@(asciicircum|grave)/space}" udiaeresis adiaeresis odiaeresis \
  ssharp section sterling EuroSign dead_acute dead_circumflex dead_grave
ascii_keys asciicircum grave
type_key 233 dead_acute e
type_key 252 udiaeresis
type_key 228 adiaeresis
type_key 246 odiaeresis
type_key 223 ssharp
type_key 167 section
type_key 163 sterling
type_key 128 EuroSign
type_key 260 ctrl+bracketleft

switch_layout de nodeadkeys
has_keysyms "${ascii_keysyms[@]}" acute
ascii_keys
type_key 180 acute

# The last key shows that nothing more came after the one before it.
switch_layout us
type_key 122 z
holds_port || fail "the program let go of its port"
echo "keys: $checked keys on us, de and de nodeadkeys reached the host as their codes"
