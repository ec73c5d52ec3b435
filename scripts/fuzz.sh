#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds every libFuzzer target in the clang ASan+UBSan tree of
# scripts/sanitize.sh (build-asan, coverage instrumentation; nothing is
# rebuilt when that script has run) and runs each for SECONDS seconds
# (default 20), JOBS targets at a time, on a copy of its seed corpus in
# fuzz/corpus/<target>/. The repository's corpus is never written. Any crash,
# sanitizer report, hang (over 3 s per input: the tree is built at -O1 with
# ASan, several times slower than the program; the redraw target holds its own
# tighter limit on each redraw) or failed check fails the run;
# the input that did it is kept under <build dir>/fuzz-artifacts/ and printed
# as hex. Ends with one line "fuzz: N passed, N failed" (targets).
#
#   bash scripts/fuzz.sh [SECONDS]
#   BUILD_DIR=build-x TARGETS="fuzz_model" JOBS=1 bash scripts/fuzz.sh 60
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)

SECONDS_EACH=${1:-20}
export BUILD_DIR=${BUILD_DIR:-build-asan}
JOBS=${JOBS:-$(nproc)}
bash scripts/sanitize.sh --configure-only
cmake --build "$BUILD_DIR" -j "$JOBS" --target platograph-fuzz

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$ROOT/scripts/lsan.supp:print_suppressions=0}

TARGETS=${TARGETS:-$(cd fuzz && ls fuzz_*.cpp | sed 's/\.cpp$//')}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
ARTIFACTS="$ROOT/$BUILD_DIR/fuzz-artifacts"
mkdir -p "$ARTIFACTS"

# One target: its log in $WORK/<target>.log, its exit status in $WORK/<target>.rc.
fuzz_one() {
  local target=$1 corpus="$WORK/$1" dict=() max_len=256
  rm -f "$ARTIFACTS/$target-"*
  mkdir -p "$corpus"
  if [ -d "fuzz/corpus/$target" ]; then cp -r "fuzz/corpus/$target/." "$corpus/"; fi
  case "$target" in
    fuzz_entries|fuzz_redraw) dict=(-dict=fuzz/entries.dict) ;;
    fuzz_render) dict=(-dict=fuzz/render.dict) ;;
    fuzz_measure) dict=(-dict=fuzz/measure.dict) ;;
    # The smallest whole design is some 700 bytes.
    fuzz_designfile) dict=(-dict=fuzz/designfile.dict) max_len=4096 ;;
  esac
  echo "=== $target: ${SECONDS_EACH} s on $(ls "$corpus" | wc -l) seeds"
  local rc=0
  "$BUILD_DIR/fuzz/$target" "${dict[@]}" -max_total_time="$SECONDS_EACH" -timeout=3 \
    -rss_limit_mb=2048 -max_len="$max_len" -print_final_stats=1 \
    -artifact_prefix="$ARTIFACTS/$target-" "$corpus" >"$WORK/$target.log" 2>&1 || rc=$?
  echo "$rc" >"$WORK/$target.rc"
}

# JOBS targets at a time, each on one core.
running=0
for target in $TARGETS; do
  fuzz_one "$target" &
  running=$((running + 1))
  if [ "$running" -ge "$JOBS" ]; then wait -n || true; running=$((running - 1)); fi
done
wait

passed=0
failed=()
for target in $TARGETS; do
  echo "--- $target"
  if [ "$(cat "$WORK/$target.rc" 2>/dev/null)" = 0 ]; then
    passed=$((passed + 1))
    grep -E '^(stat::number_of_executed_units|stat::new_units_added|Done)' "$WORK/$target.log" || true
  else
    failed+=("$target")
    tail -n 60 "$WORK/$target.log"
    for f in "$ARTIFACTS/$target-"*; do
      [ -f "$f" ] && { echo "--- $f"; od -An -c "$f" | head -20; }
    done
  fi
done

echo "fuzz: $passed passed, ${#failed[@]} failed"
if [ ${#failed[@]} -ne 0 ]; then
  echo "FUZZ FAILURES: ${failed[*]}" >&2
  exit 1
fi
echo "All fuzz targets ran ${SECONDS_EACH} s without a finding."
