#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Matches between computer players without a display. Copy 1 hosts with
# scorelimit=3 and timelimit=1; a scripted peer that speaks only the
# original protocol joins first (slot 1), then six more computer players
# fill the game's eight slots. Three matches are played in a row; during
# the second the host is killed. The peer, in the lowest slot left, becomes
# the game's host, and the match goes on with the lowest slot that speaks
# it. Every copy's results.csv must hold the same lines for each match it
# played, the matches are numbered 1, 2, 3 with none lost or counted twice,
# and the peer stays in the game throughout. The gap between the first and
# the last copy writing a match's results is printed (from the files'
# change times).
# Args: $1 the armorlink binary, $2 the build folder holding data.dat.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/rig.sh"

RIG_PEER_TIMEOUT=290
rig_init "$1" "$2" 8
rig_peer_init "$2"
peer=8
bots=(1 2 3 4 5 6 7)
printf 'scorelimit=3\ntimelimit=1\n' >"$RIG_DIR/p1/armorlink.ini"

rig_start_bot 1 --bot hard --name Host
rig_log_wait 1 "^hosting a game" 20 || e2e_fail "copy 1 does not host: $(cat "$RIG_DIR/p1/game.out")"
# The peer joins first, so that it is in the game for every match.
rig_peer "$peer" join "$(rig_addr 1)" 17501 Oldtimer pos 40 40 wait 280
rig_peer_wait_line "$peer" "JOINED" 10 || e2e_fail "the peer did not join: $(cat "$RIG_DIR/peer$peer.out")"
for i in 2 3 4 5 6 7; do
  rig_start_bot "$i" --bot hard --name "Bot$i" -s "$(rig_addr 1)"
done
for i in 2 3 4 5 6 7; do
  rig_log_wait "$i" "^joined the game at" 20 || e2e_fail "copy $i does not join: $(cat "$RIG_DIR/p$i/game.out")"
done
e2e_log "seven computer players and the peer in one game"

csv() { echo "$RIG_DIR/p$1/results.csv"; }
# matches_in N: how many matches copy N has written.
# (results.csv opens with its header, which is no match.)
matches_in() { [ -f "$(csv "$1")" ] && tail -n +2 "$(csv "$1")" | cut -d, -f2 | sort -u | wc -l || echo 0; }

# wait_results K COPIES...: waits (at most 150 s) until each copy has
# written match K, noting when each did; prints the gap in milliseconds.
wait_results() {
  local k=$1 i first="" last="" t
  shift
  local -A seen=()
  local end=$(($(date +%s) + 150))
  for _ in $(seq 1 1500); do
    [ "$(date +%s)" -lt "$end" ] || break
    for i in "$@"; do
      [ -n "${seen[$i]:-}" ] && continue
      if [ -f "$(csv "$i")" ] && grep -q "^[^,]*,$k," "$(csv "$i")"; then
        t=$(stat -c '%.3Y' "$(csv "$i")" | tr -d .)
        seen[$i]=$t
      fi
    done
    [ "${#seen[@]}" -eq "$#" ] && break
    sleep 0.1
  done
  [ "${#seen[@]}" -eq "$#" ] || return 1
  for t in "${seen[@]}"; do
    if [ -z "$first" ] || [ "$t" -lt "$first" ]; then first=$t; fi
    if [ -z "$last" ] || [ "$t" -gt "$last" ]; then last=$t; fi
  done
  echo $((last - first))
}

gap1=$(wait_results 1 "${bots[@]}") ||
  e2e_fail "match 1 did not end on every copy: $(for i in "${bots[@]}"; do echo "copy $i: $(matches_in "$i")"; done)"
e2e_log "match 1 written by all seven, ${gap1} ms from first to last"

# The second match: the host goes while it is played.
rig_log_wait 2 "^match 2 begins" 20 || e2e_fail "match 2 does not begin: $(tail -n 5 "$RIG_DIR/p2/game.out")"
sleep 2
kill -9 "${RIG_GAME[1]}"
wait "${RIG_GAME[1]}" 2>/dev/null
RIG_GAME[1]=""
bots=(2 3 4 5 6 7)
# The peer, in the lowest slot left, becomes the game's host; the match
# goes on with the lowest slot that speaks it.
host_gone() { [ "$(grep -l " left (slot 0)" "$RIG_DIR"/p[2-7]/game.out | wc -l)" -eq 6 ]; }
e2e_poll 10 host_gone || e2e_fail "not every copy saw the host leave"
e2e_log "host killed in match 2"

