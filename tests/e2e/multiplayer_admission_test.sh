#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Admission as a newcomer sees it, and the directed search.
# Copy 1 searches alone and hosts. The test peer asks copy 1 directly and
# joins: the host answers "ZRCAN", "ZROP", "ZRPN" in that order and then its
# state update. Copy 2, started with -s and copy 1's address, finds the game
# on its single pass and shows the host's obstacles. Copy 3, started with -s
# and an address nobody answers from, hosts a game of its own.
# Args: $1 the armorlink binary, $2 the build folder holding data.dat.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/rig.sh"

{ command -v Xvfb >/dev/null && command -v xdotool >/dev/null; } || e2e_fail "missing Xvfb/xdotool"
rig_init "$1" "$2" 4
rig_peer_init "$2"
shots=$RIG_DIR/shots
mkdir -p "$shots"
host=$(rig_addr 1)

# Copy 1 alone: about three seconds of searching, then it hosts.
rig_start_playing 1 Hostess

# A directed search from the peer's namespace: the host names itself.
reply=$(rig_peer_run 4 search "$host" 17500 3)
e2e_log "search reply: $reply"
echo "$reply" | grep -q "MSI host=$host port=17501 slot=0" || e2e_fail "no proper answer from the host: $reply"

# The peer joins and holds still at a place of its own.
rig_peer 4 join "$host" 17501 Scripted pos 300 250 facing 1 wait 60
rig_peer_wait_line 4 'RX 0 ZRPIU' 30 || { cat "$RIG_DIR/peer4.out"; e2e_fail "the peer got no state update from the host"; }
order=$(awk '$2 == "RX" && $3 == "0" { print $4 }' "$RIG_DIR/peer4.out" | head -n 4 | tr '\n' ' ')
e2e_log "first messages from the host: $order"
[ "$order" = "ZRCAN ZROP ZRPN ZRPIU " ] || [ "$order" = "ZRCAN ZROP ZRPN ZRPPU " ] ||
  { cat "$RIG_DIR/peer4.out"; e2e_fail "admission order was: $order"; }
grep -q 'RX 0 ZRCAN slot=1 addresses=0.0.0.0 0.0.0.0 0.0.0.0 0.0.0.0 0.0.0.0 0.0.0.0 0.0.0.0 0.0.0.0' "$RIG_DIR/peer4.out" ||
  e2e_fail "the newcomer was not given slot 1 with an empty list"
grep -q 'RX 0 ZRPN name=Hostess' "$RIG_DIR/peer4.out" || e2e_fail "the host did not send its name"
grep -q 'RX 0 ZRPIU name=Hostess shots=0 hits=0' "$RIG_DIR/peer4.out" || e2e_fail "no state update naming the host"
obstacles=$(sed -n 's/^[0-9]* OBSTACLES //p' "$RIG_DIR/peer4.out")
# A layout has 0 to 14 obstacles, packed at the front of the table, each
# inside the arena with a picture number 1..9.
echo "$obstacles" | tr ' ' '\n' | awk -F, '
  NF != 4 { bad = 1 } $1 == 1 { if (empty || $2 < 1 || $2 > 9 || $3 < 37 || $3 > 572 || $4 < 37 || $4 > 472) bad = 1; n++ }
  $1 == 0 { empty = 1 } END { exit bad || NR != 15 }' || e2e_fail "the obstacle table is malformed: $obstacles"
e2e_log "the peer got $(echo "$obstacles" | tr ' ' '\n' | grep -c '^1,') obstacles"

# Copy 2 with -s: one pass, finds the host, and joins as slot 2.
rig_start_playing 2 Directed -s "$host"
rig_peer_wait_line 4 'ADMITTED slot=2' 20 || e2e_fail "copy 2 did not join the game (the peer never met it)"
# Both copies draw the same arena once the spawn shields are gone and
# nothing moves: the same obstacles, the same three tanks. A tank may spawn
# on another, and each copy draws its own tank on top; so when the pictures
# still differ after a while, copies 1 and 2 drive a short way off and stop.
# mismatch A B: the arena's pixels that differ between the two pictures,
# leaving out pure white and black on either side: the ring each copy
# draws round its own tank, and the feed's lines.
mismatch() {
  local side img
  for side in 1 2; do
    img=$1
    [ "$side" = 2 ] && img=$2
    "$E2E_CONVERT" "$img" -crop 600x500+5+5 +repage -fuzz 3% -fill magenta -opaque white -opaque black \
      -fill white +opaque magenta -fill black -opaque magenta "$shots/mask$side.png"
  done
  "$E2E_CONVERT" "$1" "$2" -crop 600x500+5+5 +repage -compose difference -composite -colorspace gray \
    -threshold 0 "$shots/mask1.png" -compose multiply -composite "$shots/mask2.png" -compose multiply -composite \
    -format '%[fx:round(mean*w*h)]' info:
}
same=0
keys=(Up Left Down Right)
for i in $(seq 1 20); do
  sleep 1
  if [ $((i % 5)) -eq 0 ]; then
    rig_hold 1 "${keys[$((i / 5 % 4))]}" 0.3
    rig_hold 2 "${keys[$((i / 5 - 1))]}" 0.3
    rig_hold 1 Shift_L 0.2
    rig_hold 2 Shift_L 0.2
    sleep 0.5
  fi
  rig_screenshot 1 "$shots/arena1.png"
  rig_screenshot 2 "$shots/arena2.png"
  if [ "$(mismatch "$shots/arena1.png" "$shots/arena2.png")" -eq 0 ]; then same=1; break; fi
done
if [ "$same" != 1 ]; then
  n=$(mismatch "$shots/arena1.png" "$shots/arena2.png")
  e2e_fail "the newcomer's arena differs from the host's ($n pixels)"
fi
e2e_log "copy 2's arena is the host's"

# Copy 3 with -s to an address where nobody is: it hosts a game of its own.
rig_start_playing 3 Loner -s 198.18.0.99
reply=$(rig_peer_run 4 search "$(rig_addr 3)" 17500 3)
echo "$reply" | grep -q "MSI host=$(rig_addr 3) port=17501 slot=0" || e2e_fail "copy 3 does not host its own game: $reply"
grep -q 'ADMITTED slot=3' "$RIG_DIR/peer4.out" && e2e_fail "copy 3 joined the first game"

rig_quit_all 1 2 3
e2e_log "admission test passed"
