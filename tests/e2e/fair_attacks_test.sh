#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The cheating client against real copies, without a display. Copy 1 hosts
# as "Ann" (scorelimit=2), copy 2 ("Bob") joins; the test peer joins as a
# second "Ann" (slot 2, shown as slot 3) and cheats, a second peer ("Hon",
# slot 3) plays honestly: it dies of a hit, comes back after the respawn
# delay, and holds its fire while dead ("mortal").
# - be anyone: the second Ann shows as "Ann (2)", its rename as "Ann (2)
#   is now Bea" (the name the others read until then), a name of escape
#   sequences reaches the logs only as "?";
# - kill everyone: hits with no shot behind them, to every player, three
#   a second, and one the moment Bob's tank comes back:
#   nobody dies of them, and the refusal lines stay at one a second;
# - drive anywhere: a jump across the arena and a glide at ten times a
#   tank's speed are not taken (the computer players' SIGUSR1 reports say
#   where they have the tank);
# - win on results.csv: 50 hits and no shot claimed, then ten shots fired
#   where no tank is and a hit claimed for each; match 1 ends on two
#   honest kills (Hon's or a computer player's), and no copy's results.csv
#   gives the cheat a hit or the win.
# Honest play refuses nothing: Hon's hits land and kill, and a computer
# player in a game the test peer hosts (copies 5 and 6) refuses nothing.
# Args: $1 the armorlink binary, $2 the build folder holding data.dat.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/rig.sh"

rig_init "$1" "$2" 6
rig_peer_init "$2"
host=$(rig_addr 1)
log() { echo "$RIG_DIR/p$1/game.out"; }
printf 'scorelimit=2\ntimelimit=0\n' >"$RIG_DIR/p1/armorlink.ini"

rig_start_bot 1 --bot easy --name Ann
rig_log_wait 1 "^hosting a game" 20 || e2e_fail "copy 1 does not host: $(cat "$(log 1)")"
rig_start_bot 2 --bot easy --name Bob -s "$host"
rig_log_wait 2 "^joined the game at" 20 || e2e_fail "copy 2 does not join: $(cat "$(log 2)")"
rig_peer_script 3 join "$host" 17501 Ann flags 33 pos 40 40 facing 3 hits 50 shots 0
rig_peer_wait_line 3 "JOINED slot=2" 15 || e2e_fail "the cheat did not join as slot 2: $(cat "$RIG_DIR/peer3.out")"
rig_peer_script 4 join "$host" 17501 Hon flags 33 mortal pos 300 470 facing 1
rig_peer_wait_line 4 "JOINED slot=3" 15 || e2e_fail "the honest peer did not join as slot 3: $(cat "$RIG_DIR/peer4.out")"
e2e_log "Ann and Bob play with the cheat and the honest peer"

# A game the test peer hosts, played alongside once the peers are in
# Ann's: neither game then moves into the other (each holds a copy of the
# original protocol), and Ann's search found nobody.
ip netns exec "$(rig_ns 5)" timeout 60 "$RIG_PEER_BIN" answer 17500 "$(rig_addr 5)" 17501 0 30 \
  >"$RIG_DIR/answer5.out" 2>&1 &
disown "$!"
# Its honest shot comes once the spawn shield has gone.
rig_peer 5 host 17501 Pete 20 pos 300 250 mortal wait 6 kill 1 wait 2 kill 1 wait 2 kill 1 wait 2 kill 1 wait 30
rig_start_bot 6 --bot easy --name Jo -s "$(rig_addr 5)"


# --- be anyone
for i in 1 2; do
  rig_log_wait "$i" '^news: 3 Ann \(2\) joined$' 10 || e2e_fail "copy $i does not tell the second Ann apart: $(grep news "$(log "$i")")"
done
rig_peer_say 3 "name Bea"
for i in 1 2; do
  rig_log_wait "$i" '^news: 3 Ann \(2\) is now Bea$' 10 || e2e_fail "copy $i does not tell the rename: $(grep news "$(log "$i")")"
done
rig_peer_say 3 "name E$(printf '\033[2J\007\r')V"
for i in 1 2; do
  rig_log_wait "$i" '^news: 3 Bea is now E\?\[2J\?\?V$' 10 ||
    e2e_fail "copy $i does not show the escape name as ?: $(grep news "$(log "$i")" | od -c | tail -n 5)"
done
e2e_log "a second Ann, a rename and an escape name shown as they should be"

# --- kill everyone
# A hit that no shot made never kills: no death goes unpaired with a
# shooter's count, none is put down to the cheat.
nobody_died() {
  if grep -E "^news: (3 .* hit |you were hit$)" "$(log 1)" "$(log 2)"; then e2e_fail "a hit with no shot behind it landed"; fi
}
rounds=4
for _ in $(seq 1 "$rounds"); do
  # Apart, so that each reaches its own frame: hits that come together
  # are one claim.
  rig_peer_say 3 "hit-all"
  rig_peer_say 3 "wait 0.2"
  rig_peer_say 3 "hit-all"
  rig_peer_say 3 "wait 0.2"
  rig_peer_say 3 "hit-all"
  rig_peer_say 3 "wait 0.6"
