#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Everyone starts at once: eight computer players without a display, started
# within one second of each other on one LAN, form one game of eight within
# 10 s of the last start, in each of five tries (the start order shuffled
# each time). Then a game hosted by the test peer, which speaks the original
# protocol, is still found and joined by copies started together.
# Args: $1 the armorlink binary, $2 the build folder holding data.dat.
# ROOM_TRIES=N, ROOM_COPIES=N and ROOM_WAIT=SECONDS change the tries, the
# copies and the wait after the last start (the bench): then every try is
# counted, none fails the script, and the peer's part is left out.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/rig.sh"

tries=${ROOM_TRIES:-5}
copies=${ROOM_COPIES:-8}
wait_s=${ROOM_WAIT:-10}
rig_init "$1" "$2" "$copies"
rig_peer_init "$2"

# in_play N: how many players copy N's log has in its game now: itself and
# those seen join since it last hosted, joined or moved, less those that
# left. (The log, not a SIGUSR1 report: a signal must not cut into a join.)
in_play() {
  awk '/^(hosting a game|joined the game|left its own game)/ { n = 1; next }
    /^player in slot [0-9] (joined|is here)$/ { n++ } / left \(slot [0-9]\)$/ { n-- } END { print n + 0 }' \
    "$RIG_DIR/p$1/game.out" 2>/dev/null
}
# games: one line per copy, "COPY COUNT".
games() {
  local i
  for i in $(seq 1 "$copies"); do echo "$i $(in_play "$i")"; done
}
# all_in_games SIZE: every copy reports SIZE players or more in its game.
all_in_games() {
  local i n
  for i in $(seq 1 "$copies"); do
    n=$(in_play "$i")
    [ "${n:-0}" -ge "$1" ] || return 1
  done
}
# formed_room SIZE: all copies in games of SIZE; with more than eight
# copies, eight in the game and every other one in its line.
formed_room() {
  [ "$copies" -le 8 ] && { all_in_games "$1"; return; }
  local i n playing=0 waiting=0
  for i in $(seq 1 "$copies"); do
    n=$(in_play "$i")
    if [ "${n:-0}" -ge 8 ]; then
      playing=$((playing + 1))
    elif grep -q "next in line" "$RIG_DIR/p$i/game.out" 2>/dev/null; then
      waiting=$((waiting + 1))
    fi
  done
  [ "$playing" -eq 8 ] && [ "$waiting" -eq $((copies - 8)) ]
}
stop_all() {
  local i
  for i in $(seq 1 "$copies"); do rig_running "$i" && kill -TERM "${RIG_GAME[$i]}"; done
  for i in $(seq 1 "$copies"); do rig_running "$i" && rig_wait_exit "$i" 10 >/dev/null; done
  return 0
}

formed=0
for try in $(seq 1 "$tries"); do
  # A random order, one start every 1/copies s: all within one second.
  order=$(seq 1 "$copies" | shuf)
  gap=$(awk -v n="$copies" 'BEGIN { printf "%.3f", 0.95 / n }')
  for i in $order; do
    : >"$RIG_DIR/p$i/game.out"
    rig_start_bot "$i" --bot easy
    sleep "$gap"
  done
  # Fewer than nine make one game of them all; more, one game of eight,
  # and the others wait in its line.
  size=$copies
  [ "$copies" -gt 8 ] && size=8
  if e2e_poll "$wait_s" formed_room "$size"; then
    formed=$((formed + 1))
    e2e_log "try $try: the game formed (order $(echo "$order" | tr '\n' ' '))"
  else
    e2e_log "try $try: not formed within $wait_s s of the last start: $(games | tr '\n' ';')"
    for i in $(seq 1 "$copies"); do e2e_log "copy $i: $(grep -v '^report\|^hit\|^lost' "$RIG_DIR/p$i/game.out" | tr '\n' '|')"; done
    [ -n "${ROOM_TRIES:-}" ] || e2e_fail "eight copies started together did not form one game"
  fi
  grep -h "^left its own game" "$RIG_DIR"/p*/game.out 2>/dev/null | sed 's/^/  moved: /' | head -n 3
  stop_all
