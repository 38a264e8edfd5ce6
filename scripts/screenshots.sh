#!/usr/bin/env bash
# The README's pictures of the window: runs tarvik on the virtual bench under
# a private X server, once per picture, and clicks Start for a calibration
# and, after it, for a measurement:
#   docs/window-calibration.png  the guide during the calibration, 960x640
#   docs/window-measurement.png  2 ohm + 1 mH measured, at 1280x800
#   docs/window-resistor.png     47 ohm measured, at 790x550 (about the window's minimum)
#   docs/window-sweep.png        a loudspeaker driver swept, its parameters shown, 1280x800
#
#   scripts/screenshots.sh [BUILD_DIR]
#
# Each run is a copy of the program in a temporary folder with its settings
# beside it (a portable copy: the bench's part written there first) and a data
# folder of its own, so its settings, mixer description and calibrations
# start afresh and are thrown away after.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

if [ -z "${TARVIK_IN_XVFB:-}" ]; then
  "$root/scripts/install-deps.sh"
  dir="${1:-$root/build}"
  cmake -S "$root" -B "$dir" -G Ninja >/dev/null
  cmake --build "$dir" --parallel 4 --target tarvik >/dev/null
  exec env TARVIK_IN_XVFB=1 xvfb-run -a -s "-screen 0 1600x1000x24" "$0" "$dir"
fi

dir="$1"
pid=""
work=""
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
  if [ -n "$work" ]; then rm -rf "$work"; fi
}
trap cleanup EXIT

# shoot PICTURE PART WIDTH HEIGHT RUN (calibration, measurement or sweep)
shoot() {
  work="$(mktemp -d)"
  cp "$dir/src/gui/tarvik" "$work/"
  printf '[VirtualBench]\nComponent=%s\n' "$2" > "$work/tarvik.ini"
  # The sweep's picture shows the loudspeaker parameters.
  if [ "$5" = sweep ]; then printf '[Sweep]\nLoudspeaker=1\n' >> "$work/tarvik.ini"; fi
  # The settings file is a portable copy beside the program; the mixer
  # description and the calibrations go to a data folder of this picture's
  # own, so each picture calibrates as a first run does.
  XDG_DATA_HOME="$work/data" "$work/tarvik" > "$work/log" 2>&1 &
  pid=$!
  local window
  window="$(xdotool search --sync --name '^Tarvik free 2 — ' | head -n 1)"
  xdotool windowsize --sync "$window" "$3" "$4" || true
  sleep 2                       # the deferred start-up runs half a second after the window shows
  local width height
  width="$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p')"
  height="$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: [0-9]*x\([0-9]*\).*/\1/p')"
  # F5 is Start's click, whichever control has the focus.
  click_start() { xdotool windowfocus --sync "$window"; xdotool key F5; }
  # The run buttons' row sits above the log, which takes a share of the
  # height beyond the window's smallest (638 px): 100 px above the bottom
  # there, 123 at 800.
  local row=$((height - 100 - (height - 638) * 23 / 162))
  click_start                   # calibration: offset stage, then the amplitude stage
  if [ "$5" = calibration ]; then
    sleep 1.2
  elif [ "$5" = measurement ]; then
    sleep 10                    # the four stages end in Measurement mode
    click_start
    sleep 4.5
  else
    sleep 10
    # Sweep is the last of the three modes left of the indicator.
    xdotool mousemove --window "$window" $((width - 186)) "$row" click 1
    sleep 0.3
    click_start
    sleep 7
    xdotool mousemove --window "$window" 300 470   # the cursor's readout near the resonance
    sleep 0.5
  fi
  import -window "$window" "$root/docs/$1"
  echo "docs/$1"
  kill "$pid"; wait "$pid" 2>/dev/null || true
  pid=""
  rm -rf "$work"; work=""
}

shoot window-calibration.png 1mH 960 640 calibration
shoot window-measurement.png 2ohm+1mH 1280 800 measurement
shoot window-resistor.png 47ohm 790 550 measurement
shoot window-sweep.png 'speaker(re=6.2,le=0.5mH,fs=38,qms=3.1,qes=0.42)' 1280 800 sweep
