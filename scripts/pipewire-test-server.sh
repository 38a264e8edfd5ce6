#!/usr/bin/env bash
# A private PipeWire server for the tests: pipewire with a config of its own
# (a null sink, whose monitor is the capture side), wireplumber to link the
# streams, on a private D-Bus, all in a runtime folder of their own; and the
# ALSA "pipewire" plugin, taken from Debian's pipewire-alsa package unpacked
# into DIR (installed, the package would make PipeWire the system's ALSA
# default). Nothing of the system's ALSA or PipeWire set-up is touched.
#
#   pipewire-test-server.sh start DIR   start (idempotent), write DIR/asoundrc
#   pipewire-test-server.sh stop DIR    stop every process by its PID, remove the runtime folder
#   pipewire-test-server.sh kill DIR    kill pipewire alone (SIGKILL), as a server that crashes
#
# Clients use
#   ALSA_CONFIG_PATH=/usr/share/alsa/alsa.conf:DIR/asoundrc
#   XDG_RUNTIME_DIR=DIR/run  PIPEWIRE_RUNTIME_DIR=DIR/run
# and find the PCMs "tarvik_pw_out" (into the null sink) and "tarvik_pw_in"
# (its monitor), each with the pipewire control plugin as its mixer.
#
# start writes DIR/unavailable with the reason when the server cannot start
# and exits 0 all the same (a fixture: the tests skip with that reason).
set -euo pipefail
command="${1:-}" dir="${2:-}"
if [ -z "$command" ] || [ -z "$dir" ]; then echo "usage: $0 start|stop|kill DIR" >&2; exit 2; fi
mkdir -p "$dir"
dir="$(cd "$dir" && pwd)"
multiarch="$(gcc -print-multiarch 2> /dev/null || dpkg-architecture -qDEB_HOST_MULTIARCH)"
plugins="$dir/pipewire-alsa/usr/lib/$multiarch/alsa-lib"

running() { [ -f "$dir/$1.pid" ] && kill -0 "$(cat "$dir/$1.pid")" 2> /dev/null; }

end() {  # NAME SIGNAL: ends the process started as NAME, by its PID
  local pid
  [ -f "$dir/$1.pid" ] || return 0
  pid="$(cat "$dir/$1.pid")"
  kill "-$2" "$pid" 2> /dev/null || true
  for _ in $(seq 50); do kill -0 "$pid" 2> /dev/null || break; sleep 0.1; done
  kill -KILL "$pid" 2> /dev/null || true
  rm -f "$dir/$1.pid"
}

stop_server() {
  end wireplumber TERM
  end pipewire TERM
  end dbus TERM
  if [ -L "$dir/run" ]; then
    rm -rf "$(readlink "$dir/run")"
    rm -f "$dir/run"
  fi
}

unavailable() {
  echo "$1" > "$dir/unavailable"
  echo "pipewire-test-server: $1" >&2
  stop_server
  exit 0
}

# The plugin of the same version as the installed PipeWire library.
unpack_plugin() {
  [ -f "$plugins/libasound_module_pcm_pipewire.so" ] && return 0
  local version
  version="$(dpkg-query -W -f='${Version}' libpipewire-0.3-0 2> /dev/null)" || unavailable "libpipewire-0.3-0 is not installed"
  rm -rf "$dir/download" && mkdir -p "$dir/download"
  (cd "$dir/download" && apt-get download "pipewire-alsa=$version" > "$dir/download.log" 2>&1) ||
    unavailable "apt-get download pipewire-alsa=$version failed: $(tail -n 1 "$dir/download.log")"
  dpkg-deb -x "$dir"/download/pipewire-alsa_*.deb "$dir/pipewire-alsa"
  [ -f "$plugins/libasound_module_pcm_pipewire.so" ] || unavailable "no ALSA pcm plugin in pipewire-alsa $version"
}

