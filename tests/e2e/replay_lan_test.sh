#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# A LAN game is recorded on each copy and plays again exactly as that copy
# saw it. Copy 1 hosts "Host", copy 2 joins as "Guest"; both drive, fire
# and chat, and Print Screen is pressed on each at moments along the way
# (on the host once before the guest joins, while its panel says how to
# reach it).
# Each copy's recording, played in its own window with the test hook that
# saves again every frame the player took a picture of, gives that copy's
# pictures byte for byte: the other player's tank, its shots, the chat
# line it sent, as they arrived; and so does playing it again after Home.
# Args: $1 the armorlink binary, $2 the build folder holding data.dat.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/rig.sh"

rig_init "$1" "$2" 2
host=$(rig_addr 1)

bmps() { find "$RIG_DIR/p$1" -maxdepth 1 -name 'screen*.bmp' | wc -l; }
has_bmps() { [ "$(bmps "$1")" -ge "$2" ]; }

rig_start_playing 1 Host
# Alone, the host's panel shows how others reach it.
sleep 0.5
rig_key 1 Print
rig_start_playing 2 Guest -s "$host"
sleep 1
rig_key 1 Print
rig_key 2 Print
rig_hold 1 Left 0.8
rig_hold 2 Up 0.6
rig_key 2 Print
rig_exec 1 xdotool keydown Control_L
rig_hold 1 Down 0.5
rig_exec 1 xdotool keyup Control_L
rig_key 1 Print
rig_type 2 "hello"
rig_key 2 Return
sleep 0.5
rig_key 1 Print
rig_key 2 Print
rig_hold 2 Right 0.7
sleep 1
rig_key 1 Print
rig_key 2 Print
rig_quit_all 1 2

declare -a taken
for i in 1 2; do
  taken[i]=$(bmps "$i")
  [ "${taken[$i]}" -ge 4 ] || e2e_fail "copy $i saved ${taken[$i]} screenshots for 4 presses or more"
  mkdir -p "$RIG_DIR/p$i/live"
  mv "$RIG_DIR/p$i"/screen*.bmp "$RIG_DIR/p$i/live/"
  count=$(find "$RIG_DIR/p$i/replays" -name '*.alr' | wc -l)
  [ "$count" -eq 1 ] || e2e_fail "copy $i has $count recordings, not 1"
  e2e_log "copy $i: ${taken[$i]} pictures, recording of $(stat -c %s "$RIG_DIR/p$i"/replays/*.alr) bytes"
done

export ARMORLINK_REPLAY_SCREENSHOTS=1
for i in 1 2; do
  rig_start_game "$i" --replay
  e2e_poll 60 has_bmps "$i" "${taken[$i]}" || e2e_fail "copy $i's replay saved $(bmps "$i") of ${taken[$i]} pictures"
  # Then once more after Home: the game set up again from the file.
  sleep 1
  rig_key "$i" Home
  e2e_poll 60 has_bmps "$i" $((2 * taken[i])) ||
    e2e_fail "copy $i's replay after Home saved $(($(bmps "$i") - taken[i])) of ${taken[$i]} pictures"
  for n in $(seq 0 $((taken[i] - 1))); do
    name=$(printf 'screen%05d.bmp' "$n")
    again=$(printf 'screen%05d.bmp' $((n + taken[i])))
    cmp -s "$RIG_DIR/p$i/live/$name" "$RIG_DIR/p$i/$name" ||
      e2e_fail "copy $i: replayed $name differs from the one taken in play"
    cmp -s "$RIG_DIR/p$i/live/$name" "$RIG_DIR/p$i/$again" ||
      e2e_fail "copy $i: $again, replayed after Home, differs from $name taken in play"
  done
  rig_quit_all "$i"
  e2e_log "copy $i: the replay's ${taken[$i]} pictures are those of play"
done
e2e_log "LAN replay test passed"
