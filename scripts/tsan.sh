#!/usr/bin/env bash
# ThreadSanitizer over the code that runs on the work pool: builds the model,
# pool, plot, designer and fit tests with -fsanitize=thread in a separate
# build directory and runs the tests of the redraw (golden pictures, the pool
# against one thread, the stage marks), the readout, the curve family, the
# bias line, the work pool, the stage designer and the fit's residuals, with
# every job sent to the workers. Any data race or other report fails the run.
#
#   bash scripts/tsan.sh            # build dir build-tsan
#   BUILD_DIR=build-x bash scripts/tsan.sh
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
BUILD_DIR=${BUILD_DIR:-build-tsan}
JOBS=${JOBS:-$(nproc)}

export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
export QT_QPA_PLATFORM=offscreen
# 8 threads whatever the machine, and even small jobs on the workers.
export PLATOGRAPH_THREADS=8
export PLATOGRAPH_MIN_PARALLEL_POWERS=0

cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLATOGRAPH_TSAN=ON -DPLATOGRAPH_BENCH=OFF
cmake --build "$BUILD_DIR" -j "$JOBS" --target parallel_tests model_tests plot_tests design_tests fit_tests
"$BUILD_DIR/tests/parallel/parallel_tests"
"$BUILD_DIR/tests/model/model_tests" --gtest_filter='BiasLine*:*CurveFamily*:DiodePowerTable*:*CurveCurrent*'
"$BUILD_DIR/tests/plot/plot_tests" \
  --gtest_filter='*RedrawOnThePool*:*RedrawGolden*:ReadoutGolden*:RedrawTest*:*StageOverlay*:*Readout*'
"$BUILD_DIR/tests/design/design_tests"
"$BUILD_DIR/tests/fit/fit_tests" --gtest_filter='*SameFitOnEveryThreadCount*'
echo "tsan: no reports"
