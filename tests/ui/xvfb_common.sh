# What the real-window checks on a virtual X server share; sourced by the
# xvfb_*.sh scripts of this folder, outside and inside the X server.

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
# Xvfb takes the first free display number itself (-displayfd) and writes it
# once it accepts connections, so checks started at the same moment never
# land on one server (as two `xvfb-run -a` can, each taking the other's
# number and then finding the server gone).
# Usage: on_xvfb WIDTHxHEIGHTxDEPTH command [args...]
on_xvfb() {
  local screen=$1; shift
  local dir xpid display="" rc=0 _
  dir=$(mktemp -d)
  Xvfb -displayfd 3 -nolisten tcp -screen 0 "$screen" 3>"$dir/display" 2>"$dir/xvfb.log" &
  xpid=$!
  for _ in $(seq 600); do
    display=$(grep -xm1 '[0-9][0-9]*' "$dir/display" 2>/dev/null || true)
    [ -n "$display" ] && break
    kill -0 "$xpid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$display" ]; then
    echo "Xvfb did not start:" >&2; cat "$dir/xvfb.log" >&2
    kill "$xpid" 2>/dev/null || true; rm -rf "$dir"; return 1
  fi
  DISPLAY=:$display "$@" || rc=$?
  kill "$xpid" 2>/dev/null || true
  wait "$xpid" 2>/dev/null || true
  rm -rf "$dir"
  return $rc
}