write_config() {
  cat > "$dir/pipewire.conf" <<CONF
# The private server: the native protocol, the nodes clients make, and a
# null sink driven by the dummy driver; its monitor is the loopback's input.
context.properties = {
  core.daemon = true
  core.name = pipewire-0
  default.clock.rate = 48000
  default.clock.allowed-rates = [ 44100 48000 ]
}
context.spa-libs = {
  audio.convert.* = audioconvert/libspa-audioconvert
  support.* = support/libspa-support
}
context.modules = [
  { name = libpipewire-module-protocol-native }
  { name = libpipewire-module-access }
  { name = libpipewire-module-metadata }
  { name = libpipewire-module-spa-node-factory }
  { name = libpipewire-module-client-node }
  { name = libpipewire-module-adapter }
  { name = libpipewire-module-link-factory }
  { name = libpipewire-module-session-manager }
  # The sink's monitor into a source of its own: a sink's monitor has no
  # volume of its own (the control plugin's Capture would be the sink's
  # volume), a source has, as a sound card's capture side.
  { name = libpipewire-module-loopback
    args = {
      node.description = "Tarvik loopback"
      capture.props = { node.name = tarvik_loop_in target.object = tarvik_null stream.capture.sink = true
                        node.passive = true audio.position = [ FL FR ] }
      playback.props = { node.name = tarvik_source node.description = "Tarvik source" media.class = Audio/Source
                         audio.position = [ FL FR ] priority.session = 2000 }
    } }
]
context.objects = [
  { factory = spa-node-factory
    args = { factory.name = support.node.driver node.name = Dummy-Driver priority.driver = 20000 } }
  { factory = adapter
    args = {
      factory.name = support.null-audio-sink
      node.name = tarvik_null
      node.description = "Tarvik null sink"
      media.class = Audio/Sink
      audio.position = [ FL FR ]
      object.linger = true
    } }
]
CONF
  cat > "$dir/asoundrc" <<CONF
# The loopback of the private PipeWire server: play into its null sink,
# capture that sink's monitor; the pipewire control plugin as the mixer.
pcm_type.pipewire { lib "$plugins/libasound_module_pcm_pipewire.so" }
ctl_type.pipewire { lib "$plugins/libasound_module_ctl_pipewire.so" }
pcm.tarvik_pw_out {
  type pipewire
  playback_node "tarvik_null"
  hint { show on; description "Tarvik PipeWire output|IOIDOutput" }
}
ctl.tarvik_pw_out { type pipewire }
pcm.tarvik_pw_in {
  type pipewire
  capture_node "tarvik_source"
  hint { show on; description "Tarvik PipeWire monitor|IOIDInput" }
}
ctl.tarvik_pw_in { type pipewire }
CONF
}

start_server() {
  rm -f "$dir/unavailable"
  if running pipewire && running wireplumber; then return 0; fi
  stop_server
  for program in pipewire wireplumber dbus-daemon pw-metadata; do
    command -v "$program" > /dev/null || unavailable "$program is not installed (scripts/install-deps.sh test)"
  done
  unpack_plugin
  write_config
  local runtime
  runtime="$(mktemp -d "${TMPDIR:-/tmp}/tarvik-pw.XXXXXX")"
  chmod 700 "$runtime"
  ln -sfn "$runtime" "$dir/run"
  mkdir -p "$runtime/home"
  # Every program's files in the runtime folder; setsid and closed
  # descriptors: no server holds the caller's terminal or output pipe.
  local environment=(HOME="$runtime/home" XDG_RUNTIME_DIR="$runtime" PIPEWIRE_RUNTIME_DIR="$runtime"
    XDG_CONFIG_HOME="$runtime/home/config" XDG_STATE_HOME="$runtime/home/state" XDG_DATA_HOME="$runtime/home/data"
    DBUS_SESSION_BUS_ADDRESS="unix:path=$runtime/bus" DISPLAY= WAYLAND_DISPLAY=)
  env "${environment[@]}" setsid dbus-daemon --session --address="unix:path=$runtime/bus" --nofork --nopidfile \
    > "$dir/dbus.log" 2>&1 < /dev/null &
  echo $! > "$dir/dbus.pid"
  env "${environment[@]}" PIPEWIRE_CONFIG_NAME="$dir/pipewire.conf" setsid pipewire \
    > "$dir/pipewire.log" 2>&1 < /dev/null &
  echo $! > "$dir/pipewire.pid"
  for _ in $(seq 50); do [ -S "$runtime/pipewire-0" ] && break; sleep 0.1; done
  [ -S "$runtime/pipewire-0" ] || unavailable "pipewire did not start: $(tail -n 1 "$dir/pipewire.log")"
  env "${environment[@]}" setsid wireplumber > "$dir/wireplumber.log" 2>&1 < /dev/null &
  echo $! > "$dir/wireplumber.pid"
  # Ready once the session manager has made the loopback's source the default.
  for _ in $(seq 100); do
    if env "${environment[@]}" timeout 2 pw-metadata 0 2> /dev/null | grep -q "default.audio.source.*tarvik_source"; then
      return 0
    fi
    running wireplumber || unavailable "wireplumber ended at start: $(tail -n 1 "$dir/wireplumber.log")"
    sleep 0.1
  done
  unavailable "wireplumber did not take the loopback's source as the default within 10 s"
}

case "$command" in
  start) start_server ;;
  stop) stop_server ;;
  kill) end pipewire KILL ;;
  *) echo "unknown command: $command" >&2; exit 2 ;;
esac
