#!/usr/bin/env bash
# Times tarvik-cli measure on the virtual bench in real time (the realistic
# bench, its 1 mH part): the time to the first reading and to the first
# reading within 0.1 % of the final one, counted from the start of measuring
# and from the program's start, and the CPU time the meter uses per second
# of measuring (the difference of a short and a long run, so start-up and
# calibration drop out); then the time from the program's start to the
# first reading, five runs and their median, calibrating every time and with
# a kept calibration made once in a file of its own. Each run is one process,
# waited for before the next starts. Usage:
# bench-cli.sh [BUILD_DIR [measure options...]], e.g. bench-cli.sh build --speed fast
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="${1:-$root/build}"
[ $# -gt 0 ] && shift
cli="$dir/src/cli/tarvik-cli"
[ -x "$cli" ] || { echo "bench-cli.sh: build tarvik-cli first ($cli)" >&2; exit 1; }
# Calibrating every time, as a first run does (a kept calibration would skip it).
bench=(measure --output "Virtual bench" --input "Virtual bench" --calibrate --format json "$@")

# Each JSON reading with the wall time of its arrival in front.
start=$EPOCHREALTIME
"$cli" "${bench[@]}" --seconds 10 | while IFS= read -r line; do
    printf '%s %s\n' "$EPOCHREALTIME" "$line"
done | awk -v start="$start" '
    { wall[NR] = $1 - start
      match($0, /"t":[^,]*/); t[NR] = substr($0, RSTART + 4, RLENGTH - 4)
      match($0, /"value":[^,]*/); v[NR] = substr($0, RSTART + 8, RLENGTH - 8) }
    END {
        if (NR == 0) { print "no readings"; exit 1 }
        final = v[NR]
        for (i = 1; i <= NR; i++) { d = v[i] / final - 1; if (d < 0) d = -d; if (d <= 0.001) break }
        printf "readings: %d, final value %s\n", NR, final
        printf "first reading:         %6.3f s after measuring began, %6.3f s after the program started\n", t[1], wall[1]
        printf "within 0.1 %% of final: %6.3f s after measuring began, %6.3f s after the program started\n", t[i], wall[i]
    }'

cpu() {  # user + system seconds of one run
    local TIMEFORMAT='%3U %3S'
    { time "$cli" "${bench[@]}" --seconds "$1" >/dev/null 2>&1; } 2>&1 | awk '{ print $1 + $2 }'
}
short=$(cpu 2)
long=$(cpu 12)
awk -v s="$short" -v l="$long" 'BEGIN {
    printf "CPU time: %.3f s for 2 s of measuring, %.3f s for 12 s: %.1f ms per second of measuring (%.2f %% of one core)\n",
        s, l, (l - s) / 10 * 1000, (l - s) / 10 * 100 }'

kept="$(mktemp -d)"
trap 'rm -rf "$kept"' EXIT
with_kept=(measure --output "Virtual bench" --input "Virtual bench" --yes --format json
           --calibration-file "$kept/calibrations.ini" --seconds 1 "$@")
"$cli" "${with_kept[@]}" >/dev/null 2>&1

# Five runs of one command: the time from its start to its first line.
first_readings() {
    local label=$1 start first times=()
    shift
    for run in 1 2 3 4 5; do
        start=$EPOCHREALTIME
        # The first line is the first reading; the rest is read to the end.
        first=$("$cli" "$@" 2>/dev/null | { IFS= read -r _; echo "$EPOCHREALTIME"; cat >/dev/null; })
        times+=("$(awk -v a="$start" -v b="$first" 'BEGIN { printf "%.3f", b - a }')")
    done
    printf '%s\n' "${times[@]}" | sort -n | awk -v label="$label" '
        { all = all " " $1; t[NR] = $1 }
        END { printf "%s: first reading after the program started (5 runs, s):%s; median %.3f s\n", label, all, t[3] }'
}
first_readings "fresh calibration" "${with_kept[@]}" --calibrate
first_readings "kept calibration" "${with_kept[@]}"
