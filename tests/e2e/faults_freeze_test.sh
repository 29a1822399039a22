#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# A player frozen with SIGSTOP for 30 s: its process keeps its connections
# open but reads nothing. Copies 1 (host), 2 and 3 play; copy 1's tank is
# driven round the arena the whole time, so it sends an update every
# frame. Copy 3 is frozen. Copies 1 and 2 must keep running at their
# pace (their longest frames during the freeze are logged) and give up on
# copy 3 after a few seconds. After SIGCONT copy 3 finds its game gone
# and comes back into it.
# Args: $1 the armorlink binary, $2 the build folder holding data.dat.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/rig.sh"
. "$(dirname "$0")/faults_lib.sh"

fl_init "$1" "$2" 3

fl_start 1 Anna
fl_start 2 Bert -s "$(rig_addr 1)"
fl_start 3 Cleo -s "$(rig_addr 1)"
for i in 1 2; do fl_wait_listed "$i" 2 20 || e2e_fail "copy $i does not list copy 3"; done
e2e_log "three copies play"
sleep 2
fl_figure "longest frame before the freeze: copy 1 $(fl_longest_frame 1 0) ms, copy 2 $(fl_longest_frame 2 0) ms"

mark1=$(fl_frame_mark 1); mark2=$(fl_frame_mark 2)
t0=$(fl_now)
kill -STOP "${RIG_GAME[3]}"
# Copy 1 drives up and down, which sends its state to everyone every frame.
rig_exec 1 xdotool keydown Up
fl_wait_dropped "$t0" 2 20 1 2
dropped=$?
rig_exec 1 xdotool keyup Up
[ "$dropped" = 0 ] || e2e_fail "copies 1 and 2 still list the frozen copy 3 after 20 s"
fl_figure "frozen player: slot freed by copy 1 within ${FL_DROPPED[1]} s, by copy 2 within ${FL_DROPPED[2]} s"
# The rest of the 30 s: both keep playing, and each still lists the other.
k=0
while [ "$(fl_since "$t0" | cut -d. -f1)" -lt 30 ] && [ "$k" -lt 60 ]; do
  rig_hold 2 Left 1
  k=$((k + 1))
done
{ rig_running 1 && rig_running 2; } || e2e_fail "a copy ended during the freeze"
{ fl_wait_listed 1 1 5 && fl_wait_listed 2 0 5; } || e2e_fail "copies 1 and 2 no longer list each other"
sleep 1.5  # the last second of frames reaches the logs
fl_figure "longest frame during the 30 s freeze: copy 1 $(fl_longest_frame 1 "$mark1") ms, copy 2 $(fl_longest_frame 2 "$mark2") ms"

kill -CONT "${RIG_GAME[3]}"
t1=$(fl_now)
sleep 1
rig_running 3 || e2e_fail "copy 3 did not survive being frozen"
for i in 1 2; do fl_wait_listed "$i" 2 15 || e2e_fail "copy 3 is not back in copy $i's panel 15 s after SIGCONT"; done
for s in 0 1; do fl_wait_listed 3 "$s" 5 || e2e_fail "copy 3 came back without slot $s in its panel"; done
fl_figure "frozen player: back in both panels $(fl_since "$t1") s after SIGCONT"
fl_quit_all 1 2 3
e2e_log "freeze test passed"
