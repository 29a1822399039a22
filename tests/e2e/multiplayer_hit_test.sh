#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# A shot kills. Copy 1 hosts "Target", copy 2 joins as "Gunner", and the
# test peer joins as "Dummy". The peer parks its tank in front of Gunner's
# barrel and Gunner fires: the peer receives the hit and Gunner's "Hits: 1"
# shows on both panels. Then the peer hits Target as a shooter would: Target
# sees the rankings and "WAITING TO RESPAWN", the peer's score shows on both
# panels, and Target comes back about five seconds later.
# Args: $1 the armorlink binary, $2 the build folder holding data.dat.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/rig.sh"

rig_init "$1" "$2" 3
rig_peer_init "$2"
shots=$RIG_DIR/shots
mkdir -p "$shots"
host=$(rig_addr 1)

rig_start_playing 1 Target
rig_start_playing 2 Gunner -s "$host"
rig_peer_script 3 join "$host" 17501 Dummy pos 590 490 facing 1
rig_peer_wait_line 3 'JOINED slot=2' 20 || { cat "$RIG_DIR/peer3.out"; e2e_fail "the peer did not join as slot 2"; }
rig_peer_wait_line 3 'MESH slot=1' 5 || e2e_fail "the peer did not reach Gunner"
sleep 3.5 # the spawn shields are gone

# Gunner's latest position and facing as the peer saw them.
gunner() {
  local pos info
  pos=$(grep 'RX 1 ZRTPU' "$RIG_DIR/peer3.out" | tail -n 1 | sed -E 's/.*x=([0-9]+) y=([0-9]+).*/\1 \2/')
  info=$(grep 'RX 1 ZRTIU' "$RIG_DIR/peer3.out" | tail -n 1 | sed -E 's/.*dir=(-?[0-9]+) facing=(-?[0-9]+).*/\1 \2/')
  echo "$pos $info"
}
# Gunner's hits row (slot 1) in a panel.
hits_row=80x18+620+120

hit=0
for attempt in 1 2 3 4; do
  read -r gx gy _ _ <<<"$(gunner)"
  [ -n "$gx" ] || e2e_fail "the peer never saw Gunner's tank"
  # Turn towards the side with the most room.
  room=$(printf '%s\n' "$((gy - 5)) Up 1" "$((604 - gx)) Right 3" "$((504 - gy)) Down 4" "$((gx - 5)) Left 2" |
    sort -rn | sed -n "${attempt}p")
  read -r _ key dir <<<"$room"
  rig_hold 2 "$key" 0.2
  rig_hold 2 Shift_L 0.2
  turned() {
    read -r gx gy moving facing <<<"$(gunner)"
    [ "$moving" = 0 ] && [ "$facing" = "$dir" ]
  }
  e2e_poll 5 turned || { e2e_log "Gunner did not turn $key ($moving $facing)"; continue; }
  case $dir in
    1) px=$gx; py=$((gy - 55)) ;; 2) px=$((gx - 55)); py=$gy ;;
    3) px=$((gx + 55)); py=$gy ;; 4) px=$gx; py=$((gy + 55)) ;;
  esac
  rig_peer_glide 3 590 490 "$px" "$py" || e2e_log "the peer did not reach $px,$py"
  sleep 0.5
  rig_screenshot 1 "$shots/unhit1.png"
  rig_screenshot 2 "$shots/unhit2.png"
  rig_hold 2 Control_L 0.2
  if rig_peer_wait_line 3 'RX 1 ZRHIT' 3; then hit=1; break; fi
  e2e_log "no hit firing $key from $gx,$gy at $px,$py; trying another side"
  rig_peer_glide 3 "$px" "$py" 590 490 || e2e_log "the peer did not get back"
  sleep 0.5
