#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# /kick and /ban typed on the host, a window under Xvfb driven with
# xdotool, with two computer players in the game. Each removal reaches
# the other player's copy (its feed and its slots) and the removed copy,
# which says why (on its standard error, in its events.log and in its
# standard output's log); the removed copy is refused again at the host's door
# with a line saying for how long, until /unban lifts the kick's while
# and, after the ban, the ban on its address. The host's recording, played
# again with the hook that saves every frame its player took a picture of,
# gives the pictures of play byte for byte: the feed's lines of each
# removal, ban and lift as play showed them.
# Args: $1 the armorlink binary, $2 the build folder holding data.dat.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/rig.sh"

rig_init "$1" "$2" 3
host=$(rig_addr 1)
bob=$(rig_addr 2)
log() { cat "$RIG_DIR/p$1/game.out"; }
expect() {
  rig_log_wait "$1" "$2" "${3:-10}" || e2e_fail "copy $1 has no line '$2': $(log "$1")"
}
hosts_log() {
  for _ in $(seq 1 100); do
    grep -Eq "$1" "$RIG_DIR/p1/events.log" 2>/dev/null && return 0
    sleep 0.1
  done
  e2e_fail "the host's events.log has no line '$1': $(cat "$RIG_DIR/p1/events.log")"
}
command() {
  rig_type 1 "$1"
  rig_key 1 Return
}
bmps() { find "$RIG_DIR/p1" -maxdepth 1 -name 'screen*.bmp' | wc -l; }
has_bmps() { [ "$(bmps)" -ge "$1" ]; }
# A picture of the host's feed as it stands, saved by the game itself (a
# press may be seen in more than one frame: each saves one).
picture() {
  local before
  before=$(bmps)
  rig_key 1 Print
  e2e_poll 5 has_bmps $((before + 1)) || e2e_fail "the host saved no picture for Print"
}
bob_joins() {
  rig_start_bot 2 --bot easy --name Bob -s "$host"
  expect 2 "^joined the game at $host port 17501 as Bob \(slot 1\)$" 15
  if rig_running 3; then expect 3 "^player in slot 1 joined$"; fi
}
bob_stops() {
  kill -TERM "${RIG_GAME[2]}"
  rig_wait_exit 2 10 >/dev/null
}
bob_refused() {
  rig_start_bot 2 --bot easy --name Bob -s "$host"
  expect 2 "banned from the game at $host port 17501 for 1 more minutes" 15
  grep -q "^joined the game at $host" "$RIG_DIR/p2/game.out" && e2e_fail "a banned copy joined: $(log 2)"
  hosts_log "admission: refused a banned copy from $bob"
  bob_stops
}

rig_start_playing 1 Host -s "$host"
bob_joins
rig_start_bot 3 --bot easy --name Cy -s "$host"
expect 3 "^joined the game at $host port 17501 as Cy \(slot 2\)$" 15
sleep 1
e2e_log "the host in a window and two computer players"

command "/kick 2"
expect 2 "removed from the game by the organiser"
# Its standard output's log too (game.out holds both: standard error
# says "armorlink: ..."), from the fresh feed of the game it hosts now.
expect 2 "^news: removed from the game by the organiser$"
expect 3 "news: 1 Host removed 2 Bob$"
expect 3 "^Bob left \(slot 1\)$"
hosts_log "you removed 2 Bob$"
hosts_log "command: /kick 2$"
picture
rig_screenshot 1 "$RIG_DIR/kicked.png"
for _ in $(seq 1 50); do
  grep -q "removed from the game by the organiser$" "$RIG_DIR/p2/events.log" && break
  sleep 0.1
done
grep -q "removed from the game by the organiser$" "$RIG_DIR/p2/events.log" ||
  e2e_fail "the removed copy's events.log does not say why: $(cat "$RIG_DIR/p2/events.log")"
bob_stops
bob_refused
e2e_log "/kick: removed from every copy, and kept out for its while"

command "/unban"
hosts_log "you lifted every ban$"
expect 3 "news: 1 Host lifted every ban$"
picture
bob_joins
command "/ban 2 1"
expect 2 "banned from this game for 1 minutes"
expect 2 "^news: banned from this game for 1 minutes$"
expect 3 "news: 1 Host banned 2 Bob for 1 min$"
hosts_log "you banned 2 Bob for 1 min$"
picture
bob_stops
bob_refused
e2e_log "/ban: removed, and refused again while it lasts"

command "/unban $bob"
hosts_log "you lifted the ban on $bob$"
picture
bob_joins
rig_quit_all 1

# The replay, eight times as fast: the same pictures.
shots=$(bmps)
mkdir -p "$RIG_DIR/p1/live"
mv "$RIG_DIR/p1"/screen*.bmp "$RIG_DIR/p1/live/"
ARMORLINK_REPLAY_SCREENSHOTS=1 rig_start_game 1 --replay
rig_key 1 plus plus plus
e2e_poll 30 has_bmps "$shots" || e2e_fail "the host's replay saved $(bmps) of $shots pictures"
for n in $(seq 0 $((shots - 1))); do
  name=$(printf 'screen%05d.bmp' "$n")
  cmp -s "$RIG_DIR/p1/live/$name" "$RIG_DIR/p1/$name" ||
    e2e_fail "the host's replayed $name differs from the one taken in play"
done
rig_quit_all 1
e2e_log "the host's replay showed the feed of play in its $shots pictures"
e2e_log "kick and ban test passed"
