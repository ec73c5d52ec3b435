#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds everything (the benchmarks too, not run)
# and runs every test through ctest, JOBS at a time (default: one per core).
#
#   bash scripts/test.sh
#   BUILD_DIR=build-x JOBS=2 bash scripts/test.sh
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh all
BUILD_DIR=${BUILD_DIR:-build}
JOBS=${JOBS:-$(nproc)}
# The tests and benchmarks are switched on explicitly: scripts/run.sh may have
# configured the same build folder without them.
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLATOGRAPH_TESTS=ON -DPLATOGRAPH_BENCH=ON
cmake --build "$BUILD_DIR" -j "$JOBS"
# The tests run with a home of their own (tests/CMakeLists.txt): ctest is given
# an empty stand-in for the user's home, which must stay empty.
HOME_CHECK=$(mktemp -d)
trap 'rm -rf "$HOME_CHECK"' EXIT
HOME=$HOME_CHECK XDG_CONFIG_HOME=$HOME_CHECK/.config XDG_DATA_HOME=$HOME_CHECK/.local/share \
  XDG_CACHE_HOME=$HOME_CHECK/.cache ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS"
if [ -n "$(ls -A "$HOME_CHECK")" ]; then
  echo "FAILED: the tests wrote to the home folder:" >&2
  (cd "$HOME_CHECK" && find . -mindepth 1 | head -20) >&2
  exit 1
fi
