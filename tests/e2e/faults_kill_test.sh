#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Players killed with SIGKILL. Copies 1 (host, slot 0), 2 (slot 1) and 3
# (slot 2) play. Copy 3 is killed: copies 1 and 2 free slot 2 at once and
# play on. Then the host, copy 1, is killed: copy 2 (slot 1) becomes the
# host, a search names it, and a newcomer is admitted by it into slot 0.
# Args: $1 the armorlink binary, $2 the build folder holding data.dat.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/rig.sh"
. "$(dirname "$0")/faults_lib.sh"

fl_init "$1" "$2" 4
rig_peer_init "$2"

fl_start 1 Anna
fl_start 2 Bert -s "$(rig_addr 1)"
fl_start 3 Cleo -s "$(rig_addr 1)"
for i in 1 2; do fl_wait_listed "$i" 2 20 || e2e_fail "copy $i does not list copy 3"; done
e2e_log "three copies play"

# Frames before any fault, for comparison.
sleep 3
fl_figure "longest frame before the faults: copy 1 $(fl_longest_frame 1 0) ms, copy 2 $(fl_longest_frame 2 0) ms"
mark1=$(fl_frame_mark 1); mark2=$(fl_frame_mark 2)
t0=$(fl_now)
kill -9 "${RIG_GAME[3]}"
fl_wait_dropped "$t0" 2 10 1 2 || e2e_fail "a copy still lists the killed copy 3"
fl_figure "killed player: slot freed by copy 1 within ${FL_DROPPED[1]} s, by copy 2 within ${FL_DROPPED[2]} s (first screen grab without it)"
{ fl_wait_listed 1 1 5 && fl_wait_listed 2 0 5; } || e2e_fail "copies 1 and 2 no longer list each other"
{ rig_running 1 && rig_running 2; } || e2e_fail "a copy ended after the kill"

t0=$(fl_now)
kill -9 "${RIG_GAME[1]}"
fl_wait_dropped "$t0" 0 10 2 || e2e_fail "copy 2 still lists the killed host"
fl_figure "killed host: copy 2 freed slot 0 within ${FL_DROPPED[2]} s"
reply=$(rig_peer_run 4 search "$(rig_addr 2)" 17500 3)
echo "$reply" | grep -q "MSI host=$(rig_addr 2) port=17501 slot=1" || e2e_fail "copy 2 does not name itself as host: $reply"
e2e_log "copy 2 is the new host"

# A newcomer asks the new host and is admitted into the freed slot 0.
rig_peer 4 join "$(rig_addr 2)@1" 17501 Dora wait 8
rig_peer_wait_line 4 "JOINED slot=0 host=1" 10 || e2e_fail "the newcomer was not admitted: $(cat "$RIG_DIR/peer4.out")"
fl_wait_listed 2 0 10 || e2e_fail "copy 2 does not list the newcomer"
fl_figure "longest frame of copy 2 across both kills and the admission: $(fl_longest_frame 2 "$mark2") ms; copy 1 before its own kill: $(fl_longest_frame 1 "$mark1") ms"
rig_peer_stop 4

fl_quit_all 2
e2e_log "kill test passed"
