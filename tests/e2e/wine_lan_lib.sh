# SPDX-License-Identifier: GPL-2.0-or-later
# shellcheck shell=bash
# One LAN game between the Windows zip under Wine and the Linux build,
# each copy in its network namespace with its own Xvfb (rig.sh), the
# Windows copy with a Wine prefix of its own. wine_lan_game HOST BINARY
# BUILD_DIR plays it with HOST (windows or linux) hosting: copy 1 searches
# alone and hosts, copy 2 finds it by broadcast and joins.
#
#   - both panels list both players, their name lines alike pixel for pixel;
#   - copy 2 (red) drives, and both screens show its tank at the same new
#     place;
#   - the test peer joins and parks its tank in front of the Windows
#     copy's barrel; the Windows copy fires, the peer receives the hit,
#     and the Windows player's hit count changes alike on both panels;
#   - Escape ends the Windows copy with status 0 within 30 s, then the
#     Linux copy.
# Source it after lib.sh, rig.sh and wine_lib.sh.

wine_lan_game() {
  local host=$1 win lin slot
  rig_init "$2" "$3" 3
  rig_peer_init "$3"
  wine_init
  if [ "$host" = windows ]; then win=1 lin=2; else win=2 lin=1; fi
  slot=$((win - 1))
  # Names without capitals: under a loaded Wine the Shift of the first
  # typed letter was lost once ("wine" for "Wine").
  local names=(x)
  names[win]=wine
  names[lin]=tux
  rig_set_program "$win" "$(wine_copy "$RIG_DIR/win")"
  WINE_LAN_SHOTS=$RIG_DIR/shots
  mkdir -p "$WINE_LAN_SHOTS"

  local started
  started=$(date +%s%N)
  rig_start_playing 1 "${names[1]}"
  rig_start_playing 2 "${names[2]}"
  e2e_log "both copies play, $((($(date +%s%N) - started) / 1000000)) ms after the first start"

  e2e_poll 30 wine_lan_both_listed || e2e_fail "the panels do not both list the two players"
  local i s
  for i in 1 2; do
    [ "$(e2e_panel_row "$WINE_LAN_SHOTS/panel$i.png" 2)" -lt 5 ] || e2e_fail "copy $i lists a third player"
  done
  for s in 0 1; do
    e2e_differs "$WINE_LAN_SHOTS/panel1.png" "$WINE_LAN_SHOTS/panel2.png" "180x16+615+$((46 + 55 * s))" &&
      e2e_fail "slot $s's name line differs between the copies"
  done
  e2e_log "both panels list ${names[1]} (blue) and ${names[2]} (red)"

  wine_lan_drive
  wine_lan_hit "$win" "$slot" "${names[$win]}"

  rig_peer_stop 3
  local quit_at
  quit_at=$(date +%s%N)
  rig_hold "$win" Escape 1
  e2e_poll 30 wine_lan_ended "$win" || { wine_backtrace "$RIG_DIR/win"; e2e_fail "the Windows copy still runs 30 s after Escape"; }
  rig_wait_exit "$win" 1 >"$RIG_DIR/code$win"
  [ "$(cat "$RIG_DIR/code$win")" -eq 0 ] || e2e_fail "the Windows copy ended with status $(cat "$RIG_DIR/code$win")"
  e2e_log "the Windows copy ended with status 0, $((($(date +%s%N) - quit_at) / 1000000)) ms after Escape"
  rig_quit_all "$lin"
}

wine_lan_ended() { ! rig_running "$1"; }

wine_lan_both_listed() {
  local i s
  for i in 1 2; do
    rig_screenshot "$i" "$WINE_LAN_SHOTS/panel$i.png"
    for s in 0 1; do [ "$(e2e_panel_row "$WINE_LAN_SHOTS/panel$i.png" "$s")" -ge 30 ] || return 1; done
  done
}

