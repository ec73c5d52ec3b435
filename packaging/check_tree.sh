#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks an installed tree of the program: PREFIX is the usr/ folder that holds
# bin/ and share/ (of an unpacked package, or of `cmake --install --prefix D/usr`).
#
#   bash packaging/check_tree.sh PREFIX
#
# It holds exactly the two programs and their data, and nothing else (no test
# or benchmark program); the metainfo passes `appstreamcli validate --no-net`,
# the desktop entry `desktop-file-validate`, the two together
# `appstreamcli validate-tree`; the man pages format without a
# warning (platograph-render's option list is made from its option table);
# the bash completion offers every option of --help; and both programs start
# from the tree itself, with no LD_LIBRARY_PATH.
# Prints one line per check and ends with "contents: N passed, N failed";
# exits 1 when a check failed.
set -uo pipefail

if [ $# -ne 1 ] || [ ! -d "$1" ] || [ "$(basename "$1")" != usr ]; then
  echo "usage: check_tree.sh PREFIX (a folder named usr)" >&2
  exit 2
fi
PREFIX=$(realpath "$1")
SCRATCH=$(mktemp -d)
trap 'rm -rf "$SCRATCH"' EXIT

APPSTREAM_ID=com.halvorex.platograph
EXPECTED_FILES="bin/platograph
bin/platograph-render
share/applications/platograph.desktop
share/bash-completion/completions/platograph-render
share/doc/platograph/changelog.gz
share/doc/platograph/copyright
share/icons/hicolor/scalable/apps/platograph.svg
share/man/man1/platograph-render.1.gz
share/man/man1/platograph.1.gz
share/metainfo/$APPSTREAM_ID.metainfo.xml
share/mime/packages/platograph.xml"

passed=0
failed=0
# check NAME COMMAND...: runs the command, its output kept for a failure.
check() {
  local name=$1
  shift
  local out
  if out=$("$@" 2>&1); then
    passed=$((passed + 1))
    echo "ok: $name"
  else
    failed=$((failed + 1))
    echo "FAILED: $name"
    [ -n "$out" ] && printf '%s\n' "$out" | sed 's/^/    /'
  fi
}

# The programs as a user starts them: no library path from a build.
run_program() {
  env -u LD_LIBRARY_PATH QT_QPA_PLATFORM=offscreen "$@"
}

files_exactly() {
  local actual
  actual=$(cd "$PREFIX" && find . \( -type f -o -type l \) | sed 's|^\./||' | LC_ALL=C sort)
  if [ "$actual" != "$(printf '%s\n' "$EXPECTED_FILES" | LC_ALL=C sort)" ]; then
    diff <(printf '%s\n' "$EXPECTED_FILES" | LC_ALL=C sort) <(printf '%s\n' "$actual") | sed 's/^</missing:/; s/^>/unexpected:/' | grep -E '^(missing|unexpected):'
    return 1
  fi
}

programs_executable() {
  [ -x "$PREFIX/bin/platograph" ] && [ -x "$PREFIX/bin/platograph-render" ]
}

render_help() {
  local out
  out=$(run_program "$PREFIX/bin/platograph-render" --help) || return 1
  printf '%s\n' "$out"
  [[ $out == "usage: platograph-render "* ]]
}

# A real redraw from the tree: the plot as PNG and one readout line.
render_plot() {
  local out
  out=$(run_program "$PREFIX/bin/platograph-render" --load-line --plot "$SCRATCH/plot.png" --readout 231,140) || return 1
  printf '%s\n' "$out"
  [[ $out == " Vp="* ]] && [ "$(head -c 8 "$SCRATCH/plot.png" | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a ]
}

# Without a display the window program explains itself and exits 1: it loaded.
program_without_display() {
  local out rc
  out=$(env -u LD_LIBRARY_PATH -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$PREFIX/bin/platograph" 2>&1)
  rc=$?
  printf '%s\n' "$out"
  [ $rc -eq 1 ] && [[ $out == *"xvfb-run -a "* ]]
}

metainfo_valid() {
  appstreamcli validate --no-net "$PREFIX/share/metainfo/$APPSTREAM_ID.metainfo.xml"
}

# The tree as a whole: the metainfo's launchable names the desktop entry there.
tree_valid() {
  appstreamcli validate-tree --no-net "$(dirname "$PREFIX")"
}

desktop_entry_valid() {
  desktop-file-validate "$PREFIX/share/applications/platograph.desktop"
}

# The design file's type: shared-mime-info builds a database from it, and a
# design file is then known by its extension and by its content.
mime_type_known() {
  local mime=$SCRATCH/mime
  mkdir -p "$mime/packages" && cp "$PREFIX/share/mime/packages/platograph.xml" "$mime/packages/" || return 1
  update-mime-database "$mime" || return 1
  grep -q '^application/x-platograph-design:\*\.p6d$' "$mime/globs" &&
    grep -q 'application/x-platograph-design' "$mime/magic"
}

icon_is_svg() {
  head -c 512 "$PREFIX/share/icons/hicolor/scalable/apps/platograph.svg" | grep -q '<svg'
}

# groff's warnings (-ww) go to stderr; a clean page prints nothing.
man_page_clean() {
  local page=$PREFIX/share/man/man1/$1.1.gz warnings
  warnings=$(gzip -dc "$page" | groff -man -Tutf8 -ww -z 2>&1) || return 1
  printf '%s' "$warnings"
  [ -z "$warnings" ] && gzip -dc "$page" | grep -q "^\.TH $(echo "$1" | tr a-z A-Z) 1 "
}

# The installed completion, as bash uses it: every option of --help, and the
# words of --spice-dialect after it.
completion_works() {
  local script=$PREFIX/share/bash-completion/completions/platograph-render usage option words
  usage=$(run_program "$PREFIX/bin/platograph-render" --help) || return 1
  words=$(bash -c 'source "$1"; COMP_WORDS=(platograph-render -); COMP_CWORD=1; _platograph_render; echo "${COMPREPLY[*]}"' _ "$script") || return 1
  for option in $(printf '%s\n' "$usage" | grep -oE '^  --?[a-z][a-z-]*' | tr -d ' '); do
    [[ " $words " == *" $option "* ]] || { echo "not completed: $option"; return 1; }
  done
  words=$(bash -c 'source "$1"; COMP_WORDS=(platograph-render --spice-dialect ""); COMP_CWORD=2; _platograph_render; echo "${COMPREPLY[*]}"' _ "$script") || return 1
  [ "$words" = "ngspice ltspice" ] || { echo "after --spice-dialect: '$words'"; return 1; }
}

check "exactly the programs and their data" files_exactly
check "both programs executable" programs_executable
check "platograph-render --help from the tree" render_help
check "platograph-render draws from the tree" render_plot
check "platograph starts from the tree and asks for a display" program_without_display
check "metainfo valid (appstreamcli validate --no-net)" metainfo_valid
check "metainfo finds its desktop entry (appstreamcli validate-tree --no-net)" tree_valid
check "desktop entry valid (desktop-file-validate)" desktop_entry_valid
check "design file type (update-mime-database)" mime_type_known
check "icon is an SVG picture" icon_is_svg
check "man page platograph.1 formats cleanly" man_page_clean platograph
check "man page platograph-render.1 formats cleanly" man_page_clean platograph-render
check "bash completion of platograph-render" completion_works

echo "contents: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
