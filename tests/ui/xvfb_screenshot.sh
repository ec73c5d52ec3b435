#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts the real program on a virtual X server, waits for its window, takes a
# screenshot and checks the caption, the form's size below the menu bar, and that the plot's major vertical grid
# lines are blue at their columns. Usage: xvfb_screenshot.sh <platograph>
set -euo pipefail

program=${1:?usage: xvfb_screenshot.sh <platograph>}
source "$(dirname "$0")/xvfb_common.sh"
require_tools Xvfb xwininfo xprop import convert

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/inside.sh" <<'INSIDE'
set -euo pipefail
program=$1; work=$2; source "$3"
caption=" Platograph for the 6H30            HalvoRex"
"$program" >"$work/program.log" 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
wid=$(wait_for_caption $pid "$caption" "$work/program.log")
sleep 1  # let the first paint land
xprop -id "$wid" WM_NAME >"$work/name.txt"
xwininfo -id "$wid" >"$work/info.txt"
import -window root "$work/screen.png"
INSIDE

on_xvfb 1024x768x24 bash "$work/inside.sh" "$program" "$work" "$(dirname "$0")/xvfb_common.sh"

expected='WM_NAME(STRING) = " Platograph for the 6H30            HalvoRex"'
if [ "$(cat "$work/name.txt")" != "$expected" ]; then
  echo "caption: $(cat "$work/name.txt")"; exit 1
fi
x=$(awk '/Absolute upper-left X/ {print $4}' "$work/info.txt")
y=$(awk '/Absolute upper-left Y/ {print $4}' "$work/info.txt")
w=$(awk '/^ *Width:/ {print $2}' "$work/info.txt")
h=$(awk '/^ *Height:/ {print $2}' "$work/info.txt")
echo "window at $x,$y size ${w}x$h"
# The form is 510 x 367 below the menu bar: the window is taller by the menu bar alone.
menu=$((h - 367))
echo "menu bar $menu pixels high"
if [ "$w" != 510 ] || [ "$menu" -lt 15 ] || [ "$menu" -gt 40 ]; then echo "the form below the menu bar is not 510 x 367"; exit 1; fi
# Centred on the 1024 x 768 screen (a window manager's frame may shift it a little).
if [ $(( x - (1024 - 510) / 2 )) -gt 8 ] || [ $(( x - (1024 - 510) / 2 )) -lt -8 ]; then
  echo "window not centred horizontally"; exit 1
fi

# The plot: 462 x 224 at (37, 32) of the form.
plotX=$((x + 37)); plotY=$((y + menu + 32))
blueShare() {  # share of pure blue pixels in plot column $1, rows 1..222
  convert "$work/screen.png" -crop "1x222+$((plotX + $1))+$((plotY + 1))" +repage \
    -fill white +opaque "rgb(0,0,255)" -fill black -opaque "rgb(0,0,255)" -negate \
    -format "%[fx:mean]" info:
}
fail=0
for col in 46 92 139 185 231 277 323 370 416; do
  share=$(blueShare "$col")
  echo "column $col: blue share $share"
  if ! awk -v s="$share" 'BEGIN { exit !(s >= 0.8) }'; then echo "  not a blue grid line"; fail=1; fi
done
# Between the lines the plot is not blue.
for col in 50 100 240; do
  share=$(blueShare "$col")
  if ! awk -v s="$share" 'BEGIN { exit !(s <= 0.2) }'; then echo "column $col is blue ($share)"; fail=1; fi
done
exit $fail
