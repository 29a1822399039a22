#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Hostile peers against real copies: copy 1 hosts, copy 2 (slot 1) is a
# member. Scripted peers from copies 3 and 4 send garbage and cut messages,
# a "ZRMN" naming copy 2's own slot, a "ZRMN" naming a slot in use, an
# oversized datagram to the discovery port, and a flood of silent
# connections. Both copies keep running, keep their own slots, keep
# answering searches, and free whatever the peers held once they go.
# Args: $1 the armorlink binary, $2 the build folder holding data.dat.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/rig.sh"
. "$(dirname "$0")/faults_lib.sh"

command -v python3 >/dev/null || e2e_fail "missing python3"
fl_init "$1" "$2" 4
rig_peer_init "$2"
host=$(rig_addr 1)
member=$(rig_addr 2)

# answers N COPY: true when a search from copy N's namespace to COPY is answered.
answers() { rig_peer_run "$1" search "$(rig_addr "$2")" 17500 3 | grep -q "MSI host=$host"; }
both_fine() {
  { rig_running 1 && rig_running 2; } || e2e_fail "a copy ended: $1"
  { fl_wait_listed 1 0 5 && fl_wait_listed 1 1 5; } || e2e_fail "copy 1 lost a slot: $1"
  { fl_wait_listed 2 1 5 && fl_wait_listed 2 0 5; } || e2e_fail "copy 2 lost a slot: $1"
  { answers 4 1 && answers 4 2; } || e2e_fail "a copy no longer answers searches: $1"
}

fl_start 1 Anna
fl_start 2 Bert -s "$host"
fl_wait_listed 1 1 20 || e2e_fail "copy 1 does not list copy 2"
e2e_log "two copies play"

# Garbage, then a state update cut in the middle, then it hangs up: the
# host gave it slot 2, and frees it.
garbage=$(head -c 3000 /dev/urandom | od -An -tx1 | tr -d ' \n')
rig_peer_run 3 connect "$host" 17501 2 "$(hex ZRCR)" "$garbage" "$(hex ZRTPU)01" >"$RIG_DIR/raw.out"
grep -q "RECV" "$RIG_DIR/raw.out" || e2e_fail "the host did not admit the raw peer"
fl_wait_dropped "$(fl_now)" 2 10 1 || e2e_fail "copy 1 still lists the raw peer that left"
both_fine "garbage"
e2e_log "garbage and a cut message: slot freed, both play on"

# A "ZRMN" naming copy 2's own slot, and one naming slot 0 (in use): copy 2
# closes both connections and keeps its slots.
for slot in 1 0; do
  out=$(rig_peer_run 3 connect "$member" 17501 3 "$(mn "$slot" "$member")")
  echo "$out" | grep -q CLOSED || e2e_fail "copy 2 kept a connection that named slot $slot: $out"
done
both_fine "ZRMN naming slots in use"
e2e_log "ZRMN naming the member's own slot or the host's: refused"

# An oversized datagram on the discovery port.
for i in 1 2; do
  ip netns exec "$(rig_ns 3)" timeout 10 python3 -c '
import socket, sys
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.sendto(b"ZRFS" + b"x" * 60000, (sys.argv[1], 17500))' "$(rig_addr "$i")" || e2e_fail "could not send the datagram"
done
both_fine "oversized datagram"
e2e_log "oversized datagrams: both still answer searches"

# A flood: 40 silent connections to each copy, held 8 s, while both play.
mark1=$(fl_frame_mark 1); mark2=$(fl_frame_mark 2)
ip netns exec "$(rig_ns 3)" timeout 30 python3 -c '
import socket, sys, time
held = []
for target in sys.argv[1:]:
    for i in range(40):
        s = socket.socket(); s.settimeout(3)
        try:
            s.connect((target, 17501)); held.append(s)
        except OSError:
            pass
print("flood", len(held), flush=True)
time.sleep(8)' "$host" "$member" >"$RIG_DIR/flood.out" 2>&1 &
flood=$!
sleep 4
{ rig_running 1 && rig_running 2; } || e2e_fail "a copy ended under the flood"
held=""
for s in 2 3 4 5 6 7; do fl_listed 1 "$s" && held="$held $s"; done
e2e_log "copy 1 lists the flood's silent connections in slots:${held:- none}"
wait "$flood"
e2e_log "$(cat "$RIG_DIR/flood.out")"
# Forty silent connections could have filled every free slot, 2 to 7;
# the host frees them when they close, a member gives a silent newcomer up
# after 5 s.
flood_gone() {
  local i s
  for i in 1 2; do
    fl_capture "$i"
    for s in 2 3 4 5 6 7; do fl_shows "$i" "$s" && return 1; done
  done
  return 0
}
e2e_poll 30 flood_gone || e2e_fail "a copy still lists a slot of the flood"
both_fine "flood"
fl_figure "longest frame during the connection flood: copy 1 $(fl_longest_frame 1 "$mark1") ms, copy 2 $(fl_longest_frame 2 "$mark2") ms"

fl_quit_all 1 2
e2e_log "hostile peer test passed"
