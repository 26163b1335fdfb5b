#!/usr/bin/env bash
# What the operator's mouse and keys do to the real program on a real
# desktop (Xvfb with openbox, the program on a pty), one case a run, typed
# and clicked through XTEST (xdotool; never events sent to a window):
#   scale       at QT_SCALE_FACTOR=2 with no saved window place, the main
#               window is twice its scale-1 default in device pixels, and
#               its LCD and panel, legends and all, are the golden's
#   held-key    STOP pressed and dragged off shows itself released, pressed
#               again when the pointer comes back; released off it, it
#               sends nothing (the click after it sends its press and
#               release, and nothing came before them)
#   lcd-margin  a right click in the LCD's 5-pixel margin opens no picture
#               menu (the key typed after it reaches the host); one on the
#               LCD, at its very corners too, does
#   menu-key    the Menu key opens the picture menu at the LCD's centre and
#               sends nothing to the host
#   alt-alone   Alt pressed and released alone lights the menu bar's first
#               title, and Down then opens the File menu
# The keys cases hide the panel: a lit lamp would take the keyboard focus.
#
# Usage: input.sh CASE TELLURIX DESKTOP_IMAGE DATA_DIR
#   DATA_DIR  tests/data/desktop: the scale case's golden is input/default-x2.png
#             (TLRX_UPDATE_GOLDENS=1 writes it instead; look at it first).
# A failed picture check leaves its pictures in ./desktop-failures/input/CASE/.
set -euo pipefail
case_name=$1
DESK_PROGRAM=$2
DESK_IMAGE=$3
data=$4/input
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=lib.sh
. "$here/lib.sh"
failures=$PWD/desktop-failures/input/$case_name
DESK_PROGRAM_ENV=()
# Room for the window at twice the scale (1600 x 1238 and its frame).
DESK_DISPLAY_SIZE=2048x1536x24

# The default window at scale 1 under openbox: its frame is cropped with
# openbox's border and title (the client starts at 1, 20 of the crop), the
# menu bar is 19 pixels high, and the LCD and panel (the client area the
# program draws) are 800 x 581 under it.
crop_x=1 crop_y=20 menu_h=19 client_w=800 client_h=581

step() { echo "$case_name: $*"; }
fail() {   # fail WHAT [PICTURE...]: keeps the pictures for the log
  if [ $# -gt 1 ]; then
    mkdir -p "$failures"
    local p
    for p in "${@:2}"; do cp "$p" "$failures/"; done
    echo "the pictures are in $failures/" >&2
  fi
  desk_fail "$case_name: $1"
}

# ---------------------------------------------------------------------------
# The host's side
# ---------------------------------------------------------------------------
# Everything the program sends, from now on, into $DESK_WORK/got.
read_host() {
  : > "$DESK_WORK/got"
  desk_start cat "$DESK_WORK/host" >> "$DESK_WORK/got"
}
got_size() { stat -c %s "$DESK_WORK/got"; }
since() { tail -c +$(($1 + 1)) "$DESK_WORK/got"; }
shown_lines() { since "$1" | tr '\r' '|'; }

# The line of an integer below 512 (one or two bytes, as the host encodes
# them), and the host's lines for a key code and a switch.
int_bytes() {
  if (($1 < 16)); then printf '$%02x ' $((0x40 | $1))
  else printf '$%02x $%02x ' $((0x60 | ($1 >> 5))) $((0x40 | ($1 & 31))); fi
}
# shellcheck disable=SC2016 # the host's text is $ and hex digits
key_line() { printf '$37 $20 $45 %s$42 \r' "$(int_bytes "$1")"; }
switch_line() {   # switch_line SWITCH pressed|released: event 1 or 2
  local event=2
  [ "$2" = pressed ] && event=1
  # shellcheck disable=SC2016
  printf '$37 $20 $%02x %s$42 \r' $((0x40 | event)) "$(int_bytes "$1")"
}

# expect_since FROM WANT WHAT: the host reads exactly WANT after byte FROM
# (waited for; anything before or after it fails).
is_exactly() { [ "$(since "$1")" = "$2" ]; }
expect_since() {
  desk_wait_for is_exactly "$1" "$2" ||
    fail "$3: the host read \"$(shown_lines "$1")\", not \"$(printf %s "$2" | tr '\r' '|')\""
}

# A key whose code the host reads: it shows that every click and key
# before it has been handled (X hands them over in order).
marker=a marker_code=97
type_marker() {   # type_marker FROM WHAT: the marker is all that came since FROM
  xdotool key "$marker"
  expect_since "$1" "$(key_line "$marker_code")" "$2"
}

# ---------------------------------------------------------------------------
# The program's windows
# ---------------------------------------------------------------------------
start_program() {   # start_program SHOWBUTTONS: the program, with the keyboard
  desk_start_link
  desk_start_program "$1"
  xdotool windowactivate --sync "$DESK_MAIN" > /dev/null 2>&1 || true
  desk_wait_for is_active || fail "the main window never got the keyboard"
}
is_active() { [ "$(xdotool getactivewindow 2> /dev/null)" = "$DESK_MAIN" ]; }

# geometry WINDOW_ID: "X Y WIDTH HEIGHT", the window itself (not a window
# manager's frame round it) on the root.
geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X:/ { x = $NF } /Absolute upper-left Y:/ { y = $NF }
                           /^ *Width:/ { w = $NF } /^ *Height:/ { h = $NF }
                           END { print x, y, w, h }'
}

