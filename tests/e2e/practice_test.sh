#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# A player alone: a practice game against computer tanks. The panel lists
# the player and the computer tanks, the computer tanks drive about, one of
# them hits a player who stands still within a minute, and the game holds
# no network socket at all.
# Args: $1 the armorlink binary, $2 the build folder holding data.dat.
set -u
. "$(dirname "$0")/lib.sh"

e2e_init "$1" "$2"
e2e_start_xvfb
shots=$E2E_DIR/shots
mkdir -p "$shots"

# listed_slots IMAGE: the slots the status panel lists, as "0 1 2 3".
listed_slots() {
  local s out=""
  for s in 0 1 2 3 4 5 6 7; do
    [ "$(e2e_panel_row "$1" "$s")" -ge 30 ] && out="$out $s"
  done
  echo "${out# }"
}
shows_four() { e2e_screenshot "$shots/panel.png" && [ "$(listed_slots "$shots/panel.png")" = "0 1 2 3" ]; }
# The rankings replace the arena, black behind them, while the player's
# tank is dead.
shows_rankings() {
  e2e_screenshot "$shots/dead.png" && [ "$(e2e_count_near "$shots/dead.png" 300x200+150+250 0 0 0 8)" -gt 50000 ]
}
arena_changes() {
  e2e_screenshot "$shots/b.png" && e2e_differs "$shots/a.png" "$shots/b.png" 600x500+5+5
}

e2e_start_game -p 3 hard
e2e_poll 15 e2e_shows_name_entry "$shots/name.png" || e2e_fail "no name entry screen"
e2e_type_name "Alone"
e2e_key Return
e2e_poll 15 e2e_shows_playing "$shots/start.png" || e2e_fail "no game screen after Enter"
e2e_poll 10 shows_four || e2e_fail "the panel does not list the player and three computer tanks: $(listed_slots "$shots/panel.png")"

sockets=$(ss -tuanpH 2>/dev/null | grep -c "pid=$E2E_GAME_PID," || true)
[ "$sockets" -eq 0 ] || e2e_fail "a practice game holds $sockets network sockets"

e2e_screenshot "$shots/a.png"
e2e_poll 10 arena_changes || e2e_fail "nothing moves in the arena"
# The player never touches a key; hard computer tanks find it.
e2e_poll 60 shows_rankings || e2e_fail "a player who stands still was not hit within a minute"
e2e_log "hit while standing still"
e2e_quit

# F2 on the name entry starts practice too, with the default three.
e2e_start_game
e2e_poll 15 e2e_shows_name_entry "$shots/name2.png" || e2e_fail "no name entry screen"
e2e_type_name "Solo"
e2e_key F2
e2e_poll 15 e2e_shows_playing "$shots/f2.png" || e2e_fail "no game screen after F2"
e2e_poll 10 shows_four || e2e_fail "F2 does not give three computer tanks: $(listed_slots "$shots/panel.png")"
e2e_quit
e2e_log "practice test passed"
