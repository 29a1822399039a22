#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# An evening's records after three matches. Three computer players without
# a display, the host with scorelimit=1 (a match ends at its first hit).
# After the third match every copy's events.log has each line stamped with
# the local time, each match's start and end, the joins, a hit line for
# each hit that results.csv counts for each name (and no more but those
# told while a match's results show), and the same power-ups as
# every other copy's; every copy's standings.csv gives each name the
# matches, wins, hits and shots that its results.csv sums to, and the
# results.csv of the three copies are the same.
# Args: $1 the armorlink binary, $2 the build folder holding data.dat.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/rig.sh"

rig_init "$1" "$2" 3
host=$(rig_addr 1)
printf 'scorelimit=1\ntimelimit=1\n' >"$RIG_DIR/p1/armorlink.ini"
names=(Host Bee Cee)
dir() { echo "$RIG_DIR/p$1"; }

rig_start_bot 1 --bot hard --name Host
rig_log_wait 1 "^hosting a game" 20 || e2e_fail "copy 1 does not host: $(cat "$(dir 1)/game.out")"
rig_start_bot 2 --bot hard --name Bee -s "$host"
rig_log_wait 2 "^joined the game at" 20 || e2e_fail "copy 2 does not join: $(cat "$(dir 2)/game.out")"
rig_start_bot 3 --bot hard --name Cee -s "$host"
rig_log_wait 3 "^joined the game at" 20 || e2e_fail "copy 3 does not join: $(cat "$(dir 3)/game.out")"

# matches_in N: how many matches copy N has written (the header is none).
matches_in() { tail -n +2 "$(dir "$1")/results.csv" 2>/dev/null | cut -d, -f2 | sort -u | wc -l; }
three_written() { for i in 1 2 3; do [ "$(matches_in "$i")" -ge 3 ] || return 1; done; }
e2e_poll 60 three_written || e2e_fail "three matches were not written: $(for i in 1 2 3; do echo "copy $i: $(matches_in "$i")"; done)"
# A match's last hit may be told a moment after its end.
sleep 2
e2e_log "three matches played"

# events N: copy N's events.log up to the fourth match, without the stamps.
events() { sed -n '/ match 4 \(begins\|under way\)$/q; p' "$(dir "$1")/events.log" | cut -c21-; }
# results N: copy N's result lines of the first three matches.
results() { tail -n +2 "$(dir "$1")/results.csv" | awk -F, '$2 <= 3'; }

