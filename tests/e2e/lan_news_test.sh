#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# What happened, told. Copy 1 (Ann, a window) hosts; a scripted peer (Carl,
# copy 4) joins, hits Ann, says a long line and leaves. Ann's feed shows a
# line at the join and at the leave, gone a few seconds later; the board that replaces the arena while Ann is dead names the
# hitter and counts down; the long chat line wraps onto two rows inside the
# chat box and fades away. Then two headless copies join (Bob, Dan), Carl
# comes back and hits Bob, and Ann leaves: the headless copies' logs carry
# the feed's lines, word for word, for the join, the hit, the leave and
# the host's change.
# Args: $1 the armorlink binary, $2 the build folder holding data.dat.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/rig.sh"

rig_init "$1" "$2" 4
rig_peer_init "$2"
shots=$RIG_DIR/shots
mkdir -p "$shots"
host=$(rig_addr 1)

feed_box=390x86+8+6
# feed_lit IMAGE: the white pixels where the feed's lines go, more than
# the arena itself has there (an obstacle may have some).
feed_lit() { echo $(($(e2e_count_near "$1" "$feed_box" 255 255 255 30) - arena_white)); }
shot() { rig_screenshot 1 "$shots/$1.png"; }
shows_feed() { shot "$1" && [ "$(feed_lit "$shots/$1.png")" -ge 40 ]; }
feed_clear() { shot "$1" && [ "$(feed_lit "$shots/$1.png")" -lt 5 ]; }
dead() { shot "$1" && [ "$(e2e_count_near "$shots/$1.png" 300x200+150+250 0 0 0 8)" -gt 50000 ]; }

rig_start_playing 1 Ann
arena_white=0
sleep 1
shot before
arena_white=$(feed_lit "$shots/before.png")
e2e_log "Ann plays alone; the arena has $arena_white white pixels under the feed"

rig_peer_script 4 join "$host" 17501 Carl flags 1 pos 500 400 facing 1
rig_peer_wait_line 4 "JOINED slot=1" 15 || e2e_fail "the peer could not join: $(cat "$RIG_DIR/peer4.out")"
e2e_poll 10 shows_feed joined || e2e_fail "no feed line when Carl joined"
e2e_poll 15 feed_clear join_faded || e2e_fail "the join's line did not fade away"
e2e_log "a line at the join, faded away"

# The hit counted as its shot ends, as an honest shooter counts it.
rig_peer_say 4 "kill 0"
e2e_poll 10 dead board1 || e2e_fail "Ann's tank was not hit"
# The board's line naming the hitter, and its count going down.
hitter=$(e2e_count_near "$shots/board1.png" 500x26+50+400 255 255 255 60)
[ "$hitter" -ge 50 ] || e2e_fail "the board names nobody ($hitter pixels)"
sleep 1.2
dead board2 || e2e_fail "the board went within 1.2 s"
e2e_differs "$shots/board1.png" "$shots/board2.png" 400x34+100+460 || e2e_fail "the board's count did not change"
e2e_log "the board named the hitter and counted down"

long="wrap this line round the box please $(printf 'word %.0s' $(seq 1 12))end"
rig_peer_say 4 "chat $long"
row1=590x14+8+555
row2=590x14+8+570
wrapped() {
  shot chat && e2e_differs "$shots/before.png" "$shots/chat.png" "$row1" &&
    e2e_differs "$shots/before.png" "$shots/chat.png" "$row2"
}
e2e_poll 10 wrapped || e2e_fail "the long chat line does not fill two rows"
e2e_differs "$shots/before.png" "$shots/chat.png" 6x90+600+510 && e2e_fail "the chat line runs past the box's edge"
chat_at=$(date +%s)
e2e_log "the long line wraps onto two rows inside the box"

rig_peer_say 4 "quit"
e2e_poll 10 shows_feed left || e2e_fail "no feed line when Carl left"
e2e_log "a line at the leave"

# Fading, then gone: 14 s after it came the line dims, by 20 s it is gone.
sleep $((chat_at + 16 - $(date +%s)))
shot dim
e2e_differs "$shots/chat.png" "$shots/dim.png" "$row2" || e2e_fail "the chat line did not fade"
e2e_differs "$shots/before.png" "$shots/dim.png" "$row2" || e2e_fail "the chat line was gone at 16 s"
chat_gone() {
  shot gone && ! e2e_differs "$shots/before.png" "$shots/gone.png" "$row1" &&
    ! e2e_differs "$shots/before.png" "$shots/gone.png" "$row2"
}
e2e_poll 10 chat_gone || e2e_fail "the chat line was still there 26 s after it came"
e2e_log "the chat line faded, then went"

# The headless copies' logs, word for word. Carl's hit on Bob is sent
# until it lands on a live tank (a computer tank may have just hit Bob).
rig_start_bot 2 --bot easy --name Bob -s "$host"
rig_log_wait 2 "^joined the game" 30 || e2e_fail "Bob did not join: $(cat "$RIG_DIR/p2/game.out")"
rig_start_bot 3 --bot easy --name Dan -s "$host"
rig_log_wait 3 "^joined the game" 30 || e2e_fail "Dan did not join: $(cat "$RIG_DIR/p3/game.out")"
rig_log_wait 2 "^news: 3 Dan joined$" 10 || e2e_fail "Bob's log has no join line: $(cat "$RIG_DIR/p2/game.out")"
rig_peer_stop 4
rig_peer_script 4 join "$host" 17501 Carl flags 1 pos 300 250 facing 1
rig_peer_wait_line 4 "JOINED slot=3" 15 || e2e_fail "the peer could not join again: $(cat "$RIG_DIR/peer4.out")"
for _ in 1 2 3 4; do
  rig_peer_say 4 "wait 1"
  rig_peer_say 4 "kill 1"
  rig_log_wait 3 "^news: 4 Carl hit 2 Bob$" 6 && break
done
rig_log_wait 3 "^news: 4 Carl hit 2 Bob$" 1 || e2e_fail "Dan's log has no hit line: $(cat "$RIG_DIR/p3/game.out")"
rig_log_wait 2 "^news: 4 Carl hit you$" 5 || e2e_fail "Bob's log does not say he was hit: $(cat "$RIG_DIR/p2/game.out")"
rig_peer_say 4 "quit"
rig_log_wait 3 "^news: 4 Carl left$" 10 || e2e_fail "Dan's log has no leave line: $(cat "$RIG_DIR/p3/game.out")"
e2e_log "the headless copies log the join, the hit and the leave"

rig_quit_all 1
rig_log_wait 3 "^news: the host left: 2 Bob hosts now$" 20 ||
  e2e_fail "Dan's log does not tell the host's change: $(cat "$RIG_DIR/p3/game.out")"
rig_log_wait 2 "^news: the host left: you host now$" 5 ||
  e2e_fail "Bob's log does not say he hosts now: $(cat "$RIG_DIR/p2/game.out")"
grep -q "^news: 1 Ann left$" "$RIG_DIR/p3/game.out" || e2e_fail "Dan's log has no line for Ann leaving"
e2e_log "the host's leaving and the new host are told"
e2e_log "LAN news test passed"
