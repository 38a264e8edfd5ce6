#!/usr/bin/env bash
# scripts/steps.sh's step lines under set -euo pipefail, as the set-up
# scripts use them, in a terminal (a pseudo-terminal made by script(1)) and
# through a pipe: for each kind of progress, a step whose log shows progress
# and one whose log never does (the first poll always sees none) ends with
# its status and its line; a failing step names its status and shows the
# last lines of its log.
#
#   steps-test.sh STEPS_SH
set -euo pipefail
steps="$1"
command -v script > /dev/null || { echo "skipped: no script(1) (util-linux) on this machine"; exit 77; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# A set-up script of one step: TITLE KIND COMMAND, called as the scripts
# call it (not in a condition, where set -e would not apply); its status is
# the step's.
cat > "$work/one-step.sh" <<SCRIPT
#!/usr/bin/env bash
set -euo pipefail
source "$steps"
step "\$1" "$work/logs/step.log" "\$2" sh -c "\$3"
echo "after the step"
SCRIPT
chmod +x "$work/one-step.sh"

failures=0
# KIND COMMAND EXPECTED_STATUS LINE_PATTERN (the step's line as the terminal
# leaves it and as a pipe shows it, the title "Working" in front)
check() {
  local kind="$1" command="$2" status="$3" tty_line="$4" pipe_line="$5" out got
  got=0
  script -q -e -c "$(printf '%q ' "$work/one-step.sh" Working "$kind" "$command")" /dev/null < /dev/null \
    > "$work/typescript" || got=$?
  out="$(sed -e 's/\x1b\[K//g' -e 's/\r$//' -e 's/.*\r//' "$work/typescript")"
  [ "$got" -eq "$status" ] || { echo "terminal, $kind, \"$command\": status $got, not $status: $out"; failures=$((failures + 1)); }
  grep -qE "^Working$tty_line\$" <<< "$out" ||
    { echo "terminal, $kind, \"$command\": no line /Working$tty_line/: $out"; failures=$((failures + 1)); }
  got=0
  out="$("$work/one-step.sh" Working "$kind" "$command" 2>&1 < /dev/null)" || got=$?
  [ "$got" -eq "$status" ] || { echo "pipe, $kind, \"$command\": status $got, not $status: $out"; failures=$((failures + 1)); }
  grep -qE "^Working$pipe_line\$" <<< "$out" ||
    { echo "pipe, $kind, \"$command\": no line /Working$pipe_line/: $out"; failures=$((failures + 1)); }
  grep -q $'\r' <<< "$out" && { echo "pipe, $kind: carriage returns"; failures=$((failures + 1)); }
  return 0
}

s='[0-9]+\.[0-9] s'
check ninja 'sleep 0.6; echo done' 0 "… $s" "… $s"
check ninja 'echo "[1/2] a"; sleep 0.6; echo "[2/2] b"' 0 " \(2/2\)… $s" "… 2/2, $s"
check ninja 'echo "ninja: no work to do."' 0 " \(up to date\)… $s" "… up to date, $s"
check apt 'sleep 0.6' 0 "… $s" "… $s"
check apt 'sleep 0.3; echo "pmstatus:dpkg:42.0:Installing"; sleep 0.3' 0 "… $s" "… $s"
check none 'sleep 0.6' 0 "… $s" "… $s"
check ninja 'sleep 0.3; echo "the last words"; exit 3' 3 "… failed \(status 3\) after $s" "… failed \(status 3\) after $s"
check apt 'exit 4' 4 "… failed \(status 4\) after $s" "… failed \(status 4\) after $s"
# A failing step shows its log's last lines, without apt's status lines.
out="$("$work/one-step.sh" Working ninja 'echo "pmstatus:x:1:y"; echo "the last words"; exit 3' 2>&1)" || true
grep -qx "  the last words" <<< "$out" || { echo "the failed step's log was not shown: $out"; failures=$((failures + 1)); }
grep -q "pmstatus" <<< "$out" && { echo "apt's status lines shown: $out"; failures=$((failures + 1)); }
[ "$failures" -eq 0 ] && echo "step lines: all cases pass" || exit 1
