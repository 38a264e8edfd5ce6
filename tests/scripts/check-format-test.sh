#!/usr/bin/env bash
# check-format.sh passes a tree that follows .clang-format and fails, naming
# the file, on one that does not.
set -euo pipefail
check="$1" style="$2"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/src"
cp "$style" "$dir/.clang-format"
printf 'int Twice(int Value) { return 2 * Value; }\n' > "$dir/src/good.cpp"
"$check" "$dir" 2>/dev/null || { echo "a well formatted tree was refused"; exit 1; }
printf 'int  Twice( int Value ){return 2*Value;}\n' > "$dir/src/bad.cpp"
if out="$("$check" "$dir" 2>&1)"; then echo "a misformatted file passed"; exit 1; fi
grep -q 'src/bad.cpp' <<< "$out" || { echo "the misformatted file was not named: $out"; exit 1; }
grep -q 'src/good.cpp' <<< "$out" && { echo "the good file was named: $out"; exit 1; }
echo "1 passed, 0 failed"
