#!/usr/bin/env bash
# Builds the Debian package tarvik_<version>_<arch>.deb in build-package/:
# a Release tree of both programs (no tests, no benchmarks) with Debian's
# hardening flags, packaged by cpack. Install it with
#   sudo apt-get install ./build-package/tarvik_<version>_<arch>.deb
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/steps.sh"
dir="$root/build-package"
"$root/scripts/install-deps.sh" build package
# The flags Debian builds its own packages with, hardening included.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
export CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
export LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
step "Configuring" "$dir/logs/configure.log" none \
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVIK_TESTS=OFF -DTARVIK_BENCH=OFF
step "Building tarvik and tarvik-cli" "$dir/logs/build.log" ninja cmake --build "$dir" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
step "Packaging" "$dir/logs/package.log" none sh -c "cd '$dir' && cpack --config CPackConfig.cmake"
ls "$dir"/tarvik_*.deb
