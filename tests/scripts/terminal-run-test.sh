#!/usr/bin/env bash
# scripts/run.sh and scripts/package.sh as a person runs them in a terminal
# (a pseudo-terminal made by script(1)), on a clean clone of the committed
# tree: both end with status 0 and show their step lines as the terminal
# leaves them; run.sh shows readings of the virtual bench's 1 mH part and
# keeps its calibration in the user's data folder, not beside the program.
# A second run.sh through a pipe shows the step lines of a log, the build up
# to date. Compiles through ccache when it is there.
#
#   terminal-run-test.sh SOURCE_TREE WORK_FOLDER
set -euo pipefail
source_tree="$1" work="$2"
skip() { echo "skipped: $*"; exit 77; }
command -v script > /dev/null || skip "no script(1) (util-linux) on this machine"
git -C "$source_tree" rev-parse --verify -q HEAD > /dev/null || skip "$source_tree is no git checkout"

failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

rm -rf "$work"
mkdir -p "$work/home"
trap 'rm -rf "$work"' EXIT
clone="$work/tarvik"
git clone -q "$source_tree" "$clone"
git -C "$clone" checkout -q --detach "$(git -C "$source_tree" rev-parse HEAD)"

if command -v ccache > /dev/null; then
  export CCACHE_DIR="$(ccache -k cache_dir)" CCACHE_BASEDIR="$clone"
  export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
fi
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-4}"
# A user without a display, whose files start empty.
unset DISPLAY WAYLAND_DISPLAY XDG_CONFIG_HOME XDG_DATA_HOME XDG_STATE_HOME
export HOME="$work/home" TERM=xterm

# What a terminal shows of a typescript: of each line the text after its
# last carriage return, without the erase-to-end-of-line sequences.
screen() { sed -e 's/\x1b\[K//g' -e 's/\r$//' -e 's/.*\r//' "$1"; }

in_terminal() {  # NAME COMMAND: runs COMMAND in a pseudo-terminal, the screen in $work/NAME.txt
  local status=0
  (cd "$clone" && script -q -e -c "$2" /dev/null < /dev/null > "$work/$1.typescript" 2>&1) || status=$?
  screen "$work/$1.typescript" > "$work/$1.txt"
  [ "$status" -eq 0 ] || fail "$2 in a terminal ended with status $status"
}

expect_line() {  # FILE PATTERN WHAT
  grep -q -E "$2" "$1" || fail "$3: no line like /$2/ in $(basename "$1")"
}

expect_whole_count() {  # FILE TITLE: the step's line ends with its full count, n/n
  local line n m
  line="$(grep -E "^$2 \([0-9]+/[0-9]+\)… [0-9]+\.[0-9] s$" "$1" || true)"
  [ -n "$line" ] || { fail "no step line \"$2 (n/n)… s\" in $(basename "$1")"; return; }
  n="${line#*(}"; n="${n%%/*}"; m="${line#*/}"; m="${m%%)*}"
  [ "$n" = "$m" ] || fail "\"$line\" does not end at its full count"
}

in_terminal run scripts/run.sh
expect_line "$work/run.txt" '^Packages: ' "run.sh's package step"
expect_line "$work/run.txt" '^Configuring… [0-9]+\.[0-9] s$' "run.sh's configure step"
expect_whole_count "$work/run.txt" "Building tarvik-cli"
expect_line "$work/run.txt" '^Calibration: offset, amplitude, then tones$' "a first calibration"
# The readings of the 1 mH part (series or parallel, as the fit chose):
# three in three seconds, each within 1 %.
readings="$(grep -E '^ +[0-9]+\.[0-9]+ s +L[sp]= ' "$work/run.txt" | awk '
  { value = $4; unit = $5; scale = (unit == "mH") ? 1e-3 : (unit == "µH") ? 1e-6 : 0;
    henry = value * scale; if (henry > 0.99e-3 && henry < 1.01e-3) good++; all++ }
  END { printf "%d %d", good, all }')"
[ "$readings" = "3 3" ] || fail "readings within 1 % of 1 mH, of all readings: $readings (expected 3 3)"
[ -f "$HOME/.local/share/tarvik/tarvik-calibrations.ini" ] ||
  fail "no calibration file in $HOME/.local/share/tarvik"
leftovers="$(find "$clone/build/src" -maxdepth 2 \( -name 'tarvik*.ini' -o -name 'tarvik*.txt' \))"
[ -z "$leftovers" ] || fail "files beside the program: $leftovers"

# Piped, as a CI log shows it: the title first, the result at the end.
(cd "$clone" && scripts/run.sh > "$work/piped.txt" 2>&1 < /dev/null) || fail "run.sh piped ended with status $?"
expect_line "$work/piped.txt" '^Configuring… [0-9]+\.[0-9] s$' "run.sh's configure step, piped"
expect_line "$work/piped.txt" '^Building tarvik-cli… up to date, [0-9]+\.[0-9] s$' "run.sh's build step, piped"
expect_line "$work/piped.txt" '^Calibration: kept, made ' "the kept calibration"
grep -q $'\r' "$work/piped.txt" && fail "carriage returns in a piped run"

in_terminal package scripts/package.sh
expect_line "$work/package.txt" '^Configuring… [0-9]+\.[0-9] s$' "package.sh's configure step"
expect_whole_count "$work/package.txt" "Building tarvik and tarvik-cli"
expect_line "$work/package.txt" '^Packaging… [0-9]+\.[0-9] s$' "package.sh's packaging step"
deb="$(grep -E '/build-package/tarvik_.*\.deb$' "$work/package.txt" || true)"
[ -n "$deb" ] && [ -f "$deb" ] || fail "package.sh named no package it made: ${deb:-nothing}"

for f in run piped package; do
  [ "$failures" -eq 0 ] || { echo "--- $f:"; cat "$work/$f.txt"; }
done
[ "$failures" -eq 0 ] && echo "run.sh and package.sh in a terminal: passed" || exit 1
