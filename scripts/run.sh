#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what building and running need (no test, benchmark or fuzzing
# tools), builds the program and starts it from the home folder, so that the
# save dialog opens there and not inside the checkout.
#
# A fresh build folder is configured without the tests and benchmarks; one
# that scripts/test.sh made keeps its settings.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh run
BUILD_DIR=${BUILD_DIR:-build}
if [ -f "$BUILD_DIR/CMakeCache.txt" ]; then
  cmake -S . -B "$BUILD_DIR" >/dev/null
else
  source scripts/generator.sh "$BUILD_DIR"
  cmake -S . -B "$BUILD_DIR" "${GENERATOR[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DPLATOGRAPH_TESTS=OFF -DPLATOGRAPH_BENCH=OFF >/dev/null
fi
cmake --build "$BUILD_DIR" -j "$(nproc)" --target platograph
PROGRAM=$(realpath "$BUILD_DIR/src/ui/platograph")
if [ -n "${HOME:-}" ] && [ -d "$HOME" ]; then
  cd "$HOME"
fi
# Without a display the program says so and how to run it under Xvfb.
exec "$PROGRAM" "$@"
