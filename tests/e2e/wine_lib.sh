# SPDX-License-Identifier: GPL-2.0-or-later
# shellcheck shell=bash
# The Windows zip (tools/windows-build) under Wine, for the e2e tests.
# Source it after lib.sh, call wine_init, then wine_copy DIR for each
# Windows copy: it unpacks the zip into DIR with a Wine prefix of its own
# and prints the path of a program that runs armorlink.exe there.
#
# Each copy needs its own prefix: copies that share one share its Wine
# server, which makes every copy's sockets in the network namespace of
# the copy that started it. Making a prefix (wineboot) takes about 15 s,
# copying one (see wine_copy) well under a second, so one is made per
# Windows build folder and Wine version and copied for each copy.
#
# The zip is looked for in ARMORLINK_WINDOWS_BUILD (else build-windows in
# the source tree, where ./check has it made). A missing zip fails the
# test; ARMORLINK_WINDOWS=0 says that the Windows build was left out on
# purpose, and the test is skipped (77).

WINE_BUILD=""
WINE_ZIP=""
WINE_TEMPLATE=""

# What a test's Wine runs with: no debug output, no Mono or Gecko
# installer prompt, no crash debugger (a crash would wait for a
# developer until the test's time-out).
WINE_DLL_OVERRIDES="mscoree,mshtml=;winedbg.exe=d"
# A test that reads what Wine traces sets these before wine_copy: the
# WINEDEBUG its copies run with, and the calls +relay traces (with none
# named, +relay traces every call).
WINE_DEBUG=-all
WINE_RELAY=""

wine_init() {
  if [ "${ARMORLINK_WINDOWS:-1}" = 0 ]; then
    echo "SKIP: ARMORLINK_WINDOWS=0 leaves the Windows build out" >&2
    exit 77
  fi
  WINE_BUILD=${ARMORLINK_WINDOWS_BUILD:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/build-windows}
  WINE_ZIP=$(find "$WINE_BUILD" -maxdepth 1 -name 'armorlink-*-windows-x64.zip' 2>/dev/null | sort | tail -n 1)
  [ -n "$WINE_ZIP" ] ||
    e2e_fail "no Windows zip in $WINE_BUILD (tools/windows-build makes it; ARMORLINK_WINDOWS=0 skips these tests)"
  local tool
  for tool in wine wineboot wineserver unzip; do
    command -v "$tool" >/dev/null || e2e_fail "missing $tool (tools/packages-windows.txt)"
  done
  e2e_log "Windows zip: $WINE_ZIP"
  # Wine's start shows the window after about 5 s, four times that on a
  # machine busy building.
  # shellcheck disable=SC2034 # read by lib.sh and rig.sh
  E2E_WINDOW_WAIT=60
}

# wine_template: makes the prefix the copies start from, unless one for
# this Wine is already there. Made in a namespace with only loopback, and
# moved into place only when complete.
wine_template() {
  local version fresh started
  version=$(wine --version 2>/dev/null)
  WINE_TEMPLATE=$WINE_BUILD/wine-prefix
  if [ -f "$WINE_TEMPLATE/.armorlink-wine" ] && [ "$(cat "$WINE_TEMPLATE/.armorlink-wine")" = "$version" ]; then
    return 0
  fi
  fresh=$(mktemp -d "$WINE_BUILD/wine-prefix.new.XXXXXX")
  mkdir -p "$fresh/home"
  started=$(date +%s%N)
  # shellcheck disable=SC2016 # expanded by the inner shell
  unshare -n env WINEPREFIX="$fresh/prefix" HOME="$fresh/home" WINEDEBUG=-all \
    WINEDLLOVERRIDES="$WINE_DLL_OVERRIDES" sh -c \
    'ip link set lo up; timeout 120 wineboot -i >/dev/null 2>&1 && timeout 60 wineserver -w' ||
    { rm -rf "$fresh"; e2e_fail "wineboot did not make a prefix within 180 s"; }
  # wineboot links the user's Desktop, Documents and the like to HOME,
  # which goes with this folder: made plain folders, so that no copy
  # points out of its own prefix (with the links dangling, the program
  # never ended after Escape).
  local link
  while IFS= read -r link; do
    rm -f "$link" && mkdir "$link"
  done < <(find "$fresh/prefix/drive_c/users" -mindepth 2 -maxdepth 2 -type l)
  echo "$version" >"$fresh/prefix/.armorlink-wine"
  rm -rf "$WINE_TEMPLATE"
  mv "$fresh/prefix" "$WINE_TEMPLATE"
  rm -rf "$fresh"
  e2e_log "Wine prefix made in $((($(date +%s%N) - started) / 1000000)) ms"
}

# wine_copy DIR: the zip unpacked into DIR/armorlink, a prefix of its own
# in DIR/prefix and the program DIR/armorlink-wine, whose path it prints.
# Sound: Allegro finds no ALSA device (the configuration is empty) and the
# game plays on without sound.
wine_copy() {
  local dir=$1
  [ -n "$WINE_TEMPLATE" ] || wine_template
  mkdir -p "$dir/home"
  (cd "$dir" && unzip -q "$WINE_ZIP") || e2e_fail "cannot unpack $WINE_ZIP"
  # system32 (630 of the 700 MB: Wine's DLLs, which a running Wine does
  # not write) is linked, the rest copied: 700 MB written per copy kept
  # the disk so busy that a Wine start behind it showed no window in 60 s.
  # The registry files are copied, and Wine replaces them by renaming in
  # any case.
  mkdir -p "$dir/prefix"
  if ! tar -C "$WINE_TEMPLATE" --exclude=./drive_c/windows/system32 -cf - . | tar -C "$dir/prefix" -xf - ||
    ! cp -al "$WINE_TEMPLATE/drive_c/windows/system32" "$dir/prefix/drive_c/windows/"; then
    e2e_fail "cannot copy the Wine prefix"
  fi
  if [ -n "$WINE_RELAY" ]; then
    printf '\n[Software\\\\Wine\\\\Debug]\n"RelayInclude"="%s"\n' "$WINE_RELAY" >>"$dir/prefix/user.reg"
  fi
  cat >"$dir/armorlink-wine" <<EOF
#!/bin/sh
export WINEPREFIX="$dir/prefix" HOME="$dir/home"
export WINEDEBUG=$WINE_DEBUG WINEDLLOVERRIDES="$WINE_DLL_OVERRIDES"
export ALSA_CONFIG_PATH=/dev/null
exec wine "$dir/armorlink/armorlink.exe" "\$@"
EOF
  chmod +x "$dir/armorlink-wine"
  echo "$dir/armorlink-wine"
}

# wine_stop_server DIR: ends the Wine server of the copy in DIR (it
# lingers a few seconds after its last program).
wine_stop_server() { WINEPREFIX="$1/prefix" timeout 10 wineserver -k 2>/dev/null; true; }

# wine_backtrace DIR: every thread's stack in the Wine programs of the copy
# in DIR, for a test that found one hanging (30 s at most). The addresses
# in armorlink.exe are looked up in the unstripped build's symbols
# (x86_64-w64-mingw32-nm on build-windows/armorlink.exe).
wine_backtrace() {
  e2e_log "the Windows copy's threads:"
  WINEPREFIX="$1/prefix" HOME="$1/home" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
    timeout 30 winedbg --command "bt all" >&2 2>&1
  true
}
