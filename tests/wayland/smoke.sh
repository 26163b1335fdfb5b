#!/usr/bin/env bash
# Wayland smoke test. Starts a headless weston, then under Qt's wayland
# platform:
#  1. the application tests that start the program, draw the typical event
#     from a pty (checked on the window's pixels) and close it;
#  2. the real program, on a pty: it opens the port, and the typical event
#     turns hundreds of the screen's light pixels dark wherever the
#     compositor put the window (Wayland lets no program place its window);
#     it ends on SIGTERM as a session's end asks it to, and says nothing.
# Usage: smoke.sh TELLURIX TTY_TEST DARK_PIXELS
set -euo pipefail
program=$1
app_tests=$2
dark_pixels=$3
fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in weston weston-screenshooter socat; do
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
  for _ in $(seq 100); do
    if "$@"; then return 0; fi
    sleep 0.1
  done
  return 1
}

export XDG_RUNTIME_DIR=$work/xdg
mkdir -m 700 "$XDG_RUNTIME_DIR"
export WAYLAND_DISPLAY=tlrx-smoke
export QT_QPA_PLATFORM=wayland
unset DISPLAY
# The pixman renderer and --debug give screenshots.
weston --backend=headless-backend.so --use-pixman --debug --no-config --idle-time=0 \
  --width=1280 --height=1024 --socket="$WAYLAND_DISPLAY" > "$work/weston.log" 2>&1 &
pids+=($!)
wait_for test -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" || { cat "$work/weston.log" >&2; fail "weston did not start"; }

# 1. In-process: start-up, the typical event on the pixels, the close.
"$app_tests" --gtest_brief=1 \
  --gtest_filter='AppTest.StartsWithTitleAndConnectsToTheMappedPort:Receive.TypicalEventClearsTheLcdAndDrawsTheLine:Close/CloseQuestion.*' ||
  fail "the application tests under wayland"

# 2. The real program on a pty.
socat pty,raw,echo=0,link="$work/host" pty,raw,echo=0,link="$work/com2" 2> "$work/socat.log" &
pids+=($!)
wait_for test -e "$work/com2" || fail "socat made no pty pair"
slave=$(readlink -f "$work/com2")
printf '[ports]\nCOM2=%s\n' "$slave" > "$work/WIN.INI"
printf '[Brenmark Tellurix]\nPort=2\nShowButtons=0\n' > "$work/TLRX.INI"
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

mkdir "$work/shots"
shoot() {   # shoot NAME: a screenshot of the whole screen as NAME.png
  rm -f "$work"/shots/wayland-screenshot-*.png
  (cd "$work/shots" && weston-screenshooter) || fail "weston-screenshooter"
  mv "$work"/shots/wayland-screenshot-*.png "$work/$1.png"
}
# The window is up once a screenshot shows the white LCD (at least its
# 320 x 240 pixels light) and the next one shows nothing newly drawn on it;
# that first one is what the typical event is measured against. (Until the
# compositor maps the window the screen is its grey background, on which a
# window appearing darkens no light pixel.)
lcd_pixels=$((320 * 240))
shoot before
settled=0
for _ in $(seq 60); do
  sleep 0.3
  shoot now
  if [ "$("$dark_pixels" "$work/before.png")" -ge "$lcd_pixels" ] &&
     [ "$("$dark_pixels" "$work/before.png" "$work/now.png")" = 0 ]; then settled=1; break; fi
  mv "$work/now.png" "$work/before.png"
done
[ "$settled" = 1 ] || fail "the screen does not settle"

# The typical event: the clear, then a line from (10, 20) to (300, 200),
# which at any scale the window gets is hundreds of pixels long.
printf '$30 $34\r$20 $4a $60 $54 $69 $4c $66 $48\r' > "$work/host"
drawn=0
for _ in $(seq 30); do
  sleep 0.3
  shoot after
  drawn=$("$dark_pixels" "$work/before.png" "$work/after.png")
  [ "$drawn" -ge 300 ] && break
done
[ "$drawn" -ge 300 ] || fail "the typical event darkened only $drawn pixels"
holds_port || fail "the program let go of its port"

kill -TERM "$prog"
status=0
wait "$prog" || status=$?
[ "$status" -eq 143 ] || fail "the program ended with status $status on SIGTERM: $(cat "$work/program.out")"
[ ! -s "$work/program.out" ] || fail "the program said: $(cat "$work/program.out")"
echo "wayland: the application tests pass; the program drew the typical event ($drawn pixels) and ended on SIGTERM"
