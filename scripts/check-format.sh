#!/usr/bin/env bash
# Checks that every C++ file of a tree follows the tree's .clang-format; names
# each file that differs and fails. Usage: check-format.sh [ROOT] (default:
# this checkout). Under git the tracked and untracked-but-not-ignored files
# count; elsewhere every .cpp and .h below src, tests, bench and fuzz.
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root"
command -v clang-format >/dev/null || { echo "check-format.sh: clang-format is not installed" >&2; exit 2; }
if git rev-parse --is-inside-work-tree >/dev/null 2>&1 && [ "$(git rev-parse --show-toplevel)" = "$(pwd -P)" ]; then
  mapfile -t files < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h')
else
  mapfile -t files < <(find src tests bench fuzz -name '*.cpp' -o -name '*.h' 2>/dev/null | sort)
fi
off=()
for f in "${files[@]}"; do
  [ -f "$f" ] || continue
  clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || off+=("$f")
done
if [ ${#off[@]} -gt 0 ]; then
  echo "These files differ from .clang-format (clang-format -i FILE mends them):" >&2
  printf '  %s\n' "${off[@]}" >&2
  exit 1
fi
echo "Format: ${#files[@]} files follow .clang-format" >&2
