#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# A player whose cable is pulled: copies 1 (host), 2 and 3 play, then copy
# 3's link is set down. Nothing closes its connections, so copies 1 and 2
# must notice the silence and free slot 3 within about 15 s, and play on.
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

mark1=$(fl_frame_mark 1); mark2=$(fl_frame_mark 2)
t0=$(fl_now)
rig_link_down 3
fl_wait_dropped "$t0" 2 20 1 2 || e2e_fail "copies 1 and 2 still list copy 3 20 s after its link went down"
fl_figure "cut-off player: slot freed by copy 1 within ${FL_DROPPED[1]} s, by copy 2 within ${FL_DROPPED[2]} s"
{ fl_wait_listed 1 1 5 && fl_wait_listed 2 0 5; } || e2e_fail "copies 1 and 2 no longer list each other"
rig_running 3 || e2e_fail "copy 3 ended when its link went down"
sleep 1.5
fl_figure "longest frame from the cut to the drop: copy 1 $(fl_longest_frame 1 "$mark1") ms, copy 2 $(fl_longest_frame 2 "$mark2") ms"

fl_quit_all 1 2 3
e2e_log "cut test passed"
