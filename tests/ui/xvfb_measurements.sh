#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program on a virtual X server with measured samples: Ctrl+O opens
# a tracer file through the file dialog and its points show over the
# curves; the stage designer opens; Ctrl+Shift+F fits the model to the first
# and "Use fitted tube" redraws the plot and the stage for it; Ctrl+Shift+M
# matches the two.
# Usage: xvfb_measurements.sh <platograph> <fixtures folder> [folder to keep the screenshots in]
set -euo pipefail

program=${1:?usage: xvfb_measurements.sh <platograph> <fixtures> [folder]}
fixtures=$(cd "${2:?usage: xvfb_measurements.sh <platograph> <fixtures> [folder]}" && pwd)
source "$(dirname "$0")/xvfb_common.sh"
require_tools Xvfb xwininfo xdotool import convert compare

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/inside.sh" <<'INSIDE'
set -euo pipefail
program=$1; work=$2; fixtures=$3
"$program" >"$work/program.log" 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
find_window() {  # the id of the first visible window whose name contains $1, or nothing
  xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 || true
}
wait_window() {  # waits for a window whose name contains $1 and prints its id
  local w=""
  for _ in $(seq 600); do
    w=$(find_window "$1")
    [ -n "$w" ] && { echo "$w"; return 0; }
    if ! kill -0 $pid 2>/dev/null; then echo "the program ended early:" >&2; cat "$work/program.log" >&2; return 1; fi
    sleep 0.1
  done
  echo "no window '$1' appeared" >&2
  return 1
}
gone_within() {  # true when no visible window's name contains $1 within $2 tenths of a second
  for _ in $(seq "$2"); do
    [ -z "$(find_window "$1")" ] && return 0
    sleep 0.1
  done
  return 1
}
wait_gone() {  # waits until no visible window's name contains $1
  gone_within "$1" 100 && return 0
  echo "the window '$1' stayed" >&2
  return 1
}
wid=$(wait_window "Platograph for the 6H30")
sleep 1
xdotool windowfocus --sync "$wid"
import -window root "$work/plain.png"
open_file() {  # Ctrl+O (File, Open...), the file's full name typed into the dialog
  xdotool windowfocus --sync "$wid"
  xdotool key ctrl+o
  local dialog
  dialog=$(wait_window "Open a design or measurements")
  sleep 0.5
  # The dialog may still be reading its folder when the name is typed, and then
  # empty the name field (seen on a loaded machine): the name is typed again
  # over whatever the field holds until the dialog closes.
  for _ in 1 2 3; do
    xdotool windowfocus --sync "$dialog"
    xdotool key ctrl+a
    xdotool type --delay 5 "$fixtures/$1"
    sleep 0.3
    xdotool key Return
    gone_within "Open a design or measurements" 50 && break
  done
  wait_gone "Open a design or measurements"
  sleep 0.5
}
open_file B1.utd
import -window root "$work/points.png"
xwininfo -id "$wid" >"$work/main.txt"
# The pointer on a red marker: the readout adds the point's values.
wx=$(awk '/Absolute upper-left X/ { print $NF }' "$work/main.txt")
wy=$(awk '/Absolute upper-left Y/ { print $NF }' "$work/main.txt")
wy=$((wy + $(awk '/^ *Height:/ { print $NF - 367 }' "$work/main.txt")))  # the form, below the menu bar
at=$(convert "$work/points.png" -crop "462x224+$((wx + 37))+$((wy + 32))" +repage txt:- |
     awk -F'[,: ]+' '/#DC0000/ { print $1 + 1, $2 + 1; exit }' || true)
if [ -n "$at" ]; then
  xdotool mousemove $((wx + 37 + ${at% *})) $((wy + 32 + ${at#* }))
  sleep 0.5
  import -window root "$work/readout.png"
fi

xdotool windowfocus --sync "$wid"
xdotool key ctrl+d
wait_window "Stage designer" >/dev/null
sleep 1
import -window root "$work/stage.png"

xdotool windowfocus --sync "$wid"
xdotool key ctrl+shift+f
fit=$(wait_window "Fit the model")
sleep 0.5
xdotool windowfocus --sync "$fit"
xdotool key alt+f
sleep 4
xdotool windowfocus --sync "$fit"
xdotool key alt+u
sleep 1.5
import -window root "$work/fitted.png"

open_file B2.dat
xdotool windowfocus --sync "$wid"
xdotool key ctrl+shift+m
match=$(wait_window "Match two samples")
sleep 0.5
xdotool windowfocus --sync "$match"
xdotool key alt+m
sleep 6
import -window root "$work/matched.png"
cp "$work/program.log" "$work/program.txt"
INSIDE

on_xvfb 1920x1200x24 bash "$work/inside.sh" "$program" "$work" "$fixtures"
if [ -n "${3:-}" ]; then
  for shot in plain points readout stage fitted matched; do
    if [ -f "$work/$shot.png" ]; then cp "$work/$shot.png" "$3/measurements_$shot.png"; fi
  done
fi

field() { awk -v k="$2" 'index($0, k) { print $NF; exit }' "$work/$1"; }
x=$(field main.txt "Absolute upper-left X"); y=$(field main.txt "Absolute upper-left Y")
y=$((y + $(menu_height "$(field main.txt "Height:")")))  # the form, below the menu bar
plot="462x224+$((x + 37))+$((y + 32))"
# Pixels of the plot in a colour: the second curve's markers are red (220, 0, 0).
count() { convert "$work/$1.png" -crop "$plot" +repage -fill black +opaque "$2" -fill white -opaque "$2" \
            -format "%[fx:round(mean*w*h)]" info:; }
differ() {  # pixels of the plot that differ between two screenshots
  convert "$work/$1.png" -crop "$plot" +repage "$work/crop1.png"
  convert "$work/$2.png" -crop "$plot" +repage "$work/crop2.png"
  compare -metric AE "$work/crop1.png" "$work/crop2.png" null: 2>&1 || true
}
fail=0
markers=$(count points "rgb(220,0,0)"); plainMarkers=$(count plain "rgb(220,0,0)")
echo "marker pixels on the plot: $markers (none opened: $plainMarkers)"
if [ "$markers" -lt 50 ] || [ "$plainMarkers" -ne 0 ]; then echo "no measured points over the curves"; fail=1; fi
moved=$(differ stage fitted)
echo "plot pixels changed by using the fitted tube: $moved"
if [ "${moved%% *}" -lt 100 ]; then echo "the plot did not follow the fitted tube"; fail=1; fi
fuchsia=$(count fitted "rgb(255,0,255)")
echo "operating point pixels with the fitted tube: $fuchsia"
if [ "$fuchsia" -lt 10 ]; then echo "no operating point with the fitted tube"; fail=1; fi
exit $fail
