#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test through ctest.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh all
BUILD_DIR=${BUILD_DIR:-build}
# The tests and benchmarks are switched on explicitly: scripts/run.sh may have
# configured the same build folder without them.
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLATOGRAPH_TESTS=ON -DPLATOGRAPH_BENCH=ON
cmake --build "$BUILD_DIR" -j "$(nproc)"
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)"
