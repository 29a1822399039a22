#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# A hit is heard on both copies. Copy 1 hosts "Target", copy 2 joins as
# "Gunner" and the test peer joins as "Dummy"; each copy's sound goes into
# a recording of its own (see sound_lib.sh). The peer shoots Target: Target
# hears its own death, Gunner hears Target's tank explode. Then the peer
# hits Gunner, and the two swap. A chat line from the peer is heard on both
# copies. Last the peer fires from the arena's right edge: both copies hear
# the shot louder on the right, and copy 2, which plays at half the default
# volume, at about half copy 1's gains. Around these, each recording holds
# nothing but effects.
# Args: $1 the armorlink binary, $2 the build folder holding data.dat.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/rig.sh"
. "$(dirname "$0")/sound_lib.sh"

rig_init "$1" "$2" 3
rig_peer_init "$2"
E2E_BUILD=$(readlink -f "$2")
host=$(rig_addr 1)

# Each copy gets its own recording HOME; copy 2 plays at half the
# default volume (192).
declare -a REC
for i in 1 2; do
  sound_setup "$RIG_DIR/p$i"
  REC[i]=$SOUND_RECORDING
done
echo "volume=96" >>"$RIG_DIR/p2/armorlink.ini"
# start_listening_copy N NAME [ARGS...]: rig_start_playing with N's HOME.
start_listening_copy() {
  local i=$1 saved=$HOME
  export HOME=$RIG_DIR/p$i/home
  rig_start_playing "$@"
  export HOME=$saved
}
size_of() { SOUND_RECORDING=${REC[$1]} sound_size; }
heard_by() { SOUND_RECORDING=${REC[$1]} sound_probe "$2" "$3"; }

start_listening_copy 1 Target
start_listening_copy 2 Gunner -s "$host"
rig_peer_script 3 join "$host" 17501 Dummy pos 590 490 facing 1
rig_peer_wait_line 3 'JOINED slot=2' 20 || { cat "$RIG_DIR/peer3.out"; e2e_fail "the peer did not join as slot 2"; }
rig_peer_wait_line 3 'MESH slot=1' 5 || e2e_fail "the peer did not reach Gunner"
sleep 1.5
for i in 1 2; do [ -f "${REC[$i]}" ] || e2e_fail "copy $i recorded nothing: it did not open ALSA's default device"; done

# expect_heard COPY FROM TO EFFECT: the stretch holds EFFECT once, and
# besides it only effects that may come at any time; no other sound.
expect_heard() {
  local findings others
  findings=$(heard_by "$1" "$2" "$3")
  e2e_log "copy $1 heard: $(echo "$findings" | tr '\n' ';')"
  echo "$findings" | grep -q '^noise' && e2e_fail "copy $1 recorded sound that is no effect"
  [ "$(echo "$findings" | grep -c "^$4 ")" -eq 1 ] || e2e_fail "copy $1 did not hear $4 once"
  # The peer's bullet is heard flying before it hits.
  others=$(echo "$findings" | awk -v want="$4" 'NF && $1 != want && $1 != "sfx_powerup" && $1 != "sfx_respawn" && $1 != "sfx_remote_shot"')
  [ -z "$others" ] || e2e_fail "copy $1 heard effects of nothing that happened: $others"
}

# hit VICTIM_SLOT VICTIM_COPY OTHER_COPY
hit() {
  local slot=$1 victim=$2 other=$3 v0 o0 n
  v0=$(size_of "$victim")
  o0=$(size_of "$other")
  n=$(grep -c "SENT ZRHIT $slot" "$RIG_DIR/peer3.out")
  rig_peer_say 3 "shoot $slot"
  for _ in $(seq 1 50); do
    [ "$(grep -c "SENT ZRHIT $slot" "$RIG_DIR/peer3.out")" -gt "$n" ] && break
    sleep 0.1
  done
  sleep 2 # the heavier of the two lasts 1.3 s
  expect_heard "$victim" "$v0" "$(size_of "$victim")" sfx_death
  expect_heard "$other" "$o0" "$(size_of "$other")" sfx_explosion
}

hit 0 1 2
e2e_log "Target's death is heard on both copies"
sleep 4 # Target comes back
hit 1 2 1
e2e_log "Gunner's death is heard on both copies"

a=$(size_of 1)
b=$(size_of 2)
rig_peer_say 3 "chat hello"
sleep 1
expect_heard 1 "$a" "$(size_of 1)" sfx_chat
expect_heard 2 "$b" "$(size_of 2)" sfx_chat

# The peer (at x=590 of 5..604) fires: its shot count rises.
a=$(size_of 1)
b=$(size_of 2)
rig_peer_say 3 "shots 9" # two shot before, in the hits
sleep 1.5
a1=$(size_of 1)
b1=$(size_of 2)
expect_heard 1 "$a" "$a1" sfx_remote_shot
expect_heard 2 "$b" "$b1" sfx_remote_shot
# gains COPY FROM TO: the shot's left and right gains in that stretch.
gains() { heard_by "$1" "$2" "$3" | awk '$1 == "sfx_remote_shot" { print $3, $4; exit }'; }
read -r left1 right1 <<<"$(gains 1 "$a" "$a1")"
read -r left2 right2 <<<"$(gains 2 "$b" "$b1")"
e2e_log "the shot's gains, left and right: copy 1 $left1 $right1, copy 2 $left2 $right2"
awk -v l="$left1" -v r="$right1" 'BEGIN { exit !(r > 2 * l) }' || e2e_fail "copy 1 does not hear the shot on its right"
awk -v l="$left2" -v r="$right2" 'BEGIN { exit !(r > 2 * l) }' || e2e_fail "copy 2 does not hear the shot on its right"
awk -v a="$right1" -v b="$right2" 'BEGIN { exit !(b > 0.4 * a && b < 0.6 * a) }' ||
  e2e_fail "at half the volume copy 2 hears the shot at $right2, copy 1 at $right1"

rig_peer_stop 3
rig_quit_all 1 2
e2e_log "multiplayer sound test passed"