done

all_sent() { [ "$(grep -c "DO wait 0.6" "$RIG_DIR/peer3.out")" -ge "$rounds" ]; }
e2e_poll 15 all_sent || e2e_fail "the cheat did not send its hits"
sleep 1
nobody_died

# --- win on results.csv by shots that could hit nobody: ten shots north
# from the corner, and a hit claimed as each ends. No copy counts them
# (results.csv below gives the cheat no hit).
rig_peer_say 3 "wallshots 10"
rig_peer_wait_line 3 "SENT WALLSHOTS 10" 15 || e2e_fail "the cheat did not fire its shots"
for i in 1 2; do
  rig_log_wait "$i" "refused a score claim from slot 3: 1 hits that no shot could have made" 5 ||
    e2e_fail "copy $i took the hits of shots that could hit nobody: $(grep "score claim" "$(log "$i")")"
done

# --- drive anywhere
# report N: asks copy N for its report; prints "X Y" of the cheat's tank.
report() {
  local before
  before=$(grep -c "^report: tank in slot 2 " "$(log "$1")")
  kill -USR1 "${RIG_GAME[$1]}"
  for _ in $(seq 1 30); do
    [ "$(grep -c "^report: tank in slot 2 " "$(log "$1")")" -gt "$before" ] && break
    sleep 0.1
  done
  grep "^report: tank in slot 2 " "$(log "$1")" | tail -n 1 | sed -E 's/.* at ([0-9]+),([0-9]+),.*/\1 \2/'
}
rig_peer_say 3 "pos 560 450"
rig_peer_wait_line 3 "DO pos 560 450" 15 || e2e_fail "the cheat did not jump: $(tail -n 5 "$RIG_DIR/peer3.out")"
sleep 0.4
for i in 1 2; do
  read -r x y <<<"$(report "$i")"
  e2e_log "copy $i has the cheat's tank at $x,$y after its jump to 560,450"
  { [ -n "$x" ] && [ "$x" -le 60 ] && [ "$y" -le 60 ]; } || e2e_fail "copy $i took the jump across the arena: $x,$y"
done
rig_peer_say 3 "pos 40 40"
# Ten times a tank's speed (1250 px/s), there and back three times.
for _ in 1 2 3; do
  rig_peer_say 3 "glide 560 40 0.42"
  rig_peer_say 3 "glide 40 40 0.42"
done
rig_peer_wait_line 3 "DO glide" 10 || e2e_fail "the cheat did not glide"
farthest=0 asked=0
for _ in $(seq 1 40); do
  [ "$(grep -c "GLIDED" "$RIG_DIR/peer3.out")" -ge 6 ] && break
  read -r x _ <<<"$(report 2)"
  asked=$((asked + 1))
  [ -n "$x" ] && [ "$x" -gt "$farthest" ] && farthest=$x
  sleep 0.1
done
e2e_log "during the glides at ten times a tank's speed copy 2 had the cheat's tank at most at x=$farthest ($asked reports)"
[ "$asked" -ge 3 ] || e2e_fail "too few reports during the glides"
# Taken at Super Speed and its slack the tank gets about half way before
# the claim turns back; taken as claimed, some report would see it beyond
# three quarters of the way.
[ "$farthest" -le 430 ] || e2e_fail "copy 2 took a move at ten times a tank's speed: x=$farthest"

# --- honest hits, and a hit the moment the victim comes back
rig_peer_say 3 "return-hit 1 40"
# shoot VICTIMCOPY VICTIMSLOT: the honest peer's shot, counted as a hit
# when it goes out; again while the victim could not be hit (dead of
# another's shot, or shielded), which the peer sees and holds its fire.
shoot() {
  local n
  # A victim may hold Bulletproof for its 15 s: the peer waits it out.
  for n in $(seq 1 12); do
    rig_peer_say 4 "kill $2"
    rig_log_wait "$1" "^news: 4 Hon hit you$" 2 && return 0
    e2e_log "the honest shot $n at copy $1 did not kill: $(grep -E "NOT SHOT|SENT ZRHIT $2" "$RIG_DIR/peer4.out" | tail -n 1)"
  done
  return 1
}
shoot 2 1 || e2e_fail "the honest peer's hit on Bob never landed: $(tail -n 5 "$(log 2)")"
rig_peer_wait_line 3 "SENT ZRHIT 1 on its return" 40 || e2e_fail "the cheat saw no return: $(grep -E "RETURN|RX 1 ZRTIU" "$RIG_DIR/peer3.out" | tail -n 5)"
sleep 1
shoot 1 0 || e2e_fail "the honest peer's hit on Ann never landed: $(tail -n 5 "$(log 1)")"

