#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# A full game. Copy 1 hosts and seven test peers join: eight players. A
# ninth player's search, broadcast or directed, gets no answer; a peer that
# connects anyway is closed without a word; a ninth copy of the game hosts
# no game of its own beside it: it watches, first in the game's line.
# Nobody in the full game is disturbed.
# Args: $1 the armorlink binary, $2 the build folder holding data.dat.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/rig.sh"

rig_init "$1" "$2" 10
rig_peer_init "$2"
shots=$RIG_DIR/shots
mkdir -p "$shots"
host=$(rig_addr 1)

rig_start_playing 1 Hub

for i in 2 3 4 5 6 7 8; do
  rig_peer "$i" join "$host" 17501 "Peer$i" pos $((60 * i)) 470 wait 180
  rig_peer_wait_line "$i" "JOINED slot=$((i - 1))" 15 ||
    { cat "$RIG_DIR/peer$i.out"; e2e_fail "peer $i did not join as slot $((i - 1))"; }
done
# The last peer connected to every earlier one (the full mesh).
for i in 2 3 4 5 6 7; do
  rig_peer_wait_line "$i" "ADMITTED slot=7" 10 || e2e_fail "peer $i did not meet the last peer"
done
# lists COPY IMAGE SLOTS...: copy COPY's screen now lists every one of SLOTS.
lists() {
  local copy=$1 image=$2 s
  shift 2
  rig_screenshot "$copy" "$image"
  for s in "$@"; do [ "$(e2e_panel_row "$image" "$s")" -ge 30 ] || return 1; done
}
e2e_poll 20 lists 1 "$shots/full.png" 0 1 2 3 4 5 6 7 || e2e_fail "the host's panel does not list eight players"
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
{ [ "$code" -eq 3 ] && grep -q "JOIN FAILED closed" "$RIG_DIR/peer9.out"; } ||
  { cat "$RIG_DIR/peer9.out"; e2e_fail "the ninth connection was not simply closed (exit $code)"; }
grep -q " RX " "$RIG_DIR/peer9.out" && e2e_fail "the ninth connection received messages"
e2e_log "the ninth connection was closed without a message"

# A ninth copy of the game finds the game full and waits in its line,
# watching: it shows the eight players and hosts nothing.
rig_start_playing 10 Ninth
rig_log_wait 10 "The game is full: watching, you are next in line \(1st\)" 20 ||
  e2e_fail "copy 10 does not wait in the line: $(cat "$RIG_DIR/p10/game.out")"
e2e_poll 10 lists 10 "$shots/line.png" 0 1 2 3 4 5 6 7 || e2e_fail "copy 10 does not show the eight players"
reply=$(rig_peer_run 9 search "$(rig_addr 10)" 17500 3)
echo "$reply" | grep -q "NO ANSWER" || e2e_fail "copy 10 answers a search as if it hosted: $reply"
e2e_log "copy 10 watches the full game, first in its line"

# The full game went on undisturbed.
lists 1 "$shots/still.png" 0 1 2 3 4 5 6 7 || e2e_fail "the host lost a slot"
for i in 2 3 4 5 6 7 8; do
  grep -q "CLOSED" "$RIG_DIR/peer$i.out" && e2e_fail "peer $i lost a connection"
done

rig_quit_all 1 10
e2e_log "full-game test passed"
