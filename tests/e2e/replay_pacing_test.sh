#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The replay viewer is paced like play: paused, and at the recording's
# end, where nothing moves, it takes next to nothing of a core. A short
# practice game is recorded and played back at fps=10; the viewer's share
# of a core over a few seconds, paused and then at the end, stays under
# 4 %. A viewer that redraws every millisecond takes about 10 %, whatever
# fps says. A loaded machine can only lower the share, so this cannot fail
# by chance.
# Args: $1 the armorlink binary, $2 the build folder holding data.dat.
set -u
. "$(dirname "$0")/lib.sh"

fps=${REPLAY_PACING_FPS:-10}
limit=4
e2e_init "$1" "$2"
e2e_start_xvfb
cd "$E2E_DIR" || e2e_fail "no working folder"
echo "fps=$fps" >armorlink.ini

e2e_start_game -p 1
e2e_poll 15 e2e_shows_name_entry "$E2E_DIR/name.png" || e2e_fail "no name entry screen"
e2e_type_name "Pacer"
e2e_key Return
e2e_poll 15 e2e_shows_playing "$E2E_DIR/play.png" || e2e_fail "no game screen after Enter"
e2e_hold Right 1
e2e_quit
[ "$(find replays -name '*.alr' | wc -l)" -eq 1 ] || e2e_fail "the game left no recording"

# share SECONDS: the viewer's CPU time over that many seconds, in percent
# of one core.
hz=$(getconf CLK_TCK)
share() {
  local t0 t1 s0 s1
  t0=$(awk '{ print $14 + $15 }' "/proc/$E2E_GAME_PID/stat")
  s0=$(date +%s%N)
  sleep "$1"
  t1=$(awk '{ print $14 + $15 }' "/proc/$E2E_GAME_PID/stat")
  s1=$(date +%s%N)
  awk -v t=$((t1 - t0)) -v hz="$hz" -v ns=$((s1 - s0)) 'BEGIN { printf "%.1f", 100 * t / hz / (ns / 1e9) }'
}
below() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a < b) }'; }

e2e_start_game --replay
e2e_poll 15 e2e_shows_playing "$E2E_DIR/replay.png" || e2e_fail "the recording does not play"
e2e_key space
sleep 1
paused=$(share 5)
e2e_log "paused: $paused % of a core at fps=$fps (load $(cut -d' ' -f1-3 /proc/loadavg))"
# Unpaused and at the last frame, where the viewer only waits.
e2e_key space End
sleep 1
at_end=$(share 5)
e2e_log "at the end: $at_end % of a core at fps=$fps (load $(cut -d' ' -f1-3 /proc/loadavg))"
e2e_quit
below "$paused" "$limit" || e2e_fail "the paused viewer takes $paused % of a core at fps=$fps: it does not wait"
below "$at_end" "$limit" || e2e_fail "the viewer at the end takes $at_end % of a core at fps=$fps: it does not wait"
e2e_log "PASS"
