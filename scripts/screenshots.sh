#!/usr/bin/env bash
# The README's pictures of the window: runs tarvik on the virtual bench under
# a private X server, clicks Start for a calibration and again for a
# measurement, and keeps a picture of the window in each run mode:
# docs/window-calibration.png (during the amplitude stage) and
# docs/window-measurement.png (after a few readings).
#
#   scripts/screenshots.sh [BUILD_DIR]
#
# The program runs from a copy in a temporary folder, so its settings and
# mixer description files start afresh there and are thrown away after.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

if [ -z "${TARVIK_IN_XVFB:-}" ]; then
  "$root/scripts/install-deps.sh"
  dir="${1:-$root/build}"
  cmake -S "$root" -B "$dir" -G Ninja >/dev/null
  cmake --build "$dir" --parallel "$(nproc)" --target tarvik >/dev/null
  exec env TARVIK_IN_XVFB=1 xvfb-run -a -s "-screen 0 1024x640x24" "$0" "$dir"
fi

dir="$1"
work="$(mktemp -d)"
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT
cp "$dir/src/app/gui/tarvik" "$work/"
"$work/tarvik" > "$work/log" 2>&1 &
pid=$!

window="$(xdotool search --sync --name '^Tarvik free 2$' | head -n 1)"
width="$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p')"
# The Start button sits at the top right corner of the device panel.
click_start() { xdotool mousemove --window "$window" $((width - 45)) 19 click 1; }
shoot() { import -window "$window" "$root/docs/$1"; echo "docs/$1"; }

sleep 2          # the deferred start-up runs half a second after the window shows
click_start      # calibration: offset stage, then the amplitude stage
sleep 1.2
shoot window-calibration.png
sleep 5          # the calibration ends in Measurement mode
click_start      # measurement
sleep 3.5
shoot window-measurement.png
