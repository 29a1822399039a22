#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The power-up between copies. Copy 1 hosts "Hostess", the test peer joins
# as "Picker" (slot 1) and copy 2 as "Member" (slot 2).
# First the host's power-up: its state update names it, the member passes
# it on and both screens draw it; the peer reports it taken, as a member
# that drove over it would, and the host's next update says there is none,
# the member follows and both screens lose it.
# Then a real member takes one: the host leaves, the peer (slot 1) becomes
# the host and puts a power-up under copy 2's tank; copy 2 takes it, tells
# the host with "ZRPUTAKEN" and carries the effect in its flags.
# Args: $1 the armorlink binary, $2 the build folder holding data.dat.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/rig.sh"

rig_init "$1" "$2" 3
rig_peer_init "$2"
shots=$RIG_DIR/shots
mkdir -p "$shots"
host=$(rig_addr 1)
out=$RIG_DIR/peer3.out

rig_start_playing 1 Hostess
rig_peer_script 3 join "$host" 17501 Picker pos 580 480 facing 1
rig_peer_wait_line 3 'JOINED slot=1' 20 || { cat "$out"; e2e_fail "the peer did not join as slot 1"; }
rig_start_playing 2 Member -s "$host"
rig_peer_wait_line 3 'ADMITTED slot=2' 20 || e2e_fail "copy 2 did not reach the peer"

# line_after MARK REGEX: the first line of the peer's output after line
# MARK that matches.
line_after() { awk -v m="$1" -v re="$2" 'NR > m && $0 ~ re { print; exit }' "$out"; }
seen_after() { [ -n "$(line_after "$1" "$2")" ]; }
mark() { wc -l <"$out"; }

# The host rolls for a power-up every frame, one chance in a thousand.
e2e_poll 150 seen_after 0 'RX 0 ZRPUU kind=(8|16|32|64|128|256) ' ||
  e2e_fail "the host announced no power-up in 150 s"
read -r kind x y <<<"$(line_after 0 'RX 0 ZRPUU kind=(8|16|32|64|128|256) ' |
  sed -E 's/.*kind=([0-9]+) x=([0-9]+) y=([0-9]+).*/\1 \2 \3/')"
e2e_log "the host announces power-up kind $kind at $x,$y"
{ [ "$x" -ge 5 ] && [ "$x" -le 604 ] && [ "$y" -ge 5 ] && [ "$y" -le 504 ]; } || e2e_fail "the power-up lies off the arena"
e2e_poll 10 seen_after 0 "RX 2 ZRPUU kind=$kind x=$x y=$y\$" || e2e_fail "the member does not pass the host's power-up on"

# Both screens draw it at the same place: the area about it agrees.
spot="24x24+$((x - 12))+$((y - 12))"
same_spot() {
  rig_screenshot 1 "$shots/$1-1.png"
  rig_screenshot 2 "$shots/$1-2.png"
  ! e2e_differs "$shots/$1-1.png" "$shots/$1-2.png" "$spot"
}
e2e_poll 10 same_spot with || e2e_fail "the two screens differ where the power-up lies"

# Taken: the host's next update says none, and the member follows. The
# peer's tank is over it first, as a taker's is (the host gives the
# power-up to no tank far from it).
rig_peer_say 3 "pos $x $y"
sleep 0.3
m=$(mark)
rig_peer_say 3 taken
e2e_poll 10 seen_after "$m" 'RX 0 ZRPUU ' || e2e_fail "the host's power-up did not change after it was taken"
next=$(line_after "$m" 'RX 0 ZRPUU ')
if ! echo "$next" | grep -q 'kind=4 '; then
  # The same frame may roll a new one (one chance in a thousand); it must
  # not be the one taken.
  echo "$next" | grep -q "x=$x y=$y\$" && e2e_fail "the host kept the power-up that was taken: $next"
  e2e_log "the host made a new power-up at once: $next"
fi
e2e_poll 10 seen_after "$m" 'RX 2 ZRPUU kind=4 ' || e2e_fail "the member still has the power-up that was taken"
gone_from_screens() {
  same_spot without &&
    e2e_differs "$shots/with-1.png" "$shots/without-1.png" "$spot" &&
    e2e_differs "$shots/with-2.png" "$shots/without-2.png" "$spot"
}
echo "$next" | grep -q 'kind=4 ' && { e2e_poll 10 gone_from_screens || e2e_fail "a screen still shows the power-up"; }
e2e_log "taken: the host's update says none, the member and both screens follow"

# A real member takes one. The host leaves; the peer, in the lowest slot
# left, is the host now, for copy 2 as well.
m=$(mark)
rig_quit_all 1
e2e_poll 15 seen_after "$m" 'HOST slot=1' || e2e_fail "the peer did not become the host"
reply=$(rig_peer_run 3 search "$(rig_addr 2)" 17500 3)
echo "$reply" | grep -q "MSI host=$(rig_addr 3) port=17501 slot=1" || e2e_fail "copy 2 does not name the peer as host: $reply"
read -r tx ty <<<"$(grep 'RX 2 ZRTPU' "$out" | tail -n 1 | sed -E 's/.*x=([0-9]+) y=([0-9]+).*/\1 \2/')"
[ -n "$tx" ] || e2e_fail "the peer never saw copy 2's tank"
m=$(mark)
rig_peer_say 3 "powerup 128 $tx $ty"
e2e_poll 10 seen_after "$m" 'RX 2 ZRPUTAKEN' || e2e_fail "copy 2 did not report the power-up under its tank as taken"
e2e_poll 10 seen_after "$m" 'RX 2 ZRTIU .*flags=129$' || e2e_fail "copy 2 does not carry Slug Speed"
m=$(mark)
rig_peer_say 3 "powerup 4 0 0"
e2e_poll 10 seen_after "$m" 'RX 2 ZRPUU kind=4 ' || e2e_fail "copy 2 does not follow the new host's empty field"
e2e_log "copy 2 took the power-up at $tx,$ty and told the host"

rig_peer_stop 3
rig_quit_all 2
e2e_log "power-up test passed"
