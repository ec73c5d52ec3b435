#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program on a virtual X server at QT_SCALE_FACTOR 1.5 and 2: the
# window is r times its design size, and along a row of the plot the silver
# and blue grid lines are all round(r) pixels wide (a plot drawn at scale 1
# and enlarged would alternate 1 and 2 at 1.5). Usage: xvfb_highdpi.sh <platograph>
set -euo pipefail

program=${1:?usage: xvfb_highdpi.sh <platograph>}
source "$(dirname "$0")/xvfb_common.sh"
require_tools Xvfb xwininfo import convert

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
xwininfo -id "$wid" >"$work/info.txt"
import -window root "$work/screen.png"
INSIDE

fail=0
for scale in 1.5 2; do
  QT_SCALE_FACTOR=$scale on_xvfb 1600x1200x24 bash "$work/inside.sh" "$program" "$work" "$(dirname "$0")/xvfb_common.sh"
  x=$(awk '/Absolute upper-left X/ {print $4}' "$work/info.txt")
  y=$(awk '/Absolute upper-left Y/ {print $4}' "$work/info.txt")
  w=$(awk '/^ *Width:/ {print $2}' "$work/info.txt")
  h=$(awk '/^ *Height:/ {print $2}' "$work/info.txt")
  ew=$(awk -v r="$scale" 'BEGIN { printf "%d", 510 * r + 0.5 }')
  eh=$(awk -v r="$scale" 'BEGIN { printf "%d", 367 * r + 0.5 }')
  echo "scale $scale: window ${w}x$h at $x,$y"
  # The form below the menu bar: the window is taller by the menu bar alone.
  menu=$(menu_height "$h" "$scale")
  if [ "$w" != "$ew" ] || [ "$menu" -lt 1 ] || [ "$menu" -gt $((h - eh)) ] || [ $((menu * 2)) -gt "$eh" ]; then
    echo "  not ${ew}x$eh below a menu bar"; fail=1; continue
  fi
  y=$((y + menu))
  pen=$(awk -v r="$scale" 'BEGIN { printf "%d", r + 0.5 }')
  # Two rows between horizontal grid lines, below the curve labels.
  for logical in 31 76; do
    row=$(awk -v r="$scale" -v l="$logical" -v y="$y" 'BEGIN { printf "%d", y + (32 + l) * r + 0.5 }')
    for colour in C0C0C0 0000FF; do
      widths=$(convert "$work/screen.png" -crop "${w}x1+$x+$row" +repage txt:- |
        awk -v c="#$colour" 'NR > 1 { if (index($0, c)) run++; else if (run) { print run; run = 0 } }')
      right=$(grep -cx "$pen" <<<"$widths" || true)
      other=$(grep -cvx "$pen" <<<"$widths" || true)
      expected=$([ $colour = C0C0C0 ] && echo 35 || echo 8)
      echo "  row $row #$colour: $right lines $pen wide, $other of another width"
      # A curve crossing a line may cut it; never more than a few.
      if [ "$right" -lt "$expected" ] || [ "$other" -gt 3 ]; then echo "  grid lines of unequal width"; fail=1; fi
    done
  done
done
exit $fail