# The program's other shown windows (a menu), one id a line.
others() { desk_shown_windows | grep -vx "$DESK_MAIN" || true; }
count_others() { [ "$(others | wc -l)" -eq "$1" ]; }
wait_others() {   # wait_others N WHAT
  desk_wait_for count_others "$1" || fail "$2: $(others | wc -l) windows over the main window, not $1"
}

# Pointer and clicks at a point of the client area (under the menu bar).
to_client() { xdotool mousemove --window "$DESK_MAIN" "$1" $(($2 + menu_h)); }
rest_pointer() { xdotool mousemove 2047 1535; }

# Crops of a settled screenshot: same_crop / differ_crop A B RECT WHAT.
crop_pair() {
  "$DESK_IMAGE" crop "$1" "$3" "$DESK_SHOTS/a.crop.png" &&
    "$DESK_IMAGE" crop "$2" "$3" "$DESK_SHOTS/b.crop.png"
}
crops_equal() {
  local w h
  w=$(cut -d, -f3 <<< "$3") h=$(cut -d, -f4 <<< "$3")
  crop_pair "$1" "$2" "$3" || fail "cannot crop $3"
  "$DESK_IMAGE" compare "$DESK_SHOTS/a.crop.png" "$DESK_SHOTS/b.crop.png" \
    --exact "0,0,$w,$h" --diff "$DESK_SHOTS/crop.diff.png" > "$DESK_SHOTS/compare.out"
}
same_crop() { crops_equal "$@" || fail "$4: $(cat "$DESK_SHOTS/compare.out")" "$1" "$2" "$DESK_SHOTS/crop.diff.png"; }
differ_crop() { ! crops_equal "$@" || fail "$4" "$1" "$2"; }

# ---------------------------------------------------------------------------
# The cases
# ---------------------------------------------------------------------------
case_scale() {
  desk_start_link
  desk_start_program 1
  local one two
  read -r _ _ w1 h1 <<< "$(geometry "$DESK_MAIN")"
  desk_stop_program
  DESK_PROGRAM_ENV=(QT_SCALE_FACTOR=2)
  desk_start_program 1
  read -r _ _ w2 h2 <<< "$(geometry "$DESK_MAIN")"
  one="${w1}x$h1" two="${w2}x$h2"
  [ "$two" = "$((2 * w1))x$((2 * h1))" ] ||
    fail "the default window is $one at scale 1 and $two at scale 2, not twice the size"
  # The LCD and the panel: the program's own pixels, exactly.
  settle default-x2 "$DESK_MAIN"
  local shot=$DESK_SHOTS/default-x2.png golden=$data/default-x2.png
  local lcd_panel=$crop_x,$((crop_y + 2 * menu_h)),$((2 * client_w)),$((2 * client_h))
  if [ "${TLRX_UPDATE_GOLDENS:-0}" = 1 ]; then
    mkdir -p "$data"
    cp "$shot" "$golden"
    echo "updated $golden"
    return 0
  fi
  [ -f "$golden" ] || fail "no golden $golden (make it with TLRX_UPDATE_GOLDENS=1)"
  "$DESK_IMAGE" compare "$golden" "$shot" --exact "$lcd_panel" --diff "$DESK_SHOTS/diff.png" ||
    fail "the window at scale 2 is not its golden" "$shot" "$DESK_SHOTS/diff.png"
  echo "scale: the default window is $one at scale 1, $two at scale 2, its LCD and panel the golden's"
}

