#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# A hit is heard on both copies. Copy 1 hosts "Target", copy 2 joins as
# "Gunner" and the test peer joins as "Dummy"; each copy's sound goes into
# a recording of its own (see sound_lib.sh). The peer hits Target: Target
# hears its own death, Gunner hears Target's tank explode. Then the peer
# hits Gunner, and the two swap. A chat line from the peer is heard on both
# copies. Around these, each recording holds nothing but effects.
# Args: $1 the armorlink binary, $2 the build folder holding data.dat.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/rig.sh"
. "$(dirname "$0")/sound_lib.sh"

rig_init "$1" "$2" 3
rig_peer_init "$2"
E2E_BUILD=$(readlink -f "$2")
host=$(rig_addr 1)

# Each copy gets its own recording HOME.
declare -a REC
for i in 1 2; do
  sound_setup "$RIG_DIR/p$i"
  REC[i]=$SOUND_RECORDING
done
start_listening_copy() {
  local i=$1 saved=$HOME
  shift
  export HOME=$RIG_DIR/p$i/home
  rig_start_game "$i" "$@"
  export HOME=$saved
}
size_of() { SOUND_RECORDING=${REC[$1]} sound_size; }
heard_by() { SOUND_RECORDING=${REC[$1]} sound_probe "$2" "$3"; }

start_listening_copy 1
rig_type 1 "Target"
rig_key 1 Return
rig_wait_playing 1 40 || e2e_fail "copy 1 never reached the game screen"
start_listening_copy 2 -s "$host"
rig_type 2 "Gunner"
rig_key 2 Return
rig_wait_playing 2 30 || e2e_fail "copy 2 never reached the game screen"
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
  others=$(echo "$findings" | awk -v want="$4" 'NF && $1 != want && $1 != "sfx_powerup" && $1 != "sfx_respawn"')
  [ -z "$others" ] || e2e_fail "copy $1 heard effects of nothing that happened: $others"
}

# hit VICTIM_SLOT VICTIM_COPY OTHER_COPY
hit() {
  local slot=$1 victim=$2 other=$3 v0 o0 n
  v0=$(size_of "$victim")
  o0=$(size_of "$other")
  n=$(grep -c "SENT ZRHIT $slot" "$RIG_DIR/peer3.out")
  rig_peer_say 3 "hit $slot"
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

rig_peer_stop 3
rig_quit_all 1 2
e2e_log "multiplayer sound test passed"
