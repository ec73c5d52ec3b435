# SPDX-License-Identifier: GPL-3.0-or-later
# What the real-window checks on a virtual X server share; sourced by the
# xvfb_*.sh scripts of this folder, outside and inside the X server.

# The menu bar's height in a window H pixels high at scale R (default 1):
# the form below it is 367 logical pixels high.
menu_height() { awk -v h="$1" -v r="${2:-1}" 'BEGIN { printf "%d", h - int(367 * r + 0.5) }'; }

# Exits with 77 (ctest's skip) when one of the tools is not installed.
require_tools() {
  local tool
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null; then
      echo "SKIP: $tool is not installed (bash scripts/deps.sh installs it)"
      exit 77
    fi
  done
}

# Prints the id of the top-level window named CAPTION once it appears, within
# a minute (a loaded machine can take long to start the program); fails with
# the program's log when the program PID ends first.
# Usage: wait_for_caption PID CAPTION LOG
wait_for_caption() {
  local pid=$1 caption=$2 log=$3 wid _
  for _ in $(seq 600); do
    wid=$(xwininfo -root -tree 2>/dev/null | grep -F "\"$caption\"" | head -1 | awk '{print $1}') || true
    if [ -n "$wid" ]; then echo "$wid"; return 0; fi
    if ! kill -0 "$pid" 2>/dev/null; then echo "the program ended early:" >&2; cat "$log" >&2; return 1; fi
    sleep 0.1
  done
  echo "no window captioned '$caption' appeared" >&2
  return 1
}

# Runs a command on a virtual X server of its own and returns its status.
# The display number is drawn at random from 1000 to 33767, not the first
# free one: with every check's server started and stopped on the lowest
# numbers at the same moments, a program was once handed a number it could
# not connect to ("could not connect to display :3", one run of many), a
# server of another check having just left it. Drawn from a wide range, the
# numbers of checks running together stay apart. A number in use makes Xvfb
# exit at once, and another is drawn. Xvfb writes the number to -displayfd
# once it accepts connections. -noreset keeps the server as it is when its
# last client leaves: by default it resets then, and a program that connects
# during the reset (a check's xwininfo having just left) is refused ("could
# not connect to display", seen again with the random numbers).
# Usage: on_xvfb WIDTHxHEIGHTxDEPTH command [args...]
on_xvfb() {
  local screen=$1; shift
  local dir xpid="" display="" rc=0 number _ attempt
  dir=$(mktemp -d)
  for attempt in $(seq 20); do
    number=$((1000 + RANDOM))
    : >"$dir/display"
    Xvfb ":$number" -displayfd 3 -nolisten tcp -noreset -screen 0 "$screen" 3>"$dir/display" 2>"$dir/xvfb.log" &
    xpid=$!
    for _ in $(seq 600); do
      display=$(grep -xm1 '[0-9][0-9]*' "$dir/display" 2>/dev/null || true)
      [ -n "$display" ] && break
      kill -0 "$xpid" 2>/dev/null || break
      sleep 0.1
    done
    [ -n "$display" ] && break
    kill "$xpid" 2>/dev/null || true
    wait "$xpid" 2>/dev/null || true
  done
  if [ -z "$display" ]; then
    echo "Xvfb did not start:" >&2; cat "$dir/xvfb.log" >&2
    rm -rf "$dir"; return 1
  fi
  DISPLAY=:$display "$@" || rc=$?
  kill "$xpid" 2>/dev/null || true
  wait "$xpid" 2>/dev/null || true
  rm -rf "$dir"
  return $rc
}
