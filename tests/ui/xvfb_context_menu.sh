#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program on a virtual X server, driven as a user drives it: Ctrl+E
# and Ctrl+P with the focus in an entry box open the export and print dialogs,
# and a right click on the plot opens the context menu, whose first item opens
# the export dialog. Usage: xvfb_context_menu.sh <platograph>
set -euo pipefail

program=${1:?usage: xvfb_context_menu.sh <platograph>}
source "$(dirname "$0")/xvfb_common.sh"
require_tools Xvfb xdotool

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/inside.sh" <<'INSIDE'
set -euo pipefail
program=$1; work=$2
HOME=$work "$program" >"$work/program.log" 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT

# Waits for a visible window whose name is exactly $1; prints its id.
wait_for() {
  for _ in $(seq 600); do
    for id in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null); do echo "$id"; return 0; done
    kill -0 $pid 2>/dev/null || { echo "the program ended early:" >&2; cat "$work/program.log" >&2; return 1; }
    sleep 0.1
  done
  echo "no window named '$1' appeared" >&2
  return 1
}
# Waits until no visible window is named $1.
wait_gone() {
  for _ in $(seq 600); do
    xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  echo "the window '$1' stayed open" >&2
  return 1
}

main=$(wait_for " Platograph for the 6H30            HalvoRex")
sleep 1
xdotool windowactivate --sync "$main" 2>/dev/null || xdotool windowfocus --sync "$main"

# The focus starts in the End I box.
xdotool key ctrl+e
dialog=$(wait_for "Export picture")
# Keys go to the dialog only once it has the focus (there is no window manager to give it).
xdotool windowfocus --sync "$dialog"
xdotool key Escape
wait_gone "Export picture"
echo "ok: Ctrl+E opens the export dialog"

xdotool windowfocus --sync "$main"
xdotool key ctrl+p
dialog=$(wait_for "Print")
# Keys go to the dialog only once it has the focus (there is no window manager to give it).
xdotool windowfocus --sync "$dialog"
xdotool key Escape
wait_gone "Print"
echo "ok: Ctrl+P opens the print dialog"

# A right click on the plot (at 37,32 in the form), then the first item.
eval "$(xdotool getwindowgeometry --shell "$main")"
Y=$((Y + $(menu_height "$HEIGHT")))  # the form, below the menu bar
xdotool mousemove $((X + 37 + 231)) $((Y + 32 + 140)) click 3
sleep 1
xdotool key Down Return
dialog=$(wait_for "Export picture")
# Keys go to the dialog only once it has the focus (there is no window manager to give it).
xdotool windowfocus --sync "$dialog"
xdotool key Escape
echo "ok: the context menu's first item opens the export dialog"
INSIDE

on_xvfb 1024x768x24 bash "$work/inside.sh" "$program" "$work"
