#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Takes docs/window.png, the README's picture of the main window: the built
# program on a virtual X server at its design size (the form 510 x 367 below
# the menu bar), with Wp, Rk Bias Line and Ra Load Line switched on and the
# pointer resting at 150 V, 30 mA.
# Usage: bash scripts/window-picture.sh [build dir] (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-build}/src/ui/platograph
[ -x "$program" ] || { echo "build the program first: $program is missing" >&2; exit 1; }
for tool in xvfb-run xdotool import; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: bash scripts/deps.sh docs" >&2; exit 1; }
done
out=$PWD/docs/window.png

inside=$(mktemp)
trap 'rm -f "$inside"' EXIT
cat >"$inside" <<'INSIDE'
set -euo pipefail
program=$1; out=$2
cd "$HOME"
"$program" >/dev/null 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
wid=""
for _ in $(seq 100); do
  wid=$(xdotool search --name "Platograph for the 6H30" 2>/dev/null | head -1) || true
  [ -n "$wid" ] && break
  sleep 0.1
done
[ -n "$wid" ] || { echo "no window appeared" >&2; exit 1; }
sleep 1
eval "$(xdotool getwindowgeometry --shell "$wid")"
# The form (510 x 367) sits below the menu bar: its top is the window's
# height less the form's.
Y=$((Y + HEIGHT - 367))
xdotool windowfocus --sync "$wid"
# The toggles Wp, Rk Bias Line and Ra Load Line (their centres on the toolbar).
for x in 170 298 396; do xdotool mousemove $((X + x)) $((Y + 11)) click 1; sleep 0.3; done
# Into the plot (PaintBox1 at 37, 32), then onto 150 V, 30 mA.
xdotool mousemove $((X + 237)) $((Y + 182)); sleep 0.2
xdotool mousemove $((X + 268)) $((Y + 172)); sleep 0.6
import -window "$wid" "$out"
INSIDE
xvfb-run -a -s "-screen 0 1024x768x24" bash "$inside" "$(realpath "$program")" "$out"
echo "wrote $out"
