#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Four players: a copy in a window hosts, two computer players and the test
# peer (the original protocol) join. Sixteen watchers without a window find
# the game on the LAN and follow it without a slot, and a seventeenth in a
# window starts watching with F4 on its name screen. Every player counts
# four players and 17 watching; every watcher sees the four players. The
# windowed watcher shows the host's tank where the host's own screen shows
# it, and on the big screen (B) at the same place, enlarged. After the
# host's /restart the windowed watcher's panel names match 2 at its foot
# as the host's does, whichever member feeds it.
# Args: $1 the armorlink binary, $2 the build folder holding data.dat.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/rig.sh"

WATCHERS=16
ALL=$((WATCHERS + 1))
rig_init "$1" "$2" 6
rig_peer_init "$2"
shots=$RIG_DIR/shots
mkdir -p "$shots"
host=$(rig_addr 1)

rig_start_playing 1 Cy
rig_start_bot 2 --bot easy --name Ann
rig_start_bot 3 --bot easy --name Bob
for i in 2 3; do
  rig_log_wait "$i" "^joined the game" 20 || e2e_fail "copy $i did not join: $(cat "$RIG_DIR/p$i/game.out")"
done
rig_peer 4 join "$host" 17501 Dee pos 150 150 wait 150
rig_peer_wait_line 4 "JOINED slot=3" 15 || e2e_fail "the peer did not join: $(cat "$RIG_DIR/peer4.out")"

# Every headless watcher in copy 5's namespace: a watcher listens on nothing.
pids=()
for w in $(seq 1 "$WATCHERS"); do
  mkdir -p "$RIG_DIR/p5/w$w"
  ln -s "$2/data.dat" "$RIG_DIR/p5/w$w/data.dat"
  (cd "$RIG_DIR/p5/w$w" && exec ip netns exec "$(rig_ns 5)" env -u DISPLAY \
    "$RIG_BIN" --watch --headless >"$RIG_DIR/p5/w$w/game.out" 2>&1) &
  pids+=("$!")
done
# The windowed watcher: F4 on the name screen.
rig_start_game 6
rig_key 6 F4
rig_log_wait 6 "watching the game at $host through" 20 ||
  e2e_fail "F4 did not start watching: $(cat "$RIG_DIR/p6/game.out")"

four='0 Cy; 1 (Ann|Bob); 2 (Ann|Bob); 3 Dee; 4 players'
sees_all() {
  local w
  for w in $(seq 1 "$WATCHERS"); do
    grep -Eq "^players: $four, $ALL watching$" "$RIG_DIR/p5/w$w/game.out" || return 1
  done
}
e2e_poll 30 sees_all || e2e_fail "not every watcher saw four players and $ALL watching: $(tail -n 2 "$RIG_DIR"/p5/w*/game.out)"
e2e_log "all $WATCHERS headless watchers see Cy, Ann, Bob, Dee and $ALL watching"
bots_count() { grep -q "^4 players, $ALL watching$" "$RIG_DIR/p2/game.out" && grep -q "^4 players, $ALL watching$" "$RIG_DIR/p3/game.out"; }
e2e_poll 10 bots_count || e2e_fail "a computer player does not count 4 players and $ALL watching: $(grep watching "$RIG_DIR"/p[23]/game.out | tail -n 4)"

# The host's panel: four players listed, and the count of watchers at its foot.
lists_four() {
  local s
  rig_screenshot 1 "$shots/host.png"
  for s in 0 1 2 3; do [ "$(e2e_panel_row "$shots/host.png" "$s")" -ge 30 ] || return 1; done
  [ "$(e2e_count_near "$shots/host.png" 120x15+620+487 255 255 255 40)" -ge 20 ]
}
e2e_poll 10 lists_four || e2e_fail "the host's panel does not list four players with the watchers' count"
e2e_log "the players count four players and $ALL watching"

