#!/usr/bin/env bash
# Prints the accuracy of the meter on the virtual bench as Markdown tables:
# each part measured for three seconds after a calibration, in virtual time,
# the error of the last reading's main value and its own uncertainty.
# Usage: accuracy.sh [BUILD_DIR] [extra measure options...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"; shift || true
extra=("$@")
cli="$build/src/cli/tarvik-cli"
[ -x "$cli" ] || { echo "no $cli: build first (scripts/build.sh $build)" >&2; exit 1; }

# part, true main value
parts=(
  "10uH 10e-6" "100uH 100e-6" "1mH 1e-3" "10mH 10e-3" "100mH 0.1" "1H 1"
  "10nF 10e-9" "100nF 100e-9" "1uF 1e-6" "10uF 10e-6" "100uF 100e-6" "1mF 1e-3" "10mF 10e-3"
)

measure() {  # component truth options... -> "error% u%" of the last reading
  local component="$1" truth="$2"; shift 2
  "$cli" measure --virtual-time --format json --component "$component" "$@" 2>/dev/null | tail -1 |
    python3 -c '
import json, sys
truth = float(sys.argv[1])
r = json.loads(sys.stdin.read())
if r.get("reading"):
    x = r["reading"]
    v = x["l"] if x["l"] is not None else (x["c"] if x["c"] is not None else x["r"])
    print("%+.4f %% | %.4f %%" % ((v / truth - 1) * 100, x["u_rel"] * 100))
elif r.get("value") is not None:
    print("%+.3f %% | " % ((r["value"] / truth - 1) * 100))
else:
    print("%s | " % r["result"])
' "$truth"
}

echo "| part | error | u_rel |"
echo "|---|---|---|"
for p in "${parts[@]}"; do
  read -r component truth <<<"$p"
  echo "| $component | $(measure "$component" "$truth" "${extra[@]}") |"
done