done
if [ "$copies" -gt 8 ]; then
  echo "ROOM: $formed of $tries tries of $copies copies started within one second formed one game of 8 and a line of $((copies - 8)) within $wait_s s"
else
  echo "ROOM: $formed of $tries tries of $copies copies started within one second formed one game of $size within $wait_s s"
fi
[ -n "${ROOM_TRIES:-}" ] && exit 0

# The test peer hosts on copy 1 (and answers searches there, as any member
# of the original protocol does); copies 2 and 3 start together. It takes
# one joiner: one of them joins it, and the other, turned away, hosts.
stop_all
ip netns exec "$(rig_ns 1)" timeout 60 "$RIG_PEER_BIN" answer 17500 "$(rig_addr 1)" 17501 0 40 \
  >"$RIG_DIR/answer.out" 2>&1 &
disown "$!"
rig_peer 1 host 17501 Hostess 30 wait 40
sleep 0.5
for i in 2 3; do : >"$RIG_DIR/p$i/game.out"; done
rig_start_bot 2 --bot easy
sleep 0.5
rig_start_bot 3 --bot easy
rig_peer_wait_line 1 "HOSTING joiner=1" 15 || e2e_fail "nobody joined the peer's game: $(cat "$RIG_DIR/peer1.out" "$RIG_DIR/p2/game.out" "$RIG_DIR/p3/game.out")"
joined=$(grep -l "^joined the game at $(rig_addr 1) port 17501 as .* (slot 1)$" "$RIG_DIR/p2/game.out" "$RIG_DIR/p3/game.out" | wc -l)
[ "$joined" -eq 1 ] || e2e_fail "$joined copies say they joined the peer's game in slot 1"
for i in 2 3; do
  rig_log_wait "$i" "^(joined|hosting)" 15 || e2e_fail "copy $i neither joined nor hosts: $(cat "$RIG_DIR/p$i/game.out")"
done
e2e_log "the test peer's game was found and joined by copies started together"
stop_all
rig_peer_stop 1

# Two lone hosts: copy 5 starts with its cable out, finds nobody and hosts;
# copy 4 starts later, before the cable is back, and hosts too. Once they
# hear each other, the higher address (copy 5) moves to the lower, and no
# further: both then play in one game of two.
for i in 4 5; do : >"$RIG_DIR/p$i/game.out"; done
rig_link_down 5
rig_start_bot 5 --bot easy --name Upper
rig_log_wait 5 "^hosting a game" 20 || e2e_fail "copy 5 does not host alone: $(cat "$RIG_DIR/p5/game.out")"
rig_link_down 4
rig_start_bot 4 --bot easy --name Lower
rig_log_wait 4 "^hosting a game" 20 || e2e_fail "copy 4 does not host alone: $(cat "$RIG_DIR/p4/game.out")"
rig_link_up 4
rig_link_up 5
rig_log_wait 5 "^left its own game for the game at $(rig_addr 4) port 17501 as Upper \(slot 1\)$" 15 ||
  e2e_fail "the higher lone host did not move to the lower: $(cat "$RIG_DIR/p5/game.out")"
two_in_one() {
  [ "$(in_play 4)" -eq 2 ] && [ "$(in_play 5)" -eq 2 ]
}
e2e_poll 10 two_in_one || e2e_fail "the two lone hosts are not one game: $(in_play 4) and $(in_play 5) players"
sleep 4  # a few more lone-host rounds: nobody moves again
grep -q "^left its own game" "$RIG_DIR/p4/game.out" && e2e_fail "the lower host moved as well"
[ "$(grep -c "^left its own game" "$RIG_DIR/p5/game.out")" -eq 1 ] || e2e_fail "copy 5 moved more than once"
e2e_log "a lone host moved to the lower one: $(grep "^left its own game" "$RIG_DIR/p5/game.out")"
stop_all
e2e_log "one room, one game: passed"