# STOP: entry 3 of the panel, a large key in column 3 of the lowest row,
# placed by the panel's layout rules from the client area.
stop_switch=64
stop_rect() {   # its X,Y,W,H in the client area
  local w=$client_w h=$client_h
  local hstep=$(((w - w / 6) / 8)) vstep=$((h / 7)) bw=$((w / 12)) bh=$((h / 12))
  local hcentre=$((3 * hstep + bw / 2)) vcentre=$((vstep / 16 + bh / 2))
  echo "$((hcentre - bw / 2)),$((h - (vcentre + bh / 2))),$bw,$bh"
}

case_held_key() {
  start_program 1
  read_host
  local r x y w h crop off_x=$((client_w / 3)) off_y=$((client_h / 3))
  r=$(stop_rect)
  IFS=, read -r x y w h <<< "$r"
  crop=$((crop_x + x)),$((crop_y + menu_h + y)),$w,$h
  local cx=$((x + w / 2)) cy=$((y + h / 2)) s=$DESK_SHOTS
  settle released "$DESK_MAIN"
  local from
  from=$(got_size)
  to_client "$cx" "$cy"
  xdotool mousedown 1
  step "STOP held down must look pressed"
  settle --changed-from "$s/released.png" pressed "$DESK_MAIN"
  differ_crop "$s/released.png" "$s/pressed.png" "$crop" "STOP held down looks as it did before"
  # Off it (onto the LCD), and back: released, then pressed again.
  to_client "$off_x" "$off_y"
  step "STOP held, the pointer off it: it must look released"
  settle --changed-from "$s/pressed.png" off "$DESK_MAIN"
  same_crop "$s/released.png" "$s/off.png" "$crop" "STOP held with the pointer off it does not look released"
  to_client "$cx" "$cy"
  step "STOP held, the pointer back on it: it must look pressed"
  settle --changed-from "$s/off.png" back "$DESK_MAIN"
  same_crop "$s/pressed.png" "$s/back.png" "$crop" "STOP held with the pointer back on it does not look pressed"
  # Released off it: no click.
  to_client "$off_x" "$off_y"
  step "STOP held, the pointer off it again: it must look released"
  settle --changed-from "$s/back.png" off-again "$DESK_MAIN"
  same_crop "$s/released.png" "$s/off-again.png" "$crop" "STOP held off it a second time does not look released"
  xdotool mouseup 1
  step "STOP released off it: it must look released"
  settle released-off "$DESK_MAIN"
  same_crop "$s/released.png" "$s/released-off.png" "$crop" "STOP released off it does not look released"
  # A click on it: its press and release, and nothing came before them.
  to_client "$cx" "$cy"
  xdotool click 1
  expect_since "$from" "$(switch_line "$stop_switch" pressed)$(switch_line "$stop_switch" released)" \
    "STOP released off it, then clicked"
  rest_pointer
  echo "held-key: STOP at $r shows released off it and pressed back on it; released off it, it sent nothing"
}

case_lcd_margin() {
  start_program 0
  read_host
  # With the panel hidden the LCD is the client area less 5 pixels a side.
  local l=5 t=5 r=$((client_w - 5)) b=$((client_h - 5))
  local mx=$(((l + r) / 2)) my=$(((t + b) / 2))
  local points=(
    # what                         x            y            opens
    "margin, left edge             0            $my          no"
    "margin, next to the LCD left  $((l - 1))   $my          no"
    "margin, top                   $mx          $((t - 1))   no"
    "margin, right                 $r           $my          no"
    "margin, bottom                $mx          $b           no"
    "margin, bottom right corner   $((client_w - 1)) $((client_h - 1)) no"
    "LCD, top left                 $l           $t           yes"
    "LCD, bottom right             $((r - 1))   $((b - 1))   yes"
    "LCD, middle                   $mx          $my          yes"
  )
  local row what x y opens from
  for row in "${points[@]}"; do
    read -r x y opens <<< "$(sed -E 's/^[^0-9]*//' <<< "$row")"
    what=$(sed -E 's/ +[0-9].*//' <<< "$row")
    from=$(got_size)
    to_client "$x" "$y"
    xdotool click 3
    if [ "$opens" = yes ]; then
      wait_others 1 "a right click at $what ($x, $y)"
      xdotool key Escape
      wait_others 0 "Escape on the picture menu"
      type_marker "$from" "a right click at $what ($x, $y), then Escape"
    else
      # A menu would take the key: the host reads it only if none opened.
      type_marker "$from" "a right click at $what ($x, $y) (a menu that opened takes the key)"
      count_others 0 || fail "a right click at $what ($x, $y) opened a window"
    fi
    echo "  $what ($x, $y): $([ "$opens" = yes ] && echo "the menu" || echo "no menu")"
  done
  rest_pointer
  echo "lcd-margin: ${#points[@]} right clicks, the menu only on the LCD itself"
}

