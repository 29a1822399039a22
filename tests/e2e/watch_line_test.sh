#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# A full game's line. A computer player hosts and seven test peers (the
# original protocol) fill the game. Two more computer players find it full:
# each watches instead of hosting alone and says its place in the line.
# A peer leaves: the first in line takes its slot as a player, the second
# moves up; a test peer that finds a slot free takes it, line or not. Then the test peer hosts a game of the original protocol, a
# computer player joins it, and a watcher follows the game through that
# member, the only one that serves.
# Args: $1 the armorlink binary, $2 the build folder holding data.dat.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/rig.sh"

rig_init "$1" "$2" 10
rig_peer_init "$2"
host=$(rig_addr 1)

rig_start_bot 1 --bot easy --name Ann
rig_log_wait 1 "^hosting a game" 20 || e2e_fail "copy 1 does not host: $(cat "$RIG_DIR/p1/game.out")"
for i in 2 3 4 5 6 7 8; do
  rig_peer "$i" join "$host" 17501 "Peer$i" pos $((60 * i)) 470 wait 150
  rig_peer_wait_line "$i" "JOINED slot=$((i - 1))" 15 ||
    { cat "$RIG_DIR/peer$i.out"; e2e_fail "peer $i did not join as slot $((i - 1))"; }
done
e2e_log "eight players in the game"

# in_line N PLACE: copy N says it waits in the line at PLACE.
in_line() { grep -q "^The game is full: watching, you are next in line ($2)$" "$RIG_DIR/p$1/game.out"; }
rig_start_bot 9 --bot easy --name Ninth
e2e_poll 25 in_line 9 1st || e2e_fail "the ninth copy is not first in line: $(cat "$RIG_DIR/p9/game.out")"
rig_start_bot 10 --bot easy --name Tenth
e2e_poll 25 in_line 10 2nd || e2e_fail "the tenth copy is not second in line: $(cat "$RIG_DIR/p10/game.out")"
for i in 9 10; do
  grep -q "^hosting" "$RIG_DIR/p$i/game.out" && e2e_fail "copy $i hosts a game of its own"
done
e2e_log "copies 9 and 10 watch, first and second in line"

# Peer 5 (slot 4) leaves; the first in line takes the slot it freed.
left=$(date +%s%N)
rig_peer_stop 5
joined() { grep -Eq "^joined the game at $host port 17501 as Ninth \(slot 4\)$" "$RIG_DIR/p9/game.out"; }
e2e_poll 15 joined || e2e_fail "the ninth copy did not take slot 4: $(tail -n 5 "$RIG_DIR/p9/game.out")"
e2e_log "the ninth copy plays in slot 4, $((($(date +%s%N) - left) / 1000000)) ms after the leave (as polled)"
e2e_poll 10 in_line 10 1st || e2e_fail "the tenth copy did not move up: $(tail -n 5 "$RIG_DIR/p10/game.out")"
grep -q "^joined the game" "$RIG_DIR/p10/game.out" && e2e_fail "the tenth copy joined a full game"
e2e_log "the tenth copy is first in line now, still watching"

# The original protocol knows no line and is not kept out of it: with the
# first in line held still, a test peer takes the slot that frees. The
# first in line, let go, finds the game full again and keeps its place.
kill -STOP "${RIG_GAME[10]}"
rig_peer_stop 6
rig_peer 5 join "$host" 17501 Late pos 300 470 wait 120
rig_peer_wait_line 5 "JOINED slot=5" 15 ||
  { kill -CONT "${RIG_GAME[10]}"; e2e_fail "the test peer did not take slot 5: $(cat "$RIG_DIR/peer5.out")"; }
kill -CONT "${RIG_GAME[10]}"
sees_late() { grep -Eq "^players: .*5 Late; .*8 players" "$RIG_DIR/p10/game.out"; }
e2e_poll 15 sees_late || e2e_fail "the tenth copy does not see the peer in slot 5: $(tail -n 5 "$RIG_DIR/p10/game.out")"
grep -q "^joined the game" "$RIG_DIR/p10/game.out" && e2e_fail "the tenth copy joined a full game"
e2e_log "a copy of the original protocol took the free slot; the tenth copy still waits"
for i in 1 9 10; do kill -TERM "${RIG_GAME[$i]}" 2>/dev/null; done
for i in 1 9 10; do rig_wait_exit "$i" 10 >/dev/null; done
for i in 2 3 4 5 7 8; do rig_peer_stop "$i"; done

# The original protocol hosts; the computer player that joins serves the watcher.
ip netns exec "$(rig_ns 1)" timeout 60 "$RIG_PEER_BIN" answer 17500 "$host" 17501 0 40 \
  >"$RIG_DIR/answer.out" 2>&1 &
disown "$!"
rig_peer 1 host 17501 Orig 30 pos 300 250 wait 60
sleep 0.5
rig_start_bot 2 --bot easy --name Bob -s "$host"
rig_log_wait 2 "^joined the game at $host port 17501 as Bob \(slot 1\)$" 20 ||
  e2e_fail "the computer player did not join the peer's game: $(cat "$RIG_DIR/p2/game.out")"
mkdir -p "$RIG_DIR/p3/w"
ln -s "$2/data.dat" "$RIG_DIR/p3/w/data.dat"
(cd "$RIG_DIR/p3/w" && exec ip netns exec "$(rig_ns 3)" env -u DISPLAY \
  "$RIG_BIN" --watch "$host" --headless >"$RIG_DIR/p3/w/game.out" 2>&1) &
watcher=$!
through() { grep -q "^watching the game at $host through $(rig_addr 2)$" "$RIG_DIR/p3/w/game.out"; }
sees() { grep -Eq "^players: 0 Orig; 1 Bob; 2 players, 1 watching$" "$RIG_DIR/p3/w/game.out"; }
e2e_poll 20 through || e2e_fail "the watcher found no feed through copy 2: $(cat "$RIG_DIR/p3/w/game.out")"
e2e_poll 10 sees || e2e_fail "the watcher does not see both players: $(tail -n 3 "$RIG_DIR/p3/w/game.out")"
e2e_log "the original protocol's game is watched through the computer player"
kill -TERM "$watcher" 2>/dev/null
wait "$watcher" 2>/dev/null
e2e_log "watch line: passed"
