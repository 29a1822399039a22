#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# A joiner written exactly as the protocol's join: it takes "ZRCAN" with one
# receive and throws the rest of that receive away, then takes "ZROP" with
# a second one. Copy 1 hosts; the test peer joins that way and must find
# the host's obstacle table at the start of its second receive, then play:
# the host lists it and shows its tank. (The peer's two receives block
# with no sleep between them, and it runs at a raised priority, as a
# joiner blocked in its receive is woken at once on an idle machine.)
# Args: $1 the armorlink binary, $2 the build folder holding data.dat.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/rig.sh"

{ command -v Xvfb >/dev/null && command -v xdotool >/dev/null; } || e2e_fail "missing Xvfb/xdotool"
rig_init "$1" "$2" 2
rig_peer_init "$2"
host=$(rig_addr 1)

rig_start_playing 1 Hostess

ip netns exec "$(rig_ns 2)" nice -n -10 timeout 200 "$RIG_PEER_BIN" join-two-reads "$host" 17501 Literal \
  pos 300 250 facing 1 wait 20 >"$RIG_DIR/peer2.out" 2>&1 &
RIG_PEER[2]=$!
rig_peer_wait_line 2 'JOINED slot=1|JOIN FAILED' 20 || { cat "$RIG_DIR/peer2.out"; e2e_fail "the joiner neither joined nor failed"; }
grep -q 'JOINED slot=1' "$RIG_DIR/peer2.out" || { cat "$RIG_DIR/peer2.out"; e2e_fail "the two-read joiner lost the obstacle table"; }
if grep -q 'DROPPED' "$RIG_DIR/peer2.out"; then
  e2e_log "note: a receive brought more than its message: $(grep DROPPED "$RIG_DIR/peer2.out" | tr '\n' ' ')"
fi
obstacles=$(sed -n 's/^[0-9]* OBSTACLES //p' "$RIG_DIR/peer2.out")
e2e_log "the joiner got $(echo "$obstacles" | tr ' ' '\n' | grep -c '^1,') obstacles"
rig_peer_wait_line 2 'RX 0 ZRPIU name=Hostess' 10 || { cat "$RIG_DIR/peer2.out"; e2e_fail "no state update from the host after the join"; }
# The host lists the joiner (slot 1, red) and draws its tank where the
# joiner says it stands (300, 250).
host_shows_joiner() {
  rig_screenshot 1 "$RIG_DIR/p1/joiner.png" || return 1
  listed=$(e2e_panel_row "$RIG_DIR/p1/joiner.png" 1)
  tank=$(e2e_count_near "$RIG_DIR/p1/joiner.png" 40x40+280+230 255 0 0 80)
  [ "$listed" -ge 30 ] && [ "$tank" -ge 20 ]
}
e2e_poll 10 host_shows_joiner || e2e_fail "the host does not show the joiner: ${listed:-0} panel pixels, ${tank:-0} of its tank"
e2e_log "the host lists the joiner ($listed pixels) and shows its tank ($tank pixels)"
rig_quit_all 1
e2e_log "PASS"