# The host's tank (blue, slot 0) stands still: the watcher shows it where
# the host's screen does.
near() { [ "$1" != none ] && [ "$2" != none ] && [ "${1% *}" -ge $((${2% *} - $3)) ] && [ "${1% *}" -le $((${2% *} + $3)) ] &&
  [ "${1#* }" -ge $((${2#* } - $3)) ] && [ "${1#* }" -le $((${2#* } + $3)) ]; }
same_place() {
  rig_screenshot 1 "$shots/host.png"
  rig_screenshot 6 "$shots/watcher.png"
  mine=$(e2e_blue_centre "$shots/host.png" 1)
  seen=$(e2e_blue_centre "$shots/watcher.png" 1)
  near "$seen" "$mine" 4
}
e2e_poll 10 same_place || e2e_fail "the watcher shows the host's tank at $seen, the host at $mine"
e2e_log "the windowed watcher shows the host's tank at $seen, where the host has it ($mine)"

# The match at the panel's foot ("Match 2, first to 10 hits"), the same on both.
rig_type 1 "/restart"
rig_key 1 Return
same_match() {
  rig_screenshot 1 "$shots/host.png"
  rig_screenshot 6 "$shots/watcher.png"
  ! e2e_differs "$shots/host.png" "$shots/watcher.png" 180x14+615+503
}
e2e_poll 5 sh -c "grep -q ' match 2 begins$' '$RIG_DIR/p1/events.log'" ||
  e2e_fail "the host's /restart began no match 2: $(tail -n 3 "$RIG_DIR/p1/events.log")"
feeder=$(sed -n "s/^armorlink: watching the game at $host through //p" "$RIG_DIR/p6/game.out" | tail -n 1)
e2e_poll 10 same_match || e2e_fail "the watcher fed by $feeder names another match than the host's panel does"
e2e_log "the windowed watcher, fed by $feeder, names match 2 as the host does"

# The big screen: the arena over the window, 1.2 times as large.
rig_key 6 b
big_place() {
  # The host's tank may have been hit and come back elsewhere meanwhile.
  rig_screenshot 1 "$shots/host.png"
  mine=$(e2e_blue_centre "$shots/host.png" 1)
  [ "$mine" != none ] || return 1
  rig_screenshot 6 "$shots/big.png"
  # The whole 720x600 arena, where the players' screen has the panel too.
  big=$("$E2E_CONVERT" "$shots/big.png" -crop 720x600+0+0 +repage -depth 8 txt:- | sed -n '2,$p' |
    sed -E 's/^([0-9]+),([0-9]+): \(([0-9.]+),([0-9.]+),([0-9.]+).*/\1 \2 \3 \4 \5/' |
    awk '$5 > 120 && $3 < 90 && $4 < 90 && $5 > $3 + 60 && $4 < $3 + 12 { n++; sx += $1; sy += $2 }
         END { if (n < 20) print "none"; else printf "%d %d\n", sx / n, sy / n }')
  near "$big" "$(((${mine% *} - 5) * 6 / 5)) $(((${mine#* } - 5) * 6 / 5))" 12
}
e2e_poll 10 big_place || e2e_fail "the big screen shows the host's tank at $big (the host has it at $mine)"
e2e_log "the big screen shows the host's tank at $big, enlarged from $mine"

# The tanks a watcher shows move as the computer players drive.
moving() { [ "$(grep -E "^tanks: " "$RIG_DIR/p5/w1/game.out" | sort -u | wc -l)" -ge 3 ]; }
e2e_poll 15 moving || e2e_fail "the watcher's tanks do not move: $(grep tanks "$RIG_DIR/p5/w1/game.out" | tail -n 5)"

# The players' game kept its four players: no watcher took a slot.
grep -Eq "player in slot (4|5)" "$RIG_DIR/p2/game.out" && e2e_fail "a watcher took a slot: $(cat "$RIG_DIR/p2/game.out")"

# A watcher that stops is dropped: the count falls on the others.
kill -TERM "${pids[0]}"
fewer() { grep -Eq "^players: $four, $WATCHERS watching$" "$RIG_DIR/p5/w2/game.out"; }
e2e_poll 15 fewer || e2e_fail "the count did not fall when a watcher left: $(tail -n 3 "$RIG_DIR/p5/w2/game.out")"
e2e_log "a watcher that left is counted out"
for p in "${pids[@]}"; do kill -TERM "$p" 2>/dev/null; done
for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
ls "$RIG_DIR"/p5/w2/replays/*.alr >/dev/null 2>&1 || e2e_fail "the watcher kept no recording"
e2e_log "watching: passed"
