#!/usr/bin/env bash
# What the operator sees, on a real desktop: the real program on a pty, its
# windows, dialogs, menus, message boxes and status strip in settled
# screenshots, each compared with a golden picture in
# tests/data/desktop/DESKTOP/STATE.png. Menus and dialogs are opened
# through the keyboard and the mouse as a user's are (XTEST, by xdotool).
#
# Usage: screens.sh DESKTOP TELLURIX DESKTOP_IMAGE DATA_DIR [--update]
#   DESKTOP   openbox (Xvfb with openbox), bare (Xvfb, no window manager)
#             or weston (a headless weston: screenshots only)
#   DATA_DIR  tests/data/desktop: the goldens, and per desktop regions.txt,
#             which names for each state the rectangles compared exactly
#             (the LCD and the panel, the program's own pixels), those not
#             compared (a value that changes with the machine), those that
#             must not be one flat colour (a control whose text or frame is
#             not drawn is), and the states compared with no golden.
#
# Regenerating the goldens after a change that rightly changes pixels:
#
#   TLRX_UPDATE_GOLDENS=1 ctest --test-dir build -R desktop.screens
#   (or: screens.sh ... --update)
#
# writes every state's screenshot as its golden instead of comparing (the
# flatness checks still run). Weston's goldens are found on its screen by
# the LCD and panel of the bare desktop's, so that desktop goes first (as
# ctest runs them). Look at each picture before committing it.
#
# Checking some states only (a bisection, an old build):
#
#   TLRX_DESKTOP_STATES="about settings" ctest --test-dir build -R desktop.screens.openbox
#
# compares only the states named (each must be one of the desktop's); a
# program run that none of them needs is left out, and a state shown on the
# way to one named (the start-up, the first picture) is waited for but not
# compared.
#
# A failed comparison leaves STATE.actual.png and STATE.diff.png (the
# golden faded, exact differences red, others magenta) in
# ./desktop-failures/DESKTOP/ under the folder the test ran in.
set -euo pipefail
desktop=$1
DESK_PROGRAM=$2
DESK_IMAGE=$3
data=$4/$desktop
bare_data=$4/bare
update=${TLRX_UPDATE_GOLDENS:-0}
[ "${5:-}" = --update ] && update=1
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=lib.sh
. "$here/lib.sh"
failures=$PWD/desktop-failures/$desktop
regions=$data/regions.txt
[ -f "$regions" ] || desk_fail "no $regions"
DESK_PROGRAM_ENV=()

# The typical event: the LCD cleared, a line from (10, 20) to (300, 200).
typical_event='$30 $34\r$20 $4a $60 $54 $69 $4c $66 $48\r'

failed=()
selected=${TLRX_DESKTOP_STATES:-}
# wanted STATE...: one of them is to be checked.
wanted() {
  [ -z "$selected" ] && return 0
  local s
  for s in "$@"; do
    case " $selected " in *" $s "*) return 0 ;; esac
  done
  return 1
}
# Every state named must be one of this desktop's (a golden or a row of
# regions.txt): a misspelt one would check nothing.
check_selection() {
  local s known
  known=" $(awk '!/^#/ && NF { print $1 }' "$regions" | tr '\n' ' ') "
  for s in $selected; do
    [[ "$known" == *" $s "* ]] || [ -f "$data/$s.png" ] ||
      desk_fail "TLRX_DESKTOP_STATES: $desktop has no state $s"
  done
}
# The rectangles of KIND listed for STATE, one a line.
rects() {
  awk -v s="$1" -v k="$2" '!/^#/ && $1 == s && $2 == k { print $3 }' "$regions"
}

