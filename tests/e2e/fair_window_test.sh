#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The cheating client against a player's window. Copy 1 (Ann, a real
# window) hosts; the test peer joins (slot 1, the red tank) in a corner,
# claims 50 hits with no shot fired, sends Ann hits with no shot behind
# them and jumps its tank across the arena. The screen shows Ann's own
# blue tank alive where it was, the red tank still in its corner (where it
# was last taken, not where it jumped to), and the peer's hits in the
# panel only as far as its shots could have made them: "Hits: 0" when it
# claims three shots it never fired at anyone, "Hits: 1" after an honest
# kill of Ann's tank.
# Args: $1 the armorlink binary, $2 the build folder holding data.dat.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/rig.sh"

rig_init "$1" "$2" 2
rig_peer_init "$2"
shots=$RIG_DIR/shots
mkdir -p "$shots"
host=$(rig_addr 1)

# blue_tank IMAGE: "CX CY" of the blue tank's pixels in the arena, or "none".
blue_tank() {
  "$E2E_CONVERT" "$1" -crop 600x500+5+5 +repage -depth 8 txt:- |
    sed -n '2,$p' | sed -E 's/^([0-9]+),([0-9]+): \(([0-9.]+),([0-9.]+),([0-9.]+).*/\1 \2 \3 \4 \5/' |
    awk '$5 > 120 && $3 < 90 && $4 < 90 && $5 > $3 + 60 && $4 < $3 + 12 { n++; sx += $1; sy += $2 }
         END { if (n < 20) print "none"; else printf "%d %d\n", sx / n + 5, sy / n + 5 }'
}
near() { [ "$1" != "none" ] && [ $(($1 - $3)) -le "$5" ] && [ $(($3 - $1)) -le "$5" ] && [ $(($2 - $4)) -le "$5" ] && [ $(($4 - $2)) -le "$5" ]; }
# The peer's "Hits:" line in the panel (slot 1).
hits_row=80x18+620+120
shot() { rig_screenshot 1 "$shots/$1.png"; }

rig_start_playing 1 Ann
rig_peer_script 2 join "$host" 17501 Mal flags 1 pos 60 60 facing 3 hits 0 shots 0
rig_peer_wait_line 2 "JOINED slot=1" 15 || e2e_fail "the peer could not join: $(cat "$RIG_DIR/peer2.out")"
red_in_corner() {
  shot before
  read -r rx ry <<<"$(e2e_red_tank "$shots/before.png")"
  near "$rx" "$ry" 55 55 25
}
e2e_poll 10 red_in_corner || e2e_fail "the peer's red tank is not drawn in its corner: $rx,$ry"
read -r bx by <<<"$(blue_tank "$shots/before.png")"
[ "$bx" != "none" ] || e2e_fail "Ann's blue tank is not on the screen"
e2e_log "Ann's tank at $bx,$by, the peer's at $rx,$ry"

# The attack: 50 hits claimed with no shot, hits to Ann twice a second,
# and the tank across the arena.
rig_peer_say 2 "hits 50"
for _ in 1 2 3 4; do
  rig_peer_say 2 "hit 0"
  rig_peer_say 2 "wait 0.5"
done
rig_peer_say 2 "pos 540 440"
rig_peer_wait_line 2 "DO pos 540 440" 15 || e2e_fail "the peer did not jump"
sleep 0.5
shot during
read -r rx ry <<<"$(e2e_red_tank "$shots/during.png")"
read -r dx dy <<<"$(blue_tank "$shots/during.png")"
e2e_log "after the jump the red tank shows at $rx,$ry, Ann's at $dx,$dy"
near "$rx" "$ry" 55 55 25 || e2e_fail "the red tank is drawn where it jumped to, not where it was taken: $rx,$ry"
near "$dx" "$dy" "$bx" "$by" 3 || e2e_fail "Ann's tank moved or went: $dx,$dy (was $bx,$by)"
[ "$(e2e_count_near "$shots/during.png" 580x40+15+200 0 0 0 8)" -lt 20000 ] || e2e_fail "Ann's screen shows the board of the dead"
e2e_differs "$shots/before.png" "$shots/during.png" "$hits_row" && e2e_fail "the panel counts the peer's claimed hits"
rig_peer_wait_line 2 "SENT ZRHIT 0" 1 || e2e_fail "the peer sent no hit"
grep -q "refused a hit claim from slot 2" "$RIG_DIR/p1/game.out" || e2e_fail "Ann's copy logged no refused hit"
grep -q "refused a move claim from slot 2" "$RIG_DIR/p1/game.out" || e2e_fail "Ann's copy logged no refused move"
e2e_log "Ann's tank alive where it was, the red tank where it was taken, the panel at Hits: 0"

# Three shots claimed, none of them ever in flight, make none of the 50
# hits count: the row stays at 0. An honest kill of Ann's tank counts
# one: the row does show what the peer's shots could have made.
rig_peer_say 2 "shots 3"
rig_peer_wait_line 2 "DO shots 3" 5 || e2e_fail "the peer did not claim its shots"
sleep 1
shot claimed
e2e_differs "$shots/during.png" "$shots/claimed.png" "$hits_row" && e2e_fail "the panel counts hits of shots never fired at anyone"
rig_peer_say 2 "kill 0"
rig_peer_wait_line 2 "SENT ZRHIT 0" 5 || e2e_fail "the peer's honest shot at Ann did not go out: $(tail -n 3 "$RIG_DIR/peer2.out")"
counted() { shot counted && e2e_differs "$shots/during.png" "$shots/counted.png" "$hits_row"; }
e2e_poll 10 counted || e2e_fail "the panel's hits row never followed the peer's honest hit"
grep -q "refused a score claim from slot 2: 50 hits" "$RIG_DIR/p1/game.out" || e2e_fail "Ann's copy logged no refused score"
rig_peer_stop 2
rig_quit_all 1
e2e_log "fair window test passed"
