#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Driving as a player does: an arrow key sets the tank going and it keeps
# going; Shift stops it where it is, facing the same way; Ctrl fires and
# the panel counts the shot. A key tapped more briefly than a frame counts.
# Args: $1 the armorlink binary, $2 the build folder holding data.dat.
set -u
. "$(dirname "$0")/lib.sh"

e2e_init "$1" "$2"
e2e_start_xvfb
e2e_start_game -s 127.0.0.1
shots=$E2E_DIR/shots
mkdir -p "$shots"
e2e_poll 15 e2e_shows_name_entry "$shots/name.png" || e2e_fail "no name entry screen"
e2e_type_name "Driver"
e2e_key Return
e2e_poll 15 e2e_shows_playing "$shots/start.png" || e2e_fail "no game screen after Enter"
sleep 3.5 # the spawn shield's circle is gone

# tank_box IMAGE: "CX CY W H" of the blue tank's pixels in the arena. The
# tank's blue is a grey-blue (red and green alike); a power-up's deep blue
# face has about twice as much green as red, and a power-up that the host
# puts on the field meanwhile (about one in ten seconds) must not count.
tank_box() {
  "$E2E_CONVERT" "$1" -crop 600x500+5+5 +repage -depth 8 txt:- | sed -n '2,$p' |
    sed -E 's/^([0-9]+),([0-9]+): \(([0-9.]+),([0-9.]+),([0-9.]+).*/\1 \2 \3 \4 \5/' |
    awk '$5 > 120 && $3 < 90 && $4 < 90 && $5 > $3 + 60 && $4 < $3 + 12 {
           n++; sx += $1; sy += $2
           if (n == 1 || $1 < x0) x0 = $1; if (n == 1 || $1 > x1) x1 = $1
           if (n == 1 || $2 < y0) y0 = $2; if (n == 1 || $2 > y1) y1 = $2 }
         END { if (n < 20) print "none"; else printf "%d %d %d %d\n", sx / n, sy / n, x1 - x0, y1 - y0 }'
}
shot_at() { e2e_screenshot "$shots/$1.png"; tank_box "$shots/$1.png"; }

read -r x0 y0 _ _ <<<"$(shot_at before)"
[ "$x0" != "none" ] || e2e_fail "no blue tank in the arena"

# Try the directions until one has room: the tank must move while the key
# is down and go on after it is let go.
moved=""
for key in Right Left Down Up; do
  e2e_hold "$key" 0.15
  sleep 0.3
  read -r x1 y1 _ _ <<<"$(shot_at "${key}1")"
  sleep 0.4
  read -r x2 y2 w2 h2 <<<"$(shot_at "${key}2")"
  case $key in
    Right) a=$((x1 - x0)); b=$((x2 - x1)) ;; Left) a=$((x0 - x1)); b=$((x1 - x2)) ;;
    Down) a=$((y1 - y0)); b=$((y2 - y1)) ;; Up) a=$((y0 - y1)); b=$((y1 - y2)) ;;
  esac
  if [ "$a" -ge 3 ] && [ "$b" -ge 3 ]; then moved=$key; break; fi
  x0=$x2; y0=$y2
done
[ -n "$moved" ] || e2e_fail "no arrow key moved the tank"
e2e_log "the tank drives and keeps going with $moved"

# Shift: standing still, and the picture still faces the way it drove. A
# slow frame may see the key late: wait for two pictures half a second
# apart that agree, then the tank has stopped.
e2e_hold Shift_L 0.15
read -r x3 y3 w3 h3 <<<"$(shot_at stop1)"
standing() {
  sleep 0.5
  read -r x4 y4 w4 h4 <<<"$(shot_at stop2)"
  [ "$x3" = "$x4" ] && [ "$y3" = "$y4" ] && return 0
  x3=$x4; y3=$y4; w3=$w4; h3=$h4
  return 1
}
e2e_poll 10 standing || e2e_fail "Shift did not stop the tank ($x3,$y3 then $x4,$y4)"
# A turn swaps the picture's sides (some 28 by 23); the edge of the tank's
# colour against the ground may move by a pixel between two pictures.
near1() { [ $(($1 - $2)) -le 1 ] && [ $(($2 - $1)) -le 1 ]; }
{ near1 "$w3" "$w2" && near1 "$h3" "$h2"; } || e2e_fail "the tank turned when it stopped (${w2}x$h2 then ${w3}x$h3)"

# Ctrl fires: "Shots: 1" appears in the panel row under the name.
e2e_screenshot "$shots/unfired.png"
e2e_hold Control_L 0.15
fired() {
  e2e_screenshot "$shots/fired.png"
  e2e_differs "$shots/unfired.png" "$shots/fired.png" 80x24+710+62
}
e2e_poll 10 fired || e2e_fail "the panel's shot count did not change"

# A tap of two milliseconds, pressed and let go between two frames, counts
# as well: Ctrl fires again once the first shot has left the arena, Print
# Screen saves the picture and Escape leaves the game.
tapper=${ARMORLINK_KEY_TAP:-$E2E_BUILD/tests/key_tap}
[ -x "$tapper" ] || e2e_fail "no key tapper at $tapper"
tap() { "$tapper" /dev/null "$1" 2 >/dev/null || e2e_fail "key_tap could not tap $1"; }
sleep 3
e2e_screenshot "$shots/fired_once.png"
tap Control_L
fired_again() {
  e2e_screenshot "$shots/fired_again.png"
  e2e_differs "$shots/fired_once.png" "$shots/fired_again.png" 80x24+710+62
}
e2e_poll 10 fired_again || e2e_fail "a tap of Ctrl did not fire"
tap Print
saved() { [ -s "$E2E_DIR/screen00000.bmp" ]; }
e2e_poll 10 saved || e2e_fail "a tap of Print Screen saved no picture"
tap Escape
e2e_wait_exit 30 >"$E2E_DIR/exit_code"
[ "$(cat "$E2E_DIR/exit_code")" -eq 0 ] || e2e_fail "a tap of Escape ended the game with code $(cat "$E2E_DIR/exit_code")"
e2e_log "controls test passed"
