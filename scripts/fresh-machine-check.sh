#!/usr/bin/env bash
# The first contact on a fresh Debian 12, in throw-away roots made from
# Debian's archive with debootstrap (minbase: no compiler, no libraries):
#   1. in one root, the source tree as committed (git HEAD): scripts/run.sh
#      in a terminal (a pseudo-terminal made by script(1): it must show its
#      steps and readings), again through a pipe, then the README's install
#      commands and tarvik-cli and tarvik called by name;
#   2. the package, built by scripts/package.sh in that root, installed with
#      apt-get in a second fresh root, where tarvik-cli measures.
# Needs root (chroot) and Debian's archive. Each stage's output goes to
# stdout; the roots are removed at the end unless --keep is given.
#
#   fresh-machine-check.sh [--keep]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
keep=0
[ "${1:-}" = "--keep" ] && keep=1
[ "$(id -u)" -eq 0 ] || { echo "fresh-machine-check.sh: needs root (debootstrap, chroot)" >&2; exit 1; }
"$root/scripts/install-deps.sh" fresh

work="$(mktemp -d "${TMPDIR:-/tmp}/tarvik-fresh.XXXXXX")"
mounted=()
cleanup() {
  for m in "${mounted[@]}"; do umount "$m" 2>/dev/null || umount -l "$m" || true; done
  # Only a root with nothing mounted in it is removed.
  if [ "$keep" -eq 0 ] && ! findmnt -rn -o TARGET | grep -q "^$work/"; then rm -rf "$work"; fi
  if [ "$keep" -eq 1 ]; then echo "roots kept in $work"; fi
}
trap cleanup EXIT

# A fresh root: a copy of the debootstrapped base, with /proc and /dev/pts
# as a machine has them (apt runs dpkg on a pseudo-terminal; without one,
# maintainer scripts that print fail).
fresh_root() {
  cp -a "$work/base" "$work/$1"
  mount -t proc proc "$work/$1/proc"
  mounted+=("$work/$1/proc")
  mount -t devpts devpts "$work/$1/dev/pts"
  mounted+=("$work/$1/dev/pts")
}
in_root() { local name="$1"; shift; chroot "$work/$name" /usr/bin/env -i HOME=/root TERM="${TERM_IN_ROOT:-dumb}" \
  PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-}" bash -c "$*"; }

echo "== debootstrap bookworm (minbase) from deb.debian.org"
debootstrap --variant=minbase bookworm "$work/base" http://deb.debian.org/debian > "$work/debootstrap.log" 2>&1 ||
  { tail -n 20 "$work/debootstrap.log"; exit 1; }

echo "== root 1: scripts/run.sh on the committed tree, in a terminal"
fresh_root build
mkdir -p "$work/build/root/tarvik"
git -C "$root" archive HEAD | tar -x -C "$work/build/root/tarvik"
# What the terminal shows: of each line the text after its last carriage return.
TERM_IN_ROOT=xterm in_root build "cd /root/tarvik && script -q -e -c scripts/run.sh /dev/null < /dev/null" |
  sed -e 's/\x1b\[K//g' -e 's/\r$//' -e 's/.*\r//'

echo "== root 1: scripts/run.sh again, through a pipe"
in_root build "cd /root/tarvik && scripts/run.sh" 2>&1 | cat

echo "== root 1: the README's install commands, then the programs by name"
in_root build "cd /root/tarvik && cmake --build build && cmake --install build > /dev/null && hash -r &&
  command -v tarvik-cli tarvik && tarvik-cli --version && tarvik-cli devices &&
  ls /usr/local/share/man/man1 /usr/local/share/applications"

echo "== root 1: scripts/package.sh"
in_root build "cd /root/tarvik && scripts/package.sh"

echo "== root 2: apt-get install ./tarvik_*.deb on a fresh root, then tarvik-cli measure --virtual-time and"
echo "   tarvik as root: their files in ~/.local/share/tarvik, nothing under /usr"
fresh_root package
cp "$work"/build/root/tarvik/build-package/tarvik_*.deb "$work/package/root/"
in_root package "cd /root && apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq ./tarvik_*.deb > /root/apt.log 2>&1 ||
  { tail -n 20 /root/apt.log; exit 1; }; dpkg -s tarvik | grep -E '^(Status|Version|Depends):' &&
  tarvik-cli --version && touch /root/before-runs && tarvik-cli measure --virtual-time &&
  { QT_QPA_PLATFORM=offscreen timeout 3 tarvik > /dev/null 2>&1 || true; } &&
  ls /usr/share/man/man1/tarvik* /usr/share/metainfo /root/.local/share/tarvik &&
  written=\"\$(find /usr -newer /root/before-runs -type f)\" &&
  { [ -z \"\$written\" ] || { echo \"written under /usr: \$written\"; exit 1; }; }"
echo "== all stages passed"