case_menu_key() {
  start_program 0
  read_host
  local from mx my
  from=$(got_size)
  mx=$(((5 + client_w - 5) / 2)) my=$(((5 + client_h - 5) / 2))
  xdotool key Menu
  wait_others 1 "the Menu key"
  local menu mainx mainy x y
  menu=$(others)
  read -r mainx mainy _ _ <<< "$(geometry "$DESK_MAIN")"
  read -r x y _ _ <<< "$(geometry "$menu")"
  [ "$((x - mainx)),$((y - mainy - menu_h))" = "$mx,$my" ] ||
    fail "the Menu key opened a window at ($((x - mainx)), $((y - mainy - menu_h))) of the client area, not the LCD's centre ($mx, $my)"
  # It is the picture menu: its first item is Copy picture.
  settle picture-menu "$menu"
  "$DESK_IMAGE" notflat "$DESK_SHOTS/picture-menu.png" 10,3,80,15 > /dev/null ||
    fail "the menu the Menu key opened is blank" "$DESK_SHOTS/picture-menu.png"
  xdotool key Escape
  wait_others 0 "Escape on the picture menu"
  type_marker "$from" "the Menu key, then Escape"
  echo "menu-key: the picture menu opened at the LCD's centre ($mx, $my); the host read nothing of it"
}

case_alt_alone() {
  start_program 0
  # The File menu as a click opens it: where it is, and how large.
  local file_x=20 title_y=$((menu_h / 2)) file_menu s=$DESK_SHOTS
  xdotool mousemove --window "$DESK_MAIN" "$file_x" "$title_y" click 1
  wait_others 1 "a click on File"
  file_menu=$(geometry "$(others)")
  xdotool key Escape
  wait_others 0 "Escape on the File menu"
  rest_pointer
  xdotool windowactivate --sync "$DESK_MAIN" > /dev/null 2>&1 || true
  desk_wait_for is_active || fail "the main window lost the keyboard"
  # The menu bar: the File title (left of Display's), and the rest.
  local bar_y=$crop_y title_area=$crop_x,$crop_y,42,$menu_h rest_area
  rest_area=$((crop_x + 50)),$bar_y,$((client_w - 50)),$menu_h
  settle unlit "$DESK_MAIN"
  # (Alt_L, as xdotool's "alt": its press and its release, nothing else.)
  xdotool key Alt_L
  step "Alt pressed and released alone: the menu bar's File title must light"
  settle --changed-from "$s/unlit.png" lit "$DESK_MAIN"
  differ_crop "$s/unlit.png" "$s/lit.png" "$title_area" "Alt alone did not light the File title"
  same_crop "$s/unlit.png" "$s/lit.png" "$rest_area" "Alt alone changed the menu bar beyond the File title"
  xdotool key Down
  wait_others 1 "Down after Alt"
  local opened
  opened=$(geometry "$(others)")
  [ "$opened" = "$file_menu" ] ||
    fail "Down after Alt opened a window at $opened (x y width height), not the File menu's $file_menu"
  xdotool key Escape
  wait_others 0 "Escape on the File menu"
  echo "alt-alone: Alt lit the File title, Down opened the File menu"
}

desk_begin
rm -rf "$failures"
desk_start_x openbox
case $case_name in
  scale) case_scale ;;
  held-key) case_held_key ;;
  lcd-margin) case_lcd_margin ;;
  menu-key) case_menu_key ;;
  alt-alone) case_alt_alone ;;
  *) desk_fail "unknown case $case_name" ;;
esac
