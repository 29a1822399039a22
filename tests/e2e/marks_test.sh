#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The slot numbers on the tanks: in practice the player's blue tank (slot 1)
# carries a white "1" ringed with black, at 1x and in a window at 2x, where
# each of its pixels is doubled; with marks=0 it carries none. The panel
# names the player "1 Marked".
# Args: $1 the armorlink binary, $2 the build folder holding data.dat.
# With ARMORLINK_MARKS_SHOTS=DIR the pictures are kept there.
set -u
. "$(dirname "$0")/lib.sh"

e2e_init "$1" "$2"
shots=$E2E_DIR/shots
mkdir -p "$shots"

# mark_inks IMAGE FACTOR: "WHITE BLACK", the pure white and pure black
# pixels within 12 picture pixels of the blue tank's centre.
mark_inks() {
  local f=$2 cx cy
  read -r cx cy <<<"$(e2e_blue_centre "$1" "$f")"
  [ "$cx" != "none" ] || { echo "none"; return; }
  local box="$((24 * f))x$((24 * f))+$((cx - 12 * f))+$((cy - 12 * f))"
  echo "$(e2e_count_near "$1" "$box" 255 255 255 10) $(e2e_count_near "$1" "$box" 0 0 0 10)"
}

# play_and_look SETTINGS NAME FACTOR WANTED: a practice game with that
# settings file; leaves the inks around the blue tank in $E2E_DIR/inks once
# the game shows and WANTED says they are as expected (the computer tank
# or a shot passing close by can spoil one picture), or after ten
# pictures. Called in this shell, which must wait for the program.
play_and_look() {
  printf '%b' "$1" >"$E2E_DIR/armorlink.ini"
  e2e_start_game -p 1 easy
  e2e_poll 15 e2e_shows_entry "$shots/name_$2.png" "$3" || e2e_fail "no name entry screen ($2)"
  e2e_type_name "Marked"
  e2e_key Return
  e2e_poll 15 e2e_shows_playing "$shots/$2.png" || e2e_fail "no game screen ($2)"
  for _ in $(seq 1 10); do
    sleep 0.5
    e2e_screenshot "$shots/$2.png"
    mark_inks "$shots/$2.png" "$3" >"$E2E_DIR/inks"
    "$4" && break
  done
}
ringed() { read -r w b <"$E2E_DIR/inks" && [ "$w" != none ] && [ "$w" -ge 8 ] && [ "$b" -ge 16 ]; }
blank() { read -r w _ <"$E2E_DIR/inks" && [ "$w" = 0 ]; }
doubled() { read -r w _ <"$E2E_DIR/inks" && [ "$w" != none ] && [ "$w" -eq $((4 * white)) ]; }

e2e_start_xvfb
play_and_look 'mode=windowed\nscale=1\n' marks1x 1 ringed
read -r white black <"$E2E_DIR/inks"
[ "$white" != "none" ] || e2e_fail "no blue tank at 1x"
e2e_log "1x: $white white and $black black pixels on the blue tank"
{ [ "$white" -ge 8 ] && [ "$black" -ge 16 ]; } || e2e_fail "no ringed number on the blue tank at 1x ($white white, $black black)"
e2e_quit

play_and_look 'mode=windowed\nscale=1\nmarks=0\n' marks_off 1 blank
read -r white_off _ <"$E2E_DIR/inks"
[ "$white_off" != "none" ] || e2e_fail "no blue tank with marks=0"
[ "$white_off" -eq 0 ] || e2e_fail "marks=0 still draws white on the blue tank ($white_off pixels)"
e2e_quit
kill "$E2E_XVFB_PID" 2>/dev/null
wait "$E2E_XVFB_PID" 2>/dev/null
E2E_XVFB_PID=""

e2e_start_xvfb_sized 2560x1440
play_and_look 'mode=windowed\nscale=2\n' marks2x 2 doubled
read -r white2 black2 <"$E2E_DIR/inks"
[ "$white2" != "none" ] || e2e_fail "no blue tank at 2x"
e2e_log "2x: $white2 white and $black2 black pixels on the blue tank"
[ "${E2E_WIN_W}x${E2E_WIN_H}" = 1600x1200 ] || e2e_fail "scale=2 gave a ${E2E_WIN_W}x${E2E_WIN_H} window"
# Each picture pixel is a 2x2 block, so the counts are four times those at 1x.
[ "$white2" -eq $((4 * white)) ] || e2e_fail "the number at 2x has $white2 white pixels, not 4 x $white"
e2e_quit

if [ -n "${ARMORLINK_MARKS_SHOTS:-}" ]; then
  mkdir -p "$ARMORLINK_MARKS_SHOTS"
  cp "$shots/marks1x.png" "$shots/marks2x.png" "$shots/marks_off.png" "$ARMORLINK_MARKS_SHOTS/"
fi
e2e_log "marks test passed"
