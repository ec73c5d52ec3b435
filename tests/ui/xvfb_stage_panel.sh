#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program on a virtual X server: Ctrl+D opens the stage designer
# beside the window, and the operating point's fuchsia cross shows on the plot;
# each circuit of the selector (Alt+C, then Down) shows its own schematic and
# its Q on the plot; Escape and Ctrl+W close the panel, Ctrl+D in the window
# opens it again and closes it, and closed the plot has no cross.
# Usage: xvfb_stage_panel.sh <platograph> [folder to keep the screenshots in:
# stage_panel.png and the panel alone per circuit, circuit-<key>.png]
set -euo pipefail

program=${1:?usage: xvfb_stage_panel.sh <platograph> [folder]}
source "$(dirname "$0")/xvfb_common.sh"
require_tools Xvfb xwininfo xdotool import convert

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/inside.sh" <<'INSIDE'
set -euo pipefail
program=$1; work=$2
"$program" >"$work/program.log" 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
find_window() {  # the id of the first window whose name contains $1, or nothing
  xdotool search --name "$1" 2>/dev/null | head -1 || true
}
panel_shows() {  # whether the stage designer is mapped, after up to 5 s of waiting for $1 (yes or no)
  for _ in $(seq 300); do
    if [ -n "$(xdotool search --onlyvisible --name "Stage designer" 2>/dev/null | head -1 || true)" ]; then
      [ "$1" = yes ] && return 0
    else
      [ "$1" = no ] && return 0
    fi
    sleep 0.1
  done
  return 1
}
wid=""
for _ in $(seq 600); do
  wid=$(find_window "Platograph for the 6H30")
  [ -n "$wid" ] && break
  if ! kill -0 $pid 2>/dev/null; then echo "the program ended early:"; cat "$work/program.log"; exit 1; fi
  sleep 0.1
done
if [ -z "$wid" ]; then echo "the main window did not appear"; exit 1; fi
sleep 1
xdotool windowfocus --sync "$wid"
xdotool key ctrl+d
panel=""
for _ in $(seq 300); do
  panel=$(find_window "Stage designer")
  [ -n "$panel" ] && break
  sleep 0.1
done
if [ -z "$panel" ]; then echo "Ctrl+D opened no stage designer"; exit 1; fi
sleep 1  # the redraw with the marks, and the panel's first paint
xwininfo -id "$wid" >"$work/main.txt"
xwininfo -id "$panel" >"$work/panel.txt"
import -window root "$work/screen.png"
k=0
for circuit in common-cathode cathode-follower srpp mu-follower; do
  if [ $k -gt 0 ]; then
    xdotool windowfocus --sync "$panel"
    xdotool key alt+c
    sleep 0.2
    xdotool key Down
    sleep 1
  fi
  import -window "$panel" "$work/circuit-$circuit.png"
  import -window root "$work/screen-$circuit.png"
  k=$((k + 1))
done
for key in Escape ctrl+w; do
  panel=$(xdotool search --onlyvisible --name "Stage designer" | head -1)
  xdotool windowfocus --sync "$panel"
  xdotool key "$key"
  if ! panel_shows no; then echo "$key did not close the stage designer"; exit 1; fi
  xdotool windowfocus --sync "$wid"
  xdotool key ctrl+d
  if ! panel_shows yes; then echo "Ctrl+D did not open the stage designer again"; exit 1; fi
done
xdotool windowfocus --sync "$wid"
xdotool key ctrl+d
if ! panel_shows no; then echo "Ctrl+D did not close the stage designer"; exit 1; fi
sleep 0.5
import -window root "$work/closed.png"
INSIDE

on_xvfb 1920x1080x24 bash "$work/inside.sh" "$program" "$work"
if [ -n "${2:-}" ]; then
  cp "$work/screen.png" "$2/stage_panel.png"
  cp "$work"/circuit-*.png "$2/"
fi

field() { awk -v k="$2" 'index($0, k) { print $NF; exit }' "$work/$1"; }
x=$(field main.txt "Absolute upper-left X"); y=$(field main.txt "Absolute upper-left Y")
y=$((y + $(menu_height "$(field main.txt "Height:")")))  # the form, below the menu bar
w=$(field main.txt "Width:")
px=$(field panel.txt "Absolute upper-left X"); ph=$(field panel.txt "Height:")
echo "window at $x,$y, width $w; panel at x $px, height $ph"
fail=0
if [ "$px" -lt $((x + w)) ]; then echo "the panel is not beside the window, on its right"; fail=1; fi

# The plot: 462 x 224 at (37, 32) of the client area; its fuchsia pixels are Q's cross.
fuchsia_in() {
  convert "$work/$1" -crop "462x224+$((x + 37))+$((y + 32))" +repage \
    -fill black +opaque "rgb(255,0,255)" -fill white -opaque "rgb(255,0,255)" -format "%[fx:round(mean*w*h)]" info:
}
fuchsia=$(fuchsia_in screen.png)
echo "fuchsia pixels on the plot: $fuchsia"
if [ "$fuchsia" -lt 10 ]; then echo "no operating point on the plot"; fail=1; fi
previous=""
for circuit in common-cathode cathode-follower srpp mu-follower; do
  n=$(fuchsia_in "screen-$circuit.png")
  echo "$circuit: fuchsia pixels on the plot: $n"
  if [ "$n" -lt 10 ]; then echo "$circuit: no operating point on the plot"; fail=1; fi
  if [ -n "$previous" ] && [ "$(compare -metric AE "$work/$previous" "$work/circuit-$circuit.png" null: 2>&1 || true)" = 0 ]; then
    echo "$circuit: the panel looks as for the circuit before"; fail=1
  fi
  previous="circuit-$circuit.png"
done
closed=$(fuchsia_in closed.png)
echo "fuchsia pixels on the plot with the panel closed: $closed"
if [ "$closed" -ne 0 ]; then echo "the marks stay on the plot with the panel closed"; fail=1; fi
exit $fail
