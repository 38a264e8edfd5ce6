#!/usr/bin/env bash
# The window on a Wayland desktop without XWayland: tarvik started under a
# private headless weston (its own XDG_RUNTIME_DIR, ended by its PID) with
# Qt's Wayland platform plugin. It must get through its start (the mixer
# description written), put up its window with its caption and draw it, and
# still run after that.
#
#   wayland-window-test.sh TARVIK WORK_FOLDER
set -euo pipefail
tarvik="$1" work="$2"
command -v weston > /dev/null || { echo "skipped: weston is not installed (scripts/install-deps.sh test)"; exit 77; }

rm -rf "$work"
mkdir -p "$work/home"
runtime="$(mktemp -d "${TMPDIR:-/tmp}/tarvik-wayland.XXXXXX")"  # a short path: it holds a socket
chmod 700 "$runtime"
weston_pid="" tarvik_pid=""
cleanup() {
  for pid in $tarvik_pid $weston_pid; do
    kill -TERM "$pid" 2> /dev/null || true
    wait "$pid" 2> /dev/null || true
  done
  rm -rf "$runtime"
}
trap cleanup EXIT

XDG_RUNTIME_DIR="$runtime" weston --backend=headless-backend.so --socket=tarvik-0 --idle-time=0 --no-config \
  > "$work/weston.log" 2>&1 < /dev/null &
weston_pid=$!
for _ in $(seq 100); do [ -S "$runtime/tarvik-0" ] && break; sleep 0.1; done
[ -S "$runtime/tarvik-0" ] || { echo "weston did not start:"; tail -n 5 "$work/weston.log"; exit 1; }

env -u DISPLAY -u XDG_CONFIG_HOME -u XDG_DATA_HOME HOME="$work/home" XDG_RUNTIME_DIR="$runtime" \
  WAYLAND_DISPLAY=tarvik-0 QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client \
  "$tarvik" > "$work/tarvik.log" 2>&1 < /dev/null &
tarvik_pid=$!
description="$work/home/.local/share/tarvik/tarvik.txt"
for _ in $(seq 150); do
  [ -s "$description" ] && grep -q 'wl_surface@[0-9]*\.attach' "$work/tarvik.log" && break
  kill -0 "$tarvik_pid" 2> /dev/null || break
  sleep 0.1
done
sleep 1
status=0
kill -0 "$tarvik_pid" 2> /dev/null || { echo "tarvik ended on Wayland:"; grep -v '^\[' "$work/tarvik.log" | tail -n 5; exit 1; }
[ -s "$description" ] || { echo "tarvik did not get through its start (no $description)"; status=1; }
grep -q 'xdg_toplevel@[0-9]*\.set_title("Tarvik free 2 — [0-9.]*")' "$work/tarvik.log" ||
  { echo "no window with the caption \"Tarvik free 2 — <version>\" on the compositor"; status=1; }
grep -q 'wl_surface@[0-9]*\.attach' "$work/tarvik.log" || { echo "the window drew nothing"; status=1; }
[ "$status" -eq 0 ] && echo "the window runs under a headless Wayland compositor"
exit "$status"
