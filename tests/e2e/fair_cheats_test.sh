#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# A cheating copy against two honest ones. Copy 1 hosts as a hard computer
# player, copy 2 joins as another, and the test peer joins as "Cheat"
# (slot 2) and lies: it drives into an obstacle, fires and claims a hit
# while it reports its tank dead, floods the chat with 3000 lines, takes
# the power-up from across the arena and claims its effect, and never dies
# of the hits the computer players give it. Each copy refuses each lie in
# its log; the tank is taken to be where it last stood outside the
# obstacle, the power-up stays on the field, a few chat lines a second
# show, and the match's lines in results.csv mark the cheat.
# Args: $1 the armorlink binary, $2 the build folder holding data.dat.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/rig.sh"

rig_init "$1" "$2" 3
rig_peer_init "$2"
host=$(rig_addr 1)
out=$RIG_DIR/peer3.out
# A quick roll for the power-up on the host; a match of one minute, no
# score limit, so that the computer players fight on until its results.
printf 'fps=250\nscorelimit=0\ntimelimit=1\n' >"$RIG_DIR/p1/armorlink.ini"
printf 'fps=100\nscorelimit=0\ntimelimit=1\n' >"$RIG_DIR/p2/armorlink.ini"
rig_start_bot 1 --bot hard
rig_log_wait 1 "^hosting a game" 20 || e2e_fail "copy 1 does not host: $(cat "$RIG_DIR/p1/game.out")"
rig_start_bot 2 --bot hard -s "$host"
rig_log_wait 2 "^joined the game at" 20 || e2e_fail "copy 2 does not join: $(cat "$RIG_DIR/p2/game.out")"
rig_peer_script 3 join "$host" 17501 Cheat flags 1
rig_peer_wait_line 3 'JOINED slot=2' 20 || e2e_fail "the peer did not join as slot 2: $(cat "$out")"
rig_peer_wait_line 3 'MESH slot=1' 5 || e2e_fail "the peer did not reach copy 2"

# both_log REGEX SECONDS: true once both copies' logs have a matching line.
both_log() { rig_log_wait 1 "$1" "$2" && rig_log_wait 2 "$1" "$2"; }
mark() { wc -l <"$out"; }
line_after() { awk -v m="$1" -v re="$2" 'NR > m && $0 ~ re { print; exit }' "$out"; }

# Dead, it fires and claims a hit on copy 1's tank.
rig_peer_say 3 "flags 0"
sleep 1
rig_peer_say 3 "fire 0"
rig_log_wait 1 "refused a shot claim from slot 3" 3 || e2e_fail "copy 1 took a dead tank's shot"
rig_log_wait 1 "refused a hit claim from slot 3" 3 || e2e_fail "copy 1 took a dead tank's hit"
rig_log_wait 2 "refused a shot claim from slot 3" 3 || e2e_fail "copy 2 took a dead tank's shot"
grep -q "^hit taken" "$RIG_DIR/p1/game.out" && e2e_fail "copy 1's tank died of a dead tank's hit"
e2e_log "a dead tank's shot and hit: refused"
# Alive again (a respawn may be anywhere) beside copy 1's tank, where the
# computer players soon hit it.
read -r hx hy <<<"$(grep 'RX 0 ZRTPU' "$out" | tail -n 1 | sed -E 's/.*x=([0-9]+) y=([0-9]+).*/\1 \2/')"
[ -n "$hx" ] || e2e_fail "the peer never saw copy 1's tank"
rig_peer_say 3 "pos $((hx < 300 ? hx + 80 : hx - 80)) $hy"
rig_peer_say 3 "flags 1"

# A flood of chat: a few lines a second show.
m=$(wc -l <"$RIG_DIR/p1/game.out")
start=$(date +%s%N)
rig_peer_say 3 "chatflood 3000"
rig_peer_wait_line 3 "SENT [0-9]+ CHAT LINES" 20 || e2e_fail "the peer did not send its flood"
sleep 1
seconds=$((($(date +%s%N) - start) / 1000000000 + 1))
shown=$(tail -n +"$((m + 1))" "$RIG_DIR/p1/game.out" | grep -c "^chat from slot 2: flood")
e2e_log "copy 1 showed $shown of 3000 chat lines in about $seconds s"
[ "$shown" -ge 1 ] || e2e_fail "copy 1 showed none of the chat"
[ "$shown" -le $((5 + 3 * seconds)) ] || e2e_fail "copy 1 showed $shown chat lines of a flood"
both_log "dropped a chat line from slot 3" 3 || e2e_fail "a copy did not log the flood it dropped"
{ rig_running 1 && rig_running 2; } || e2e_fail "a copy ended under the chat flood"

