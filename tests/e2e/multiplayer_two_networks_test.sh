#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# A host on two networks. Copy 1 has a second network (198.19.1.1) whose
# interface comes before its link to the others, as a docker bridge, a VPN
# or a second network card may. It hosts; a broadcast search from another
# machine is answered with the address the query came in on, the test peer
# joins through that answer, and copy 2, searching by broadcast like any
# newcomer, joins the same game and meets the peer.
# Args: $1 the armorlink binary, $2 the build folder holding data.dat.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/rig.sh"

{ command -v Xvfb >/dev/null && command -v xdotool >/dev/null; } || e2e_fail "missing Xvfb/xdotool"
rig_init "$1" "$2" 3
rig_peer_init "$2"
host=$(rig_addr 1)
rig_second_network 1 198.19.1.1/24
first=$(ip -n "$(rig_ns 1)" -o -4 addr show | awk '$2 != "lo" { print $4; exit }')
[ "$first" = "198.19.1.1/24" ] || e2e_fail "the second network is not first in line: $first"

rig_start_playing 1 Twonets
e2e_log "copy 1 hosts"

reply=$(rig_peer_run 3 search 255.255.255.255 17500 3)
e2e_log "search reply: $reply"
echo "$reply" | grep -q "MSI host=$host port=17501 slot=0" || e2e_fail "the host named an address the searcher cannot reach: $reply"

rig_peer 3 join "$host" 17501 Scripted pos 300 250 wait 60
rig_peer_wait_line 3 'JOINED slot=1' 20 || { cat "$RIG_DIR/peer3.out"; e2e_fail "the peer could not join"; }

rig_start_playing 2 Newcomer
rig_peer_wait_line 3 'ADMITTED slot=2' 20 ||
  { cat "$RIG_DIR/peer3.out"; e2e_fail "copy 2 did not join copy 1's game (the peer never met it)"; }
e2e_log "copy 2 joined the game through the host's answer"
rig_quit_all 2 1
e2e_log "PASS"
