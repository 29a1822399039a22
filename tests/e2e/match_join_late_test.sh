#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Copies that come into a match late. Copy 1 hosts (scorelimit=6,
# timelimit=1) with computer players Leaver (slot 1) and Bravo (slot 2).
# Leaver goes, and once Bravo has scored twice in match 2 (or 3) a fourth
# copy, Joiner, takes slot 1 in the middle of it. The host is then killed:
# Joiner, now the lowest slot, hosts and keeps the match to its end. Its
# final table must give Bravo every hit Bravo's own log gave in the match,
# and both copies must write the same lines. A fifth copy that joins while
# the results show writes nothing for that match.
# Args: $1 the armorlink binary, $2 the build folder holding data.dat.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/rig.sh"

rig_init "$1" "$2" 5
printf 'scorelimit=6\ntimelimit=1\n' >"$RIG_DIR/p1/armorlink.ini"
host=$(rig_addr 1)
csv() { echo "$RIG_DIR/p$1/results.csv"; }

rig_start_bot 1 --bot hard --name Host
rig_log_wait 1 "^hosting a game" 20 || e2e_fail "copy 1 does not host: $(cat "$RIG_DIR/p1/game.out")"
rig_start_bot 2 --bot hard --name Leaver -s "$host"
rig_log_wait 2 "^joined the game at .* \(slot 1\)$" 20 || e2e_fail "Leaver did not join: $(cat "$RIG_DIR/p2/game.out")"
rig_start_bot 3 --bot hard --name Bravo -s "$host"
rig_log_wait 3 "^joined the game at .* \(slot 2\)$" 20 || e2e_fail "Bravo did not join: $(cat "$RIG_DIR/p3/game.out")"
kill -TERM "${RIG_GAME[2]}"
wait "${RIG_GAME[2]}" 2>/dev/null
RIG_GAME[2]=""
rig_log_wait 1 "left \(slot 1\)" 10 || e2e_fail "the host did not see Leaver go: $(cat "$RIG_DIR/p1/game.out")"

# Joiner comes once Bravo has hits of its own in a match after the first
# (a match whose number the joiner cannot guess): in match 2, or in match 3
# when Bravo scores less than twice in match 2.
in_match() { sed -n "/^match $2 begins/,/^match $2 won/p" "$RIG_DIR/p$1/game.out" | grep -c "^hit given to"; }
m=""
for try in 2 3; do
  rig_log_wait 3 "^match $try begins" 90 || e2e_fail "match $try did not begin: $(tail -n 5 "$RIG_DIR/p3/game.out")"
  scored_or_over() { [ "$(in_match 3 "$try")" -ge 2 ] || grep -q "^match $try won" "$RIG_DIR/p3/game.out"; }
  e2e_poll 70 scored_or_over || e2e_fail "match $try neither ended nor saw Bravo score: $(cat "$RIG_DIR/p3/game.out")"
  if ! grep -q "^match $try won" "$RIG_DIR/p3/game.out"; then m=$try; break; fi
done
[ -n "$m" ] || e2e_fail "Bravo scored less than twice in matches 2 and 3: $(cat "$RIG_DIR/p3/game.out")"
rig_start_bot 4 --bot hard --name Joiner -s "$host"
rig_log_wait 4 "^joined the game at .* \(slot 1\)$" 20 || e2e_fail "Joiner did not join: $(cat "$RIG_DIR/p4/game.out")"
sleep 2
kill -9 "${RIG_GAME[1]}"
wait "${RIG_GAME[1]}" 2>/dev/null
RIG_GAME[1]=""
e2e_log "Joiner came in mid-match with Bravo at $(in_match 3 "$m") hits in match $m, and the host is gone"

rig_log_wait 3 "^match $m won" 80 || e2e_fail "match $m did not end: $(tail -n 5 "$RIG_DIR/p3/game.out")"
rig_log_wait 4 "^match $m won" 10 || e2e_fail "match $m did not end on Joiner: $(tail -n 5 "$RIG_DIR/p4/game.out")"
# The results show for 10 s: a fifth copy comes in now.
rig_start_bot 5 --bot hard --name Latest -s "$(rig_addr 4)"
rig_log_wait 5 "^joined the game at" 20 || e2e_fail "Latest did not join: $(cat "$RIG_DIR/p5/game.out")"
grep -q "^match $((m + 1)) begins" "$RIG_DIR/p5/game.out" && e2e_fail "Latest came after the results"

logged=$(in_match 3 "$m")
for i in 3 4; do
  [ -f "$(csv "$i")" ] || e2e_fail "copy $i wrote no results.csv"
done
table=$(awk -F, -v m="$m" '$2 == m && $5 == "Bravo" { print $6 }' "$(csv 4)")
# A hit given just before the end may reach the keeper after it.
if [ -z "$table" ] || [ "$table" -gt "$logged" ] || [ "$table" -lt $((logged - 1)) ]; then
  e2e_fail "Joiner's table gives Bravo ${table:-no} hits, Bravo's log $logged: $(cat "$(csv 4)")"
fi
[ "$(grep "^[^,]*,$m," "$(csv 3)" | cut -d, -f2- | sed "s/,ignores hits$//")" = "$(grep "^[^,]*,$m," "$(csv 4)" | cut -d, -f2- | sed "s/,ignores hits$//")" ] ||
  e2e_fail "match $m differs between Bravo and Joiner: $(cat "$(csv 3)") -- $(cat "$(csv 4)")"
e2e_log "Joiner's table: Bravo $table hits (its log $logged)"

rig_log_wait 5 "^match $((m + 1)) begins" 20 || e2e_fail "match $((m + 1)) did not begin on Latest: $(cat "$RIG_DIR/p5/game.out")"
if [ -f "$(csv 5)" ]; then e2e_fail "Latest wrote a match it did not play: $(cat "$(csv 5)")"; fi
e2e_log "copies joined late: passed"