gap2=$(wait_results 2 "${bots[@]}") ||
  e2e_fail "match 2 did not end on every copy after the host left: $(for i in "${bots[@]}"; do echo "copy $i: $(matches_in "$i") matches; $(grep "^match" "$RIG_DIR/p$i/game.out" | tail -n 2 | tr '\n' ' ')"; done)"
gap3=$(wait_results 3 "${bots[@]}") ||
  e2e_fail "match 3 did not end on every copy: $(for i in "${bots[@]}"; do echo "copy $i: $(matches_in "$i") matches; $(grep "^match" "$RIG_DIR/p$i/game.out" | tail -n 2 | tr '\n' ' ')"; done)"
e2e_log "results gaps: match 1 ${gap1} ms, match 2 ${gap2} ms, match 3 ${gap3} ms"
echo "match results gap ms: $gap1 $gap2 $gap3" >>"${ARMORLINK_FIGURES:-/dev/null}"

# Every copy's lines of a match are the same as copy 2's; each match
# appears in one block of lines, numbered 1, 2, 3.
# The "ignores hits" mark is each copy's own judgement of what it saw: not compared.
lines_of() { grep "^[^,]*,$2," "$(csv "$1")" | sed 's/,ignores hits$//'; }
for k in 1 2 3; do
  [ "$(lines_of 2 "$k" | wc -l)" -ge 7 ] || e2e_fail "match $k on copy 2 has too few lines: $(cat "$(csv 2)")"
  for i in 1 3 4 5 6 7; do
    [ -f "$(csv "$i")" ] || continue
    if [ "$i" -eq 1 ] && [ "$k" -gt 1 ]; then continue; fi
    [ "$(lines_of "$i" "$k")" = "$(lines_of 2 "$k")" ] ||
      e2e_fail "match $k differs between copy 2 and copy $i:
$(lines_of 2 "$k")
--
$(lines_of "$i" "$k")"
  done
done
for i in 2 3 4 5 6 7; do
  [ "$(tail -n +2 "$(csv "$i")" | cut -d, -f2 | uniq | tr '\n' ' ')" = "1 2 3 " ] ||
    e2e_fail "copy $i's matches are not 1, 2, 3 once each: $(tail -n +2 "$(csv "$i")" | cut -d, -f2 | uniq | tr '\n' ' ')"
done
grep -q ",Oldtimer," "$(csv 2)" || e2e_fail "the peer is missing from the results: $(cat "$(csv 2)")"
e2e_log "match 3 on copy 2:"
lines_of 2 3 >&2

# The peer stayed: nobody saw it leave, and it still hears the others.
peer_slot=$(sed -n 's/.*JOINED slot=\([0-9]\).*/\1/p' "$RIG_DIR/peer$peer.out" | head -n 1)
[ -n "$peer_slot" ] || e2e_fail "the peer did not say its slot: $(head -n 5 "$RIG_DIR/peer$peer.out")"
if grep -q " left (slot $peer_slot)" "$RIG_DIR"/p[2-7]/game.out; then
  e2e_fail "a copy saw the peer leave: $(grep -h " left (slot $peer_slot)" "$RIG_DIR"/p*/game.out)"
fi
heard=$(grep -c " RX " "$RIG_DIR/peer$peer.out")
sleep 1
[ "$(grep -c " RX " "$RIG_DIR/peer$peer.out")" -gt "$heard" ] || e2e_fail "the peer hears nothing any more"
# Of the extensions it got nothing but each copy's announcement after its
# name (skipped once per connection: "ZRXVER", "0.6.1" and the list,
# "match,merge" or, from a copy sent to an address, "match,merge,stay":
# 22 or 27 bytes that are not zero); never a match, an arena or a move.
skips=$(grep -E " RX [0-9]+ SKIPPED" "$RIG_DIR/peer$peer.out")
if echo "$skips" | grep -Eqv " SKIPPED (22|27)$" || [ "$(echo "$skips" | cut -d' ' -f3 | sort | uniq -d)" != "" ]; then
  e2e_fail "the peer was sent more than the announcement: $skips"
fi
e2e_log "matches between computer players test passed"
