#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Time from start to the first painted window and peak memory, on a virtual X
# server: bench/firstpaint.c starts the program, waits for the map event of
# its window and reads a pixel of a blue grid line until the paint has reached
# it. Seven runs at the design size, three with a 1920 x 1080 window; prints
# every run and the medians.
#
#   bash scripts/startup.sh [path/to/platograph]    # default build-release/src/ui/platograph
set -euo pipefail
cd "$(dirname "$0")/.."
median() {  # "mapped A ms  painted B ms  peak C kB" lines: the medians of B and C
  local lines; lines=$(cat)
  local p m
  p=$(awk '{ print $5 }' <<<"$lines" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
  m=$(awk '{ print $8 }' <<<"$lines" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
  echo "  median: painted $p ms, peak $m kB"
}
if [ "${1:-}" = --inside ]; then
  waiter=$2 program=$3
  echo "design size (510 x 367):"
  for _ in 1 2 3 4 5 6 7; do "$waiter" 83 132 0000FF "$program"; done | tee /dev/stderr | median
  echo "window 1920 x 1080:"
  for _ in 1 2 3; do "$waiter" 224 82 0000FF "$program" -geometry 1920x1080+0+0; done | tee /dev/stderr | median
  exit 0
fi
program=${1:-build-release/src/ui/platograph}
waiter=$(mktemp)
trap 'rm -f "$waiter"' EXIT
cc -O2 -Wall -Wextra -o "$waiter" bench/firstpaint.c -lX11
xvfb-run -a -s "-screen 0 2560x1600x24" bash "$0" --inside "$waiter" "$program" 2>&1 | grep -v XDG_RUNTIME
