#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a table of platograph-render command lines with two builds of the
# command and compares everything each one gives: the exit status, standard
# output, standard error and every file it writes, byte for byte. For a change
# that must leave every output as it was (a reshaping of the code), run it with
# the build before and the build after:
#
#   bash scripts/compare-builds.sh OLD/platograph-render NEW/platograph-render
#
# Prints one line per command line ("same" or what differs) and ends with
# "compare: N passed, M failed"; exits 1 when anything differs.
set -uo pipefail

if [ $# -ne 2 ]; then
  echo "usage: bash scripts/compare-builds.sh OLD_RENDER NEW_RENDER" >&2
  exit 2
fi
old=$(realpath "$1")
new=$(realpath "$2")
root=$(cd "$(dirname "$0")/.." && pwd)
fix=$root/tests/measure/fixtures

# One command line a row; files are written into the run's own folder.
CASES=(
  "--help"
  "--version"
  "--bash-completion"
  "-o plot.bmp"
  "--end-v 400 --load-line -o curves.bmp --readout 231,140"
  "--imax --vmax --wp --rk-line --load-line -o all.bmp --plot all.png --png pic.png --csv all.csv"
  "--imax --vmax --wp --rk-line --load-line --svg all.svg --pdf all.pdf"
  "--rk-line --no-caption --svg nocap.svg"
  "--size 1920x1080 --scale 2 --wp --plot big.png"
  "--step-v 0.5 --grid-lines 30 --end-i 120 --end-v 500 --csv dense.csv"
  "--step-v -2 --grid-lines -5 --end-v -300 --end-i -80 -o negative.bmp"
  "--readout 0,0 --readout 100,100 --readout 461,223 --readout 231,140"
  "--spice model.cir"
  "--spice model.lib --spice-dialect ltspice"
  "--stage --readout 231,140"
  "--stage --rl 100k --drive 3 --plot stage.png --svg stage.svg"
  "--stage --unbypassed --rl 47k --drive 0.1"
  "--stage --sections 2 --choke 300 --rl 10k"
  "--stage --topology cathode-follower --vg 100 --rk 3000 --bplus 250 --rl 300"
  "--stage --topology srpp --bplus 300 --rl 47k --drive 2"
  "--stage --topology mu-follower --bplus 300 --rm 10000 --rl 100k"
  "--stage --topology mu-follower --sections 2 --rk2 1000 --bplus 300"
  "--end-v abc -o x.bmp"
  "--ra 1e400 -o x.bmp"
  "--stage --drive -1"
  "--measured $fix/B1.utd --measured $fix/B2.dat --plot measured.png --svg measured.svg -o measured.bmp"
  "--measured $fix/C.csv --measured $fix/B1.tsv --pdf measured.pdf"
  "--fit $fix/B1.utd"
  "--fit $fix/B2.dat --tube-out b2.json"
  "--fit $fix/typical.csv"
  "--match $fix/B1.utd $fix/B2.dat"
  "--match $fix/B1.utd $fix/B2.dat --at 120,20"
  "--measured $fix/empty.csv -o x.bmp"
  "--measured $fix/binary.dat -o x.bmp"
)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0
failed=0
i=0
for args in "${CASES[@]}"; do
  i=$((i + 1))
  for side in old new; do
    dir=$work/$side/$i
    mkdir -p "$dir"
    bin=$old
    [ "$side" = new ] && bin=$new
    # shellcheck disable=SC2086
    (cd "$dir" && "$bin" $args >stdout 2>stderr </dev/null; echo $? >status)
  done
  # A PDF carries the moment it was made: the same date in both before comparing.
  find "$work/old/$i" "$work/new/$i" -name '*.pdf' -exec \
    perl -0pi -e 's{/CreationDate \(D:\d+Z\)}{/CreationDate (D:00000000000000Z)}g' {} +
  if diff -r "$work/old/$i" "$work/new/$i" >"$work/diff" 2>&1; then
    echo "same     $args"
    passed=$((passed + 1))
  else
    echo "DIFFERS  $args"
    sed 's/^/         /' "$work/diff" | head -20
    failed=$((failed + 1))
  fi
done
echo "compare: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
