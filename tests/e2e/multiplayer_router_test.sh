#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Beyond one LAN: two subnets joined by a router, with no address
# translation, as a school's networks, an office's VLANs or a VPN are.
# Broadcasts stay on their own side. Copy 1 hosts on one subnet; copies 2
# and 3 on the other join it with -s and its address, and every status
# panel lists all three players.
# Args: $1 the armorlink binary, $2 the build folder holding data.dat.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/rig.sh"

rig_init "$1" "$2" 3
rig_router 2 3
shots=$RIG_DIR/shots
mkdir -p "$shots"
host=$(rig_addr 1)

rig_start_playing 1 Alpha
rig_start_playing 2 Bravo -s "$host"
rig_start_playing 3 Charlie -s "$host"

three_listed() {
  local i s
  for i in 1 2 3; do
    rig_screenshot "$i" "$shots/panel$i.png"
    for s in 0 1 2; do [ "$(e2e_panel_row "$shots/panel$i.png" "$s")" -ge 30 ] || return 1; done
  done
}
e2e_poll 30 three_listed || e2e_fail "not every panel lists three players across the router"
for i in 1 2 3; do
  [ "$(e2e_panel_row "$shots/panel$i.png" 3)" -lt 5 ] || e2e_fail "copy $i lists a fourth player"
done
for i in 2 3; do
  for s in 0 1 2; do
    e2e_differs "$shots/panel1.png" "$shots/panel$i.png" "180x16+615+$((46 + 55 * s))" &&
      e2e_fail "copy $i's panel names differ from copy 1's"
  done
done
e2e_log "across the router every panel lists Alpha, Bravo and Charlie"
