#!/usr/bin/env bash
# Installs the Debian packages of the given groups (build, package and test
# when none is given), one step line on stderr, apt's whole output in
# build/logs/install.log.
# Idempotent: installs only what is missing. Uses apt-get as root, sudo otherwise.
#
#   install-deps.sh [build] [package] [test] [fuzz] [fresh]
#
#   build    building and running both programs (the runtime libraries come
#            with the -dev packages, the window's Wayland plugin with
#            qt6-wayland); what scripts/run.sh installs
#   package  building the Debian package (scripts/package.sh)
#   test     the extras of the tests and the screenshots: a private X server,
#            a headless Wayland compositor (weston), a PulseAudio loopback, a
#            private PipeWire (its ALSA plugin is unpacked by the test, not
#            installed: it would become the system's ALSA default), the checkers of the package's files and
#            bash-completion (the completion test), time (the file benchmark),
#            python3-numpy (the held-out recordings of tests/heldout)
#   fuzz     clang and its libFuzzer runtime (scripts/fuzz.sh)
#   fresh    the throw-away Debian root of scripts/fresh-machine-check.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/steps.sh"

declare -A groups=(
  [build]="cmake g++ ninja-build pkg-config
           libgtest-dev libgmock-dev libbenchmark-dev libfftw3-dev
           qt6-base-dev qt6-wayland libqcustomplot-dev
           libasound2-dev libsndfile1-dev libcli11-dev nlohmann-json3-dev"
  [package]="dpkg-dev file"
  [test]="xvfb xauth locales xdotool imagemagick time
          pulseaudio pulseaudio-utils libasound2-plugins alsa-utils
          pipewire wireplumber dbus-daemon weston
          lintian desktop-file-utils appstream bash-completion clang-format
          python3-numpy"
  [fuzz]="clang libclang-rt-dev"
  [fresh]="debootstrap"
)
[ $# -gt 0 ] || set -- build package test

packages=()
for group in "$@"; do
  [ -n "${groups[$group]+set}" ] || { echo "install-deps.sh: no group \"$group\" (build, package, test, fuzz, fresh)" >&2; exit 2; }
  read -r -a listed <<< "$(echo ${groups[$group]})"
  packages+=("${listed[@]}")
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "Packages: all ${#packages[@]} installed" >&2
  exit 0
fi

# sudo asks for its password here, before the step's line hides its prompt.
if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); sudo -v; fi
export DEBIAN_FRONTEND=noninteractive
# A fresh machine may have no package lists yet: update once, then install.
install() {
  echo "Packages: ${missing[*]}"
  "${sudo[@]}" apt-get update || true
  "${sudo[@]}" apt-get install -y --no-install-recommends -o APT::Status-Fd=1 "${missing[@]}"
}
count="${#missing[@]} packages"
[ ${#missing[@]} -eq 1 ] && count="1 package"
step "Installing $count" "${TARVIK_LOG_DIR:-$root/build/logs}/install.log" apt install
