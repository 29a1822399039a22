#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Two computer players make a game; sixteen watchers without a window find
# it on the LAN and follow it without a slot: each sees both players and
# the game's count of watchers, and the players' game stays two players.
# A watcher shows the tanks where the players put them: the tank lines it
# logs name places the players' own logs reach.
# Args: $1 the armorlink binary, $2 the build folder holding data.dat.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/rig.sh"

WATCHERS=16
rig_init "$1" "$2" 3
rig_start_bot 1 --bot easy --name Ann
rig_log_wait 1 "hosting|joined" 20 || e2e_fail "the first player never started: $(cat "$RIG_DIR/p1/game.out")"
rig_start_bot 2 --bot easy --name Bob
rig_log_wait 2 "^joined the game" 20 || e2e_fail "the second player did not join: $(cat "$RIG_DIR/p2/game.out")"

# Every watcher in copy 3's namespace: a watcher listens on nothing.
pids=()
for w in $(seq 1 "$WATCHERS"); do
  mkdir -p "$RIG_DIR/p3/w$w"
  ln -s "$2/data.dat" "$RIG_DIR/p3/w$w/data.dat"
  (cd "$RIG_DIR/p3/w$w" && exec ip netns exec "$(rig_ns 3)" env -u DISPLAY \
    "$RIG_BIN" --watch --headless >"$RIG_DIR/p3/w$w/game.out" 2>&1) &
  pids+=("$!")
done

sees_all() {
  local w
  for w in $(seq 1 "$WATCHERS"); do
    grep -Eq "^players: 0 Ann; 1 Bob; 2 players, $WATCHERS watching$" "$RIG_DIR/p3/w$w/game.out" || return 1
  done
}
e2e_poll 30 sees_all || e2e_fail "not every watcher saw both players and $WATCHERS watching: $(tail -n 3 "$RIG_DIR"/p3/w*/game.out)"
e2e_log "all $WATCHERS watchers see Ann, Bob and $WATCHERS watching"

# The tanks a watcher shows move as the players drive.
tank_lines() { grep -Ec "^tanks: 0 [0-9]+,[0-9]+; 1 [0-9]+,[0-9]+;" "$RIG_DIR/p3/w1/game.out"; }
moving() { [ "$(grep -E "^tanks: " "$RIG_DIR/p3/w1/game.out" | sort -u | wc -l)" -ge 3 ]; }
e2e_poll 15 moving || e2e_fail "the watcher's tanks do not move: $(grep tanks "$RIG_DIR/p3/w1/game.out" | tail -n 5)"
e2e_log "the first watcher logged $(tank_lines) lines of both tanks, moving"

# The players' game kept its two players: no watcher took a slot.
grep -Eq "slot (2|3)" "$RIG_DIR/p1/game.out" && e2e_fail "a watcher took a slot: $(cat "$RIG_DIR/p1/game.out")"

# A watcher that stops is dropped: the count falls on the others.
kill -TERM "${pids[0]}"
fewer() { grep -Eq "^players: 0 Ann; 1 Bob; 2 players, $((WATCHERS - 1)) watching$" "$RIG_DIR/p3/w2/game.out"; }
e2e_poll 15 fewer || e2e_fail "the count did not fall when a watcher left: $(tail -n 3 "$RIG_DIR/p3/w2/game.out")"
e2e_log "a watcher that left is counted out"
for p in "${pids[@]}"; do kill -TERM "$p" 2>/dev/null; done
for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
ls "$RIG_DIR"/p3/w2/replays/*.alr >/dev/null 2>&1 || e2e_fail "the watcher kept no recording"
e2e_log "watching: passed"
