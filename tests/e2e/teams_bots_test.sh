#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Teams between copies, without a display. First a copy of the original
# protocol (the test peer) joins a game whose host asks for teams: teams
# stay off on every copy, and each computer player's log says why. Then
# four computer players, the host with teams=2 and scorelimit=2, play two
# matches two against two: every copy's results.csv gives the same lines,
# each with the player's team and both teams' scores, two players a team,
# and the winning team at the limit.
# Args: $1 the armorlink binary, $2 the build folder holding data.dat.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/rig.sh"

RIG_PEER_TIMEOUT=60
rig_init "$1" "$2" 7
rig_peer_init "$2"

# --- With a copy of the original protocol: no teams anywhere.
printf 'teams=2\n' >"$RIG_DIR/p5/armorlink.ini"
rig_start_bot 5 --bot hard --name Elder
rig_log_wait 5 "^hosting a game" 20 || e2e_fail "copy 5 does not host: $(cat "$RIG_DIR/p5/game.out")"
rig_start_bot 6 --bot hard --name Younger -s "$(rig_addr 5)"
rig_log_wait 6 "^joined the game at" 20 || e2e_fail "copy 6 does not join: $(cat "$RIG_DIR/p6/game.out")"
rig_peer 7 join "$(rig_addr 5)" 17501 Oldtimer pos 40 40 wait 50
rig_peer_wait_line 7 "JOINED" 10 || e2e_fail "the peer did not join: $(cat "$RIG_DIR/peer7.out")"
why="news: no teams: a copy here does not play them"
for i in 5 6; do
  rig_log_wait "$i" "^$why" 10 || e2e_fail "copy $i does not say why teams are off: $(grep news "$RIG_DIR/p$i/game.out")"
done
sleep 1
for i in 5 6; do
  # Once the peer is in, no line of the feed speaks of a team again.
  after=$(sed -n "/^$why/,\$p" "$RIG_DIR/p$i/game.out" | grep -E "^news: (teams:|.* team( |$))" || true)
  [ -z "$after" ] || e2e_fail "copy $i played teams with the peer in the game: $after; $(grep '^news' "$RIG_DIR/p$i/game.out")"
done
# The peer got nothing of the teams: only each copy's announcement (22 or
# 27 bytes skipped, once per connection), never a "ZRXTEAM".
skips=$(grep -E " RX [0-9]+ SKIPPED" "$RIG_DIR/peer7.out")
if echo "$skips" | grep -Eqv " SKIPPED (22|27)$"; then
  e2e_fail "the peer was sent more than the announcement: $skips"
fi
e2e_log "with the peer in the game: teams off on both copies, and their logs say why"
for i in 5 6; do
  kill "${RIG_GAME[$i]}" 2>/dev/null
  wait "${RIG_GAME[$i]}" 2>/dev/null
  RIG_GAME[i]=""
done
rig_peer_stop 7

# --- Four computer players in two teams, two matches.
printf 'teams=2\nscorelimit=2\ntimelimit=1\n' >"$RIG_DIR/p1/armorlink.ini"
rig_start_bot 1 --bot hard --name Tri
rig_log_wait 1 "^hosting a game" 20 || e2e_fail "copy 1 does not host: $(cat "$RIG_DIR/p1/game.out")"
for i in 2 3 4; do rig_start_bot "$i" --bot hard --name "Bot$i" -s "$(rig_addr 1)"; done
for i in 2 3 4; do
  rig_log_wait "$i" "^joined the game at" 20 || e2e_fail "copy $i does not join: $(cat "$RIG_DIR/p$i/game.out")"
done
csv() { echo "$RIG_DIR/p$1/results.csv"; }
has_match() { [ -f "$(csv "$1")" ] && grep -q "^[^,]*,$2," "$(csv "$1")"; }
all_have() {
  local i
  for i in 1 2 3 4; do has_match "$i" "$1" || return 1; done
}
e2e_poll 50 all_have 2 || e2e_fail "two matches did not end on every copy: $(for i in 1 2 3 4; do echo "copy $i:"; cat "$(csv "$i")" 2>/dev/null; done)"

lines_of() { grep "^[^,]*,$2," "$(csv "$1")"; }
for k in 1 2; do
  lines=$(lines_of 1 "$k")
  for i in 2 3 4; do
    [ "$(lines_of "$i" "$k")" = "$lines" ] || e2e_fail "match $k differs between copy 1 and copy $i:
$lines
--
$(lines_of "$i" "$k")"
  done
  # date,match,length,place,name,hits,shots,team,triangle,square
  [ "$(echo "$lines" | awk -F, 'NF == 10' | wc -l)" -eq 4 ] || e2e_fail "match $k has not four lines with teams: $lines"
  [ "$(echo "$lines" | cut -d, -f8 | sort | uniq -c | awk '{print $1 $2}' | tr '\n' ' ')" = "2square 2triangle " ] ||
    e2e_fail "match $k is not two against two: $lines"
  [ "$(echo "$lines" | cut -d, -f9,10 | sort -u | wc -l)" -eq 1 ] || e2e_fail "match $k's lines differ in the scores: $lines"
  # Each team's score is what its players hit; the winner reached the limit.
  scores=$(echo "$lines" | head -n 1 | cut -d, -f9,10)
  sums=$(echo "$lines" | awk -F, '{ s[$8] += $6 } END { printf "%d,%d", s["triangle"], s["square"] }')
  [ "$scores" = "$sums" ] || e2e_fail "match $k: scores $scores, yet the players hit $sums: $lines"
  echo "$scores" | awk -F, '$1 == 2 || $2 == 2 { ok = 1 } END { exit !ok }' || e2e_fail "match $k ended short of the limit: $lines"
  e2e_log "match $k: triangle against square $scores, the same on all four copies"
done
grep -q "^news: match 1 over: the \(triangle\|square\) team wins" "$RIG_DIR/p2/game.out" ||
  e2e_fail "copy 2's feed does not name the winning team: $(grep '^news: match' "$RIG_DIR/p2/game.out")"
e2e_log "teams between computer players test passed"
