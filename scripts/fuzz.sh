#!/usr/bin/env bash
# Builds every libFuzzer target (clang, ASan+UBSan, coverage) in a separate
# build directory and runs each for SECONDS seconds (default 20) on a copy of
# its seed corpus in fuzz/corpus/<target>/. The repository's corpus is never
# written. Any crash, sanitizer report, hang (over 1 s per input) or failed
# check fails the run; the input that did it is kept under
# <build dir>/fuzz-artifacts/ and printed as hex.
#
#   bash scripts/fuzz.sh [SECONDS]
#   BUILD_DIR=build-x TARGETS="fuzz_model" bash scripts/fuzz.sh 60
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)

SECONDS_EACH=${1:-20}
bash scripts/deps.sh
BUILD_DIR=${BUILD_DIR:-build-fuzz}
JOBS=${JOBS:-$(nproc)}

CC=clang CXX=clang++ cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLATOGRAPH_FUZZ=ON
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

failed=()
for target in $TARGETS; do
  rm -f "$ARTIFACTS/$target-"*
  corpus="$WORK/$target"
  mkdir -p "$corpus"
  if [ -d "fuzz/corpus/$target" ]; then cp -r "fuzz/corpus/$target/." "$corpus/"; fi
  dict=()
  case "$target" in
    fuzz_entries|fuzz_redraw) dict=(-dict=fuzz/entries.dict) ;;
    fuzz_render) dict=(-dict=fuzz/render.dict) ;;
    fuzz_measure) dict=(-dict=fuzz/measure.dict) ;;
  esac
  echo "=== $target: ${SECONDS_EACH} s on $(ls "$corpus" | wc -l) seeds"
  if "$BUILD_DIR/fuzz/$target" "${dict[@]}" -max_total_time="$SECONDS_EACH" -timeout=1 \
       -rss_limit_mb=2048 -max_len=256 -print_final_stats=1 \
       -artifact_prefix="$ARTIFACTS/$target-" "$corpus" >"$WORK/$target.log" 2>&1; then
    grep -E '^(stat::number_of_executed_units|stat::new_units_added|Done)' "$WORK/$target.log" || true
  else
    failed+=("$target")
    tail -n 60 "$WORK/$target.log"
    for f in "$ARTIFACTS/$target-"*; do
      [ -f "$f" ] && { echo "--- $f"; od -An -c "$f" | head -20; }
    done
  fi
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "FUZZ FAILURES: ${failed[*]}" >&2
  exit 1
fi
echo "All fuzz targets ran ${SECONDS_EACH} s without a finding."
