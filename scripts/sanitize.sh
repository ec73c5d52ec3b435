#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# One clang build with AddressSanitizer and UndefinedBehaviorSanitizer (at
# -O1, line tables only, no benchmarks, sources compiled in batches: a unity
# build, CMakeLists.txt says more) in a separate build directory, holding
# both the whole test suite and the libFuzzer targets (fuzz/, with coverage
# instrumentation); runs the whole ctest suite (widget tests on the offscreen
# platform, the real program on Xvfb, the ngspice checks). Any sanitizer
# report fails the run. scripts/fuzz.sh runs the fuzz targets of the same tree.
#
#   bash scripts/sanitize.sh                   # build dir build-asan
#   BUILD_DIR=build-x JOBS=2 bash scripts/sanitize.sh
#   bash scripts/sanitize.sh --configure-only  # only configure (scripts/fuzz.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)

bash scripts/deps.sh
BUILD_DIR=${BUILD_DIR:-build-asan}
JOBS=${JOBS:-$(nproc)}
# Each GoogleTest program runs as TEST_SHARDS ctest tests (tests/CMakeLists.txt);
# TEST_SHARDS=0 makes every GoogleTest test a ctest test of its own.
TEST_SHARDS=${TEST_SHARDS:-4}
# One ctest job more than JOBS: the real-window tests mostly wait for the
# window, and the others go on meanwhile.
CTEST_JOBS=$((JOBS + 1))

source scripts/generator.sh "$BUILD_DIR"
CC=clang CXX=clang++ cmake -S . -B "$BUILD_DIR" "${GENERATOR[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DPLATOGRAPH_TEST_SHARDS=$TEST_SHARDS" \
  -DPLATOGRAPH_SANITIZE=ON -DPLATOGRAPH_FUZZ=ON -DPLATOGRAPH_TESTS=ON -DPLATOGRAPH_BENCH=OFF -DPLATOGRAPH_UNITY=ON >/dev/null
[ "${1:-}" = --configure-only ] && exit 0

# Test discovery runs the test programs at build time, so the sanitizer
# settings apply to the build as well as to ctest.
# Leaks that belong to the system libraries under Qt (fontconfig caches kept
# for the life of the process) are listed in lsan.supp with the reason for each.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$ROOT/scripts/lsan.supp:print_suppressions=0}

cmake --build "$BUILD_DIR" -j "$JOBS"
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$CTEST_JOBS"
