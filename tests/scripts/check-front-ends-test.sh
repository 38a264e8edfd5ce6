#!/usr/bin/env bash
# check-front-ends.sh passes the project's tree, and fails, naming the file
# and the header, on a front end that includes a header of a lower layer.
set -euo pipefail
check="$1" tree="$2"
"$check" "$tree" 2>/dev/null || { "$check" "$tree"; echo "the project's tree was refused"; exit 1; }
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/src/cli" "$dir/src/gui" "$dir/src/app" "$dir/src/core" "$dir/src/chain"
touch "$dir/src/app/uRun.h" "$dir/src/app/uVersion.h.in" "$dir/src/core/uMath.h" "$dir/src/chain/uSignalIn.h"
printf '#include <vector>\n#include "uRun.h"\n#include "uVersion.h"\n#include "uMath.h"\n#include "uOwn.h"\n' \
  > "$dir/src/cli/uGood.cpp"
touch "$dir/src/cli/uOwn.h"
"$check" "$dir" 2>/dev/null || { echo "a tree that keeps the layers was refused"; exit 1; }
printf '#include "uRun.h"\n  #  include "uSignalIn.h"\n' > "$dir/src/gui/uBad.cpp"
if out="$("$check" "$dir" 2>&1)"; then echo "an include of the chain layer passed"; exit 1; fi
grep -q 'src/gui/uBad.cpp: uSignalIn.h' <<< "$out" || { echo "the include was not named: $out"; exit 1; }
grep -q 'uGood.cpp' <<< "$out" && { echo "a good file was named: $out"; exit 1; }
echo "1 passed, 0 failed"
