#!/usr/bin/env bash
# The bash completion of tarvik-cli, run as bash runs it on a Tab, against
# the program it completes: commands, options of a command, option values.
#   completion-test.sh COMPLETION_FILE PROGRAM
set -uo pipefail
completion="$1" program="$2"
[ -f /usr/share/bash-completion/bash_completion ] ||
  { echo "bash-completion is not installed (scripts/install-deps.sh test)"; exit 1; }
source /usr/share/bash-completion/bash_completion
source "$completion"

failures=0
# expect "WORDS ON THE LINE" "EXPECTED REPLY..." : the line's last word is completed
expect() {
  local line="$1" expected="$2"
  read -r -a COMP_WORDS <<< "$line"
  [[ $line == *" " ]] && COMP_WORDS+=("")
  COMP_WORDS[0]="$program"
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE="$program${line#tarvik-cli}"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  _tarvik_cli
  local got
  got="$(printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ')"
  got="${got% }"
  if [ "$got" != "$expected" ]; then
    echo "completing \"$line\": got \"$got\", expected \"$expected\""
    failures=$((failures + 1))
  fi
}

expect "tarvik-cli " "analyze calibrations compensate devices measure mixers stimulus sweep ts"
expect "tarvik-cli me" "measure"
expect "tarvik-cli --v" "--version"
expect "tarvik-cli measure --vi" "--virtual-time"
expect "tarvik-cli measure --no" "--no-calibrate --nominal"
# Option values from the command's own --help.
expect "tarvik-cli measure --format " "csv json text"
expect "tarvik-cli sweep --format " "csv json text zma"
expect "tarvik-cli ts --format " "json text"
expect "tarvik-cli measure --estimator " "described precise"
expect "tarvik-cli analyze --model s" "series"
expect "tarvik-cli measure --spot " ""
expect "tarvik-cli measure --bits 1" "16"
expect "tarvik-cli measure --output " "0"
expect "tarvik-cli stimulus --" "--density --estimator --from --help --rate --seconds --sweep --to"
expect "tarvik-cli measure --swap --log --s" "--seconds --speed --spot --swap"
expect "tarvik-cli measure --speed " "fast medium slow"
expect "tarvik-cli analyze --f" "--format --from"
[ "$failures" -eq 0 ] && echo "completion: all cases pass"
exit $((failures > 0))