done
[ "$hit" = 1 ] || e2e_fail "Gunner's shots never hit the peer's tank"
e2e_log "Gunner at $gx,$gy hit the peer's tank at $px,$py"
rig_peer_wait_line 3 'RX 1 ZRPIU name=Gunner shots=[0-9]+ hits=1' 5 || e2e_fail "Gunner's update does not count the hit"
same=0
for _ in $(seq 1 10); do
  sleep 0.5
  rig_screenshot 1 "$shots/hit1.png"
  rig_screenshot 2 "$shots/hit2.png"
  e2e_differs "$shots/unhit1.png" "$shots/hit1.png" "$hits_row" || continue
  e2e_differs "$shots/hit1.png" "$shots/hit2.png" "$hits_row" && continue
  same=1
  break
done
[ "$same" = 1 ] || e2e_fail "Gunner's hit count did not change alike on both panels"
e2e_differs "$shots/unhit2.png" "$shots/hit2.png" "$hits_row" || e2e_fail "Gunner's own panel kept its count"
e2e_log "Gunner's Hits: 1 shows on both panels"

# The peer shoots Target (slot 0) and counts the hit.
rig_screenshot 1 "$shots/alive1.png"
rig_peer_say 3 "pos 590 490"
# The hit counted as its shot ends, as an honest shooter counts it: a
# count raised before the shot is one no shot could have made.
rig_peer_say 3 "kill 0"
hit_at=$(date +%s%N)
rig_peer_wait_line 3 'SENT ZRHIT 0' 5 || e2e_fail "the peer could not send the hit"

black_arena() { [ "$(e2e_count_near "$1" 580x40+15+200 0 0 0 8)" -ge 20000 ]; }
dead_seen=0 last_dead=0 back_at=0
for _ in $(seq 1 40); do
  rig_screenshot 1 "$shots/victim.png"
  elapsed=$(( ($(date +%s%N) - hit_at) / 1000000 ))
  if black_arena "$shots/victim.png"; then
    if [ "$dead_seen" = 0 ]; then
      cp "$shots/victim.png" "$shots/dead1.png"
      dead_seen=1
    fi
    last_dead=$elapsed
  elif [ "$dead_seen" = 1 ]; then
    back_at=$elapsed
    break
  fi
  sleep 0.4
done
[ "$dead_seen" = 1 ] || e2e_fail "Target never showed the rankings"
[ "$(e2e_count_near "$shots/dead1.png" 300x36+150+5 255 255 255 30)" -ge 100 ] ||
  e2e_fail "no heading over the rankings"
[ "$(e2e_count_near "$shots/dead1.png" 400x36+100+460 255 255 255 30)" -ge 100 ] ||
  e2e_fail "no WAITING TO RESPAWN line"
[ "$back_at" -gt 0 ] || e2e_fail "Target did not come back"
# The screenshots lag under load; Target's own updates tell when it died
# and when it came back.
died=$(awk '/SENT ZRHIT 0/ { sent = 1 } sent && /RX 0 ZRTIU .*flags=0$/ { print $1; exit }' "$RIG_DIR/peer3.out")
back=$(awk '/SENT ZRHIT 0/ { sent = 1 } sent && /RX 0 ZRTIU .*flags=[1-9]/ { print $1; exit }' "$RIG_DIR/peer3.out")
{ [ -n "$died" ] && [ -n "$back" ]; } || e2e_fail "Target's updates do not show its death and return"
e2e_log "Target was dead for $((back - died)) ms by its updates (rankings seen until ${last_dead} ms, arena back at ${back_at} ms on screen)"
{ [ $((back - died)) -ge 4500 ] && [ $((back - died)) -le 6500 ]; } || e2e_fail "Target was dead for $((back - died)) ms, not five seconds"

# The peer's score reached both panels: its hits row (slot 2) looks like
# Gunner's "Hits: 1" row in the same colour scheme, so compare the two
# copies' rows with each other and with the row before the hit.
peer_row=80x18+620+175
peer_counted() {
  rig_screenshot 1 "$shots/after1.png"
  rig_screenshot 2 "$shots/after2.png"
  e2e_differs "$shots/alive1.png" "$shots/after1.png" "$peer_row" &&
    ! e2e_differs "$shots/after1.png" "$shots/after2.png" "$peer_row"
}
e2e_poll 10 peer_counted || e2e_fail "the peer's hit count did not change alike on both panels"

rig_peer_stop 3
rig_quit_all 1 2
e2e_log "hit test passed"
