#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Keys of the player's choice. With key_fire=Space and key_up=W in the
# settings file, the controls screen (F3 on the name entry) refuses Space
# for stop, naming fire, and takes X; the file then says so. In the game W
# drives up and the up arrow no longer does, X stops the tank and Space
# fires.
# Args: $1 the armorlink binary, $2 the build folder holding data.dat.
set -u
. "$(dirname "$0")/lib.sh"

e2e_init "$1" "$2"
e2e_start_xvfb
printf 'mode=windowed\nscale=1\nkey_fire=Space\nkey_up=w\n' >"$E2E_DIR/armorlink.ini"
e2e_start_game -s 127.0.0.1
shots=$E2E_DIR/shots
mkdir -p "$shots"
ini=$E2E_DIR/armorlink.ini
e2e_poll 15 e2e_shows_name_entry "$shots/name.png" || e2e_fail "no name entry screen"

# --- The controls screen -----------------------------------------------
# Its list replaces the title; the line under the list (y 440) changes
# when a key is refused.
not_name_entry() { ! e2e_shows_name_entry "$shots/controls.png"; }
e2e_key F3
e2e_poll 10 not_name_entry || e2e_fail "F3 did not open the controls screen"
e2e_key Down Down Down Down Return # stop, then wait for its key
e2e_screenshot "$shots/asking.png"
e2e_key space
refused() {
  e2e_screenshot "$shots/refused.png"
  e2e_differs "$shots/asking.png" "$shots/refused.png" 600x30+100+440
}
e2e_poll 10 refused || e2e_fail "no line when Space, bound to fire, was pressed for stop"
e2e_key x
e2e_key Escape
e2e_poll 10 e2e_shows_name_entry "$shots/back.png" || e2e_fail "Escape did not go back to the name entry"
for line in key_stop=X key_fire=SPACE key_up=W; do
  grep -qx "$line" "$ini" || e2e_fail "the settings file lacks $line: $(tr '\n' ' ' <"$ini")"
done
e2e_log "the controls screen refused Space for stop and wrote key_stop=X"

# --- Playing with the new keys -----------------------------------------
e2e_type_name "Rebound"
e2e_key Return
e2e_poll 15 e2e_shows_playing "$shots/start.png" || e2e_fail "no game screen after Enter"
sleep 3.5 # the spawn shield's circle is gone

# tank_y IMAGE: the mean row of the blue tank's pixels in the arena.
tank_y() {
  "$E2E_CONVERT" "$1" -crop 600x500+5+5 +repage -depth 8 txt:- | sed -n '2,$p' |
    sed -E 's/^([0-9]+),([0-9]+): \(([0-9.]+),([0-9.]+),([0-9.]+).*/\1 \2 \3 \4 \5/' |
    awk '$5 > 120 && $3 < 90 && $4 < 90 && $5 > $3 + 60 && $4 < $3 + 12 { n++; sy += $2 }
         END { if (n < 20) print "none"; else printf "%d\n", sy / n }'
}
y_at() { e2e_screenshot "$shots/$1.png"; tank_y "$shots/$1.png"; }

# Room above: drive down a little first when W alone does not move it.
y0=$(y_at before)
[ "$y0" != "none" ] || e2e_fail "no blue tank in the arena"
moved=0
for attempt in 1 2; do
  e2e_hold w 0.15
  sleep 0.3
  y1=$(y_at "w${attempt}a")
  sleep 0.4
  y2=$(y_at "w${attempt}b")
  if [ "$((y0 - y1))" -ge 3 ] && [ "$((y1 - y2))" -ge 3 ]; then moved=1; break; fi
  e2e_hold Down 0.8
  sleep 0.2
  e2e_hold x 0.15
  sleep 0.5
  y0=$(y_at "down$attempt")
done
[ "$moved" = 1 ] || e2e_fail "W did not drive the tank up ($y0, $y1, $y2)"
e2e_log "W drives the tank up"

# X stops it: two pictures half a second apart agree.
e2e_hold x 0.15
s1=$(y_at stop1)
standing() {
  sleep 0.5
  s2=$(y_at stop2)
  [ "$s1" = "$s2" ] && return 0
  s1=$s2
  return 1
}
e2e_poll 10 standing || e2e_fail "X did not stop the tank"
# The up arrow is nobody's key now.
e2e_hold Up 0.15
sleep 0.5
[ "$(y_at arrow)" = "$s1" ] || e2e_fail "the up arrow still drives the tank"

# Space fires: "Shots: 1" in the panel row under the name.
e2e_screenshot "$shots/unfired.png"
e2e_hold space 0.15
fired() {
  e2e_screenshot "$shots/fired.png"
  e2e_differs "$shots/unfired.png" "$shots/fired.png" 80x24+710+62
}
e2e_poll 10 fired || e2e_fail "Space did not fire"
e2e_quit
e2e_log "rebind test passed"
