#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program on a virtual X server opens the design file named on its
# command line: platograph-render saves a design (the SRPP's stage panel
# open, the load line, a measured sample, End V 350), `platograph d.p6d`
# shows it with the stage designer beside the window, and the window's plot
# is pixel for pixel the command's --plot of the same design.
# Usage: xvfb_design.sh <platograph> <platograph-render> <B1.utd> [folder to
# keep the screenshot in: design.png]
set -euo pipefail

program=${1:?usage: xvfb_design.sh <platograph> <platograph-render> <sample> [folder]}
render=${2:?usage: xvfb_design.sh <platograph> <platograph-render> <sample> [folder]}
sample=${3:?usage: xvfb_design.sh <platograph> <platograph-render> <sample> [folder]}
source "$(dirname "$0")/xvfb_common.sh"
require_tools Xvfb xwininfo xdotool import convert compare

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$render" --stage --topology srpp --rl 47k --load-line --end-v 350 --measured "$sample" \
  --save-design "$work/bench.p6d" --plot "$work/plot.png" >/dev/null

cat >"$work/inside.sh" <<'INSIDE'
set -euo pipefail
program=$1; work=$2
"$program" "$work/bench.p6d" >"$work/program.log" 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
find_window() {  # the id of the first visible window whose name contains $1, or nothing
  xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 || true
}
wid=""; panel=""
for _ in $(seq 600); do
  wid=$(find_window "Platograph for the 6H30")
  panel=$(find_window "Stage designer")
  [ -n "$wid" ] && [ -n "$panel" ] && break
  if ! kill -0 $pid 2>/dev/null; then echo "the program ended early:"; cat "$work/program.log"; exit 1; fi
  sleep 0.1
done
if [ -z "$wid" ]; then echo "the main window did not appear"; exit 1; fi
if [ -z "$panel" ]; then echo "the design's stage designer did not appear"; exit 1; fi
sleep 1.5  # the redraw with the marks, and the panel's first paint
xwininfo -id "$wid" >"$work/main.txt"
import -window root "$work/screen.png"
INSIDE

on_xvfb 1920x1080x24 bash "$work/inside.sh" "$program" "$work"
[ -n "${4:-}" ] && cp "$work/screen.png" "$4/design.png"

field() { awk -v k="$2" 'index($0, k) { print $NF; exit }' "$work/$1"; }
x=$(field main.txt "Absolute upper-left X"); y=$(field main.txt "Absolute upper-left Y")
y=$((y + $(menu_height "$(field main.txt "Height:")")))  # the form, below the menu bar
# The plot: 462 x 224 at (37, 32) of the form.
convert "$work/screen.png" -crop "462x224+$((x + 37))+$((y + 32))" +repage "$work/window-plot.png"
differ=$(compare -metric AE "$work/window-plot.png" "$work/plot.png" null: 2>&1 || true)
echo "pixels that differ between the window's plot and the command's: $differ"
[ "$differ" = 0 ]
