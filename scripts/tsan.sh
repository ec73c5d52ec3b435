#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# ThreadSanitizer over the code that runs on the work pool: builds the model,
# pool, plot, designer and fit tests with -fsanitize=thread in a separate
# build directory and runs the tests of the redraw (golden pictures, the pool
# against one thread, the stage marks), the readout, the curve family, the
# bias line, the work pool, the stage designer and the fit's residuals, with
# every job sent to the workers. Any data race or other report fails the run.
# Only those five test programs and the libraries under them are built (at
# -O1, line tables only). Ends with one line "tsan: N passed, N failed" (the
# test programs).
#
#   bash scripts/tsan.sh            # build dir build-tsan
#   BUILD_DIR=build-x JOBS=2 bash scripts/tsan.sh
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh test
BUILD_DIR=${BUILD_DIR:-build-tsan}
JOBS=${JOBS:-$(nproc)}

export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
export QT_QPA_PLATFORM=offscreen
# 8 threads whatever the machine, and even small jobs on the workers.
export PLATOGRAPH_THREADS=8
export PLATOGRAPH_MIN_PARALLEL_POWERS=0

source scripts/generator.sh "$BUILD_DIR"
cmake -S . -B "$BUILD_DIR" "${GENERATOR[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLATOGRAPH_TSAN=ON -DPLATOGRAPH_UNITY=ON -DPLATOGRAPH_TESTS=ON \
  -DPLATOGRAPH_BENCH=OFF >/dev/null
cmake --build "$BUILD_DIR" -j "$JOBS" --target parallel_tests model_tests plot_tests design_tests fit_tests

passed=0
failed=()
run() {  # a test program and its arguments
  echo "=== $*"
  if "$BUILD_DIR/tests/$1" "${@:2}" --gtest_brief=1; then
    passed=$((passed + 1))
  else
    failed+=("$1")
  fi
}
run parallel/parallel_tests
run model/model_tests --gtest_filter='BiasLine*:*CurveFamily*:DiodePowerTable*:*CurveCurrent*'
run plot/plot_tests \
  --gtest_filter='*RedrawOnThePool*:*RedrawGolden*:ReadoutGolden*:RedrawTest*:*StageOverlay*:*Readout*'
run design/design_tests
run fit/fit_tests --gtest_filter='*SameFitOnEveryThreadCount*'
echo "tsan: $passed passed, ${#failed[@]} failed"
if [ ${#failed[@]} -ne 0 ]; then
  echo "TSAN FAILURES: ${failed[*]}" >&2
  exit 1
fi
echo "tsan: no reports"
