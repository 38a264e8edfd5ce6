#!/usr/bin/env bash
# The whole test run: installs what is missing (building, the package, the
# test extras and the fuzzers' compiler), checks that every C++ file follows
# the tree's .clang-format, builds the normal tree
# (RelWithDebInfo) and the sanitizer tree, runs every test in both, then runs
# each fuzz target for a minute (scripts/fuzz.sh).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh" build package test fuzz
jobs="$(nproc)"
status=0
"$root/scripts/check-format.sh" || status=1

"$root/scripts/build.sh" "$root/build"
"$root/scripts/build.sh" "$root/build-asan" -DTARVIK_SANITIZE=ON -DTARVIK_BENCH=OFF

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Each tree's tests, then its tests on the private sound servers (label
# sound_server): those run the meter in real time, so they get the machine
# to themselves, the two servers side by side.
for tree in build build-asan; do
    case $tree in
        build) echo "== tests (normal build, RelWithDebInfo)" ;;
        build-asan) echo "== tests (AddressSanitizer + UndefinedBehaviorSanitizer)" ;;
    esac
    ctest --test-dir "$root/$tree" --output-on-failure -j "$jobs" -LE sound_server || status=1
    ctest --test-dir "$root/$tree" --output-on-failure -j 2 -L sound_server || status=1
done
echo "== fuzz targets, 60 s each"
"$root/scripts/fuzz.sh" 60 || status=1
exit $status
