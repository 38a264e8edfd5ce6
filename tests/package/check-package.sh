#!/usr/bin/env bash
# Checks of the Debian package as built by cpack in a build tree.
#
#   check-package.sh build BUILD_DIR OUT_DIR   make OUT_DIR/tarvik_*.deb
#   check-package.sh lintian OUT_DIR           lintian: no error, no warning
#   check-package.sh files OUT_DIR             the desktop entry, the metainfo and
#                                              the manual pages as packaged: clean
#   check-package.sh runs OUT_DIR              the packaged tarvik-cli measures and
#                                              both programs write their files in
#                                              the user's folders, none beside them
set -euo pipefail
command="$1"
need() { command -v "$1" >/dev/null || { echo "$1 is not installed (scripts/install-deps.sh)"; exit 1; }; }
deb() {
  local found=("$1"/tarvik_*.deb)
  [ -f "${found[0]}" ] || { echo "no package in $1"; exit 1; }
  echo "${found[0]}"
}
# The package's files, unpacked into a fresh folder that goes when the check ends.
unpack() {
  need dpkg-deb
  root="$(mktemp -d)"
  trap 'rm -rf "$root"' EXIT
  dpkg-deb -x "$(deb "$1")" "$root"
}

case "$command" in
  build)
    need cpack; need dpkg-shlibdeps; need file
    rm -rf "$3"
    cd "$2"
    cpack --config CPackConfig.cmake -B "$3"
    deb "$3"
    ;;
  lintian)
    need lintian
    # As root lintian says it had rather not be; that line is no finding.
    lintian --fail-on error,warning --display-level '>=warning' "$(deb "$2")" 2> >(grep -v 'running with root privileges' >&2)
    echo "lintian: clean"
    ;;
  files)
    need desktop-file-validate; need appstreamcli; need man
    unpack "$2"
    status=0
    for desktop in "$root"/usr/share/applications/*.desktop; do
      # Hints count too: a clean entry gives no line at all.
      out="$(desktop-file-validate "$desktop" 2>&1)" || status=1
      [ -z "$out" ] || { echo "$out"; status=1; }
    done
    for metainfo in "$root"/usr/share/metainfo/*.xml; do
      appstreamcli validate --no-net --pedantic "$metainfo" || status=1
      appstreamcli validate --no-net --pedantic "$metainfo" 2>&1 | grep -q '^✔ Validation was successful\.$' ||
        { echo "$metainfo: not free of pedantic findings"; status=1; }
    done
    for page in "$root"/usr/share/man/man1/*.1.gz; do
      out="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)" || status=1
      [ -z "$out" ] || { echo "$page: $out"; status=1; }
    done
    icon="$root/usr/share/icons/hicolor/scalable/apps/io.github.tarvik.tarvik.svg"
    [ -f "$icon" ] || { echo "no icon at ${icon#"$root"}"; status=1; }
    [ "$status" -eq 0 ] && echo "desktop entry, metainfo, manual pages, icon: clean"
    exit "$status"
    ;;
  runs)
    unpack "$2"
    # A user whose folders start empty; the programs' folder writable, as
    # /usr/bin is for root.
    export HOME="$root/home"
    unset XDG_CONFIG_HOME XDG_DATA_HOME
    files_before="$(find "$root/usr" | sort)"
    "$root/usr/bin/tarvik-cli" --version
    "$root/usr/bin/tarvik-cli" measure --virtual-time --seconds 1 --format json |
      grep -Eq '"result":"Ls= (1\.000[0-9] mH|999\.[89][0-9] µH)"' || { echo "the packaged tarvik-cli did not read 1 mH"; exit 1; }
    echo "the packaged tarvik-cli reads 1 mH"
    # The window writes its mixer description at start; three seconds are
    # enough for that.
    QT_QPA_PLATFORM=offscreen timeout 3 "$root/usr/bin/tarvik" > /dev/null 2>&1 || true
    status=0
    for file in .local/share/tarvik/tarvik-calibrations.ini .local/share/tarvik/tarvik.txt; do
      [ -s "$HOME/$file" ] || { echo "no ~/$file"; status=1; }
    done
    written="$(comm -13 <(echo "$files_before") <(find "$root/usr" | sort))"
    [ -z "$written" ] || { echo "written beside the programs: ${written//$root/}"; status=1; }
    [ "$status" -eq 0 ] && echo "the packaged programs keep their files in ~/.local/share/tarvik, none under /usr"
    exit "$status"
    ;;
  *) echo "unknown check: $command" >&2; exit 2 ;;
esac