# check [--after STATE] STATE [WINDOW_ID...]: the settled screenshot of
# the windows (once it differs from the state before, when named), against
# its golden (unless the state is "legible" only), and its controls not
# flat.
check() {
  local from=()
  if [ "$1" = --after ]; then from=(--changed-from "$DESK_SHOTS/$2.png"); shift 2; fi
  local state=$1
  shift
  settle "${from[@]}" "$state" "$@"
  wanted "$state" || return 0
  local shot=$DESK_SHOTS/$state.png
  if [ "$desktop" = weston ]; then
    if ! weston_find "$state" "$shot"; then
      mkdir -p "$failures"
      cp "$shot" "$failures/$state.actual.png"
      failed+=("$state")
      echo "$state: FAILED: its LCD and panel are nowhere on the screen ($failures/$state.actual.png)"
      return 0
    fi
    shot=$DESK_SHOTS/$state.found.png
  fi
  local golden=$data/$state.png args=() r bad=0 flat
  mapfile -t flat < <(rects "$state" notflat)
  if [ ${#flat[@]} -gt 0 ] && ! "$DESK_IMAGE" notflat "$shot" "${flat[@]}"; then bad=1; fi
  if [ -z "$(rects "$state" legible)" ]; then
    if [ "$update" = 1 ]; then
      cp "$shot" "$golden"
      echo "updated $golden"
    elif [ ! -f "$golden" ]; then
      echo "$state: no golden $golden (make it with TLRX_UPDATE_GOLDENS=1)"
      bad=1
    else
      for r in $(rects "$state" exact); do args+=(--exact "$r"); done
      for r in $(rects "$state" ignore); do args+=(--ignore "$r"); done
      mkdir -p "$failures"
      "$DESK_IMAGE" compare "$golden" "$shot" "${args[@]}" --diff "$failures/$state.diff.png" ||
        bad=1
    fi
  fi
  if [ "$bad" = 1 ]; then
    mkdir -p "$failures"
    cp "$shot" "$failures/$state.actual.png"
    failed+=("$state")
    echo "$state: FAILED (screenshot and difference in $failures/)"
  else
    echo "$state: ok"
  fi
}

# check_shown STATE [--over-main]: check of every window shown (but the
# main window, with --over-main).
check_shown() {
  local ids
  mapfile -t ids < <(desk_shown_windows)
  if [ "${2:-}" = --over-main ]; then
    mapfile -t ids < <(printf '%s\n' "${ids[@]}" | grep -vx "$DESK_MAIN")
  fi
  check "$1" "${ids[@]}"
}

key() { xdotool key --clearmodifiers "$@"; }
# click WINDOW X Y [BUTTON]: the pointer to (X, Y) of the window's client
# area, a click there, and the pointer back to its corner.
click() {
  xdotool mousemove --window "$1" "$2" "$3" click "${4:-1}"
}
rest_pointer() { xdotool mousemove 1023 767; }
# give_focus WINDOW_ID: with no window manager nobody gives a new window
# the keyboard; the suite does what one would (a focus request, no event).
give_focus() {
  [ "$desktop" = bare ] || return 0
  xdotool windowfocus --sync "$1"
}

# The window of that title other than the main window (a message box has
# the program's name as its title too).
other_window() {
  local id _
  for _ in $(seq 100); do
    for id in $(xdotool search --all --onlyvisible --pid "$DESK_PROG" --name "^$1\$" 2> /dev/null); do
      [ "$id" != "$DESK_MAIN" ] && { echo "$id"; return 0; }
    done
    sleep 0.1
  done
  return 1
}

only_main_shown() { [ "$(desk_shown_windows)" = "$DESK_MAIN" ]; }
# shown N: waits until the program shows N windows (a menu or a list is
# one), so keys go to what they are meant for.
shown_count() { [ "$(desk_shown_windows | wc -l)" -eq "$1" ]; }
shown() { desk_wait_for shown_count "$1" || desk_fail "not $1 windows shown: $(desk_shown_windows | wc -l)"; }

# wait_gone WINDOW_ID: the window is no longer shown.
wait_gone() {
  desk_wait_for bash -c "! xdotool search --onlyvisible --pid $DESK_PROG 2> /dev/null | grep -qx $1"
}

# The main window's menu bar: where its titles are, in the client area.
file_menu_x=20 display_menu_x=65 about_menu_x=120 menu_bar_y=9
lcd_x=200 lcd_y=200   # a point inside the LCD

# ---------------------------------------------------------------------------
# The states, grouped by program run
# ---------------------------------------------------------------------------
# The panel at start-up, the first picture, the menus, the picture menu,
# the Save dialog, About and the main window under it, Port Settings, and
# the close question.
run_main() {
  desk_start_link
  desk_start_program 1
  check startup "$DESK_MAIN"
  desk_send "$typical_event"
  check --after startup picture "$DESK_MAIN"

  if wanted menu-file menu-display; then
    click "$DESK_MAIN" "$file_menu_x" "$menu_bar_y"
    shown 2
    check_shown menu-file
    key Escape
    # A click while the menu still closes would only close it.
    desk_wait_for only_main_shown || desk_fail "the File menu stays"
    click "$DESK_MAIN" "$display_menu_x" "$menu_bar_y"
    shown 2
    check_shown menu-display
    key Escape
    desk_wait_for only_main_shown || desk_fail "the Display menu stays"
    rest_pointer
  fi

  if wanted picture-menu save; then
    click "$DESK_MAIN" "$lcd_x" "$lcd_y" 3
    shown 2
    check_shown picture-menu
    key Down Down Return   # Save picture...
    rest_pointer
    local save
    save=$(desk_window 'Save picture') || desk_fail "no Save dialog"
    give_focus "$save"
    check save "$save"
    key Escape
    wait_gone "$save" || desk_fail "the Save dialog stays"
  fi

  if wanted about modal-main; then
    click "$DESK_MAIN" "$about_menu_x" "$menu_bar_y"
    rest_pointer
    local about
    about=$(desk_window 'About Tellurix') || desk_fail "no About box"
    give_focus "$about"
    check about "$about"
    check modal-main "$DESK_MAIN"
    key Return
    wait_gone "$about" || desk_fail "the About box stays"
  fi

  wanted settings settings-list settings-after && run_settings
  wanted close-question && run_close
  desk_stop_program
  desk_stop_link
}

# Port Settings, its port list opened and closed.
run_settings() {
  click "$DESK_MAIN" "$display_menu_x" "$menu_bar_y"
  shown 2
  key Down Down Return     # Select Port...
  rest_pointer
  local settings
  settings=$(desk_window 'Port Settings...') || desk_fail "no Port Settings"
  give_focus "$settings"
  check settings "$settings"
  key alt+Down             # the port list opens
  shown 3
  check_shown settings-list --over-main
  key Escape               # and closes
  shown 2
  check settings-after "$settings"
  key Escape
  wait_gone "$settings" || desk_fail "Port Settings stays"
  desk_wait_for desk_holds_port || desk_fail "the port is not open again after Port Settings"
}

# The close question, and OK to it.
run_close() {
  if [ "$desktop" = openbox ]; then
    key alt+F4             # the window manager's close
  else
    click "$DESK_MAIN" "$file_menu_x" "$menu_bar_y"
    shown 2
    key Up Return          # File > Exit
  fi
  rest_pointer
  local question
  question=$(other_window 'Brenmark Tellurix') || desk_fail "no close question"
  give_focus "$question"
  check close-question "$question"
  key Return
  desk_wait_for bash -c "! kill -0 $DESK_PROG 2> /dev/null" || desk_fail "OK did not close the window"
}

# The status strip at a width of 640 and at twice the scale: connected,
# then the host gone.
run_strip() {   # run_strip NAME PLACE [ENV...]
  local name=$1 place=$2
  shift 2
  DESK_PROGRAM_ENV=("$@")
  desk_start_link
  desk_start_program 0 "$DESK_WORK/com2" "$place"
  check "strip-$name-connected" "$DESK_MAIN"
  desk_stop_link
  check --after "strip-$name-connected" "strip-$name-gone" "$DESK_MAIN"
  desk_stop_program
  DESK_PROGRAM_ENV=()
}

# "Connection failed." for a COM2 mapped to a path that does not exist,
# then the strip that says so.
run_failed() {   # run_failed NAME PLACE [ENV...]
  local name=$1 place=$2
  shift 2
  DESK_PROGRAM_ENV=("$@")
  desk_start_program 0 "$DESK_WORK/no-such-device" "$place"
  # The start-up opens the port before it shows the main window: the box
  # is the first window shown.
  local box=$DESK_MAIN
  give_focus "$box"
  [ "$name" = 640 ] && check connection-failed "$box"
  key Return
  wait_gone "$box" || desk_fail "the \"Connection failed.\" box stays"
  DESK_MAIN=$(desk_window 'Brenmark Tellurix') || desk_fail "no main window after the box"
  rest_pointer
  check "strip-$name-failed" "$DESK_MAIN"
  desk_stop_program
  DESK_PROGRAM_ENV=()
}

# Under weston: the panel at start-up and the first picture. Wayland has no
# XTEST, so nothing is typed, and the compositor places the window: each
# state's picture is found on the screen by its LCD and panel, pixel for
# pixel (the golden's; when making goldens, those drawn on X with no window
# manager, which must be the same pixels).
weston_area=0,0,800,581             # the LCD and panel, all of a weston golden
bare_area=0,19,800,581              # the same in a golden made on X
run_weston() {
  desk_start_weston 1280 1024
  desk_start_link
  desk_start_program 1
  desk_wait_for weston_find startup || desk_fail "no window of the program on weston: $(cat "$DESK_WORK/program.out")"
  check startup
  desk_send "$typical_event"
  check --after startup picture
  desk_stop_program
  desk_stop_link
}

# weston_find STATE [SCREEN]: finds the state's LCD and panel on the screen
# (a new screenshot, by default) and keeps them as STATE.found.png.
weston_find() {
  local state=$1 screen=${2:-$DESK_SHOTS/$1.screen.png} template area=$weston_area
  [ $# -gt 1 ] || desk_shoot_weston "$screen" || return 1
  template=$data/$state.png
  if [ "$update" = 1 ]; then template=$bare_data/$state.png area=$bare_area; fi
  [ -f "$template" ] || desk_fail "no $template to find the window by"
  "$DESK_IMAGE" find "$template" "$screen" "$area" "$DESK_SHOTS/$state.found.png" > /dev/null
}
check_selection
desk_begin
mkdir -p "$data"
rm -rf "$failures"
case $desktop in
  openbox | bare)
    if [ "$desktop" = openbox ]; then desk_start_x openbox; else desk_start_x; fi
    run_main
    # A fixed time of day for the strip's "last error" (the clocks that
    # time the program's work still run).
    faketime_lib=
    for f in /usr/lib/*/faketime/libfaketime.so.1; do [ -f "$f" ] && faketime_lib=$f; done
    [ -n "$faketime_lib" ] || desk_fail "libfaketime is not installed (scripts/setup-deps.sh)"
    faketime=(LD_PRELOAD="$faketime_lib" FAKETIME="2001-02-03 10:02:13"
              FAKETIME_DONT_FAKE_MONOTONIC=1)
    if [ "$desktop" = openbox ]; then
      wanted strip-640-connected strip-640-gone && run_strip 640 640x480 "${faketime[@]}"
      wanted strip-x2-connected strip-x2-gone && run_strip x2 480x360 "${faketime[@]}" QT_SCALE_FACTOR=2
      wanted connection-failed strip-640-failed && run_failed 640 640x480
      wanted strip-x2-failed && run_failed x2 480x360 QT_SCALE_FACTOR=2
    fi
    ;;
  weston) run_weston ;;
  *) desk_fail "unknown desktop $desktop" ;;
esac

if [ ${#failed[@]} -gt 0 ]; then
  desk_fail "$desktop: ${#failed[@]} states differ or are not drawn: ${failed[*]} (pictures in $failures/)"
fi
if [ -n "$selected" ]; then
  echo "$desktop: the states selected ($selected) are as their goldens"
else
  echo "$desktop: every state is as its golden"
fi
