#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The menu bar of the real program on a virtual X server: Alt+F opens the File
# menu over the form, F1 the keyboard-shortcut window, and Edit > Undo walks
# back a typed entry and an overlay toggle until the plot is the starting one,
# pixel for pixel; Edit > Redo brings them back.
# Usage: xvfb_menubar.sh <platograph> [folder for the screenshots]
set -euo pipefail

program=${1:?usage: xvfb_menubar.sh <platograph> [folder]}
source "$(dirname "$0")/xvfb_common.sh"
require_tools Xvfb xwininfo xdotool import convert compare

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
sleep 1
xdotool windowfocus --sync "$wid"
xwininfo -id "$wid" >"$work/main.txt"
shot() { sleep 0.7; import -window root "$work/$1.png"; }
shot plain
xdotool key alt+f
shot menu-file
xdotool key Escape
sleep 0.3
xdotool key F1
list=$(wait_for_caption $pid "Keyboard shortcuts" "$work/program.log")
shot menu-shortcuts
xdotool windowfocus --sync "$list"
xdotool key Escape
sleep 0.5
xdotool windowfocus --sync "$wid"
xdotool key alt+s End 5 ctrl+1    # Step V 25, then the Imax overlay
shot menu-undo-0
xdotool key alt+e
shot menu-edit
xdotool key Return                 # Edit > Undo: the overlay goes
shot menu-undo-1
xdotool key alt+e Return           # Edit > Undo: Step V is 2 again
shot menu-undo-2
xdotool key ctrl+y                # Redo (Ctrl+Y)
shot menu-redo-1
INSIDE

on_xvfb 1024x768x24 bash "$work/inside.sh" "$program" "$work" "$(dirname "$0")/xvfb_common.sh"

if [ -n "${2:-}" ]; then
  for shot in menu-file menu-shortcuts menu-undo-0 menu-edit menu-undo-1 menu-undo-2 menu-redo-1; do
    cp "$work/$shot.png" "$2/"
  done
fi

field() { awk -v k="$2" 'index($0, k) { print $NF; exit }' "$work/$1"; }
x=$(field main.txt "Absolute upper-left X"); y=$(field main.txt "Absolute upper-left Y")
y=$((y + $(menu_height "$(field main.txt "Height:")")))  # the form, below the menu bar
plot="462x224+$((x + 37))+$((y + 32))"
differ() {  # the number of plot pixels that differ between two screenshots
  convert "$work/$1.png" -crop "$plot" +repage "$work/a.png"
  convert "$work/$2.png" -crop "$plot" +repage "$work/b.png"
  compare -metric AE "$work/a.png" "$work/b.png" null: 2>&1 || true
}
fail=0
check() {  # check NAME A B same|different
  local n; n=$(differ "$2" "$3")
  echo "$1: $n pixels differ"
  if [ "$4" = same ] && [ "$n" != 0 ]; then echo "  expected the same plot"; fail=1; fi
  if [ "$4" = different ] && [ "$n" = 0 ]; then echo "  expected another plot"; fail=1; fi
}
check "the File menu over the plot" plain menu-file different
check "Step V typed and Imax on" plain menu-undo-0 different
check "one undo: Imax off" menu-undo-0 menu-undo-1 different
check "one undo: Step V still typed" plain menu-undo-1 different
check "two undos: the starting plot" plain menu-undo-2 same
check "a redo: Step V typed again, Imax off" menu-undo-1 menu-redo-1 same
exit $fail
