#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Start-up as a player meets it: an empty folder, a window titled
# "Armorlink 0.6.1" of 800x600, a fresh settings file, and a clean exit when
# the window is closed. Without a usable screen the program says why and
# ends with status 1, so that a script or a launcher can tell.
E2E_KEEP=${E2E_KEEP:-}
set -u
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2"
close_tool=${ARMORLINK_X11_CLOSE:-$2/tests/x11_close}

# No display at all: the graphics library cannot start; one line says so.
(cd "$E2E_DIR" && env -u DISPLAY timeout 20 "$E2E_BIN" >"$E2E_DIR/nodisplay.out" 2>&1)
code=$?
[ "$code" -eq 1 ] || e2e_fail "without a display the program ended with $code"
grep -q "cannot start the graphics library" "$E2E_DIR/nodisplay.out" ||
  e2e_fail "no word about the missing display: $(cat "$E2E_DIR/nodisplay.out")"
[ "$(wc -l <"$E2E_DIR/armorlink.ini")" -eq 9 ] || e2e_fail "settings file not written before the graphics set-up"
rm -f "$E2E_DIR/armorlink.ini"

e2e_start_xvfb
# shellcheck disable=SC2119 # no arguments on purpose: a start as from the desktop
e2e_start_game
geometry=$(xdotool getwindowgeometry --shell "$E2E_WINDOW")
echo "$geometry" | grep -q '^WIDTH=800$' || e2e_fail "window is not 800 wide: $geometry"
echo "$geometry" | grep -q '^HEIGHT=600$' || e2e_fail "window is not 600 high: $geometry"

expected=$'mode=windowed\nserverport=17501\nbroadcastport=17500\ndepth=32\nfps=100\nvolume=192\nscale=0\nbots=3\nbotlevel=easy'
[ "$(cat "$E2E_DIR/armorlink.ini")" = "$expected" ] || e2e_fail "settings file: $(cat "$E2E_DIR/armorlink.ini")"

# The close button on the first screen ends the program cleanly.
"$close_tool" "$E2E_WINDOW" || e2e_fail "could not send the close request"
# Not in $(...): only this shell can wait for the program it started.
e2e_wait_exit 15 >"$E2E_DIR/exit_code"
code=$(cat "$E2E_DIR/exit_code")
[ "$code" -eq 0 ] || e2e_fail "program ended with code $code"
e2e_log "start-up test passed"