# Copy 2's red tank drives (the directions in turn until one has room,
# stopped with Shift) until copy 1 sees it move; then both screens must
# show it at the same place. Where it stops on another tank the screens
# differ (each copy draws its own tank on top), so it drives on a little,
# three rounds at most.
wine_lan_drive() {
  local round agree=0
  sleep 3 # the spawn shields are gone
  rig_screenshot 1 "$WINE_LAN_SHOTS/before1.png"
  read -r WINE_LAN_BX WINE_LAN_BY <<<"$(e2e_red_tank "$WINE_LAN_SHOTS/before1.png")"
  [ "$WINE_LAN_BX" != "none" ] || e2e_fail "copy 1 shows no red tank"
  for round in 1 2 3; do
    wine_lan_drive_once || e2e_fail "copy 2's tank did not move on copy 1's screen"
    if e2e_poll 6 wine_lan_agree; then agree=1; break; fi
    e2e_log "round $round: the screens disagree on the red tank (copy 1: $WINE_LAN_AX,$WINE_LAN_AY); it drives on"
    [ "$WINE_LAN_AX" = "none" ] || { WINE_LAN_BX=$WINE_LAN_AX; WINE_LAN_BY=$WINE_LAN_AY; }
  done
  [ "$agree" = 1 ] || e2e_fail "the red tank does not stand at the same place on both screens"
  e2e_log "copy 2 drove its tank from $WINE_LAN_BX,$WINE_LAN_BY to $WINE_LAN_AX,$WINE_LAN_AY; both screens agree"
}
wine_lan_drive_once() {
  local key
  for key in Right Left Down Up; do
    rig_hold 2 "$key" 0.25
    sleep 0.3
    rig_hold 2 Shift_L 0.2
    e2e_poll 5 wine_lan_moved_on_1 && return 0
  done
  return 1
}
wine_lan_moved_on_1() {
  rig_screenshot 1 "$WINE_LAN_SHOTS/after1.png"
  read -r WINE_LAN_AX WINE_LAN_AY <<<"$(e2e_red_tank "$WINE_LAN_SHOTS/after1.png")"
  [ "$WINE_LAN_AX" != "none" ] &&
    [ $(((WINE_LAN_AX - WINE_LAN_BX) ** 2 + (WINE_LAN_AY - WINE_LAN_BY) ** 2)) -ge 16 ]
}
wine_lan_agree() {
  local x y
  rig_screenshot 1 "$WINE_LAN_SHOTS/after1.png"
  rig_screenshot 2 "$WINE_LAN_SHOTS/after2.png"
  read -r WINE_LAN_AX WINE_LAN_AY <<<"$(e2e_red_tank "$WINE_LAN_SHOTS/after1.png")"
  read -r x y <<<"$(e2e_red_tank "$WINE_LAN_SHOTS/after2.png")"
  [ "$WINE_LAN_AX" != "none" ] && [ "$x" != "none" ] &&
    [ $(((x - WINE_LAN_AX) ** 2 + (y - WINE_LAN_AY) ** 2)) -le 4 ]
}

