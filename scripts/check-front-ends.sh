#!/usr/bin/env bash
# Checks that the two front ends (src/cli and src/gui) include, of the
# project's own headers, only those of src/app, src/core and their own
# folder: they reach chains, devices, mixers, the bench and the platform
# through the app layer. Names each include that does not and fails.
# Usage: check-front-ends.sh [ROOT] (default: this checkout).
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root"
# A header the layer makes at build time counts as its own (uVersion.h from
# uVersion.h.in).
allowed() {
  local front="$1" header="$2" folder
  for folder in "$front" src/app src/core; do
    [ -f "$folder/$header" ] || [ -f "$folder/$header.in" ] && return 0
  done
  return 1
}
off=()
for front in src/cli src/gui; do
  [ -d "$front" ] || continue
  while IFS= read -r file; do
    while IFS= read -r header; do
      allowed "$front" "$header" || off+=("$file: $header")
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
  done < <(find "$front" -name '*.cpp' -o -name '*.h' | sort)
done
if [ ${#off[@]} -gt 0 ]; then
  echo "These includes reach past src/app and src/core (reach them through src/app):" >&2
  printf '  %s\n' "${off[@]}" >&2
  exit 1
fi
echo "Front ends: src/cli and src/gui include src/app, src/core and their own headers only" >&2
