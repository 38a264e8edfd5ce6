#!/usr/bin/env bash
# Installs every Debian package the meter needs to build, run and test.
# Idempotent: installs only what is missing. Uses apt-get as root, sudo otherwise.
set -euo pipefail

packages=(
  cmake g++ ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev libfftw3-dev
  qt6-base-dev libqcustomplot-dev
  libasound2-dev libsndfile1-dev libcli11-dev nlohmann-json3-dev
  xvfb xauth locales
  xdotool imagemagick time
  clang libclang-rt-dev
  pulseaudio pulseaudio-utils libasound2-plugins alsa-utils
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
# A fresh machine may have no package lists yet; update once, then install.
"${sudo[@]}" apt-get update -qq || true
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
