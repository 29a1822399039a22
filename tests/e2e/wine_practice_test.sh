#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The Windows zip under Wine in Xvfb: practice with three computer tanks
# lists the four players on the panel, the arena moves, and Escape ends
# the program with status 0. Logs how long Wine takes to the first frame.
# Also, read from Wine's traces: the program declares its display-scaling
# awareness (Wine reads it from the manifest as Windows does), and the
# 1 ms timer period is raised before the first frame and restored, as
# often as raised, by the end.
# WINE_DESKTOP (default 1024x768) is the screen's size:
# wine_netbook_test.sh runs this on a netbook's 1024x600.
# Args: $1 the armorlink binary, $2 the build folder (for the helpers; the
# Windows copy brings its own data.dat).
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/wine_lib.sh"

desktop=${WINE_DESKTOP:-1024x768}
desktop_w=${desktop%x*}
desktop_h=${desktop#*x}
e2e_init "$1" "$2"
wine_init
# graphics: where Wine says what DPI awareness the manifest declared.
WINE_DEBUG=-all,+graphics,+relay
WINE_RELAY="winmm.timeBeginPeriod;winmm.timeEndPeriod"
E2E_BIN=$(wine_copy "$E2E_DIR/win")
cleanup_all() {
  wine_stop_server "$E2E_DIR/win"
  e2e_cleanup
}
trap cleanup_all EXIT
e2e_start_xvfb_sized "$desktop"
shots=$E2E_DIR/shots
mkdir -p "$shots"

launched=$(date +%s%N)
e2e_start_game -p 3
e2e_log "window after $((($(date +%s%N) - launched) / 1000000)) ms:" \
  "${E2E_WIN_W}x$E2E_WIN_H at $E2E_WIN_X,$E2E_WIN_Y on $desktop"
# All of it on the desktop: a window, or full screen where none fits.
if [ "$E2E_WIN_X" -lt 0 ] || [ "$E2E_WIN_Y" -lt 0 ] || [ $((E2E_WIN_X + E2E_WIN_W)) -gt "$desktop_w" ] ||
  [ $((E2E_WIN_Y + E2E_WIN_H)) -gt "$desktop_h" ]; then
  e2e_fail "the screen does not fit the $desktop desktop"
fi
# The helpers read the 800x600 picture, centred in a full screen.
factor=$((E2E_WIN_W / 800 < E2E_WIN_H / 600 ? E2E_WIN_W / 800 : E2E_WIN_H / 600))
[ "$factor" -ge 1 ] || e2e_fail "the screen is smaller than the picture"
E2E_WIN_X=$((E2E_WIN_X + (E2E_WIN_W - 800 * factor) / 2))
E2E_WIN_Y=$((E2E_WIN_Y + (E2E_WIN_H - 600 * factor) / 2))
E2E_WIN_W=$((800 * factor))
E2E_WIN_H=$((600 * factor))
# Keys reach a Wine window only with the pointer over it.
xdotool mousemove --window "$E2E_WINDOW" 400 300
e2e_poll 20 e2e_shows_name_entry "$shots/name.png" || e2e_fail "no name entry screen"
e2e_log "first frame (the name entry) $((($(date +%s%N) - launched) / 1000000)) ms after the start"
grep -q 'dpiaware_init got dpiAwareness=L"PerMonitorV2' "$E2E_DIR/game.out" ||
  e2e_fail "Wine read no per-monitor display-scaling awareness from the program's manifest"
grep -q 'Call winmm.timeBeginPeriod(00000001)' "$E2E_DIR/game.out" ||
  e2e_fail "the first frame came without the 1 ms timer period"
e2e_type_name "Wine"
e2e_key Return
e2e_poll 20 e2e_shows_playing "$shots/start.png" || e2e_fail "no game screen after Enter"

# Four players in the panel, a fifth slot empty.
four_listed() {
  local s
  e2e_screenshot "$shots/panel.png"
  for s in 0 1 2 3; do [ "$(e2e_panel_row "$shots/panel.png" "$s")" -ge 30 ] || return 1; done
}
e2e_poll 10 four_listed || e2e_fail "the panel does not list four players"
[ "$(e2e_panel_row "$shots/panel.png" 4)" -lt 5 ] || e2e_fail "the panel lists a fifth player"
e2e_log "the panel lists four players"

arena_changes() {
  e2e_screenshot "$shots/b.png" && e2e_differs "$shots/a.png" "$shots/b.png" 600x500+5+5
}
e2e_screenshot "$shots/a.png"
e2e_poll 10 arena_changes || e2e_fail "nothing moves in the arena"
e2e_log "the computer tanks move"

quit_at=$(date +%s%N)
e2e_hold Escape 1
stopped() { ! kill -0 "$E2E_GAME_PID" 2>/dev/null; }
if ! e2e_poll 30 stopped; then
  e2e_screenshot "$shots/after-escape.png"
  cat "$E2E_DIR/game.out" >&2
  wine_backtrace "$E2E_DIR/win"
  e2e_fail "still running 30 s after Escape (see $shots/after-escape.png)"
fi
e2e_wait_exit 1 >"$E2E_DIR/exit_code"
[ "$(cat "$E2E_DIR/exit_code")" -eq 0 ] || e2e_fail "ended with status $(cat "$E2E_DIR/exit_code")"
e2e_log "ended with status 0, $((($(date +%s%N) - quit_at) / 1000000)) ms after Escape"
raised=$(grep -c 'Call winmm.timeBeginPeriod(00000001)' "$E2E_DIR/game.out")
restored=$(grep -c 'Call winmm.timeEndPeriod(00000001)' "$E2E_DIR/game.out")
[ "$raised" -eq "$restored" ] || e2e_fail "the 1 ms timer period raised $raised times, restored $restored times"
e2e_log "display-scaling awareness declared; the 1 ms timer period raised and restored ($raised)"
e2e_log "Wine practice test passed on $desktop"
