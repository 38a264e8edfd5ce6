#!/usr/bin/env bash
# The window on the virtual bench, as scripts/run.sh opens it when a display
# is there: builds tarvik, and runs it from a fresh folder whose settings file
# chooses the bench for both output and input (real sound cards come first
# in the device lists). The settings and the mixer description of that run
# are portable copies in that folder (files beside the program that exist are
# used in place), thrown away when the window closes; a calibration is kept in
# the user's data folder as ever.
#
#   scripts/run-window.sh [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/steps.sh"
dir="${1:-$root/build}"
build_targets "$dir" tarvik tarvik-cli

# The bench's index in the "Output devices:" or "Input devices:" list.
bench_index() {
  "$dir/src/cli/tarvik-cli" devices 2>/dev/null |
    awk -v list="$1" '/devices:$/ { on = ($1 == list) } on && /Virtual bench/ { print $1; exit }'
}

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$dir/src/gui/tarvik" "$work/"
printf '[Tarvik]\nOutput=%s\nInput=%s\n' "$(bench_index Output)" "$(bench_index Input)" > "$work/tarvik.ini"
: > "$work/tarvik.txt"
"$work/tarvik"
