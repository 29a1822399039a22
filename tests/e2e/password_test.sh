#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# A private game. Copy 1 hosts with password= in its settings, which the
# first start puts back as its key. At its door: a computer player without
# a password and one with a wrong one are refused, each with its line, and
# leave; the test peer, which speaks only the original protocol and cannot
# answer, is closed; a computer player with the right password joins, and
# both copies list each other. Headless watchers: one without a password
# and one with a wrong one are refused and leave, one with the right one
# sees both players. The password as typed reaches no file but
# the ones it was typed into, and those only until the first start.
# Args: $1 the armorlink binary, $2 the build folder holding data.dat.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/rig.sh"

rig_init "$1" "$2" 5
rig_peer_init "$2"
host=$(rig_addr 1)
secret="tank party"
printf 'password=%s\n' "$secret" >"$RIG_DIR/p1/armorlink.ini"
printf 'password=tank parties\n' >"$RIG_DIR/p3/armorlink.ini"
printf 'password=%s\n' "$secret" >"$RIG_DIR/p5/armorlink.ini"
log() { cat "$RIG_DIR/p$1/game.out"; }

rig_start_bot 1 --bot easy --name Host -s "$host"
rig_log_wait 1 "^hosting a game" 20 || e2e_fail "copy 1 does not host: $(log 1)"
grep -q "^password=key:[0-9a-f]\{64\}$" "$RIG_DIR/p1/armorlink.ini" ||
  e2e_fail "the host's settings do not keep the key: $(cat "$RIG_DIR/p1/armorlink.ini")"

# No password, then a wrong one: refused at the door, said, and gone.
rig_start_bot 2 --bot easy --name NoPass -s "$host"
rig_log_wait 2 "is private and this copy has no password" 15 || e2e_fail "copy 2 was not refused: $(log 2)"
rig_wait_exit 2 10 >/dev/null || e2e_fail "copy 2 went on after the refusal: $(log 2)"
rig_start_bot 3 --bot easy --name Wrong -s "$host"
rig_log_wait 3 "is private and refused this copy's password" 15 || e2e_fail "copy 3 was not refused: $(log 3)"
rig_log_wait 1 "refused a wrong password from $(rig_addr 3)" 10 || e2e_fail "the host did not log the wrong password: $(log 1)"
rig_wait_exit 3 10 >/dev/null || e2e_fail "copy 3 went on after the refusal: $(log 3)"
e2e_log "no password and a wrong password: both refused"

# The original protocol cannot answer: closed, as a full game closes a ninth player.
out=$(rig_peer_run 4 join "$host" 17501 Oldie quit 2>&1)
echo "$out" | grep -q "JOIN FAILED closed" || e2e_fail "the original-protocol peer was not closed: $out"
rig_log_wait 1 "refused a newcomer that did not answer the game's password from $(rig_addr 4)" 10 ||
  e2e_fail "the host did not log the peer: $(log 1)"
e2e_log "a copy of the original protocol is closed at a private game's door"

rig_start_bot 5 --bot easy --name Right -s "$host"
rig_log_wait 5 "^joined the game at $host port 17501 as Right \(slot 1\)$" 15 || e2e_fail "copy 5 did not join: $(log 5)"
rig_log_wait 1 "^player in slot 1 joined$" 10 || e2e_fail "the host does not list copy 5: $(log 1)"
grep -q "player in slot [2-7]" "$RIG_DIR/p1/game.out" && e2e_fail "the host let another copy in: $(log 1)"
e2e_log "the right password joins"

# Watching: without the password the answer alone tells it, a wrong one is
# refused by the member that serves, and the right one sees both players.
rig_start_bot 2 --watch "$host" --headless
rig_log_wait 2 "^the game at $host is private: watching needs its password \(password= in armorlink.ini\)$" 15 ||
  e2e_fail "the watcher without a password was not told: $(log 2)"
rig_wait_exit 2 10 >/dev/null || e2e_fail "the watcher without a password went on: $(log 2)"
rig_start_bot 3 --watch "$host" --headless
rig_log_wait 3 "^the game at $host refused the password$" 15 || e2e_fail "the wrong password watched: $(log 3)"
refused_watcher() { grep -q "refused a watcher with a wrong password from $(rig_addr 3)" "$RIG_DIR"/p[15]/game.out; }
e2e_poll 5 refused_watcher || e2e_fail "no member logged the wrong password: $(log 1) $(log 5)"
rig_wait_exit 3 10 >/dev/null || e2e_fail "the watcher with a wrong password went on: $(log 3)"
grep -q "^players:" "$RIG_DIR/p2/game.out" "$RIG_DIR/p3/game.out" && e2e_fail "a refused watcher saw the players"
printf 'password=%s\n' "$secret" >"$RIG_DIR/p4/armorlink.ini"
rig_start_bot 4 --watch "$host" --headless
rig_log_wait 4 "^players: 0 Host; 1 Right; 2 players, 1 watching$" 15 ||
  e2e_fail "the watcher with the password does not see both players: $(log 4)"
kill -TERM "${RIG_GAME[4]}" 2>/dev/null
rig_wait_exit 4 10 >/dev/null
e2e_log "a private game is watched with its password only"

for i in 1 4 5; do
  grep -q "^password=key:[0-9a-f]\{64\}$" "$RIG_DIR/p$i/armorlink.ini" || e2e_fail "copy $i's settings do not keep the key"
done
if grep -rl "$secret" "$RIG_DIR"/p*/game.out "$RIG_DIR"/p*/events.log "$RIG_DIR"/p[145]/armorlink.ini; then
  e2e_fail "the password as typed is in a file"
fi
e2e_log "private game test passed"
