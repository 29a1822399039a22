#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The game at 8 bits per pixel (depth=8 in armorlink.ini) in a real window:
# the sprites' magenta must stay transparent, so the screen shows no
# magenta at all (a sprite whose magenta were not transparent would show
# in a magenta box).
# Args: $1 the armorlink binary, $2 the build folder holding data.dat.
set -u
. "$(dirname "$0")/lib.sh"

# count_magenta IMAGE: pixels within about 40 of pure magenta, counted by
# ImageMagick itself (a text dump of the whole window is slow).
count_magenta() {
  "$E2E_CONVERT" "$1" -fuzz 10% -fill black +opaque '#FF00FF' -fill white -opaque '#FF00FF' \
    -colorspace gray -format '%[fx:round(mean*w*h)]' info:
}

e2e_init "$1" "$2"
printf 'mode=windowed\nserverport=17501\nbroadcastport=17500\ndepth=8\n' >"$E2E_DIR/armorlink.ini"
e2e_start_xvfb
e2e_start_game -s 127.0.0.1
shots=$E2E_DIR/shots
mkdir -p "$shots"
grep -qx 'depth=8' "$E2E_DIR/armorlink.ini" || e2e_fail "depth=8 was not kept in armorlink.ini"

e2e_type_name "Eight"
e2e_key Return
e2e_poll 15 e2e_shows_playing "$shots/game.png" || e2e_fail "no white arena outline after Enter"
# The host places the power-up at a random moment, usually within a second
# or two; several looks give it the time to show.
for i in $(seq 1 6); do
  sleep 0.5
  e2e_screenshot "$shots/game$i.png"
  magenta=$(count_magenta "$shots/game$i.png")
  [ "$magenta" = 0 ] || e2e_fail "$magenta magenta pixels on the screen (sprites drawn with their boxes)"
done

e2e_quit
e2e_log "PASS"
