#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (tree build-fuzz) and runs each for
# SECONDS (default 60), all four at once. Each starts from its kept corpus
# (fuzz/corpus/<target>) and what earlier runs added in
# build-fuzz/corpus/<target>; new inputs go there, not into the tree. A
# finding (crash, leak, timeout, memory limit) is written to
# build-fuzz/findings/ and makes the script fail; rerun one with
# build-fuzz/fuzz/fuzz_<target> FILE. Usage: fuzz.sh [SECONDS]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
dir="$root/build-fuzz"
"$root/scripts/install-deps.sh" build fuzz
CXX=clang++ cmake -S "$root" -B "$dir" -G Ninja -DTARVIK_FUZZ=ON -DTARVIK_GUI=OFF -DTARVIK_ALSA=OFF \
    -DTARVIK_BENCH=OFF >/dev/null
targets=(component ini_text wav_reader mixer_description)
cmake --build "$dir" --parallel "$(nproc)" --target "${targets[@]/#/fuzz_}"
mkdir -p "$dir/findings"
pids=()
for target in "${targets[@]}"; do
    mkdir -p "$dir/corpus/$target"
    "$dir/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$dir/findings/$target-" -print_final_stats=1 \
        "$dir/corpus/$target" "$root/fuzz/corpus/$target" >"$dir/fuzz_$target.log" 2>&1 &
    pids+=($!)
done
status=0
for i in "${!targets[@]}"; do
    if wait "${pids[$i]}"; then
        runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$dir/fuzz_${targets[$i]}.log" | grep -o '[0-9]*$')
        echo "fuzz_${targets[$i]}: no finding in ${seconds} s (${runs:-?} runs)"
    else
        echo "fuzz_${targets[$i]}: FINDING (log: $dir/fuzz_${targets[$i]}.log)" >&2
        grep -E 'ERROR|SUMMARY|Test unit written' "$dir/fuzz_${targets[$i]}.log" >&2 || true
        status=1
    fi
done
exit $status
