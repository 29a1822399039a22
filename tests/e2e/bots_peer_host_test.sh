#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# A computer player without a display joins a game hosted by the test peer,
# which speaks the protocol byte for byte, and plays: the peer sees it move
# and fire. Its own tank stands still in front of nothing in particular.
# Args: $1 the armorlink binary, $2 the build folder holding data.dat.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/rig.sh"

rig_init "$1" "$2" 2
rig_peer_init "$2"

# The peer answers the search on copy 1's address and hosts there.
ip netns exec "$(rig_ns 1)" timeout 90 "$RIG_PEER_BIN" answer 17500 "$(rig_addr 1)" 17501 0 60 \
  >"$RIG_DIR/answer.out" 2>&1 &
# The rig's cleanup kills it by namespace; no word from the shell about it.
disown "$!"
rig_peer 1 host 17501 Hostess 30 pos 300 250 wait 90
sleep 0.5
rig_start_bot 2 --bot hard -s "$(rig_addr 1)"
rig_log_wait 2 "^joined the game at $(rig_addr 1) port 17501 as .* \(slot 1\)$" 20 ||
  e2e_fail "the computer player did not join the peer's game: $(cat "$RIG_DIR/p2/game.out" "$RIG_DIR/peer1.out")"
rig_peer_wait_line 1 "HOSTING joiner=1" 5 || e2e_fail "the peer did not take the joiner: $(cat "$RIG_DIR/peer1.out")"

# positions: the changes of position that slot 1 reported.
positions() { grep -Ec "^[0-9]+ RX 1 ZRTPU " "$RIG_DIR/peer1.out"; }
moved() { [ "$(positions)" -ge 5 ]; }
fired() { grep -Eq "^[0-9]+ RX 1 ZRPPU .*kind=[12]" "$RIG_DIR/peer1.out"; }
e2e_poll 30 moved || e2e_fail "the peer saw the computer player move $(positions) times: $(tail -n 20 "$RIG_DIR/peer1.out")"
e2e_poll 60 fired || e2e_fail "the peer never saw the computer player fire: $(tail -n 20 "$RIG_DIR/peer1.out")"
e2e_log "the computer player moved ($(positions) positions) and fired in the peer's game"
kill -TERM "${RIG_GAME[2]}"
rig_wait_exit 2 10 >"$RIG_DIR/code2"
[ "$(cat "$RIG_DIR/code2")" -eq 0 ] || e2e_fail "SIGTERM ended the computer player with $(cat "$RIG_DIR/code2")"
rig_peer_wait_line 1 "CLOSED slot=1" 5 || e2e_fail "the peer did not see the connection close"
e2e_log "computer player in the test peer's game: passed"
