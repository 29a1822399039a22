#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# /vote kick N among four computer players, each typing its commands into
# its standard input (ARMORLINK_BOT_STDIN=1), and the test peer, which
# speaks the original protocol and so counts as a player who does not
# vote. A vote that passes: three of the four players beside the target
# vote yes (two are not enough), every copy's feed shows the votes and the
# result, and the host removes the target. A vote that fails, once the
# peer has gone: of the two beside its target one votes yes and the host
# no. The first voter may not start another within the minute.
# Args: $1 the armorlink binary, $2 the build folder holding data.dat.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/rig.sh"

rig_init "$1" "$2" 5
rig_peer_init "$2"
host=$(rig_addr 1)
log() { cat "$RIG_DIR/p$1/game.out"; }
declare -a IN
# A computer player reading command lines from a pipe the test writes.
start_voter() {
  local i=$1 fd
  shift
  mkfifo "$RIG_DIR/p$i/in"
  (cd "$RIG_DIR/p$i" && exec ip netns exec "$(rig_ns "$i")" env -u DISPLAY ARMORLINK_BOT_STDIN=1 \
    "$RIG_BIN" "$@" <"$RIG_DIR/p$i/in" >"$RIG_DIR/p$i/game.out" 2>&1) &
  RIG_GAME[i]=$!
  exec {fd}>"$RIG_DIR/p$i/in"
  IN[i]=$fd
}
say() { echo "$2" >&"${IN[$1]}"; }
expect() {
  rig_log_wait "$1" "$2" "${3:-10}" || e2e_fail "copy $1 has no line '$2': $(log "$1")"
}

start_voter 1 --bot easy --name Host -s "$host"
expect 1 "^hosting a game" 20
n=2
for name in Ann Bob Cy; do
  start_voter "$n" --bot easy --name "$name" -s "$host"
  expect "$n" "^joined the game at $host port 17501 as $name \(slot $((n - 1))\)$" 15
  n=$((n + 1))
done
rig_peer 5 join "$host" 17501 Oldie pos 300 250 wait 60
for i in 1 2 3 4; do expect "$i" "^player in slot 4 (joined|is here)$" 10; done
# Every copy has heard every other's extensions once the feed named them all.
sleep 2
e2e_log "four players in one game"

# Passes: Ann, Bob and the host, three of the four beside Cy.
say 2 "/vote kick 4"
expect 2 "news: you vote to kick 4 Cy \(1 of 3\)$"
for i in 1 3 4; do expect "$i" "news: 2 Ann votes to kick (4 Cy|you) \(1 of 3\)$"; done
say 3 "/vote kick 4"
for i in 1 2 4; do expect "$i" "news: 3 Bob votes to kick (4 Cy|you) \(2 of 3\)$"; done
sleep 0.5
grep -q "passed" "$RIG_DIR/p1/game.out" && e2e_fail "two of four passed it: $(log 1)"
say 1 "/vote kick 4"
# Whether a copy's own count or the host's removal told it first.
for i in 1 2 3; do expect "$i" "news: vote to kick 4 Cy passed( \(3 of 3\))?$"; done
expect 4 "removed from the game by a vote" 10
# In its standard output's log too, not only on its standard error.
expect 4 "^news: removed from the game by a vote$" 10
for i in 2 3; do expect "$i" "news: 1 Host removed 4 Cy$"; done
expect 1 "news: you removed 4 Cy$"
for i in 1 2 3; do expect "$i" "^Cy left \(slot 3\)$"; done
grep -q "vote to kick 4 Cy passed" "$RIG_DIR/p1/events.log" || e2e_fail "the host's events.log has no result"
e2e_log "a vote passed and the host removed its target everywhere"

# Fails: Bob votes Ann out, the host says no; of Host and Bob both are needed.
rig_peer_stop 5
for i in 1 2 3; do expect "$i" "^Oldie left \(slot 4\)$"; done
say 2 "/vote kick 3"
expect 2 "news: you may start another vote in [0-9]+ s$"
say 3 "/vote kick 2"
for i in 1 2; do expect "$i" "news: 3 Bob votes to kick (2 Ann|you) \(1 of 2\)$"; done
say 1 "/vote no"
for i in 1 2 3; do expect "$i" "news: vote to kick (2 Ann|you) failed \(1 of 2\)$"; done
sleep 1
grep -q "^Ann left" "$RIG_DIR/p1/game.out" && e2e_fail "a failed vote removed its target: $(log 1)"
grep -q "removed from the game" "$RIG_DIR/p2/game.out" && e2e_fail "Ann was removed: $(log 2)"
e2e_log "vote kick test passed"
