#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# A player whose cable is out for 8 s is told so and comes back, in real
# windows: copies 1 (host) and 2 found each other by broadcast, copy 3 was
# sent to copy 1 with -s. Copy 3's cable goes out for 8 s: once the game
# has fallen apart around it, its panel says "Lost the game at" and the
# host's address with "; rejoining"; after the cable is back it says "Back
# in the game at" and the address, and copies 1 and 2 list it again in
# its old slot.
# Args: $1 the armorlink binary, $2 the build folder holding data.dat.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/rig.sh"
. "$(dirname "$0")/faults_lib.sh"

fl_init "$1" "$2" 3
shots=$RIG_DIR/shots
mkdir -p "$shots"

rig_start_playing 1 Anna
rig_start_playing 2 Bert
rig_start_playing 3 Cleo -s "$(rig_addr 1)"
for i in 1 2; do fl_wait_listed "$i" 2 20 || e2e_fail "copy $i does not list copy 3"; done
e2e_log "three copies play; copy 3 in slot 2"

# notice_row IMAGE K: white pixels in the notice's line K under slot 2,
# the last one listed on copy 3's panel whether alone or back.
notice_row() { e2e_count_near "$1" "180x14+615+$((215 + 15 * $2))" 255 255 255 60; }
# right_end IMAGE K: the rightmost white pixel of notice line K.
right_end() {
  "$E2E_CONVERT" "$1" -crop "185x14+615+$((215 + 15 * $2))" +repage -depth 8 txt:- |
    awk -F'[,:]' 'NR > 1 && /#F[0-9A-F]F[0-9A-F]F[0-9A-F]/ { if ($1 > m) m = $1 } END { print m + 0 }'
}
shows_notice() {
  rig_screenshot 3 "$1"
  [ "$(notice_row "$1" 0)" -ge 20 ] && [ "$(notice_row "$1" 1)" -ge 20 ]
}

rig_link_down 3
t0=$(fl_now)
lost=""
for _ in $(seq 1 40); do
  if shows_notice "$shots/lost.png"; then
    lost=$(fl_since "$t0")
    break
  fi
  awk -v a="$t0" -v b="$(fl_now)" 'BEGIN { exit !(b - a > 7.5) }' && break
  sleep 0.2
done
[ -n "$lost" ] || e2e_fail "copy 3 shows no notice while its cable is out (see $shots/lost.png)"
e2e_log "copy 3 tells of the lost game $lost s after its cable went out"
while awk -v a="$t0" -v b="$(fl_now)" 'BEGIN { exit !(b - a < 8) }'; do sleep 0.2; done
rig_link_up 3
t1=$(fl_now)

# back_shown: copy 3's notice is another one now, and copies 1 and 2 list it.
back_shown() {
  shows_notice "$shots/back.png" || return 1
  e2e_differs "$shots/lost.png" "$shots/back.png" "180x14+615+215" || return 1
  fl_listed 1 2 && fl_listed 2 2
}
e2e_poll 15 back_shown || e2e_fail "copy 3 is not back in the game within 15 s (see $shots/back.png)"
e2e_log "copy 3 is back in the others' panels, in slot 2, $(fl_since "$t1") s after its cable"
# The address line of the loss goes on with "; rejoining"; the other is the
# address alone.
a=$(right_end "$shots/lost.png" 1)
b=$(right_end "$shots/back.png" 1)
[ "$a" -gt $((b + 40)) ] || e2e_fail "the lost game's line ($a px) is not longer than the way back's ($b px)"
# Both address lines begin alike: the same host, 198.18.0.11.
e2e_differs "$shots/lost.png" "$shots/back.png" "60x14+615+230" && e2e_fail "the two notices name other addresses"
for s in 0 1; do fl_listed 3 "$s" || e2e_fail "copy 3 does not list slot $s after coming back"; done
fl_quit_all 1 2 3
e2e_log "back in the game in real windows: passed"
