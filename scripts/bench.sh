#!/usr/bin/env bash
# Builds the benchmarks in Release and runs them. Extra arguments go to the
# benchmark program (e.g. --benchmark_repetitions=5).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh" build
dir="$root/build-bench"
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVIK_GUI=OFF >/dev/null
cmake --build "$dir" --target tarvik_bench
"$dir/bench/tarvik_bench" "$@"
