#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds everything (the benchmarks too, not run)
# and runs every test through ctest, JOBS at a time (default: one per core).
# The tree is RelWithDebInfo (-O2 -g); DEBUG_INFO=0 (CI) compiles the same
# code at -O2 without -g, which builds and links in much less time and gives
# the same machine code.
#
#   bash scripts/test.sh
#   BUILD_DIR=build-x JOBS=2 bash scripts/test.sh
#   DEBUG_INFO=0 bash scripts/test.sh
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh all
BUILD_DIR=${BUILD_DIR:-build}
JOBS=${JOBS:-$(nproc)}
# Each GoogleTest program runs as TEST_SHARDS ctest tests (tests/CMakeLists.txt);
# TEST_SHARDS=0 makes every GoogleTest test a ctest test of its own.
TEST_SHARDS=${TEST_SHARDS:-4}
# One ctest job more than JOBS: the real-window tests mostly wait for the
# window, and the others go on meanwhile.
CTEST_JOBS=$((JOBS + 1))
# The flags are given either way, so a folder configured once without debug
# information gets it back on the next run without DEBUG_INFO=0.
case "${DEBUG_INFO:-1}" in
  0) flags="-O2 -DNDEBUG" ;;
  1) flags="-O2 -g -DNDEBUG" ;;
  *) echo "DEBUG_INFO is 0 or 1, not '$DEBUG_INFO'" >&2; exit 2 ;;
esac
# The tests and benchmarks are switched on explicitly: scripts/run.sh may have
# configured the same build folder without them.
source scripts/generator.sh "$BUILD_DIR"
cmake -S . -B "$BUILD_DIR" "${GENERATOR[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLATOGRAPH_TESTS=ON -DPLATOGRAPH_BENCH=ON \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$flags" "-DPLATOGRAPH_TEST_SHARDS=$TEST_SHARDS"
cmake --build "$BUILD_DIR" -j "$JOBS"
# The tests run with a home of their own (tests/CMakeLists.txt): ctest is given
# an empty stand-in for the user's home, which must stay empty.
HOME_CHECK=$(mktemp -d)
trap 'rm -rf "$HOME_CHECK"' EXIT
HOME=$HOME_CHECK XDG_CONFIG_HOME=$HOME_CHECK/.config XDG_DATA_HOME=$HOME_CHECK/.local/share \
  XDG_CACHE_HOME=$HOME_CHECK/.cache ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$CTEST_JOBS"
if [ -n "$(ls -A "$HOME_CHECK")" ]; then
  echo "FAILED: the tests wrote to the home folder:" >&2
  (cd "$HOME_CHECK" && find . -mindepth 1 | head -20) >&2
  exit 1
fi
