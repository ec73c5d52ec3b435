# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the build scripts: `source scripts/generator.sh DIR` sets the
# array GENERATOR to the cmake arguments that choose how DIR is built. A new
# build folder is made for Ninja (when it is installed: scripts/deps.sh puts
# it in), which starts a target's sources while the libraries under it are
# still being compiled and so keeps every core busy; Make waits for each
# library to finish first. A folder configured before keeps the generator it
# was made with (cmake refuses to change it), and CMAKE_GENERATOR, when set,
# is left to cmake.
GENERATOR=()
if [ -z "${CMAKE_GENERATOR:-}" ] && [ ! -f "$1/CMakeCache.txt" ] && command -v ninja >/dev/null; then
  GENERATOR=(-G Ninja)
fi
