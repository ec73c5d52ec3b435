#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer in a
# separate build directory and runs the whole ctest suite (widget tests on the
# offscreen platform, the real program on Xvfb). Any sanitizer report fails
# the run.
#
#   bash scripts/sanitize.sh            # build dir build-asan
#   BUILD_DIR=build-x bash scripts/sanitize.sh
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)

bash scripts/deps.sh
BUILD_DIR=${BUILD_DIR:-build-asan}
JOBS=${JOBS:-$(nproc)}

# Test discovery runs the test programs at build time, so the sanitizer
# settings apply to the build as well as to ctest.
# Leaks that belong to the system libraries under Qt (fontconfig caches kept
# for the life of the process) are listed in lsan.supp with the reason for each.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$ROOT/scripts/lsan.supp:print_suppressions=0}

cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLATOGRAPH_SANITIZE=ON
cmake --build "$BUILD_DIR" -j "$JOBS"
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS"
