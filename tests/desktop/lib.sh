# The desktop suite's shared helpers, sourced by its scripts: an Xvfb of the
# suite's own (with openbox or with no window manager), the host's side of a
# pty pair made by socat, the real program on it with a fresh Windows
# directory, its windows found by name, and `settle`, which waits for the
# screen to stop changing and keeps that screenshot. Everything started here
# is ended on exit, whatever the ending.
#
# The work folder has a fixed name, /tmp/tlrx-desktop (what the status
# strip and the Save dialog show must not change between runs), so runs take
# a lock on it and go one at a time, whichever build they come from.
#
# Needs: DESK_IMAGE, the desktop_image program, set before desk_begin.

DESK_DISPLAY_SIZE=1024x768x24
DESK_WAIT_TENTHS=100        # the longest wait for anything to start: 10 s
DESK_SETTLE_TRIES=40        # settle: 40 screenshots 0.25 s apart, 10 s
DESK_SETTLE_PAUSE=0.25
DESK_LOCK_WAIT=600          # another run of the suite may hold the folder this long
DESK_SHOOT=desk_shoot_x     # how a screenshot is taken: desk_shoot_x or desk_shoot_weston

desk_fail() { echo "FAIL: $*" >&2; exit 1; }

# Waits up to 10 s for a command to succeed.
desk_wait_for() {
  local _
  for _ in $(seq "$DESK_WAIT_TENTHS"); do
    if "$@"; then return 0; fi
    sleep 0.1
  done
  return 1
}