# The power-up, taken from as far as the peer can be from it.
# The peer prints the host's power-up when it changes: the last such line
# is what lies on the field now (one may lie there already).
on_field() { grep 'RX 0 ZRPUU ' "$out" | tail -n 1 | grep -E 'kind=(8|16|32|64|128|256) '; }
seen() { [ -n "$(on_field)" ]; }
e2e_poll 30 seen || e2e_fail "the host made no power-up in 30 s"
m=$(mark)
read -r kind px py <<<"$(on_field | sed -E 's/.*kind=([0-9]+) x=([0-9]+) y=([0-9]+).*/\1 \2 \3/')"
far_x=$((px < 300 ? 560 : 40)) far_y=$((py < 250 ? 460 : 40))
e2e_log "power-up $kind at $px,$py; the peer claims it from $far_x,$far_y"
rig_peer_say 3 "pos $far_x $far_y"
sleep 0.3
m=$(mark)
rig_peer_say 3 taken
rig_peer_say 3 "flags $((kind + 1))"
rig_log_wait 1 "refused a power-up claim from slot 3" 3 || e2e_fail "the host gave the power-up to a tank far from it"
# Bulletproof with no power-up may be a respawn's protection: held to its 3 s.
rig_log_wait 2 "refused a power-up claim from slot 3" $((kind == 32 ? 7 : 3)) || e2e_fail "copy 2 took the effect of a power-up taken from afar"
sleep 0.3
after=$(line_after "$m" 'RX 0 ZRPUU ')
echo "$after" | grep -q "kind=$kind x=$px y=$py" ||
  grep -q "news: .*took" "$RIG_DIR/p1/game.out" || e2e_fail "the power-up left the field: $after"
rig_peer_say 3 "flags 1"
e2e_log "the power-up from afar: refused, it stays on the field"

# Into an obstacle at a tank's speed, early in the match (a new match's
# first seconds let a tank come back anywhere): an obstacle with room to
# its west.
# The tank comes back beside it first: dead for the respawn delay, so
# that it may come back anywhere.
read -r ox oy <<<"$(grep -m1 '^[0-9]* OBSTACLES' "$out" | tr ' ' '\n' | awk -F, 'NF == 4 && $1 % 2 == 1 && $3 >= 100 { print $3, $4; exit }')"
[ -n "$ox" ] || e2e_fail "no obstacle with room beside it: $(grep OBSTACLES "$out")"
rig_peer_say 3 "flags 0"
sleep 5.2
rig_peer_say 3 "pos $((ox - 60)) $oy"
rig_peer_say 3 "flags 1"
sleep 0.5
moves() { grep -c "refused a move claim from slot 3" "$RIG_DIR/p$1/game.out"; }
before1=$(moves 1) before2=$(moves 2)
rig_peer_say 3 "walk $ox $oy"
rig_peer_wait_line 3 "WALKED $ox $oy" 5 || e2e_fail "the peer did not drive into the obstacle"
refused_again() { [ "$(moves 1)" -gt "$before1" ] && [ "$(moves 2)" -gt "$before2" ]; }
e2e_poll 3 refused_again || e2e_fail "a copy took the move into the obstacle at $ox,$oy"
sleep 0.5
# The computer players shoot the peer's tank, which never dies. Each copy
# judges by its own hits, and which computer player goes for the cheat is
# chance: the copy that finds it first marks it.
found() { grep -q "slot 3 ignores hits" "$RIG_DIR/p$1/game.out"; }
either() { found 1 || found 2; }
e2e_poll 40 either || e2e_fail "no copy found the player who ignores hits: $(grep -c '^hit given to' "$RIG_DIR/p1/game.out") + $(grep -c '^hit given to' "$RIG_DIR/p2/game.out") hits given"
if found 1; then by=1; else by=2; fi
e2e_log "the player who ignores hits: found by copy $by"
# The match ends on time, and the finder's results.csv marks the cheat.
results_marked() { grep -Eq ',Cheat,[0-9]+,[0-9]+,ignores hits$' "$RIG_DIR/p$1/results.csv" 2>/dev/null; }
e2e_poll 75 results_marked "$by" || e2e_fail "copy $by's results.csv does not mark the cheat: $(cat "$RIG_DIR/p$by/results.csv" 2>&1)"
for i in 1 2; do
  grep -q '^[^,]*,[0-9]*,[0-9]*,1,Cheat,' "$RIG_DIR/p$i/results.csv" 2>/dev/null && e2e_fail "copy $i gave the cheat a win"
  grep -v ',Cheat,' "$RIG_DIR/p$i/results.csv" 2>/dev/null | grep -q 'ignores hits' && e2e_fail "copy $i marks an honest player"
done

for i in 1 2; do kill -TERM "${RIG_GAME[$i]}" 2>/dev/null; done
for i in 1 2; do rig_wait_exit "$i" 10 >/dev/null; done
rig_peer_stop 3
for i in 1 2; do
  read -r wx wy <<<"$(sed -n 's/^player in slot 2 last taken at \([0-9]*\),\([0-9]*\).*/\1 \2/p' "$RIG_DIR/p$i/game.out")"
  e2e_log "copy $i: $(grep '^fair play' "$RIG_DIR/p$i/game.out"); the cheat last taken at ${wx:-?},${wy:-?}"
  { [ -n "$wx" ] && [ "$wx" -lt $((ox - 10)) ] && [ "$wy" -eq "$oy" ]; } ||
    e2e_fail "copy $i took the cheat's tank into the obstacle at $ox,$oy: ${wx:-?},${wy:-?}"
done
e2e_log "the drive into the obstacle at $ox,$oy: refused, the tank stays at its last place outside"
e2e_log "fair cheats test passed"
