#!/usr/bin/env bash
# A private PulseAudio server that gives the tests a real, paced ALSA device
# and mixer on a machine without sound hardware: a null sink whose monitor is
# the capture side, so whatever is played comes back bit-exactly. An idle null
# sink delivers nothing to the first streams for about two seconds; a keeper
# (a loopback from the monitor into a second null sink, loaded while the sink
# is suspended) keeps it running from the start.
#
#   pulse-test-server.sh start DIR [CTL_PLUGIN]   start (idempotent), write DIR/asoundrc
#   pulse-test-server.sh stop DIR                 stop, remove the runtime folder
#   pulse-test-server.sh env DIR                  print the client environment
#
# Everything lives in DIR, except the server's runtime folder (socket, cookie,
# state), which is a short temporary folder linked as DIR/run so that the
# socket path stays within the limit of a unix socket address. Clients use:
#   ALSA_CONFIG_PATH=/usr/share/alsa/alsa.conf:DIR/asoundrc
#   PULSE_SERVER=unix:DIR/run/native  PULSE_COOKIE=DIR/cookie
# With CTL_PLUGIN (the path of the test card's control plugin) the asoundrc
# also defines the card-like test mixer.
#
# start writes DIR/unavailable with the reason when the server cannot start
# and exits 1; with --soft it exits 0 all the same, so that a test fixture can
# skip with that reason instead of failing.
set -euo pipefail

soft=0
if [ "${1:-}" = "--soft" ]; then soft=1; shift; fi
command="${1:-}"
dir="${2:-}"
plugin="${3:-}"
if [ -z "$command" ] || [ -z "$dir" ]; then
  echo "usage: $0 [--soft] start|stop|env DIR [CTL_PLUGIN]" >&2
  exit 2
fi
mkdir -p "$dir"
dir="$(cd "$dir" && pwd)"
if [ -n "$plugin" ]; then plugin="$(realpath "$plugin")"; fi

server_pid() {
  local pid
  [ -f "$dir/pid" ] || return 1
  pid="$(cat "$dir/pid")"
  [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null && echo "$pid"
}

print_env() {
  echo "export ALSA_CONFIG_PATH=/usr/share/alsa/alsa.conf:$dir/asoundrc"
  echo "export PULSE_SERVER=unix:$dir/run/native"
  echo "export PULSE_COOKIE=$dir/cookie"
}

fail() {
  echo "$1" > "$dir/unavailable"
  echo "pulse-test-server: $1" >&2
  stop_server
  [ "$soft" -eq 1 ] && exit 0
  exit 1
}

stop_server() {
  local pid
  if pid="$(server_pid)"; then
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
  fi
  rm -f "$dir/pid"
  if [ -L "$dir/run" ]; then
    rm -rf "$(readlink "$dir/run")"
    rm -f "$dir/run"
  fi
}

write_asoundrc() {
  local socket="$1"
  cat > "$dir/asoundrc" <<EOF
# The loopback of the test server: play into ci_sink, capture its monitor.
pcm.tarvik_loop {
  type pulse
  server "unix:$socket"
  device "ci_sink"
  hint { show on; description "Tarvik loopback output|IOIDOutput" }
}
ctl.tarvik_loop { type pulse; server "unix:$socket" }
pcm.tarvik_monitor {
  type pulse
  server "unix:$socket"
  device "ci_sink.monitor"
  hint { show on; description "Tarvik loopback monitor|IOIDInput" }
}
ctl.tarvik_monitor { type pulse; server "unix:$socket" }
EOF
  if [ -n "$plugin" ]; then
    cat >> "$dir/asoundrc" <<EOF
# A card-like mixer (dB ranges, a capture source, several sources) in front of
# the same loopback; its state file is shared by every process that opens it,
# and while the file card.hang exists its calls do not answer.
ctl_type.tarvik_test { lib "$plugin" }
pcm.tarvik_card {
  type asym
  playback.pcm "tarvik_loop"
  capture.pcm "tarvik_monitor"
  hint { show on; description "Tarvik test card" }
}
ctl.tarvik_card { type tarvik_test; state "$dir/card.state"; hang "$dir/card.hang" }
# The same with an onboard codec's layout: output-path volumes and an
# "Input Source" enumeration.
pcm.tarvik_hda {
  type asym
  playback.pcm "tarvik_loop"
  capture.pcm "tarvik_monitor"
  hint { show on; description "Tarvik HDA-like card" }
}
ctl.tarvik_hda { type tarvik_test; state "$dir/hda.state"; layout "hda" }
# A device whose stream fails at every period, as a sound server's plugin
# does once its server is gone.
pcm_type.tarvik_failing { lib "$plugin" }
pcm.tarvik_failing {
  type tarvik_failing
  hint { show on; description "Tarvik failing device" }
}
# The same for half a second after each open, then standing still.
pcm.tarvik_failing_briefly {
  type tarvik_failing
  failing_for 500
  hint { show on; description "Tarvik briefly failing device|IOIDOutput" }
}
EOF
  fi
}

start_server() {
  rm -f "$dir/unavailable"
  if server_pid >/dev/null && [ -S "$dir/run/native" ]; then return 0; fi
  stop_server
  command -v pulseaudio >/dev/null || fail "pulseaudio is not installed"
  command -v pactl >/dev/null || fail "pactl is not installed"

  local runtime
  runtime="$(mktemp -d "${TMPDIR:-/tmp}/tarvik-pulse.XXXXXX")"
  ln -sfn "$runtime" "$dir/run"
  cat > "$dir/ci.pa" <<EOF
load-module module-null-sink sink_name=ci_sink rate=44100 channels=2 format=s16le
load-module module-native-protocol-unix auth-anonymous=1 socket=$runtime/native
set-default-sink ci_sink
set-default-source ci_sink.monitor
load-module module-null-sink sink_name=ci_keeper rate=44100 channels=2 format=s16le
suspend-sink ci_sink 1
load-module module-loopback source=ci_sink.monitor sink=ci_keeper source_dont_move=true sink_dont_move=true
suspend-sink ci_sink 0
EOF
  rm -f "$dir/card.state" "$dir/hda.state" "$dir/card.hang"
  write_asoundrc "$runtime/native"

  # setsid and closed descriptors: the server must not hold the caller's
  # terminal or output pipe (CTest waits for those to close).
  HOME="$runtime" XDG_RUNTIME_DIR="$runtime" PULSE_RUNTIME_PATH="$runtime" PULSE_STATE_PATH="$runtime" \
    setsid pulseaudio -n -F "$dir/ci.pa" --daemonize=no --exit-idle-time=-1 --disallow-exit \
    --use-pid-file=no --log-target=stderr > "$dir/log" 2>&1 < /dev/null &
  echo $! > "$dir/pid"

  export PULSE_SERVER="unix:$runtime/native" PULSE_COOKIE="$dir/cookie" HOME="$runtime"
  for _ in $(seq 50); do
    if [ -S "$runtime/native" ] && timeout 2 pactl info >/dev/null 2>&1; then
      [ -f "$runtime/.config/pulse/cookie" ] && cp "$runtime/.config/pulse/cookie" "$dir/cookie"
      return 0
    fi
    server_pid >/dev/null || fail "pulseaudio exited at start: $(tail -n 1 "$dir/log" 2>/dev/null)"
    sleep 0.1
  done
  fail "pulseaudio did not answer within 5 s"
}

case "$command" in
  start) start_server ;;
  stop) stop_server ;;
  env) print_env ;;
  *) echo "unknown command: $command" >&2; exit 2 ;;
esac
