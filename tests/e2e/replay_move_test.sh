#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# A copy that moves into another game goes on recording it, in a new file.
# Copies 1 and 2 start with their cables out and each hosts alone; with
# the cables back they hear each other and copy 2 (the higher address)
# moves into copy 1's game, which starts its second recording. Copy 2 then
# drives and chats, Print Screen pressed along the way; its second
# recording, played with the test hook that saves again every frame the
# player took a picture of, gives those pictures byte for byte.
# Args: $1 the armorlink binary, $2 the build folder holding data.dat.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/rig.sh"

rig_init "$1" "$2" 2

recordings() { find "$RIG_DIR/p$1/replays" -name '*.alr' 2>/dev/null | wc -l; }
has_recordings() { [ "$(recordings "$1")" -ge "$2" ]; }
bmps() { find "$RIG_DIR/p$1" -maxdepth 1 -name 'screen*.bmp' | wc -l; }
has_bmps() { [ "$(bmps "$1")" -ge "$2" ]; }

rig_link_down 1
rig_link_down 2
rig_start_playing 1 Lower
rig_start_playing 2 Upper
[ "$(recordings 2)" -eq 1 ] || e2e_fail "copy 2 hosting alone has $(recordings 2) recordings, not 1"
rig_link_up 1
rig_link_up 2
e2e_poll 40 has_recordings 2 2 || e2e_fail "copy 2 has $(recordings 2) recordings: it did not move, or stopped recording when it did"
e2e_log "copy 2 moved and records the game it moved into"
sleep 1
rig_key 2 Print
rig_hold 2 Left 0.8
rig_key 2 Print
rig_hold 1 Up 0.6
rig_key 2 Print
rig_type 2 "moved"
rig_key 2 Return
sleep 0.5
rig_key 2 Print
sleep 1
rig_key 2 Print
rig_quit_all 1 2

taken=$(bmps 2)
[ "$taken" -ge 4 ] || e2e_fail "copy 2 saved $taken screenshots for 5 presses"
[ "$(recordings 2)" -eq 2 ] || e2e_fail "copy 2 has $(recordings 2) recordings, not 2"
mkdir -p "$RIG_DIR/p2/live"
mv "$RIG_DIR/p2"/screen*.bmp "$RIG_DIR/p2/live/"

export ARMORLINK_REPLAY_SCREENSHOTS=1
rig_start_game 2 --replay
e2e_poll 60 has_bmps 2 "$taken" || e2e_fail "copy 2's second recording saved $(bmps 2) of $taken pictures"
for n in $(seq 0 $((taken - 1))); do
  name=$(printf 'screen%05d.bmp' "$n")
  cmp -s "$RIG_DIR/p2/live/$name" "$RIG_DIR/p2/$name" ||
    e2e_fail "copy 2: replayed $name differs from the one taken in play after the move"
done
rig_quit_all 2
e2e_log "the recording of the game moved into gives the $taken pictures of play"
