#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Ready mode on three copies. Copy 1 (Ann, a window) hosts with ready=1;
# two computer players (copies 2 and 3) and a copy of the original
# protocol (the test peer, copy 4) join. The match waits: Ann's arena
# shows the board ("Waiting for players", "Press R when ready", the
# count), nobody fires, and the match's clock stands. The computer players
# are ready by themselves, the peer is counted ready: once Ann presses R
# the countdown runs on every screen (a large number that changes over
# the arena), and then match 1 begins on all three copies, after the
# countdown and not before. The peer was sent nothing of it. A watcher in
# a window (copy 5) watches through the keeper itself: its panel's foot
# names the match as Ann's does, its arena shows the board, and its big
# screen (B) shows the board, then the countdown, then neither.
# Args: $1 the armorlink binary, $2 the build folder holding data.dat.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/rig.sh"

RIG_PEER_TIMEOUT=60
rig_init "$1" "$2" 5
rig_peer_init "$2"
shots=$RIG_DIR/shots
mkdir -p "$shots"
host=$(rig_addr 1)

# The board's title; the left of its line "Press R when ready", where the
# countdown has nothing; the countdown's number.
title_box=360x36+125+150
press_box=70x26+185+195
digit_box=40x60+285+205
# The big screen's board over its enlarged arena: the title, the count of
# those ready (the countdown has nothing there), the countdown's number.
big_title_box=300x32+210+170
big_count_box=140x26+290+214
big_digit_box=60x72+330+256
# The panel's foot: "Match 1, first to 10 hits".
match_line=180x14+615+503
whites() { e2e_count_near "$1" "$2" 255 255 255 8; }
# A board's line is some 400 to 700 white pixels in its box; a tank that
# drives through one brings its white number, some 30.
shot() { rig_screenshot 1 "$shots/$1.png"; }
wshot() { rig_screenshot 5 "$shots/$1.png"; }
# The watcher names the match as Ann does, and shows the board.
watcher_waits() { shot "host_$1" && wshot "$1" && ! e2e_differs "$shots/host_$1.png" "$shots/$1.png" "$match_line" &&
  [ "$(whites "$shots/$1.png" "$title_box")" -ge 300 ]; }
big_waiting() { wshot "$1" && [ "$(whites "$shots/$1.png" "$big_title_box")" -ge 600 ] &&
  [ "$(whites "$shots/$1.png" "$big_count_box")" -ge 200 ]; }
big_counting() { wshot "$1" && [ "$(whites "$shots/$1.png" "$big_digit_box")" -ge 300 ] &&
  [ "$(whites "$shots/$1.png" "$big_count_box")" -lt 200 ]; }
big_gone() { wshot "$1" && [ "$(whites "$shots/$1.png" "$big_title_box")" -lt 100 ] &&
  [ "$(whites "$shots/$1.png" "$big_digit_box")" -lt 100 ]; }
waiting() { shot "$1" && [ "$(whites "$shots/$1.png" "$title_box")" -ge 300 ] &&
  [ "$(whites "$shots/$1.png" "$press_box")" -ge 100 ]; }
counting() { shot "$1" && [ "$(whites "$shots/$1.png" "$digit_box")" -ge 400 ] &&
  [ "$(whites "$shots/$1.png" "$press_box")" -lt 100 ]; }
board_gone() { shot "$1" && [ "$(whites "$shots/$1.png" "$title_box")" -lt 100 ] &&
  [ "$(whites "$shots/$1.png" "$digit_box")" -lt 100 ]; }
events() { cat "$RIG_DIR/p1/events.log" 2>/dev/null; }

printf 'ready=1\n' >"$RIG_DIR/p1/armorlink.ini"
rig_start_playing 1 Ann
for i in 2 3; do rig_start_bot "$i" --bot easy --name "Bot$i" -s "$host"; done
for i in 2 3; do
  rig_log_wait "$i" "^joined the game at" 20 || e2e_fail "copy $i does not join: $(cat "$RIG_DIR/p$i/game.out")"
done
rig_peer 4 join "$host" 17501 Oldtimer pos 40 40 wait 40
rig_peer_wait_line 4 "JOINED" 10 || e2e_fail "the peer did not join: $(cat "$RIG_DIR/peer4.out")"
# Every member serves nobody yet: the watcher takes the host, which keeps the match.
rig_start_game 5 --watch "$host"
rig_log_wait 5 "watching the game at $host through $host\$" 20 ||
  e2e_fail "the watcher does not watch through the keeper: $(cat "$RIG_DIR/p5/game.out")"

