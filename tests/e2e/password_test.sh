#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# A private game. Copy 1 hosts with password= in its settings, which the
# first start puts back as its key. At its door: a computer player without
# a password and one with a wrong one are refused, each with its line, and
# leave; the test peer, which speaks only the original protocol and cannot
# answer, is closed; a computer player with the right password joins, and
# both copies list each other. Headless watchers: one without a password
# and one with a wrong one are refused and leave, one with the right one
# sees both players. A windowed copy without a password asks for it: a
# wrong one typed shows the refusal over the prompt, Escape goes back to
# the name screen, and from there the right one plays. The password as
# typed reaches no file but the ones it was typed into, and those only
# until the first start, and never the screen.
# Args: $1 the armorlink binary, $2 the build folder holding data.dat.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/rig.sh"

rig_init "$1" "$2" 6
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

# A player at a window types it: a wrong one first (each key a star),
# then the right one.
shots=$RIG_DIR/shots
mkdir -p "$shots"
asked() {
  local n
  n=$(grep -c "is private: asking for its password" "$RIG_DIR/p6/events.log" 2>/dev/null)
  [ "${n:-0}" -ge "$1" ]
}
rig_start_game 6 -s "$host"
rig_type_name 6 Typist
# Not rig_press_enter: the password screen looks like the name screen to
# it, and its further Enters would land there. A lost Enter is pressed
# again (three times at most).
for _ in 1 2 3; do
  rig_key 6 Return
  e2e_poll 8 asked 1 && break
done
asked 1 || e2e_fail "copy 6 did not ask for the password: $(log 6)"
rig_screenshot 6 "$shots/asked.png"
rig_type 6 "tank partx"
rig_screenshot 6 "$shots/typed.png"
rig_key 6 Return
e2e_poll 15 asked 2 || e2e_fail "copy 6 did not ask again after the wrong password: $(log 6)"
rig_log_wait 1 "refused a wrong password from $(rig_addr 6)" 10 || e2e_fail "the host did not refuse copy 6: $(log 1)"
sleep 0.5
rig_screenshot 6 "$shots/refused.png"
e2e_differs "$shots/asked.png" "$shots/refused.png" 760x40+20+150 ||
  e2e_fail "the window shows no refusal over the prompt"
# The typed line's band holds stars, not letters: any ten characters
# look the same there.
rig_type 6 "aaaaaaaaaa"
rig_screenshot 6 "$shots/retyped.png"
e2e_differs "$shots/typed.png" "$shots/retyped.png" 300x50+305+275 &&
  e2e_fail "the prompt shows what was typed, not stars"
e2e_differs "$shots/asked.png" "$shots/retyped.png" 300x50+305+275 || e2e_fail "the prompt shows nothing typed"
# Escape goes back to the name screen; Enter there searches and asks anew.
# The name screen has nothing where the prompt says the game is private.
private_line() { e2e_count_near "$1" 600x30+100+205 255 255 255 30; }
[ "$(private_line "$shots/refused.png")" -gt 200 ] || e2e_fail "the prompt does not say the game is private"
on_name_screen() {
  rig_screenshot 6 "$shots/back.png" && e2e_is_name_entry "$shots/back.png" && e2e_name_shown "$shots/back.png" &&
    [ "$(private_line "$shots/back.png")" -lt 50 ]
}
rig_key 6 Escape
e2e_poll 10 on_name_screen || e2e_fail "Escape on the password screen did not go back to the name screen"
for _ in 1 2 3; do
  rig_key 6 Return
  e2e_poll 8 asked 3 && break
done
asked 3 || e2e_fail "copy 6 did not ask again after going back: $(log 6)"
rig_type 6 "$secret"
rig_key 6 Return
rig_wait_playing 6 20 || e2e_fail "copy 6 does not play after the right password: $(log 6)"
rig_log_wait 1 "^player in slot 2 joined$" 10 || e2e_fail "the host does not list copy 6: $(log 1)"
e2e_log "a windowed copy asks, shows a wrong password's refusal, and plays with the right one"
rig_quit_all 6

for i in 1 4 5; do
  grep -q "^password=key:[0-9a-f]\{64\}$" "$RIG_DIR/p$i/armorlink.ini" || e2e_fail "copy $i's settings do not keep the key"
done
# The typed one is kept nowhere: copy 6's settings still have no password.
grep -q "^password=." "$RIG_DIR/p6/armorlink.ini" 2>/dev/null && e2e_fail "copy 6 kept the typed password"
if grep -rl -e "$secret" -e "tank partx" "$RIG_DIR"/p*/game.out "$RIG_DIR"/p*/events.log "$RIG_DIR"/p1/armorlink.ini "$RIG_DIR"/p4/armorlink.ini \
  "$RIG_DIR"/p5/armorlink.ini "$RIG_DIR"/p6/armorlink.ini; then
  e2e_fail "the password as typed is in a file"
fi
e2e_log "private game test passed"