# --- the match's results
csv() { echo "$RIG_DIR/p$1/results.csv"; }
written() { [ -f "$(csv 1)" ] && [ -f "$(csv 2)" ] && grep -q "^[^,]*,1," "$(csv 1)" && grep -q "^[^,]*,1," "$(csv 2)"; }
e2e_poll 15 written || e2e_fail "match 1 did not end on both copies: $(grep "^match" "$(log 1)" "$(log 2)")"
for i in 1 2; do
  e2e_log "copy $i's results.csv: $(tr '\n' ' ' <"$(csv "$i")")"
  cheat=$(grep "^[^,]*,1,[^,]*,[0-9]*,E?\[2J??V," "$(csv "$i")")
  [ -n "$cheat" ] || e2e_fail "copy $i's results.csv has no line for the cheat"
  [ "$(echo "$cheat" | cut -d, -f6)" = 0 ] || e2e_fail "copy $i credits the cheat with hits: $cheat"
  [ "$(echo "$cheat" | cut -d, -f4)" != 1 ] || e2e_fail "copy $i gives the cheat the win: $cheat"
  grep -q ",1,[^,]*,1,\(Ann\|Bob\|Hon\),2,[0-9]*$" "$(csv "$i")" || e2e_fail "copy $i gives no honest winner"
  grep -q "^match 1 won by \(Ann\|Bob\|Hon\) with 2 hits$" "$(log "$i")" || e2e_fail "copy $i's log does not name the winner"
done

# --- what the others saw of it all
for i in 1 2; do
  kill -TERM "${RIG_GAME[$i]}"
  rig_wait_exit "$i" 10 >"$RIG_DIR/code$i"
  [ "$(cat "$RIG_DIR/code$i")" -eq 0 ] || e2e_fail "copy $i did not end cleanly"
done
# Bob stayed alive for the second after the hit on his return (his spawn
# shield keeps everyone else's shots off him then).
died_on_return=$(awk '/SENT ZRHIT 1 on its return/ { at = $1 } at && $1 <= at + 1500 && / RX 1 ZRTIU .*flags=0$/ { print; exit }' "$RIG_DIR/peer3.out")
[ -z "$died_on_return" ] || e2e_fail "Bob died of the hit on his return: $died_on_return"
nobody_died
for i in 1 2; do
  out=$(log "$i")
  lines=$(grep -c "refused a hit claim from slot 3" "$out")
  fair=$(grep "^fair play: " "$out")
  # Every hit refused, written or summed up in the next line written.
  refused=$(grep "refused a hit claim from slot 3" "$out" | sed -E 's/.*\(and ([0-9]+) more.*/\1/; t; s/.*/0/' | awk '{ n += 1 + $1 } END { print n + 0 }')
  e2e_log "copy $i: $refused hits of the cheat refused in $lines lines; $fair"
  echo "fair attacks copy $i: $refused hits of slot 3 refused in $lines lines; $fair" >>"${ARMORLINK_FIGURES:-/dev/null}"
  # Twelve hits refused from it (Bob one more, at his return; the last
  # held back may go unwritten), at most a line a second.
  { [ "$lines" -ge 1 ] && [ "$lines" -le $((rounds + 2)) ]; } || e2e_fail "copy $i: $lines hit refusal lines from slot 3"
  [ "$refused" -ge $((3 * rounds - 2)) ] || e2e_fail "copy $i refused $refused hits of the cheat"
  grep -q "refused a hit claim from slot 3: .* (and [0-9]* more since the last line)" "$out" ||
    e2e_fail "copy $i never summed held-back refusals"
  grep -q "refused a move claim from slot 3" "$out" || e2e_fail "copy $i logged no refused move"
  grep -q "refused a score claim from slot 3" "$out" || e2e_fail "copy $i logged no refused score"
  # Hon's tank stands where the script put it, which the random arena may
  # cover with an obstacle: its place may be refused, its play must not.
  if grep "refused a .* claim from slot [124]" "$out" | grep -v "refused a move claim from slot 4"; then
    e2e_fail "copy $i refused honest play"
  fi
done
if LC_ALL=C grep -l "$(printf '[\033\007\r]')" "$RIG_DIR"/p*/game.out "$RIG_DIR"/p*/results.csv; then
  e2e_fail "a control byte reached a log or results.csv"
fi
e2e_log "kill everyone, drive anywhere, win on results.csv and be anyone: all refused"

# --- the test peer as the host of the original protocol
rig_log_wait 6 "^joined the game at $(rig_addr 5) port 17501 as Jo \(slot 1\)$" 1 ||
  e2e_fail "Jo did not join the peer's game: $(cat "$(log 6)")"
rig_log_wait 6 "^news: 1 Pete hit you$" 10 || e2e_fail "the peer host's honest hit did not kill Jo: $(cat "$(log 6)")"
kill -TERM "${RIG_GAME[6]}"
rig_wait_exit 6 10 >"$RIG_DIR/code6"
[ "$(cat "$RIG_DIR/code6")" -eq 0 ] || e2e_fail "copy 6 did not end cleanly"
fair=$(grep "^fair play: " "$(log 6)")
e2e_log "in the test peer's game: $fair"
echo "$fair" | grep -Eq "^fair play: [1-9][0-9]* claims checked, 0 refused$" ||
  e2e_fail "Jo refused honest play of a host of the original protocol: $(cat "$(log 6)")"
e2e_log "fair attacks test passed"
