#!/usr/bin/env bash
# The picture tool's own checks, on the committed goldens: each row runs
# desktop_image and names the exit status it must give (0 passed, 1
# failed) and, for find, what it must print.
# Usage: image_test.sh DESKTOP_IMAGE DATA_DIR
set -euo pipefail
tool=$1
d=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
lcd_panel=1,39,800,581      # the LCD and panel in an openbox main-window golden
lcd_inside=300,200,100,100  # white at start-up, the line crosses it later
cases=(
  # status  printed        arguments
  "0|-|compare $d/openbox/startup.png $d/openbox/startup.png --exact $lcd_panel --diff $work/d.png"
  "1|-|compare $d/openbox/startup.png $d/openbox/picture.png --exact $lcd_panel --diff $work/d.png"
  "1|-|compare $d/openbox/startup.png $d/openbox/picture.png --diff $work/d.png"
  "0|-|compare $d/openbox/startup.png $d/openbox/picture.png --ignore $lcd_panel --diff $work/d.png"
  "1|-|compare $d/openbox/startup.png $d/bare/startup.png --diff $work/d.png"
  "1|-|notflat $d/openbox/startup.png $lcd_inside"
  "0|-|notflat $d/openbox/picture.png $lcd_inside"
  "1|-|notflat $d/openbox/picture.png $lcd_inside 5000,5000,1,1"
  "0|$lcd_panel|find $d/bare/startup.png $d/openbox/startup.png 0,19,800,581 $work/f.png"
  "1|-|find $d/bare/startup.png $d/openbox/about.png 0,19,800,581 $work/f.png"
  "2|-|crop $d/openbox/startup.png 700,600,200,100 $work/c.png"
)
bad=0
for row in "${cases[@]}"; do
  IFS='|' read -r want printed args <<< "$row"
  # shellcheck disable=SC2086 # the arguments are words
  out=$("$tool" $args 2>&1) && got=0 || got=$?
  if [ "$got" != "$want" ]; then
    echo "FAIL: desktop_image $args: status $got, not $want: $out"
    bad=1
  elif [ "$printed" != - ] && [ "$out" != "$printed" ]; then
    echo "FAIL: desktop_image $args printed \"$out\", not \"$printed\""
    bad=1
  fi
done
# A crop is that rectangle, pixel for pixel: the LCD and panel cropped
# from an openbox golden is the bare one's, found where find says.
"$tool" crop "$d/openbox/startup.png" "$lcd_panel" "$work/c1.png" > /dev/null &&
  "$tool" crop "$d/bare/startup.png" 0,19,800,581 "$work/c2.png" > /dev/null &&
  "$tool" compare "$work/c1.png" "$work/c2.png" --exact 0,0,800,581 --diff "$work/cd.png" > /dev/null ||
  { echo "FAIL: the crops of the same LCD and panel differ"; bad=1; }
"$tool" crop "$d/openbox/picture.png" "$lcd_panel" "$work/c3.png" > /dev/null &&
  ! "$tool" compare "$work/c1.png" "$work/c3.png" --exact 0,0,800,581 --diff "$work/cd.png" > /dev/null ||
  { echo "FAIL: the crops of two pictures are the same"; bad=1; }
# A failed comparison leaves its difference picture, of the golden's size.
"$tool" compare "$d/openbox/startup.png" "$d/openbox/picture.png" --exact "$lcd_panel" \
  --diff "$work/diff.png" > /dev/null || true
[ -s "$work/diff.png" ] || { echo "FAIL: no difference picture"; bad=1; }
[ "$bad" = 0 ] && echo "desktop_image: ${#cases[@]} cases as expected"
exit "$bad"
