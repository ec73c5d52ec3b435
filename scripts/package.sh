#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the Debian package with cpack and checks it. BUILD_DIR names a build
# tree that is already configured (CI packs the tree scripts/test.sh built:
# test and benchmark programs have no install rule, and cpack strips the
# programs), which is brought up to date with its own settings; without one it
# configures a Release tree of the programs alone, build-package. Checks: its
# name and control fields, library dependencies worked out by dpkg-shlibdeps,
# files owned by root under /usr only; then unpacks it with
# `dpkg-deb -x` into a scratch folder and runs packaging/check_tree.sh there
# (exactly the programs and their data, valid metainfo, desktop entry and man
# pages, the unpacked platograph-render --help and a redraw, with no
# LD_LIBRARY_PATH). Ends with one line "package: N passed, N failed" and exits
# non-zero when a check failed.
#
#   bash scripts/package.sh                          # its own tree, build-package
#   BUILD_DIR=build JOBS=2 bash scripts/package.sh   # the tree of scripts/test.sh
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)

bash scripts/deps.sh package
BUILD_DIR=${BUILD_DIR:-build-package}
JOBS=${JOBS:-$(nproc)}
SCRATCH=$(mktemp -d)
trap 'rm -rf "$SCRATCH"' EXIT

passed=0
failed=0
pass() { passed=$((passed + 1)); echo "ok: $1"; }
fail() { failed=$((failed + 1)); echo "FAILED: $1"; }
finish() {
  echo "package: $passed passed, $failed failed"
  if [ "$failed" -eq 0 ]; then exit 0; else exit 1; fi
}

# A configured tree is built with its own settings. Otherwise a tree of its
# own: the programs and their data only, no tests, no benchmarks, and neither
# GoogleTest nor Google Benchmark looked for.
if [ -f "$BUILD_DIR/CMakeCache.txt" ]; then
  configured=true
  what="build of $BUILD_DIR as configured"
else
  configured=false
  what="Release build"
fi
source scripts/generator.sh "$BUILD_DIR"
if { $configured ||
     cmake --no-warn-unused-cli -S . -B "$BUILD_DIR" "${GENERATOR[@]}" -DCMAKE_BUILD_TYPE=Release \
           -DPLATOGRAPH_TESTS=OFF -DPLATOGRAPH_BENCH=OFF \
           -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >/dev/null; } &&
   cmake --build "$BUILD_DIR" -j "$JOBS" >"$SCRATCH/build.log" 2>&1; then
  pass "$what"
else
  tail -n 40 "$SCRATCH/build.log" 2>/dev/null || true
  fail "$what"
  finish
fi

# Packed from a tree that has the tests: the programs alone still configure
# without GoogleTest and Google Benchmark, as a user's build does.
if $configured; then
  if cmake --no-warn-unused-cli -S . -B "$SCRATCH/programs-only" -DCMAKE_BUILD_TYPE=Release \
           -DPLATOGRAPH_TESTS=OFF -DPLATOGRAPH_BENCH=OFF \
           -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
           >"$SCRATCH/configure.log" 2>&1; then
    pass "the programs alone configure without GoogleTest and Google Benchmark"
  else
    tail -n 20 "$SCRATCH/configure.log"
    fail "the programs alone configure without GoogleTest and Google Benchmark"
  fi
fi

VERSION=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD_DIR/CMakeCache.txt")
ARCH=$(dpkg --print-architecture)
DEB=$ROOT/$BUILD_DIR/platograph_${VERSION}_${ARCH}.deb
rm -f "$BUILD_DIR"/platograph_*.deb
if (cd "$BUILD_DIR" && cpack -G DEB >"$SCRATCH/cpack.log" 2>&1) && [ -f "$DEB" ]; then
  pass "cpack -G DEB made $(basename "$DEB")"
else
  cat "$SCRATCH/cpack.log"
  ls "$BUILD_DIR"/*.deb 2>/dev/null || true
  fail "cpack -G DEB made platograph_${VERSION}_${ARCH}.deb"
  finish
fi

field() { dpkg-deb -f "$DEB" "$1"; }
if [ "$(field Package)" = platograph ] && [ "$(field Version)" = "$VERSION" ] &&
   [ "$(field Architecture)" = "$ARCH" ]; then
  pass "control: platograph $VERSION $ARCH"
else
  dpkg-deb -f "$DEB"
  fail "control: platograph $VERSION $ARCH"
fi

# dpkg-shlibdeps found the Qt and C++ libraries; the fonts are named by hand.
depends=$(field Depends)
missing=()
for p in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 fonts-liberation; do
  [[ ", $depends," == *", $p "* || ", $depends," == *", $p,"* ]] || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  pass "depends on the libraries it links and the fonts"
else
  echo "    Depends: $depends"
  echo "    missing: ${missing[*]}"
  fail "depends on the libraries it links and the fonts"
fi

# Every entry owned by root and under /usr.
strays=$(dpkg-deb -c "$DEB" | awk '$2 != "root/root" || ($6 != "./" && $6 !~ /^\.\/usr\//)')
if [ -z "$strays" ]; then
  pass "files owned by root, under /usr only"
else
  printf '%s\n' "$strays" | sed 's/^/    /'
  fail "files owned by root, under /usr only"
fi

UNPACKED=$SCRATCH/unpacked
if dpkg-deb -x "$DEB" "$UNPACKED"; then
  pass "dpkg-deb -x into a scratch folder"
  # The unpacked tree as a user would have it: nothing from the build.
  contents=$(cd "$SCRATCH" && bash "$ROOT/packaging/check_tree.sh" "$UNPACKED/usr") || true
  printf '%s\n' "$contents" | grep -v '^contents: '
  counts=$(printf '%s\n' "$contents" | sed -n 's/^contents: \([0-9]*\) passed, \([0-9]*\) failed$/\1 \2/p')
  if [ -n "$counts" ]; then
    passed=$((passed + ${counts% *}))
    failed=$((failed + ${counts#* }))
  else
    fail "unpacked tree checked"
  fi
else
  fail "dpkg-deb -x into a scratch folder"
fi

finish
