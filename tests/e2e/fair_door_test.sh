#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Fair play at the door. The test peer hosts a game in the original
# protocol (copy 1's namespace); computer players join it: copy 2 (slot 1)
# and copy 3 (slot 2), which meet through the peer's "ZRNCN" alone. The
# cheating peer (namespace 4) then introduces itself to copy 2 for a slot
# the host never gave, with a hit behind it: refused and logged, no hit
# taken. It squats every free slot at copy 2, and the host's next newcomer
# (copy 5, slot 3) still meets copy 2. Last, with the host's own answer
# gone, the cheat answers searches naming a dead address, and copy 6,
# searching by broadcast, still ends up in the real game.
# Args: $1 the armorlink binary, $2 the build folder holding data.dat.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/rig.sh"
. "$(dirname "$0")/faults_lib.sh"

fl_init "$1" "$2" 6
rig_peer_init "$2"
host=$(rig_addr 1)
member=$(rig_addr 2)
cheat=$(rig_addr 4)
log() { cat "$RIG_DIR/p$1/game.out"; }
# meets A B SLOT_OF_B: copy A lists slot SLOT_OF_B (it joined, or was here).
meets() { rig_log_wait "$1" "^player in slot $2 (joined|is here)$" "$3"; }

# The host's own answer to searches, stopped before the last part.
ip netns exec "$(rig_ns 1)" timeout 60 "$RIG_PEER_BIN" answer 17500 "$host" 17501 0 50 \
  >"$RIG_DIR/answer1.out" 2>&1 &
answer_pid=$!
rig_peer 1 host 17501 Hostess 20 welcome wait 60
sleep 0.3

# Honest play through a host of the original protocol.
rig_start_bot 2 --bot easy --name Anna -s "$host"
rig_log_wait 2 "^joined the game at $host port 17501 as Anna \(slot 1\)$" 15 ||
  e2e_fail "copy 2 did not join the peer's game: $(log 2)"
rig_start_bot 3 --bot easy --name Bert -s "$host"
rig_log_wait 3 "^joined the game at $host port 17501 as Bert \(slot 2\)$" 15 ||
  e2e_fail "copy 3 did not join the peer's game: $(log 3)"
{ meets 2 2 10 && meets 3 1 10; } || e2e_fail "copies 2 and 3 did not meet: $(log 2) $(log 3)"
grep -q "refused" "$RIG_DIR/p2/game.out" && e2e_fail "copy 2 refused an honest newcomer: $(log 2)"
e2e_log "an honest newcomer admitted by a host of the original protocol is let in by the member"

# A "ZRMN" for slot 5, which the host never gave, and a hit behind it.
out=$(rig_peer_run 4 connect "$member" 17501 8 "$(mn 5 "$member")$(hex ZRHIT)$(hex ZRHIT)")
echo "$out" | grep -q CLOSED || e2e_fail "copy 2 kept an introduction the host never announced: $out"
rig_log_wait 2 "refused an introduction the host never announced from $cheat" 5 ||
  e2e_fail "copy 2 did not log the refusal: $(log 2)"
grep -q "player in slot 5" "$RIG_DIR/p2/game.out" && e2e_fail "copy 2 took the cheat in: $(log 2)"
e2e_log "an introduction the host never announced: refused and logged, slot 5 never listed"

# Every free slot squatted at copy 2, held open; then the host's next newcomer.
for slot in 3 4 5 6 7; do
  ip netns exec "$(rig_ns 4)" timeout 30 "$RIG_PEER_BIN" connect "$member" 17501 15 "$(mn "$slot" "$member")" \
    >"$RIG_DIR/squat$slot.out" 2>&1 &
done
sleep 0.5
rig_start_bot 5 --bot easy --name Cleo -s "$host"
rig_log_wait 5 "^joined the game at $host port 17501 as Cleo \(slot 3\)$" 15 ||
  e2e_fail "copy 5 did not join: $(log 5)"
{ meets 2 3 10 && meets 5 1 10; } || e2e_fail "the newcomer and the squatted member never met: $(log 2) $(log 5)"
wait_squats() {
  local slot
  for slot in 3 4 5 6 7; do grep -q CLOSED "$RIG_DIR/squat$slot.out" 2>/dev/null || return 1; done
}
e2e_poll 15 wait_squats || e2e_fail "copy 2 kept a squatter: $(cat "$RIG_DIR"/squat*.out)"
e2e_log "squatted slots: the next newcomer still meets the member, every squatter closed"

# A forged answer naming a dead address; the host's own answer is gone, so
# only the members name the real game.
kill "$answer_pid" 2>/dev/null
wait "$answer_pid" 2>/dev/null
rig_peer 4 answer 17500 198.18.0.99 17501 0 40
sleep 0.3
rig_start_bot 6 --bot easy --name Dora
joined() { grep -Eq "^(joined|left its own game for) the game at $host port 17501 as Dora \(slot 4\)$" "$RIG_DIR/p6/game.out"; }
e2e_poll 25 joined || e2e_fail "copy 6 did not end up in the real game: $(log 6) $(cat "$RIG_DIR/peer4.out")"
grep -q "ANSWERED $(rig_addr 6)" "$RIG_DIR/peer4.out" || e2e_fail "the forged answer never went out: $(cat "$RIG_DIR/peer4.out")"
e2e_log "a forged search answer: copy 6 still joined the real game ($(grep -c '^could not join' "$RIG_DIR/p6/game.out") failed joins)"

kill -TERM "${RIG_GAME[2]}" "${RIG_GAME[3]}" "${RIG_GAME[5]}" "${RIG_GAME[6]}" 2>/dev/null
e2e_log "fair door test passed"