desk_pids=()
desk_cleanup() {
  local p
  for ((i = ${#desk_pids[@]} - 1; i >= 0; i--)); do
    p=${desk_pids[i]}
    kill "$p" 2> /dev/null || true
    wait "$p" 2> /dev/null || true
  done
  desk_pids=()
  [ -n "${DESK_WORK:-}" ] && rm -rf "$DESK_WORK"
}

# desk_begin: takes the work folder /tmp/tlrx-desktop (empty, locked)
# and sets the trap that ends everything. Sets DESK_WORK, DESK_SHOTS.
desk_begin() {
  for tool in Xvfb xdotool xprop socat openbox; do
    command -v "$tool" > /dev/null || desk_fail "$tool is not installed (scripts/setup-deps.sh)"
  done
  [ -x "${DESK_IMAGE:-}" ] || desk_fail "no desktop_image program: ${DESK_IMAGE:-unset}"
  local base=/tmp/tlrx-desktop
  exec 8> "$base.lock"
  flock -w "$DESK_LOCK_WAIT" 8 || desk_fail "another run of the desktop suite holds $base"
  DESK_WORK=$base
  rm -rf "$DESK_WORK"
  mkdir -m 700 "$DESK_WORK"
  DESK_SHOTS=$DESK_WORK/shots
  mkdir "$DESK_SHOTS" "$DESK_WORK/empty" "$DESK_WORK/home" "$DESK_WORK/xdg"
  chmod 700 "$DESK_WORK/xdg"
  trap desk_cleanup EXIT
  trap 'exit 1' INT TERM HUP
  # Nothing of the user's reaches Qt: its settings, its file dialog's
  # history, its theme.
  export HOME=$DESK_WORK/home XDG_CONFIG_HOME=$DESK_WORK/home/.config
  export XDG_RUNTIME_DIR=$DESK_WORK/xdg XDG_DATA_HOME=$DESK_WORK/home/.local/share
  export XDG_CACHE_HOME=$DESK_WORK/home/.cache
  unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_STYLE_OVERRIDE QT_QPA_PLATFORMTHEME
  unset QT_AUTO_SCREEN_SCALE_FACTOR QT_ENABLE_HIGHDPI_SCALING QT_FONT_DPI
  export LANG=C.UTF-8 LC_ALL=C.UTF-8
}

# desk_shoot_x OUT [WINDOW_ID...]: the windows' frames, or the screen.
desk_shoot_x() { "$DESK_IMAGE" grab "$@"; }

desk_start() {   # desk_start CMD...: in the background, ended on exit
  "$@" &
  desk_pids+=($!)
}

# desk_start_x [openbox]: an Xvfb on a free display, and openbox on it when
# asked (up once it names itself on the root window). Sets DISPLAY.
desk_start_x() {
  local log=$DESK_WORK/xvfb.log
  exec 3> "$DESK_WORK/display"
  desk_start Xvfb -displayfd 3 -screen 0 "$DESK_DISPLAY_SIZE" -nolisten tcp > "$log" 2>&1
  exec 3>&-
  desk_wait_for test -s "$DESK_WORK/display" || { cat "$log" >&2; desk_fail "Xvfb did not start"; }
  DISPLAY=":$(head -n1 "$DESK_WORK/display")"
  export DISPLAY
  unset WAYLAND_DISPLAY
  export QT_QPA_PLATFORM=xcb
  if [ "${1:-}" = openbox ]; then
    desk_start openbox --sm-disable > "$DESK_WORK/openbox.log" 2>&1
    desk_wait_for desk_wm_up || { cat "$DESK_WORK/openbox.log" >&2; desk_fail "openbox did not start"; }
  fi
  # The pointer rests in a corner, over nothing.
  xdotool mousemove 1023 767
}

# desk_start_weston WIDTH HEIGHT: a headless weston (its desktop shell,
# which places windows itself) with an output of that size, and Qt's
# wayland platform for the program. Screenshots come from
# weston-screenshooter (which the pixman renderer and --debug allow).
desk_start_weston() {
  for tool in weston weston-screenshooter; do
    command -v "$tool" > /dev/null || desk_fail "$tool is not installed (scripts/setup-deps.sh)"
  done
  export WAYLAND_DISPLAY=tlrx-desktop QT_QPA_PLATFORM=wayland
  unset DISPLAY
  desk_start weston --backend=headless-backend.so --use-pixman --debug --no-config --idle-time=0 \
    --width="$1" --height="$2" --socket="$WAYLAND_DISPLAY" \
    > "$DESK_WORK/weston.log" 2>&1
  desk_wait_for test -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ||
    { cat "$DESK_WORK/weston.log" >&2; desk_fail "weston did not start"; }
  DESK_SHOOT=desk_shoot_weston
}

# desk_shoot_weston OUT: the whole output.
desk_shoot_weston() {
  local dir=$DESK_WORK/weston-shots
  rm -rf "$dir"
  mkdir "$dir"
  (cd "$dir" && weston-screenshooter > /dev/null 2>&1) || return 1
  mv "$dir"/wayland-screenshot-*.png "$1"
}

desk_wm_up() {
  xprop -root _NET_SUPPORTING_WM_CHECK 2> /dev/null | grep -q 'window id'
}

# desk_start_link: the pty pair; the program's side is the link
# $DESK_WORK/com2 (so a vanished host is waited for), the host's
# $DESK_WORK/host. Sets DESK_LINK_PID.
desk_start_link() {
  rm -f "$DESK_WORK/host" "$DESK_WORK/com2"
  desk_start socat pty,raw,echo=0,link="$DESK_WORK/host" pty,raw,echo=0,link="$DESK_WORK/com2" \
    2>> "$DESK_WORK/socat.log"
  DESK_LINK_PID=$!
  desk_wait_for test -e "$DESK_WORK/com2" || desk_fail "socat made no pty pair"
  # The host side stays open for reading, so what the program sends never
  # fills the pty.
  exec 7<> "$DESK_WORK/host"
}

# desk_stop_link: the host goes away, as a pulled cable.
desk_stop_link() {
  exec 7>&-
  kill "$DESK_LINK_PID" 2> /dev/null || true
  wait "$DESK_LINK_PID" 2> /dev/null || true
}

desk_send() {   # desk_send BYTES: what the host sends (\r for a CR)
  printf '%b' "$1" > "$DESK_WORK/host"
}

# desk_start_program SHOWBUTTONS [DEVICE] [PLACE]: the program with a fresh
# Windows directory whose WIN.INI maps COM2 to DEVICE (the pty link by
# default), run in the empty folder. PLACE ("WIDTHxHEIGHT") is the saved
# window size. Extra environment comes from DESK_PROGRAM_ENV (an array).
# Returns once the main window is up on X (and the port is held, when it is
# the pty). Sets DESK_PROG, and DESK_MAIN on X.
desk_start_program() {
  local buttons=$1 device=${2:-$DESK_WORK/com2} place=${3:-}
  local windir=$DESK_WORK/windir
  rm -rf "$windir"
  mkdir "$windir"
  printf '[ports]\nCOM2=%s\n' "$device" > "$windir/WIN.INI"
  printf '[Brenmark Tellurix]\nPort=2\nShowButtons=%s\n' "$buttons" > "$windir/TLRX.INI"
  if [ -n "$place" ]; then
    printf '[Window]\nWidth=%s\nHeight=%s\n' "${place%x*}" "${place#*x}" > "$windir/TLRXWND.INI"
  fi
  (cd "$DESK_WORK/empty" && exec env TLRX_WINDIR="$windir" "${DESK_PROGRAM_ENV[@]}" "$DESK_PROGRAM") \
    > "$DESK_WORK/program.out" 2>&1 &
  DESK_PROG=$!
  desk_pids+=("$DESK_PROG")
  DESK_MAIN=
  if [ "$QT_QPA_PLATFORM" = xcb ]; then
    DESK_MAIN=$(desk_window 'Brenmark Tellurix') || desk_fail "the main window did not appear"
  fi
  if [ "$device" = "$DESK_WORK/com2" ]; then
    desk_wait_for desk_holds_port || desk_fail "the program did not open its pty"
  fi
}

desk_alive() {
  kill -0 "$DESK_PROG" 2> /dev/null ||
    desk_fail "the program ended: $(cat "$DESK_WORK/program.out")"
}

desk_holds_port() {
  desk_alive
  local slave fd
  slave=$(readlink -f "$DESK_WORK/com2")
  for fd in /proc/"$DESK_PROG"/fd/*; do
    [ "$(readlink "$fd" 2> /dev/null)" = "$slave" ] && return 0
  done
  return 1
}

# desk_stop_program: ends it at once (SIGTERM asks no question).
desk_stop_program() {
  kill -TERM "$DESK_PROG" 2> /dev/null || true
  wait "$DESK_PROG" 2> /dev/null || true
}

# desk_window NAME: the id of the program's shown window of that title,
# once it is shown (10 s at most).
desk_window() {
  local id
  id=$(timeout 10 xdotool search --all --sync --onlyvisible --pid "$DESK_PROG" --name "^$1\$" 2> /dev/null |
       head -n1) || true
  [ -n "$id" ] || return 1
  echo "$id"
}

# desk_shown_windows: every window of the program that is shown now (the
# main window, and a menu or a dialog over it), not its native children.
desk_shown_windows() {
  local ids
  ids=$(xdotool search --onlyvisible --pid "$DESK_PROG" 2> /dev/null) || true
  # shellcheck disable=SC2086 # one id a word
  [ -z "$ids" ] || "$DESK_IMAGE" outer $ids
}

# settle [--changed-from FILE] NAME [WINDOW_ID...]: screenshots (of the
# windows' frames, or the whole screen) until two in a row are the same;
# that one is $DESK_SHOTS/NAME.png. With --changed-from, the screenshots
# first wait until they differ from FILE (what the change replaces).
# Fails when the screen is still unchanged or still changing after 10 s.
settle() {
  local from='' _
  if [ "$1" = --changed-from ]; then from=$2; shift 2; fi
  local name=$1
  shift
  local prev=$DESK_SHOTS/$name.prev.png now=$DESK_SHOTS/$name.png
  "$DESK_SHOOT" "$prev" "$@" || desk_fail "$name: no screenshot"
  if [ -n "$from" ]; then
    for _ in $(seq "$DESK_SETTLE_TRIES"); do
      cmp -s "$from" "$prev" || break
      sleep "$DESK_SETTLE_PAUSE"
      "$DESK_SHOOT" "$prev" "$@" || desk_fail "$name: no screenshot"
    done
    cmp -s "$from" "$prev" && desk_fail "$name: the screen did not change in 10 s"
  fi
  for _ in $(seq "$DESK_SETTLE_TRIES"); do
    sleep "$DESK_SETTLE_PAUSE"
    "$DESK_SHOOT" "$now" "$@" || desk_fail "$name: no screenshot"
    if cmp -s "$prev" "$now"; then
      rm -f "$prev"
      return 0
    fi
    mv "$now" "$prev"
  done
  desk_fail "$name: the screen is still changing after 10 s"
}
