#!/usr/bin/env bash
# Peak memory and speed of tarvik-cli on long files: analyze on a 10-minute
# recording of the measurement stimulus at 48000 Hz (the median of five
# runs; the stimulus on both channels, so analyze reads every block and ends
# with status 6, the inputs being equal), analyze on a 1 GiB recording (a
# sparse file: 48000 Hz, 16 bits, stereo, 93 minutes of silence; status 6
# too, as it has no signal), analyze on a 10-minute measurement recording
# (below) and stimulus writing an hour at 192000 Hz (2.8
# GB). The files go to a temporary folder under TMPDIR and are removed.
# Usage: bench-files.sh [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="${1:-$root/build}"
cli="$dir/src/cli/tarvik-cli"
[ -x "$cli" ] || { echo "bench-files.sh: build tarvik-cli first ($cli)" >&2; exit 1; }
work="$(mktemp -d "${TMPDIR:-/tmp}/tarvik-bench-files.XXXXXX")"
trap 'rm -rf "$work"' EXIT

# A little-endian 32- or 16-bit field as printf escapes.
le() {
    local value=$1 bytes=$2 out="" i
    for ((i = 0; i < bytes; i++)); do
        out+=$(printf '\\x%02x' $(((value >> (8 * i)) & 255)))
    done
    printf '%s' "$out"
}

# "peak-KB elapsed-s" of a command, its status ignored.
measure() { /usr/bin/time -f '%M %e' -o "$work/time" "$@" >/dev/null 2>&1 || true; tail -1 "$work/time"; }

"$cli" stimulus --rate 48000 --seconds 600 "$work/ten.wav" >/dev/null
for run in 1 2 3 4 5; do measure "$cli" analyze "$work/ten.wav" --format csv; done | sort -k2 -n | sed -n 3p |
    awk '{ printf "analyze, 10-minute recording at 48000 Hz (median of 5): peak RSS %.1f MB, %.2f s, %.0f s of audio per second\n",
                  $1 / 1024, $2, 600 / $2 }'
rm -f "$work/ten.wav"

# A measurement recording: 2 ohm + 1 mH behind 10 ohm with the noise of a
# 16-bit card, made without the meter's code (tests/heldout/make_recording.py,
# numpy) for a minute and repeated to ten (the stimulus is periodic, so the
# joins are seamless), read with its bridged recording: every block gives
# the reading and its signal quality.
if /usr/bin/python3 -c 'import numpy' 2>/dev/null; then
    "$cli" stimulus --rate 48000 --seconds 70 "$work/stimulus.wav" >/dev/null
    /usr/bin/python3 "$root/tests/heldout/make_recording.py" --part ls=1e-3,rs=2 --seconds 60 \
        --measurement "$work/minute.wav" --bridged "$work/bridged.wav" "$work/stimulus.wav"
    /usr/bin/python3 - "$work/minute.wav" "$work/measured.wav" <<'REPEAT'
import sys, wave
with wave.open(sys.argv[1]) as minute:
    params, frames = minute.getparams(), minute.readframes(minute.getnframes())
with wave.open(sys.argv[2], "wb") as ten:
    ten.setparams(params)
    for _ in range(10):
        ten.writeframes(frames)
REPEAT
    rm -f "$work/stimulus.wav" "$work/minute.wav"
    for run in 1 2 3 4 5; do measure "$cli" analyze "$work/measured.wav" --bridged "$work/bridged.wav" --format csv; done |
        sort -k2 -n | sed -n 3p |
        awk '{ printf "analyze, 10-minute measurement recording at 48000 Hz (median of 5): peak RSS %.1f MB, %.2f s, %.0f s of audio per second\n",
                      $1 / 1024, $2, 600 / $2 }'
    rm -f "$work/measured.wav" "$work/bridged.wav"
else
    echo "analyze, measurement recording: skipped (no numpy for /usr/bin/python3)"
fi

size=$((1 << 30))
data=$((size - 44))
rate=48000
{
    printf 'RIFF'; printf "$(le $((size - 8)) 4)"; printf 'WAVEfmt '
    printf "$(le 16 4)$(le 1 2)$(le 2 2)$(le $rate 4)$(le $((rate * 4)) 4)$(le 4 2)$(le 16 2)"
    printf 'data'; printf "$(le $data 4)"
} >"$work/long.wav"
truncate -s $size "$work/long.wav"
audio=$(awk -v d=$data -v r=$rate 'BEGIN { printf "%.1f", d / 4 / r }')

read -r kb seconds < <(measure "$cli" analyze "$work/long.wav" --format csv)
awk -v kb="$kb" -v s="$seconds" -v a="$audio" 'BEGIN {
    printf "analyze, 1 GiB recording (%s s of audio): peak RSS %.1f MB, %.1f s, %.0f s of audio per second\n",
           a, kb / 1024, s, a / s }'
rm -f "$work/long.wav"

read -r kb seconds < <(measure "$cli" stimulus --rate 192000 --seconds 3600 "$work/hour.wav")
bytes=$(stat -c %s "$work/hour.wav")
awk -v kb="$kb" -v s="$seconds" -v b="$bytes" 'BEGIN {
    printf "stimulus, 3600 s at 192000 Hz (%.2f GB): peak RSS %.1f MB, %.1f s\n", b / 1e9, kb / 1024, s }'
