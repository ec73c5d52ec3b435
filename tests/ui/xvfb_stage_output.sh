#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program on a virtual X server of 1366 x 768: the stage designer
# fits the screen, and shows what two stages deliver and which limits they
# break: a cathode follower into 300 ohm at B+ 250 V, Rk 590 ohm, driven to
# 11 V peak (its negative half cut off early, Pa above Wp), and a
# choke-loaded common cathode at B+ 250 V, driven to 13 V peak (its plate
# swinging far above Vmax). The AC load line's swing ends (amber squares)
# show on the plot.
# Usage: xvfb_stage_output.sh <platograph> [folder to keep the screenshots in:
# out-follower.png, out-choke.png, the panel alone, out-*-panel.png, and
# scrolled to its foot, out-*-scrolled.png]
set -euo pipefail

program=${1:?usage: xvfb_stage_output.sh <platograph> [folder]}
source "$(dirname "$0")/xvfb_common.sh"
require_tools Xvfb xwininfo xdotool import convert

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/inside.sh" <<'INSIDE'
set -euo pipefail
program=$1; work=$2
source "$3"
cd "$work"
"$program" >"$work/program.log" 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
wid=$(wait_for_caption $pid " Platograph for the 6H30            HalvoRex" "$work/program.log")
sleep 1
type_into() {  # focuses a field by its Alt key $1 and replaces its text by $2
  xdotool key "alt+$1"; sleep 0.2
  xdotool key ctrl+a
  if [ -n "$2" ]; then xdotool type --delay 30 "$2"; else xdotool key BackSpace; fi
  sleep 0.5
}
scrolled_shot() {  # the panel scrolled to its foot (the distortion plot), then back to its top
  eval "$(xdotool getwindowgeometry --shell "$panel")"
  xdotool mousemove $((X + 100)) $((Y + HEIGHT / 2))
  xdotool click --repeat 10 5; sleep 0.5
  import -window "$panel" "$1"
  xdotool click --repeat 10 4; sleep 0.3
}
# The window at the screen's left: the panel opens beside it, both in view.
xdotool windowmove --sync "$wid" 0 0 || true
xdotool windowfocus --sync "$wid"
type_into b 250
xdotool key ctrl+d
panel=""
for _ in $(seq 300); do
  panel=$(xdotool search --onlyvisible --name "Stage designer" 2>/dev/null | head -1 || true)
  [ -n "$panel" ] && break
  sleep 0.1
done
if [ -z "$panel" ]; then echo "Ctrl+D opened no stage designer"; exit 1; fi
sleep 1
xwininfo -id "$panel" >"$work/panel.txt"
xdotool windowfocus --sync "$panel"
# The cathode follower into 300 ohm, at 11 V peak.
xdotool key alt+c; sleep 0.2; xdotool key Down; sleep 0.5
type_into a 300
type_into d 11
sleep 1.5
import -window root "$work/out-follower.png"
import -window "$panel" "$work/out-follower-panel.png"
scrolled_shot "$work/out-follower-scrolled.png"
# The common cathode with a choke, no load, at 13 V peak, just below its headroom.
xdotool key alt+c; sleep 0.2; xdotool key Up; sleep 0.5
xdotool key alt+p; sleep 0.2; xdotool key Down; sleep 0.5
type_into a ""
type_into d 13
sleep 1.5
import -window root "$work/out-choke.png"
import -window "$panel" "$work/out-choke-panel.png"
scrolled_shot "$work/out-choke-scrolled.png"
xwininfo -id "$panel" >"$work/panel-after.txt"
INSIDE

on_xvfb 1366x768x24 bash "$work/inside.sh" "$program" "$work" "$(dirname "$0")/xvfb_common.sh"
if [ -n "${2:-}" ]; then cp "$work"/out-*.png "$2/"; fi

field() { awk -v k="$2" 'index($0, k) { print $NF; exit }' "$work/$1"; }
fail=0
for f in panel.txt panel-after.txt; do
  top=$(field $f "Absolute upper-left Y"); h=$(field $f "Height:")
  echo "$f: panel from y $top, $h pixels high"
  if [ $((top + h)) -gt 768 ]; then echo "the panel reaches below the 768-pixel screen"; fail=1; fi
done
# The swing's ends, amber squares, on the screen (the plot) in both pictures.
for f in out-follower.png out-choke.png; do
  n=$(convert "$work/$f" -fill black +opaque "rgb(204,119,0)" -fill white -opaque "rgb(204,119,0)" \
        -format "%[fx:round(mean*w*h)]" info:)
  echo "$f: amber pixels $n"
  if [ "$n" -lt 8 ]; then echo "$f: no swing ends marked"; fail=1; fi
done
exit $fail
