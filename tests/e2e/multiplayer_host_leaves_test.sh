#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The host leaves. Copies 1, 2 and 3 play (slots 0, 1, 2); copy 1, the
# host, quits with Escape. Copies 2 and 3 both take slot 1 as the new host:
# asked directly, each names copy 2. A newcomer (copy 4) that asks copy 3,
# a member that is not the host, finds the game, is admitted by copy 2 into
# the freed slot 0, and every panel lists the three players. A scripted
# newcomer then reads the new host's slot list.
# Args: $1 the armorlink binary, $2 the build folder holding data.dat.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/rig.sh"

rig_init "$1" "$2" 5
rig_peer_init "$2"
shots=$RIG_DIR/shots
mkdir -p "$shots"
names=(x First Second Third Fourth)
# panels_list SLOTS COPIES...: every copy's panel lists exactly SLOTS (of 0..3).
panels_list() {
  local want=$1 i s
  shift
  for i in "$@"; do
    rig_screenshot "$i" "$shots/panel$i.png"
    for s in 0 1 2 3; do
      if [[ " $want " == *" $s "* ]]; then
        [ "$(e2e_panel_row "$shots/panel$i.png" "$s")" -ge 30 ] || return 1
      else
        [ "$(e2e_panel_row "$shots/panel$i.png" "$s")" -lt 5 ] || return 1
      fi
    done
  done
}
wait_panels() { e2e_poll 20 panels_list "$@"; }

rig_start_playing 1 "${names[1]}"
for i in 2 3; do rig_start_playing "$i" "${names[$i]}" -s "$(rig_addr 1)"; done
wait_panels "0 1 2" 1 2 3 || e2e_fail "the three copies do not all list slots 0, 1 and 2"
e2e_log "three copies play"

rig_quit_all 1
wait_panels "1 2" 2 3 || e2e_fail "copies 2 and 3 still list the host that left"
e2e_log "the host left; copies 2 and 3 list each other"

# Each remaining member names copy 2 (slot 1) as the host.
for i in 2 3; do
  reply=$(rig_peer_run 5 search "$(rig_addr "$i")" 17500 3)
  echo "$reply" | grep -q "MSI host=$(rig_addr 2) port=17501 slot=1 from=$(rig_addr "$i")" ||
    e2e_fail "copy $i does not name copy 2 as the new host: $reply"
done
reply=$(rig_peer_run 5 search 255.255.255.255 17500 3)
echo "$reply" | grep -q "MSI host=$(rig_addr 2) port=17501 slot=1" || e2e_fail "a broadcast search got: $reply"
e2e_log "both members name copy 2, slot 1, as the host"

# A newcomer asks copy 3 and is admitted by copy 2 into slot 0.
rig_start_playing 4 "${names[4]}" -s "$(rig_addr 3)"
wait_panels "0 1 2" 2 3 4 || e2e_fail "the panels do not list the newcomer in slot 0 next to slots 1 and 2"
for i in 3 4; do
  for s in 0 1 2; do
    if e2e_differs "$shots/panel2.png" "$shots/panel$i.png" "180x16+615+$((46 + 55 * s))"; then
      cp "$shots/panel2.png" "$shots/keep2.png"; cp "$shots/panel$i.png" "$shots/keep$i.png"
      e2e_fail "copy $i's panel names differ from copy 2's (slot $s)"
    fi
  done
done
e2e_log "the newcomer joined through copy 3 and every panel lists it"

# The new host's admission, as a scripted newcomer sees it: slot 3, and
# the addresses of copy 4 (slot 0) and copy 3 (slot 2), none for itself.
rig_peer_run 5 join "$(rig_addr 2)@1" 17501 Fifth wait 1 quit >"$RIG_DIR/peer5.out" 2>&1 ||
  { cat "$RIG_DIR/peer5.out"; e2e_fail "a scripted newcomer could not join through the new host"; }
grep -q "RX 1 ZRCAN slot=3 addresses=$(rig_addr 4) 0.0.0.0 $(rig_addr 3) 0.0.0.0" "$RIG_DIR/peer5.out" ||
  { cat "$RIG_DIR/peer5.out"; e2e_fail "the new host's slot list is wrong"; }
{ grep -q "MESH slot=0" "$RIG_DIR/peer5.out" && grep -q "MESH slot=2" "$RIG_DIR/peer5.out"; } ||
  e2e_fail "the scripted newcomer did not reach copies 3 and 4"
e2e_log "the new host admits newcomers with the right slot list"

rig_quit_all 2 3 4
e2e_log "host-leaves test passed"
