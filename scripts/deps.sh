#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages that a job needs, by group:
#
#   bash scripts/deps.sh run        # build and run the program (scripts/run.sh)
#   bash scripts/deps.sh test       # build everything and run every test
#   bash scripts/deps.sh package    # build and check the Debian package
#   bash scripts/deps.sh docs       # retake the README's window picture (scripts/window-picture.sh)
#   bash scripts/deps.sh all        # everything: tests, benchmarks, fuzzing too
#   bash scripts/deps.sh            # same as all
#
# Several groups may be named at once. As root it installs what is missing;
# otherwise it prints the one command to run.
set -euo pipefail

# Compiler, build tools (Ninja: scripts/generator.sh), Qt and the fonts the
# window draws with; GSL for the fit of the model to measured curves and nlohmann's JSON for the fitted
# tube's file (src/fit) and the design file (src/designfile).
RUN=(g++ cmake ninja-build make pkg-config qt6-base-dev qt6-svg-dev libgl-dev fonts-liberation libgsl-dev
     nlohmann-json3-dev)
# The GoogleTest suites, the real window on Xvfb, and the installed-tree check
# (metainfo, desktop entry and man pages), and ngspice with python3 to check
# the exported model and curve data outside the program; poppler's and
# librsvg's tools read the exported PDF and SVG pictures back; xdotool drives
# the window on Xvfb like a user (context menu, shortcuts, the stage panel).
TEST=(libgtest-dev libgmock-dev xvfb xauth imagemagick x11-utils xdotool
      appstream desktop-file-utils groff-base
      ngspice python3 poppler-utils librsvg2-bin)
# Google Benchmark for bench/, and Xlib for the first-paint waiter (scripts/startup.sh).
BENCH=(libbenchmark-dev libx11-dev)
# clang and its libFuzzer runtime for fuzz/.
FUZZ=(clang libclang-rt-14-dev)
# scripts/window-picture.sh drives the real window on Xvfb.
DOCS=(xvfb xauth imagemagick xdotool)
# cpack's DEB generator works out library dependencies with dpkg-shlibdeps.
PACKAGE=(dpkg-dev appstream desktop-file-utils groff-base)

groups=("$@")
[ ${#groups[@]} -eq 0 ] && groups=(all)
PACKAGES=()
for group in "${groups[@]}"; do
  case "$group" in
    run) PACKAGES+=("${RUN[@]}") ;;
    test) PACKAGES+=("${RUN[@]}" "${TEST[@]}" "${BENCH[@]}") ;;
    package) PACKAGES+=("${RUN[@]}" "${PACKAGE[@]}") ;;
    docs) PACKAGES+=("${RUN[@]}" "${DOCS[@]}") ;;
    all) PACKAGES+=("${RUN[@]}" "${TEST[@]}" "${BENCH[@]}" "${FUZZ[@]}" "${PACKAGE[@]}" "${DOCS[@]}") ;;
    *) echo "deps.sh: unknown group '$group' (run, test, package, docs, all)" >&2; exit 2 ;;
  esac
done

missing=()
for p in $(printf '%s\n' "${PACKAGES[@]}" | sort -u); do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "Missing packages. Run:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