for i in 2 3; do
  rig_log_wait "$i" "^match 1 waits for its players" 10 ||
    e2e_fail "copy $i does not wait: $(grep -E '^(match|news)' "$RIG_DIR/p$i/game.out")"
done
e2e_poll 10 waiting wait1 || e2e_fail "Ann's arena shows no board while the match waits"
# Long enough for the peer to count as a copy that cannot say it is ready.
sleep 4
waiting wait2 || e2e_fail "the board went before anyone pressed R"
grep -q "begins" "$RIG_DIR/p2/game.out" "$RIG_DIR/p3/game.out" &&
  e2e_fail "a match began before Ann was ready: $(grep -h begins "$RIG_DIR"/p[23]/game.out)"
# The match's clock (the panel's foot) stands while it waits.
e2e_differs "$shots/wait1.png" "$shots/wait2.png" 180x20+615+520 &&
  e2e_fail "the match's clock ran while the match waited"
events | grep -q "waiting for players: press R when ready" || e2e_fail "Ann's events.log does not say the match waits"
e2e_log "the match waits on all three copies; the clock stands"
e2e_poll 10 watcher_waits watch1 ||
  e2e_fail "the keeper's watcher does not name the match as Ann does, or shows no board ($(whites "$shots/watch1.png" "$title_box") white in the title)"
rig_key 5 b
e2e_poll 10 big_waiting big1 || e2e_fail "the watcher's big screen shows no board"
e2e_log "the keeper's watcher names match 1 as Ann does; its arena and its big screen show the board"

rig_key 1 r
e2e_poll 10 counting count1 || e2e_fail "no countdown on Ann's screen after R"
# Both screens at once: the countdown lasts 5 s, and one seen late on the
# big screen would leave too little of it for the second look.
both_counting() { counting count1 && big_counting big2; }
e2e_poll 5 both_counting || e2e_fail "no countdown on the watcher's big screen"
sleep 1.2
counting count2 || e2e_fail "the countdown went within 1.2 s"
big_counting big3 || e2e_fail "the countdown went from the big screen within 1.2 s"
e2e_differs "$shots/count1.png" "$shots/count2.png" "$digit_box" || e2e_fail "the countdown's number did not change"
e2e_differs "$shots/big2.png" "$shots/big3.png" "$big_digit_box" || e2e_fail "the big screen's number did not change"
for i in 2 3; do
  rig_log_wait "$i" "^news: match 1 begins in 5 s" 5 || e2e_fail "copy $i shows no countdown"
done
e2e_log "R pressed: the countdown runs"

e2e_poll 10 board_gone playing || e2e_fail "the board stayed after the countdown"
e2e_poll 5 big_gone big4 || e2e_fail "the board stayed on the big screen after the countdown"
for i in 2 3; do
  rig_log_wait "$i" "^match 1 begins" 5 || e2e_fail "match 1 did not begin on copy $i"
  # It began after its countdown, never before.
  order=$(grep -nE "^(news: match 1 begins in|match 1 begins)" "$RIG_DIR/p$i/game.out" | head -n 2 | cut -d: -f2-)
  [ "$(echo "$order" | head -n 1)" = "news: match 1 begins in 5 s" ] || e2e_fail "copy $i began before its countdown: $order"
done
e2e_poll 5 sh -c "grep -q ' match 1 begins$' '$RIG_DIR/p1/events.log'" || e2e_fail "match 1 did not begin on Ann's copy: $(events)"
sleep 2
e2e_differs "$shots/playing.png" "$(shot clock && echo "$shots/clock.png")" 180x20+615+520 ||
  e2e_fail "the match's clock stands after the start"
e2e_log "match 1 began on all three copies after the countdown; its clock runs"

# The peer skipped each copy's announcement (22 or 27 bytes, once per
# connection) and got nothing of ready mode.
skips=$(grep -E " RX [0-9]+ SKIPPED" "$RIG_DIR/peer4.out")
if echo "$skips" | grep -Eqv " SKIPPED (22|27)$"; then
  e2e_fail "the peer was sent more than the announcement: $skips"
fi
rig_peer_stop 4
rig_quit_all 1 5
e2e_log "ready test passed"
