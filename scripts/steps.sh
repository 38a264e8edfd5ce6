# Set-up steps that say what they do: one line per step with its progress and
# its time on stderr, the step's whole output in a log file, and the log's
# last lines when the step fails. Sourced by the scripts that set up a run.
#
#   step TITLE LOG PROGRESS COMMAND...   runs COMMAND; PROGRESS is how its
#                                        output tells progress: ninja ([42/118]
#                                        lines), apt (apt's status lines) or none
#   build_targets DIR TARGET...          configures DIR and builds the targets
#
# On a terminal the line shows the progress as it goes; elsewhere (a pipe, a
# CI log) the title comes at the start and the result at the end of the line.

# The progress a step's log shows so far: "42/118", "up to date",
# "installing 37 %" or nothing. A log without such a line yet (the first
# poll, a step that prints none) is no failure: the callers run under set -e
# and pipefail, so no grep here may fail the pipeline.
step_progress() {
  local kind="$1" log="$2"
  case "$kind" in
    ninja) if grep -q '^ninja: no work to do' "$log" 2>/dev/null; then echo "up to date"
           else { grep -o '^\[[1-9][0-9]*/[0-9]*\]' "$log" 2>/dev/null || true; } | tail -n 1 | tr -d '[]'; fi ;;
    apt) { grep -E '^(pm|dl)status:' "$log" 2>/dev/null || true; } | tail -n 1 |
           awk -F: '{ printf "%s %d %%", ($1 == "dlstatus" ? "downloading" : "installing"), $3 }' ;;
  esac
}

step() {
  local title="$1" log="$2" kind="$3"; shift 3
  local start=$EPOCHREALTIME status=0 progress pid tty=0 clear=''
  mkdir -p "$(dirname "$log")"
  if [ -t 2 ]; then tty=1; clear=$'\033[K'; fi
  [ "$tty" -eq 1 ] || printf '%s… ' "$title" >&2
  "$@" > "$log" 2>&1 < /dev/null &
  pid=$!
  while kill -0 "$pid" 2>/dev/null; do
    if [ "$tty" -eq 1 ]; then
      progress="$(step_progress "$kind" "$log")"
      printf '\r%s%s…%s' "$title" "${progress:+ ($progress)}" "$clear" >&2
    fi
    sleep 0.25
  done
  if wait "$pid"; then status=0; else status=$?; fi
  # A build's count stays meaningful at the end; apt's last percentage does not.
  progress=""
  [ "$kind" = apt ] || progress="$(step_progress "$kind" "$log")"
  local seconds
  seconds="$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f s", b - a }')"
  if [ "$tty" -eq 1 ]; then
    printf '\r%s%s… ' "$title" "${progress:+ ($progress)}" >&2
  elif [ -n "$progress" ]; then
    printf '%s, ' "$progress" >&2
  fi
  if [ "$status" -eq 0 ]; then
    printf '%s%s\n' "$seconds" "$clear" >&2
  else
    printf 'failed (status %d) after %s%s\n' "$status" "$seconds" "$clear" >&2
    echo "The last lines of $log:" >&2
    { grep -v -E "^(pm|dl)status:" "$log" || true; } | tail -n 30 | sed "s/^/  /" >&2
  fi
  return "$status"
}

build_targets() {
  local dir="$1"; shift
  local root
  root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
  local names="$1"
  [ $# -gt 1 ] && names="$(printf '%s, ' "${@:1:$#-1}")" && names="${names%, } and ${!#}"
  step "Configuring" "$dir/logs/configure.log" none cmake -S "$root" -B "$dir" -G Ninja
  step "Building $names" "$dir/logs/build.log" ninja cmake --build "$dir" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target "$@"
}
