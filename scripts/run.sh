#!/usr/bin/env bash
# The README's run command: installs what building and running need, then
# with a display ($DISPLAY or $WAYLAND_DISPLAY set) opens the window on the
# virtual bench (scripts/run-window.sh); otherwise builds tarvik-cli and
# measures on the virtual bench with its defaults (calibration, then three
# seconds of readings of its 1 mH part). Each set-up step is one line on
# stderr; the full logs are in build/logs. Extra arguments go to the measure
# command, e.g. scripts/run.sh --component 10uF --format json.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/steps.sh"
dir="$root/build"
"$root/scripts/install-deps.sh" build
# With a display, the window on the virtual bench instead.
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then exec "$root/scripts/run-window.sh" "$dir"; fi
build_targets "$dir" tarvik-cli
# Real sound cards come first in the device list; name the bench.
status=0
"$dir/src/cli/tarvik-cli" measure --output "Virtual bench" --input "Virtual bench" "$@" || status=$?
if ! command -v tarvik-cli >/dev/null; then
  echo "tarvik-cli is $dir/src/cli/tarvik-cli; to call it (and the window, tarvik) by name, install" \
       "both: see \"Installing\" in README.md." >&2
fi
exit "$status"
