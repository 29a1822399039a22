#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Computer players on the LAN: three copies without a display (DISPLAY
# unset) and one player's copy in a window form one game. Every copy knows
# all four, the computer players drive, fire and score, and one that is
# stopped with SIGTERM leaves at once: its slot comes free everywhere.
# Args: $1 the armorlink binary, $2 the build folder holding data.dat.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/rig.sh"

rig_init "$1" "$2" 4
shots=$RIG_DIR/shots
mkdir -p "$shots"

# Nobody answers the first one's search, so it hosts.
rig_start_bot 1 --bot hard
rig_log_wait 1 "^hosting a game" 20 || e2e_fail "the first computer player does not host: $(cat "$RIG_DIR/p1/game.out")"
rig_start_bot 2 --bot normal --name Norma
rig_log_wait 2 "^joined the game at" 20 || e2e_fail "the second does not join: $(cat "$RIG_DIR/p2/game.out")"
rig_start_bot 3 --bot easy -s "$(rig_addr 1)"
rig_log_wait 3 "^joined the game at" 20 || e2e_fail "the third does not join by address: $(cat "$RIG_DIR/p3/game.out")"
rig_join 4 "Human"

# others_known N: how many other players copy N's log has seen join and not leave.
others_known() {
  local joined left
  joined=$(grep -Ec "^player in slot [0-9] (joined|is here)$" "$RIG_DIR/p$1/game.out")
  left=$(grep -c " left (slot" "$RIG_DIR/p$1/game.out")
  echo $((joined - left))
}
all_know_all() {
  local i
  for i in 1 2 3; do [ "$(others_known "$i")" -eq 3 ] || return 1; done
  rig_screenshot 4 "$shots/panel.png"
  for i in 0 1 2 3; do [ "$(e2e_panel_row "$shots/panel.png" "$i")" -ge 30 ] || return 1; done
}
e2e_poll 30 all_know_all || e2e_fail "the four do not all know each other: $(for i in 1 2 3; do echo "copy $i: $(others_known "$i")"; done)"
e2e_log "four players in one game"

# played N: copy N's latest report says it has driven and fired.
played() {
  local report drove fired
  report=$(grep "^report: host slot" "$RIG_DIR/p$1/game.out" | tail -n 1)
  drove=$(echo "$report" | sed -n 's/.*drove \([0-9]*\) px.*/\1/p')
  fired=$(echo "$report" | sed -n 's/.*fired \([0-9]*\) shots.*/\1/p')
  [ "${drove:-0}" -gt 0 ] && [ "${fired:-0}" -gt 0 ]
}
all_played() {
  local i
  for i in 1 2 3; do kill -USR1 "${RIG_GAME[$i]}"; done
  sleep 0.3
  for i in 1 2 3; do played "$i" || return 1; done
  grep -q "^hit given" "$RIG_DIR"/p[123]/game.out
}
e2e_poll 120 all_played ||
  e2e_fail "in two minutes not every computer player drove and fired, or nobody hit: $(grep -h "^report: host slot" "$RIG_DIR"/p[123]/game.out | tail -n 3)"
e2e_log "a hit: $(grep -h "^hit given" "$RIG_DIR"/p[123]/game.out | head -n 1)"
for i in 1 2 3; do e2e_log "copy $i: $(grep "^report: host slot" "$RIG_DIR/p$i/game.out" | tail -n 1)"; done

# The third one leaves; its slot is free on every other copy at once.
slot3=$(sed -n 's/^joined the game at .* (slot \([0-9]\))$/\1/p' "$RIG_DIR/p3/game.out")
[ -n "$slot3" ] || e2e_fail "copy 3 did not say its slot"
kill -TERM "${RIG_GAME[3]}"
slot_gone() {
  [ "$(grep -l "left (slot $slot3)" "$RIG_DIR/p1/game.out" "$RIG_DIR/p2/game.out" | wc -l)" -eq 2 ] || return 1
  rig_screenshot 4 "$shots/gone.png"
  [ "$(e2e_panel_row "$shots/gone.png" "$slot3")" -lt 5 ]
}
e2e_poll 2 slot_gone || e2e_fail "the stopped player's slot $slot3 was not freed everywhere"
rig_wait_exit 3 10 >"$RIG_DIR/code3"
[ "$(cat "$RIG_DIR/code3")" -eq 0 ] || e2e_fail "SIGTERM ended copy 3 with status $(cat "$RIG_DIR/code3")"

# The others stop on SIGINT, as from a terminal.
for i in 1 2; do kill -INT "${RIG_GAME[$i]}"; done
for i in 1 2; do
  rig_wait_exit "$i" 10 >"$RIG_DIR/code$i"
  code=$(cat "$RIG_DIR/code$i")
  [ "$code" -eq 0 ] || e2e_fail "SIGINT ended copy $i with status $code: $(tail -n 3 "$RIG_DIR/p$i/game.out")"
done
for i in 1 2 3; do
  grep -q "^stopped: " "$RIG_DIR/p$i/game.out" || e2e_fail "copy $i did not say it stopped"
done
e2e_log "computer players on the LAN test passed"
