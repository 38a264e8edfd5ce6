#!/usr/bin/env bash
# The README's run command: installs what is missing; with a display
# ($DISPLAY or $WAYLAND_DISPLAY set) it opens the window on the virtual bench
# (scripts/run-window.sh), otherwise it builds tarvik-cli and measures on the
# virtual bench with its defaults (calibration, then three seconds of
# readings of its 1 mH part). Extra arguments go to the measure command, e.g.
# scripts/run.sh --component 10uF --format json.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
# With a display, the window on the virtual bench instead.
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then exec "$root/scripts/run-window.sh" "$root/build"; fi
dir="$root/build"
cmake -S "$root" -B "$dir" -G Ninja >/dev/null
cmake --build "$dir" --parallel "$(nproc)" --target tarvik-cli >/dev/null
# Real sound cards come first in the device list; name the bench.
exec "$dir/src/cli/tarvik-cli" measure --output "Virtual bench" --input "Virtual bench" "$@"
