#!/usr/bin/env bash
# Times tarvik-cli measure on the virtual bench in real time with a kept
# calibration: the seconds from the program's start to its first reading,
# five runs and their median. The calibration is made once first, in a file
# of its own. Usage: bench-first-reading.sh [BUILD_DIR [measure options...]],
# e.g. bench-first-reading.sh build --speed fast
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="${1:-$root/build}"
[ $# -gt 0 ] && shift
cli="$dir/src/cli/tarvik-cli"
[ -x "$cli" ] || { echo "bench-first-reading.sh: build tarvik-cli first ($cli)" >&2; exit 1; }
kept="$(mktemp -d)"
trap 'rm -rf "$kept"' EXIT
bench=(measure --output "Virtual bench" --input "Virtual bench" --yes --format json
       --calibration-file "$kept/calibrations.ini" --seconds 1 "$@")
"$cli" "${bench[@]}" >/dev/null 2>&1

times=()
for run in 1 2 3 4 5; do
    start=$EPOCHREALTIME
    # The first line is the first reading; the run is not waited for.
    { IFS= read -r _; first=$EPOCHREALTIME; } < <("$cli" "${bench[@]}" 2>/dev/null)
    times+=("$(awk -v a="$start" -v b="$first" 'BEGIN { printf "%.3f", b - a }')")
done
printf '%s\n' "${times[@]}" | sort -n | awk '
    { t[NR] = $1; all = all " " $1 }
    END { printf "first reading after the program started (5 runs, s):%s; median %.3f s\n", all, t[3] }'
