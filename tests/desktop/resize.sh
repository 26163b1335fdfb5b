#!/usr/bin/env bash
# A resize never shows black where the picture before and after are white.
# For each desktop, Xvfb with openbox and Xvfb with no window manager: the
# real program on a pty with the panel shown, the host's typical event
# drawn, then desktop_damage drags and steps the window's size and reads
# back everything drawn into it.
# Usage: resize.sh TELLURIX DESKTOP_DAMAGE [OUT_DIR]
# OUT_DIR keeps the pictures of a failure (default: a temporary directory,
# kept and named when the test fails).
set -euo pipefail
program=$1
damage=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in Xvfb openbox xdotool socat; do
  command -v "$tool" > /dev/null || fail "$tool is not installed (scripts/setup-deps.sh)"
done

work=$(mktemp -d)
out_given=${3:-}
out=${out_given:-$work/out}
mkdir -p "$out"
pids=()
keep=0
stop_all() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2> /dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2> /dev/null || true; done
  pids=()
}
cleanup() {
  stop_all
  if [ "$keep" = 1 ] && [ -z "$out_given" ]; then echo "the failing pictures are in $out" >&2; else rm -rf "$work"; fi
}
trap cleanup EXIT

# Waits up to 10 s for a command to succeed.
wait_for() {
  for _ in $(seq 100); do
    if "$@"; then return 0; fi
    sleep 0.1
  done
  return 1
}

export XDG_RUNTIME_DIR=$work/xdg
mkdir -m 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=xcb

# run_desktop NAME WM: one desktop, from the display server up.
run_desktop() {
  local name=$1 wm=$2 dir=$work/$1
  mkdir "$dir"
  # Xvfb picks a free display and writes its number once it takes clients;
  # the screen leaves room to make the window larger.
  exec 3> "$dir/display"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp > "$dir/xvfb.log" 2>&1 &
  pids+=($!)
  exec 3>&-
  wait_for test -s "$dir/display" || { cat "$dir/xvfb.log" >&2; fail "$name: Xvfb did not start"; }
  DISPLAY=":$(head -n1 "$dir/display")"
  export DISPLAY
  if [ "$wm" = openbox ]; then
    openbox --sm-disable > "$dir/openbox.log" 2>&1 &
    pids+=($!)
    # openbox owns the screen's manager selection once it manages windows.
    wait_for sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' ||
      fail "$name: openbox did not start: $(cat "$dir/openbox.log")"
  fi

  socat pty,raw,echo=0,link="$dir/host" pty,raw,echo=0,link="$dir/com2" 2> "$dir/socat.log" &
  pids+=($!)
  wait_for test -e "$dir/com2" || fail "$name: socat made no pty pair"
  local slave
  slave=$(readlink -f "$dir/com2")
  printf '[ports]\nCOM2=%s\n' "$slave" > "$dir/WIN.INI"
  printf '[Brenmark Tellurix]\nPort=2\nShowButtons=1\n' > "$dir/TLRX.INI"
  TLRX_WINDIR=$dir "$program" > "$dir/program.out" 2>&1 &
  local prog=$!
  pids+=("$prog")
  holds_port() {
    kill -0 "$prog" 2> /dev/null || fail "$name: the program ended: $(cat "$dir/program.out")"
    local fd
    for fd in /proc/"$prog"/fd/*; do
      [ "$(readlink "$fd" 2> /dev/null)" = "$slave" ] && return 0
    done
    return 1
  }
  wait_for holds_port || wait_for holds_port ||
    fail "$name: the program did not open its pty in 20 s: $(cat "$dir/program.out")"
  local win
  local found
  found=$(timeout 20 xdotool search --sync --name 'Brenmark Tellurix') ||
    fail "$name: the program showed no window"
  win=${found%%$'\n'*}
  wait_for sh -c "xwininfo -id $win | grep -q IsViewable" || fail "$name: the window is not shown"
  # The host's typical event: the clear, then a line from (10, 20) to
  # (300, 200). desktop_damage lets the picture settle before it starts.
  # shellcheck disable=SC2016 # the host's dollar signs, sent as they are
  printf '$30 $34\r$20 $4a $60 $54 $69 $4c $66 $48\r' > "$dir/host"
  mkdir "$out/$name"
  local status=0
  "$damage" "$win" --out "$out/$name" | sed "s/^/$name: /" || status=1
  holds_port || fail "$name: the program let go of its port"
  stop_all
  return "$status"
}

failed=()
run_desktop openbox openbox || failed+=(openbox)
run_desktop bare none || failed+=(bare)
if [ ${#failed[@]} -gt 0 ]; then
  keep=1
  fail "a resize showed black on: ${failed[*]}"
fi
echo "desktop.resize: no black on openbox or with no window manager"
