#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# A copy of the original protocol is never left alone when a split LAN
# becomes one game again. Four computer players and the test peer (which
# speaks only the original protocol) play one game hosted by copy 1. The
# bridge is cut for 12 s into copy 1 with the peer, and copies 2-4: two
# games, of two and of three. The smaller game holds the peer, so it stays
# and the bigger one moves into it; within 15 s of the bridge coming back
# the peer is in one game with all four copies, and copy 1 never moved.
# Args: $1 the armorlink binary, $2 the build folder holding data.dat.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/rig.sh"
. "$(dirname "$0")/rejoin_lib.sh"

rig_init "$1" "$2" 5
rig_peer_init "$2"
copies=(1 2 3 4)
# The endless game: a results screen would hold the move for up to 10 s.
for i in "${copies[@]}"; do printf 'scorelimit=0\ntimelimit=0\n' >>"$RIG_DIR/p$i/armorlink.ini"; done

rig_start_bot 1 --bot easy --name Anna
rig_log_wait 1 "^hosting a game" 20 || e2e_fail "copy 1 does not host: $(cat "$RIG_DIR/p1/game.out")"
for i in 2 3 4; do rig_start_bot "$i" --bot easy; done
rj_wait_all 30 4 "${copies[@]}" || e2e_fail "four copies did not form one game: $(rj_counts "${copies[@]}")"
RIG_PEER_TIMEOUT=120 rig_peer 5 join "$(rig_addr 1)" 17501 Peggy wait 100
rig_peer_wait_line 5 "JOINED slot=" 15 || e2e_fail "the peer did not join: $(cat "$RIG_DIR/peer5.out")"
rj_wait_all 20 5 "${copies[@]}" || e2e_fail "the copies do not all see the peer: $(rj_counts "${copies[@]}")"

# peer_others: how many players the peer is connected to now.
peer_others() {
  awk '/ JOINED slot=/ { split($0, f, "host="); open[f[2] + 0] = 1 }
    / (MESH|ADMITTED) slot=/ { split($0, f, "slot="); open[f[2] + 0] = 1 }
    / CLOSED slot=/ { split($0, f, "slot="); delete open[f[2] + 0] }
    END { n = 0; for (s in open) n++; print n }' "$RIG_DIR/peer5.out"
}
e2e_log "four copies and the peer in one game (the peer has $(peer_others) others)"
[ "$(peer_others)" -eq 4 ] || e2e_fail "the peer is not connected to all four copies: $(cat "$RIG_DIR/peer5.out")"

rj_split 2 3 4
sleep 12
{ rj_all_in 2 1 && rj_all_in 3 2 3 4; } || e2e_fail "the split did not make games of two and three: $(rj_counts "${copies[@]}")"
e2e_log "split: copy 1 and the peer, copies 2-4"
rj_heal 2 3 4
together() { rj_all_in 5 "${copies[@]}" && [ "$(peer_others)" -eq 4 ]; }
e2e_poll 15 together ||
  e2e_fail "the peer is not in one game with all four copies 15 s after the split healed: $(rj_counts "${copies[@]}"), the peer has $(peer_others) others"
e2e_log "one game again, the peer in it: $(grep -h "^moved with its game" "$RIG_DIR"/p*/game.out | tr '\n' '|')"
grep -q "^moved with its game\|^its game moves" "$RIG_DIR/p1/game.out" && e2e_fail "copy 1 left the peer's game"
grep -q "REFUSED" "$RIG_DIR/peer5.out" && e2e_fail "the peer refused a player: $(grep REFUSED "$RIG_DIR/peer5.out")"
for i in "${copies[@]}"; do kill -TERM "${RIG_GAME[$i]}"; done
for i in "${copies[@]}"; do rig_wait_exit "$i" 15 >/dev/null; done
rig_peer_stop 5
e2e_log "the original protocol's copy stays with the others: passed"
