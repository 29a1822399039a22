#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Three copies on one LAN. Copy 1 searches alone and hosts; copies 2 and 3
# find it by broadcast and join. Every status panel then lists the three
# names in their slot colours (blue, red, green); a tank driven on one
# screen moves on the others; a chat line typed on one shows on all.
# Args: $1 the armorlink binary, $2 the build folder holding data.dat.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/rig.sh"

rig_init "$1" "$2" 3
shots=$RIG_DIR/shots
mkdir -p "$shots"
names=(x Alpha Bravo Charlie)
for i in 1 2 3; do rig_start_playing "$i" "${names[$i]}"; done

three_listed() {
  local i s
  for i in 1 2 3; do
    rig_screenshot "$i" "$shots/panel$i.png"
    for s in 0 1 2; do [ "$(e2e_panel_row "$shots/panel$i.png" "$s")" -ge 30 ] || return 1; done
  done
}
e2e_poll 30 three_listed || e2e_fail "not every panel lists three players in blue, red and green"
for i in 1 2 3; do
  [ "$(e2e_panel_row "$shots/panel$i.png" 3)" -lt 5 ] || e2e_fail "copy $i lists a fourth player"
done
# The same three names on every screen: the name lines match pixel for pixel.
for i in 2 3; do
  for s in 0 1 2; do
    e2e_differs "$shots/panel1.png" "$shots/panel$i.png" "180x16+615+$((46 + 55 * s))" &&
      e2e_fail "copy $i's panel names differ from copy 1's"
  done
done
e2e_log "every panel lists Alpha, Bravo and Charlie in slot colours"

sleep 3 # spawn shields gone
for i in 1 2 3; do rig_screenshot "$i" "$shots/before$i.png"; done
read -r bx by <<<"$(e2e_red_tank "$shots/before1.png")"
[ "$bx" != "none" ] || e2e_fail "copy 1 shows no red tank"

# Copy 2 drives: try the directions until one has room, stop with Shift.
drive_copy_2() {
  local key
  moved=""
  for key in Right Left Down Up; do
    rig_hold 2 "$key" 0.25
    sleep 0.3
    rig_hold 2 Shift_L 0.2
    if e2e_poll 5 moved_on_1; then moved=$key; return 0; fi
  done
  return 1
}
moved_on_1() {
  rig_screenshot 1 "$shots/after1.png"
  read -r ax ay <<<"$(e2e_red_tank "$shots/after1.png")"
  [ "$ax" != "none" ] && [ $(( (ax - bx) * (ax - bx) + (ay - by) * (ay - by) )) -ge 16 ]
}
# Once it stands, the three screens show it at the same place.
all_agree() {
  local i x y
  for i in 1 2 3; do rig_screenshot "$i" "$shots/after$i.png"; done
  read -r ax ay <<<"$(e2e_red_tank "$shots/after1.png")"
  [ "$ax" != "none" ] || return 1
  for i in 2 3; do
    read -r x y <<<"$(e2e_red_tank "$shots/after$i.png")"
    [ "$x" != "none" ] || return 1
    [ $(( (x - ax) * (x - ax) + (y - ay) * (y - ay) )) -le 4 ] || return 1
  done
}
# Tanks do not block each other, and each copy draws its own tank on top
# of the others: where the red tank stops on another tank, the screens
# show the same state with different red pixels. So when they still
# disagree, copy 2 drives on a short way and they are compared again.
agree=0
for round in 1 2 3; do
  drive_copy_2 || e2e_fail "copy 2's tank did not move on copy 1's screen"
  if e2e_poll 6 all_agree; then agree=1; break; fi
  e2e_log "round $round: the screens disagree on the red tank (copy 1: $ax,$ay); it drives on"
  [ "$ax" = "none" ] || { bx=$ax; by=$ay; }
done
[ "$agree" = 1 ] || e2e_fail "the red tank does not stand at the same place on all three screens (copy 1: $ax,$ay)"
e2e_log "copy 2 drove $moved from $bx,$by to $ax,$ay; all three screens agree"

# Copy 3 says something; the line shows on every screen in its green.
read -r green_r green_g green_b <<<"${E2E_SLOT_COLOURS[2]}"
rig_type 3 "hello over the mesh"
rig_key 3 Return
chat=0
for _ in $(seq 1 20); do
  sleep 0.5
  for i in 1 2 3; do rig_screenshot "$i" "$shots/chat$i.png"; done
  [ "$(e2e_count_near "$shots/chat3.png" 600x10+5+571 "$green_r" "$green_g" "$green_b" 40)" -ge 30 ] || continue
  e2e_differs "$shots/chat1.png" "$shots/chat3.png" 600x10+5+571 && continue
  e2e_differs "$shots/chat2.png" "$shots/chat3.png" 600x10+5+571 && continue
  chat=1
  break
done
[ "$chat" = 1 ] || e2e_fail "the chat line from copy 3 is not the same on every screen"
e2e_log "copy 3's chat line shows on all three screens"

rig_quit_all 1 2 3
e2e_log "LAN test passed"