# wine_lan_hit COPY SLOT NAME: the test peer joins the host, parks in
# front of COPY's barrel, COPY fires (four sides at most); the hit must
# reach the peer, COPY's own update must count it, and COPY's "Hits:" row
# must change alike on both panels.
wine_lan_hit() {
  local gun=$1 slot=$2 name=$3 hits_row attempt hit=0 same=0
  hits_row=80x18+620+$((65 + 55 * slot))
  rig_peer_script 3 join "$(rig_addr 1)" 17501 Dummy pos 590 490 facing 1
  rig_peer_wait_line 3 'JOINED slot=2' 20 || { cat "$RIG_DIR/peer3.out"; e2e_fail "the peer did not join as slot 2"; }
  rig_peer_wait_line 3 'MESH slot=1' 10 || e2e_fail "the peer did not reach copy 2"
  sleep 3.5 # the spawn shields are gone
  local gx gy key dir px py room
  for attempt in 1 2 3 4; do
    read -r gx gy _ _ <<<"$(wine_lan_gunner "$slot")"
    [ -n "$gx" ] || e2e_fail "the peer never saw $name's tank"
    # Turn towards the side with the most room.
    room=$(printf '%s\n' "$((gy - 5)) Up 1" "$((604 - gx)) Right 3" "$((504 - gy)) Down 4" "$((gx - 5)) Left 2" |
      sort -rn | sed -n "${attempt}p")
    read -r _ key dir <<<"$room"
    rig_hold "$gun" "$key" 0.2
    rig_hold "$gun" Shift_L 0.2
    e2e_poll 5 wine_lan_turned "$slot" "$dir" || { e2e_log "$name did not turn $key ($WINE_LAN_GUNNER)"; continue; }
    read -r gx gy _ _ <<<"$WINE_LAN_GUNNER"
    case $dir in
      1) px=$gx; py=$((gy - 55)) ;; 2) px=$((gx - 55)); py=$gy ;;
      3) px=$((gx + 55)); py=$gy ;; 4) px=$gx; py=$((gy + 55)) ;;
    esac
    rig_peer_glide 3 590 490 "$px" "$py" || e2e_log "the peer did not reach $px,$py"
    sleep 0.5
    rig_screenshot 1 "$WINE_LAN_SHOTS/unhit1.png"
    rig_screenshot 2 "$WINE_LAN_SHOTS/unhit2.png"
    rig_hold "$gun" Control_L 0.2
    if rig_peer_wait_line 3 "RX $slot ZRHIT" 3; then hit=1; break; fi
    e2e_log "no hit firing $key from $gx,$gy at $px,$py; trying another side"
    rig_peer_glide 3 "$px" "$py" 590 490 || e2e_log "the peer did not get back"
    sleep 0.5
  done
  [ "$hit" = 1 ] || e2e_fail "$name's shots never hit the peer's tank"
  e2e_log "$name at $gx,$gy hit the peer's tank at $px,$py"
  rig_peer_wait_line 3 "RX $slot ZRPIU name=$name shots=[0-9]+ hits=1" 5 || e2e_fail "$name's update does not count the hit"
  for _ in $(seq 1 10); do
    sleep 0.5
    rig_screenshot 1 "$WINE_LAN_SHOTS/hit1.png"
    rig_screenshot 2 "$WINE_LAN_SHOTS/hit2.png"
    e2e_differs "$WINE_LAN_SHOTS/unhit1.png" "$WINE_LAN_SHOTS/hit1.png" "$hits_row" || continue
    e2e_differs "$WINE_LAN_SHOTS/unhit2.png" "$WINE_LAN_SHOTS/hit2.png" "$hits_row" || continue
    e2e_differs "$WINE_LAN_SHOTS/hit1.png" "$WINE_LAN_SHOTS/hit2.png" "$hits_row" && continue
    same=1
    break
  done
  [ "$same" = 1 ] || e2e_fail "$name's hit count did not change alike on both panels"
  e2e_log "$name's hit counts on both panels"
}

# wine_lan_turned SLOT FACING: true once that slot's tank stands facing
# FACING; leaves its "X Y MOVING FACING" in WINE_LAN_GUNNER.
wine_lan_turned() {
  local moving facing
  WINE_LAN_GUNNER=$(wine_lan_gunner "$1")
  read -r _ _ moving facing <<<"$WINE_LAN_GUNNER"
  [ "$moving" = 0 ] && [ "$facing" = "$2" ]
}

# wine_lan_gunner SLOT: "X Y MOVING FACING" of that slot's tank, as the
# peer last heard it.
wine_lan_gunner() {
  local pos info
  pos=$(grep "RX $1 ZRTPU" "$RIG_DIR/peer3.out" | tail -n 1 | sed -E 's/.*x=([0-9]+) y=([0-9]+).*/\1 \2/')
  info=$(grep "RX $1 ZRTIU" "$RIG_DIR/peer3.out" | tail -n 1 | sed -E 's/.*dir=(-?[0-9]+) facing=(-?[0-9]+).*/\1 \2/')
  echo "$pos $info"
}
