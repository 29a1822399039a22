#!/bin/bash
# A full game. Copy 1 hosts and seven test peers join: eight players. A
# ninth player's search, broadcast or directed, gets no answer; a peer that
# connects anyway is closed without a word; a ninth copy of the game hosts
# a game of its own and plays alone. Nobody in the full game is disturbed.
# Args: $1 the armorlink binary, $2 the build folder holding data.dat.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/rig.sh"

rig_init "$1" "$2" 10
rig_peer_init "$2"
shots=$RIG_DIR/shots
mkdir -p "$shots"
host=$(rig_addr 1)
colours=("0 0 255" "255 0 0" "0 255 0" "255 255 0" "255 255 255" "0 255 255" "255 0 255" "128 128 128")
panel_row() {
  read -r r g b <<<"${colours[$2]}"
  e2e_count_near "$1" "180x16+615+$((46 + 55 * $2))" "$r" "$g" "$b" 20
}

rig_start_game 1
rig_type 1 "Hub"
rig_key 1 Return
rig_wait_playing 1 40 || e2e_fail "copy 1 never reached the game screen"

for i in 2 3 4 5 6 7 8; do
  rig_peer "$i" join "$host" 17501 "Peer$i" pos $((60 * i)) 470 wait 180
  rig_peer_wait_line "$i" "JOINED slot=$((i - 1))" 15 ||
    { cat "$RIG_DIR/peer$i.out"; e2e_fail "peer $i did not join as slot $((i - 1))"; }
done
# The last peer connected to every earlier one (the full mesh).
for i in 2 3 4 5 6 7; do
  rig_peer_wait_line "$i" "ADMITTED slot=7" 10 || e2e_fail "peer $i did not meet the last peer"
done
listed=0
for k in $(seq 1 20); do
  rig_screenshot 1 "$shots/full.png"
  listed=1
  for s in 0 1 2 3 4 5 6 7; do [ "$(panel_row "$shots/full.png" "$s")" -ge 30 ] || listed=0; done
  [ "$listed" = 1 ] && break
  sleep 1
done
[ "$listed" = 1 ] || e2e_fail "the host's panel does not list eight players"
e2e_log "eight players in the game"

# A ninth asks: nobody answers, neither to a broadcast nor to a direct question.
for to in 255.255.255.255 "$host" "$(rig_addr 4)"; do
  reply=$(rig_peer_run 9 search "$to" 17500 3)
  echo "$reply" | grep -q "NO ANSWER" || e2e_fail "a search to $to got an answer in a full game: $reply"
done
e2e_log "no answer to a ninth player's searches"

# One that connects anyway is closed before any message.
rig_peer_run 9 join "$host" 17501 Intruder quit >"$RIG_DIR/peer9.out" 2>&1
code=$?
[ "$code" -eq 3 ] && grep -q "JOIN FAILED closed" "$RIG_DIR/peer9.out" ||
  { cat "$RIG_DIR/peer9.out"; e2e_fail "the ninth connection was not simply closed (exit $code)"; }
grep -q " RX " "$RIG_DIR/peer9.out" && e2e_fail "the ninth connection received messages"
e2e_log "the ninth connection was closed without a message"

# A ninth copy of the game finds nothing and plays alone.
rig_start_game 10
rig_type 10 "Ninth"
rig_key 10 Return
rig_wait_playing 10 40 || e2e_fail "copy 10 never reached the game screen"
reply=$(rig_peer_run 9 search "$(rig_addr 10)" 17500 3)
echo "$reply" | grep -q "MSI host=$(rig_addr 10) port=17501 slot=0" || e2e_fail "copy 10 does not host its own game: $reply"
sleep 1
rig_screenshot 10 "$shots/alone.png"
[ "$(panel_row "$shots/alone.png" 0)" -ge 30 ] || e2e_fail "copy 10 does not list itself"
[ "$(e2e_count_near "$shots/alone.png" 180x16+615+101 255 0 0 20)" -lt 5 ] || e2e_fail "copy 10 lists a second player"
e2e_log "copy 10 plays alone"

# The full game went on undisturbed.
rig_screenshot 1 "$shots/still.png"
for s in 0 1 2 3 4 5 6 7; do [ "$(panel_row "$shots/still.png" "$s")" -ge 30 ] || e2e_fail "the host lost slot $s"; done
for i in 2 3 4 5 6 7 8; do
  grep -q "CLOSED" "$RIG_DIR/peer$i.out" && e2e_fail "peer $i lost a connection"
done

for i in 1 10; do rig_quit "$i"; done
for i in 1 10; do
  rig_wait_exit "$i" 20 >"$RIG_DIR/code$i"
  [ "$(cat "$RIG_DIR/code$i")" -eq 0 ] || e2e_fail "copy $i ended with code $(cat "$RIG_DIR/code$i")"
done
e2e_log "full-game test passed"