for i in 1 2 3; do
  log=$(dir "$i")/events.log
  [ -s "$log" ] || e2e_fail "copy $i has no events.log"
  bad=$(grep -cvE '^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} .' "$log")
  [ "$bad" -eq 0 ] || e2e_fail "copy $i has $bad lines without a time: $(cat "$log")"
  ev=$(events "$i")
  for k in 1 2 3; do
    echo "$ev" | grep -qE "^match $k (begins|under way)$" || e2e_fail "copy $i's log lacks match $k's start: $ev"
    echo "$ev" | grep -qE "^match $k over" || e2e_fail "copy $i's log lacks match $k's end: $ev"
  done
  [ "$(results "$i")" = "$(results 1)" ] || e2e_fail "copy $i's results.csv differs from copy 1's"
  # A hit line for every hit each name scored. A shell still flying at a
  # match's end may hit after it: told while the results show, and counted
  # in no match. (A match's last hit, too, may be told just after its end.)
  # Two players may hit within the moment the keeper's end takes to come:
  # the keeper counts the hit it heard of first, so in a match with more
  # than one hit told before its end any of them may count for nothing.
  for n in "${names[@]}"; do
    said=$(echo "$ev" | grep -cE "^[1-8] $n hit ")
    late=$(echo "$ev" | awk -v n="$n" '/^match [0-9]+ over/ { r = 1 } /^match [0-9]+ begins$/ { r = 0 }
                                       r && index($0, " " n " hit ") == 2 { c++ } END { print c + 0 }')
    raced=$(echo "$ev" | awk -v n="$n" '/^match [0-9]+ (begins|under way)$/ { r = 0; all = 0; own = 0 }
                                        /^match [0-9]+ over/ { if (!r && all > 1) c += own; r = 1 }
                                        !r && / hit / && /^[1-8] / { all++; if (index($0, " " n " hit ") == 2) own++ }
                                        END { print c + 0 }')
    counted=$(results "$i" | awk -F, -v n="$n" '$5 == n { h += $6 } END { print h + 0 }')
    { [ "$said" -ge "$counted" ] && [ "$said" -le $((counted + late + raced)) ]; } ||
      e2e_fail "copy $i's log has $said hits by $n ($late told in the results, $raced in a match of two hits or more), its results.csv $counted: $ev"
  done
  # standings.csv against the sums over results.csv, name by name.
  expected=$(tail -n +2 "$(dir "$i")/results.csv" |
    awk -F, '{ m[$5]++; if ($4 == 1) w[$5]++; h[$5] += $6; s[$5] += $7 }
             END { for (n in m) printf "%s,%d,%d,%d,%d\n", n, m[n], w[n], h[n], s[n] }' | sort)
  got=$(tail -n +2 "$(dir "$i")/standings.csv" | awk -F, '{ printf "%s,%d,%d,%d,%d\n", $1, $2, $3, $5, $6 }' | sort)
  [ "$got" = "$expected" ] || e2e_fail "copy $i's standings.csv does not sum its results.csv: got $got, want $expected"
done
head -n 1 "$(dir 1)/standings.csv" | grep -q '^name,matches,wins,places,hits,shots$' ||
  e2e_fail "standings.csv's header changed: $(head -n 1 "$(dir 1)/standings.csv")"
e2e_log "every log has the three matches and each hit; every standings.csv sums its results.csv"

# The joins: the host saw both come, each joiner logged its own join.
ev=$(events 1)
for n in Bee Cee; do echo "$ev" | grep -qE "^[1-8] $n joined$" || e2e_fail "the host's log lacks $n's join: $ev"; done
for i in 2 3; do
  events "$i" | grep -qE "^joined the game at $host port 17501 as ${names[$((i - 1))]} " ||
    e2e_fail "copy $i's log lacks its join: $(events "$i")"
done
events 2 | grep -qE "^[1-8] Cee joined$" || e2e_fail "copy 2's log lacks Cee's join: $(events 2)"

# Power-ups: every copy logged the same ones, each naming who took it, up
# to the third match's end. A copy hears of a take from the taker and of
# a match's end from the keeper, so a take within a second of the cut may
# land on either side of it: what one copy logged by then another logged
# by a second later.
cut=$(sed -n 's/^\([0-9-]* [0-9:]*\) match 3 over.*/\1/p' "$(dir 1)/events.log" | head -n 1)
[ -n "$cut" ] || e2e_fail "the host's log lacks match 3's end"
later=$(date -d "$cut 1 second" '+%Y-%m-%d %H:%M:%S')
# took N T: copy N's power-up lines stamped T or before, without the stamps.
took() {
  awk -v t="$2" 'substr($0, 1, 19) <= t' "$(dir "$1")/events.log" | cut -c21- | grep -E '^[1-8] [^ ]+ took ' | sort
}
for i in 2 3; do
  for pair in "$i 1" "1 $i"; do
    read -r a b <<<"$pair"
    lost=$(comm -23 <(took "$a" "$cut") <(took "$b" "$later"))
    [ -z "$lost" ] || e2e_fail "copy $a logged power-ups that copy $b did not: $lost (copy $a: $(took "$a" "$cut"); copy $b: $(took "$b" "$later"))"
  done
done
e2e_log "power-ups taken, the same in every log: $(took 1 "$cut" | wc -l)"
if grep -h ' you ' "$(dir 1)/events.log" "$(dir 2)/events.log" "$(dir 3)/events.log"; then
  e2e_fail "a log names a player \"you\""
fi
e2e_log "events and standings test passed"
