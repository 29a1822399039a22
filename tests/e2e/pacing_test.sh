#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The frame pacer holds the game to its "fps" setting. Played for about
# 3 s at fps=10 with the frame-interval log on, the copy draws at most 1.2
# frames per tenth of a second of the time its own log spans. A loaded
# machine only makes the frames fewer, so this cannot fail by chance; a
# main loop that no longer waits for its deadline draws many times more.
# Args: $1 the armorlink binary, $2 the build folder holding data.dat.
set -u
. "$(dirname "$0")/lib.sh"

fps=10
e2e_init "$1" "$2"
e2e_start_xvfb
echo "fps=$fps" >"$E2E_DIR/armorlink.ini"
export ARMORLINK_FRAME_INTERVALS=$E2E_DIR/intervals.log
e2e_start_game -s 127.0.0.1

# The name entry is paced too. It logs no frames, so its share of a core
# tells: at fps=10 a pass costs next to nothing, and a loop that does not
# wait takes a core's worth of CPU whenever it gets one. A loaded machine
# can only lower the share, so this cannot fail by chance.
e2e_poll 15 e2e_shows_name_entry "$E2E_DIR/name.png" || e2e_fail "no name entry screen"
ticks() { awk '{ print $14 + $15 }' "/proc/$E2E_GAME_PID/stat"; }
hz=$(getconf CLK_TCK)
t0=$(ticks)
s0=$(date +%s%N)
sleep 2
t1=$(ticks)
s1=$(date +%s%N)
share=$(awk -v t=$((t1 - t0)) -v hz="$hz" -v ns=$((s1 - s0)) 'BEGIN { printf "%d", 100 * t / hz / (ns / 1e9) }')
e2e_log "the name entry took $share % of a core at fps=$fps"
[ "$share" -lt 30 ] || e2e_fail "the name entry takes $share % of a core at fps=$fps: it does not wait"
e2e_type_name "Pacer"
e2e_key Return
e2e_poll 15 e2e_shows_playing "$E2E_DIR/game.png" || e2e_fail "no game screen after Enter"
sleep 3
e2e_quit

# One line per frame after the first: the microseconds from its start to
# the next one's. Their sum is the time the log spans.
read -r intervals span_us <<<"$(awk '{ n++; us += $1 } END { print n + 0, us + 0 }' "$E2E_DIR/intervals.log")"
[ "$intervals" -gt 0 ] || e2e_fail "the frame-interval log is empty"
allowed=$(awk -v us="$span_us" -v fps="$fps" 'BEGIN { print int(1.2 * fps * us / 1000000) + 1 }')
e2e_log "$intervals frame intervals over ${span_us} us at fps=$fps; at most $allowed allowed"
[ "$intervals" -le "$allowed" ] || e2e_fail "$intervals frames where the pace allows $allowed: the main loop does not wait"
e2e_log "PASS"
