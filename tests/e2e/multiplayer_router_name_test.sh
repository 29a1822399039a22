#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# A player behind a router names the host machine by its host name.
# Copy 1 hosts on the rig's LAN (198.18.0.0/24). Copy 2 sits on another
# subnet (198.19.2.0/24) behind a router namespace that forwards without
# address translation, so its broadcast search never reaches copy 1. It
# starts with "-s gamebox", a name that only its own hosts file gives as
# copy 1's address (ip netns exec puts /etc/netns/NAMESPACE/hosts in place
# of /etc/hosts), joins copy 1's game, and both panels list both players.
# Args: $1 the armorlink binary, $2 the build folder holding data.dat.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/rig.sh"

rig_init "$1" "$2" 2
router=${RIG_ID}rt
far=$(rig_ns 2)
netns_files=/etc/netns/$far
cleanup_router() {
  rm -rf "$netns_files"
  ip netns del "$router" 2>/dev/null
  rig_cleanup
}
trap cleanup_router EXIT

# Copy 2 leaves the bridge (deleting one end of its veth removes both) and
# is wired to the router instead; the router's other leg is on the bridge.
ip -n "$far" link del eth0 || e2e_fail "cannot take copy 2 off the LAN"
ip netns add "$router" || e2e_fail "cannot make the router namespace"
ip -n "$router" link set lo up
ip link add "${RIG_ID}ra" type veth peer name "${RIG_ID}rb" || e2e_fail "cannot make the router's LAN leg"
ip link set "${RIG_ID}ra" netns "$router"
ip link set "${RIG_ID}rb" netns "${RIG_ID}sw"
ip -n "${RIG_ID}sw" link set "${RIG_ID}rb" master br0
ip -n "${RIG_ID}sw" link set "${RIG_ID}rb" up
ip -n "$router" addr add 198.18.0.1/24 dev "${RIG_ID}ra"
ip -n "$router" link set "${RIG_ID}ra" up
ip link add "${RIG_ID}rc" type veth peer name "${RIG_ID}rd" || e2e_fail "cannot make the router's far leg"
ip link set "${RIG_ID}rc" netns "$router"
ip link set "${RIG_ID}rd" netns "$far"
ip -n "$router" addr add 198.19.2.1/24 dev "${RIG_ID}rc"
ip -n "$router" link set "${RIG_ID}rc" up
ip -n "$far" link set "${RIG_ID}rd" name eth0
ip -n "$far" addr add 198.19.2.10/24 brd 198.19.2.255 dev eth0
ip -n "$far" link set eth0 up
ip -n "$far" route add default via 198.19.2.1
ip netns exec "$router" sysctl -qw net.ipv4.ip_forward=1 || e2e_fail "the router cannot forward"
ip -n "$(rig_ns 1)" route add 198.19.2.0/24 via 198.18.0.1

host=$(rig_addr 1)
mkdir -p "$netns_files"
printf '127.0.0.1 localhost\n%s gamebox\n' "$host" >"$netns_files/hosts"
: >"$netns_files/resolv.conf"
resolved=$(ip netns exec "$far" getent hosts gamebox | awk '{ print $1 }')
[ "$resolved" = "$host" ] || e2e_fail "copy 2's namespace does not see its own hosts file (gamebox is '$resolved')"

rig_start_playing 1 Alpha
e2e_log "copy 1 hosts at $host"

# The broadcast search from behind the router finds nothing: copy 2 would
# host a game of its own. That is what -s is for.
reply=$(rig_peer_init "$2" && rig_peer_run 2 search 255.255.255.255 17500 2)
echo "$reply" | grep -q "MSI" && e2e_fail "a broadcast crossed the router: $reply"

rig_start_playing 2 Bravo -s gamebox
two_listed() {
  local i s
  for i in 1 2; do
    rig_screenshot "$i" "$RIG_DIR/panel$i.png"
    for s in 0 1; do [ "$(e2e_panel_row "$RIG_DIR/panel$i.png" "$s")" -ge 30 ] || return 1; done
  done
}
e2e_poll 30 two_listed || e2e_fail "copy 2 did not join copy 1's game through the router: $(cat "$RIG_DIR/p2/game.out")"
e2e_log "copy 2 joined across the router by the name gamebox"
rig_quit_all 2 1
e2e_log "PASS"
