#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program on a virtual X server: the stage designer's Frequency tab
# with Cin 100n, Ck 100u, Cout 1u and RL 100k typed into its fields, for a
# common cathode driven from Rs 10k (the Miller roll-off), an SRPP and a
# mu-follower from Rs 600: each shows its Bode plot (the blue gain and the red
# PSRR traces, the dashed half-power marks) and its own figures; closed, the
# panel leaves the main window exactly as it was before it opened.
# Usage: xvfb_frequency.sh <platograph> [folder to keep the panel's pictures
# in: ac-common-cathode.png, ac-srpp.png, ac-mu-follower.png]
set -euo pipefail

program=${1:?usage: xvfb_frequency.sh <platograph> [folder]}
source "$(dirname "$0")/xvfb_common.sh"
require_tools Xvfb xwininfo xdotool import convert compare

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/inside.sh" <<'INSIDE'
set -euo pipefail
program=$1; work=$2; source "$3"
"$program" >"$work/program.log" 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
wid=$(wait_for_caption $pid " Platograph for the 6H30            HalvoRex" "$work/program.log")
sleep 1
xdotool windowfocus --sync "$wid"
import -window "$wid" "$work/before.png"
xdotool key ctrl+d
panel=""
for _ in $(seq 300); do
  panel=$(xdotool search --onlyvisible --name "Stage designer" 2>/dev/null | head -1 || true)
  [ -n "$panel" ] && break
  sleep 0.1
done
if [ -z "$panel" ]; then echo "Ctrl+D opened no stage designer"; exit 1; fi
sleep 1
eval "$(xdotool getwindowgeometry --shell "$panel")"
# The Frequency tab, at the top of the panel's right-hand column (its own
# pixels). The fields are reached from the keyboard, wherever the panel's
# scrolling layout puts them: Load RL and Cout by their Alt keys, the parts
# above Cout by Shift+Tab from it (the tab order runs down the group: Rs, Cin,
# Rg, Ck, Cout); Rs, Cin and Ck have no Alt key of their own, the window's
# keys having taken their letters.
xdotool mousemove $((X + 465)) $((Y + 24)) click 1
sleep 0.3
typed() {  # Alt key, Shift+Tabs after it, text: replaces the text of the field reached
  xdotool key "alt+$1"
  [ "$2" -gt 0 ] && xdotool key --delay 50 $(printf 'shift+Tab %.0s' $(seq "$2"))
  sleep 0.2
  xdotool key ctrl+a
  xdotool type --delay 20 "$3"
  sleep 0.3
}
typed a 0 100k  # Load RL
typed u 3 100n  # Cin
typed u 1 100u  # Ck
typed u 0 1u    # Cout
typed u 4 10k   # Rs
sleep 1
import -window "$panel" "$work/ac-common-cathode.png"
typed u 4 600
for circuit in srpp mu-follower; do
  xdotool key alt+c
  sleep 0.2
  xdotool key Down
  [ "$circuit" = srpp ] && xdotool key Down
  sleep 1
  import -window "$panel" "$work/ac-$circuit.png"
done
xdotool windowfocus --sync "$wid"
xdotool key ctrl+d
for _ in $(seq 50); do
  [ -z "$(xdotool search --onlyvisible --name "Stage designer" 2>/dev/null | head -1 || true)" ] && break
  sleep 0.1
done
sleep 1
import -window "$wid" "$work/after.png"
INSIDE

on_xvfb 1920x1080x24 bash "$work/inside.sh" "$program" "$work" "$(realpath "$(dirname "$0")")/xvfb_common.sh"
[ -n "${2:-}" ] && cp "$work"/ac-*.png "$2/"

fail=0
# Pixels near a colour in the panel's right-hand column, where the Frequency
# tab holds the Bode plot: the right 45% of the panel, clear of the left
# column (about half the panel) with the distortion plot's own blue and red.
near() {  # picture colour
  convert "$work/$1" -gravity northeast -crop 45%x100%+0+0 +repage -fuzz 20% -fill black +opaque "$2" -fill white -opaque "$2" \
    -format "%[fx:round(mean*w*h)]" info:
}
previous=""
for circuit in common-cathode srpp mu-follower; do
  blue=$(near "ac-$circuit.png" "rgb(0,0,255)"); red=$(near "ac-$circuit.png" "rgb(220,0,0)")
  orange=$(near "ac-$circuit.png" "rgb(255,102,0)")
  echo "$circuit: gain $blue, PSRR $red, half-power marks $orange pixels"
  if [ "$blue" -lt 200 ] || [ "$red" -lt 100 ] || [ "$orange" -lt 40 ]; then echo "$circuit: no Bode plot"; fail=1; fi
  if [ -n "$previous" ] && [ "$(compare -metric AE "$work/$previous" "$work/ac-$circuit.png" null: 2>&1 || true)" = 0 ]; then
    echo "$circuit: the panel looks as for the circuit before"; fail=1
  fi
  previous="ac-$circuit.png"
done
changed=$(compare -metric AE "$work/before.png" "$work/after.png" null: 2>&1 || true)
echo "main window pixels changed by the panel, once closed: $changed"
[ "$changed" = 0 ] || fail=1
exit $fail
