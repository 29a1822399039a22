#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# A player who found nobody is told what to do, and "peers" reaches a game
# that broadcasts do not. Two subnets joined by a router (no broadcast
# across): copy 1 alone on one, copy 2 alone on the other. Each hosts and
# shows, for a few seconds in the panel's free space, its address and the
# "armorlink -s ADDRESS" line: the same headings on both, their own
# address lines. Then copy 3, beside copy 2's subnet with
# peers=<copy 1's address> in its settings and no -s, joins copy 1's game.
# Args: $1 the armorlink binary, $2 the build folder holding data.dat.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/rig.sh"

rig_init "$1" "$2" 3
rig_router 2 3
shots=$RIG_DIR/shots
mkdir -p "$shots"

# Both start together, so that both notices are still up when both play.
rig_start_game 1
rig_start_game 2
rig_type_name 1 Alpha
rig_type_name 2 Bravo
rig_press_enter 1
rig_press_enter 2
for i in 1 2; do rig_wait_playing "$i" 20 || e2e_fail "copy $i never reached the game screen"; done
for i in 1 2; do rig_screenshot "$i" "$shots/alone$i.png"; done

# notice_row IMAGE K: white pixels in the notice's line K (under slot 0).
notice_row() { e2e_count_near "$1" "180x14+615+$((105 + 15 * $2))" 255 255 255 60; }
for i in 1 2; do
  for k in 0 1 2 3 4; do
    [ "$(notice_row "$shots/alone$i.png" "$k")" -ge 20 ] ||
      e2e_fail "copy $i shows no notice line $k (see $shots/alone$i.png)"
  done
  [ "$(notice_row "$shots/alone$i.png" 5)" -lt 5 ] || e2e_fail "copy $i shows a sixth notice line"
done
# Headings alike, address lines (the address, and the -s line) their own.
for k in 0 1 3; do
  e2e_differs "$shots/alone1.png" "$shots/alone2.png" "180x14+615+$((105 + 15 * k))" &&
    e2e_fail "notice line $k differs between the two copies"
done
for k in 2 4; do
  e2e_differs "$shots/alone1.png" "$shots/alone2.png" "180x14+615+$((105 + 15 * k))" ||
    e2e_fail "notice line $k is the same on both copies, whose addresses differ"
done
# The -s line is longer than the address alone by "armorlink -s ".
right_end() {
  "$E2E_CONVERT" "$1" -crop "185x14+615+$((105 + 15 * $2))" +repage -depth 8 txt:- |
    awk -F'[,:]' 'NR > 1 && /#F[0-9A-F]F[0-9A-F]F[0-9A-F]/ { if ($1 > m) m = $1 } END { print m + 0 }'
}
a=$(right_end "$shots/alone1.png" 2)
s=$(right_end "$shots/alone1.png" 4)
[ "$s" -gt $((a + 40)) ] || e2e_fail "the -s line ($s px) is not longer than the address line ($a px)"
e2e_log "both lone copies show their address and the -s line"

# A few seconds later the notice is gone.
notice_gone() {
  rig_screenshot 1 "$shots/later.png"
  [ "$(notice_row "$shots/later.png" 0)" -lt 5 ] && [ "$(notice_row "$shots/later.png" 4)" -lt 5 ]
}
e2e_poll 20 notice_gone || e2e_fail "the notice is still shown after 20 s"

# Copy 2 leaves; copy 3 asks copy 1 directly, by "peers".
rig_quit_all 2
echo "peers=, nowhere.invalid , $(rig_addr 1)" >"$RIG_DIR/p3/armorlink.ini"
rig_start_playing 3 Charlie
both_listed() {
  local i s
  for i in 1 3; do
    rig_screenshot "$i" "$shots/both$i.png"
    for s in 0 1; do [ "$(e2e_panel_row "$shots/both$i.png" "$s")" -ge 30 ] || return 1; done
  done
}
e2e_poll 20 both_listed || e2e_fail "copy 3 did not join copy 1's game through peers"
grep -q "nowhere.invalid" "$RIG_DIR/p3/game.out" || e2e_fail "the unknown peer name was not reported"
e2e_log "copy 3 joined across the router through peers, without -s"
rig_quit_all 1 3
e2e_log "lone copy notice and peers: passed"
