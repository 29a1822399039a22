#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The teams' shapes in a real window: practice with --teams against one
# computer tank puts the player (slot 1) on the triangle and the computer
# on the square. The panel's head shows each team's shape and its score
# ("0" each at the start), a triangle and a square that differ in how much
# white they hold; each name
# row ends with its team's shape; the blue tank carries its triangle on its
# top left corner. At 2x every one of those pixels is a 2x2 block.
# Args: $1 the armorlink binary, $2 the build folder holding data.dat.
# With ARMORLINK_TEAMS_SHOTS=DIR the pictures are kept there.
set -u
. "$(dirname "$0")/lib.sh"

e2e_init "$1" "$2"
shots=$E2E_DIR/shots
mkdir -p "$shots"

# whites IMAGE FACTOR X Y W H: pure white pixels in that box of the picture.
whites() {
  local f=$2
  e2e_count_near "$1" "$(($5 * f))x$(($6 * f))+$(($3 * f))+$(($4 * f))" 255 255 255 8
}

# blue_centre IMAGE FACTOR: "CX CY" (picture pixels) of the blue tank.
blue_centre() {
  local f=$2
  "$E2E_CONVERT" "$1" -crop "$((600 * f))x$((500 * f))+$((5 * f))+$((5 * f))" +repage -depth 8 txt:- |
    sed -n '2,$p' | sed -E 's/^([0-9]+),([0-9]+): \(([0-9.]+),([0-9.]+),([0-9.]+).*/\1 \2 \3 \4 \5/' |
    awk -v f="$f" '$5 > 120 && $3 < 90 && $4 < 90 && $5 > $3 + 60 && $4 < $3 + 12 { n++; sx += $1; sy += $2 }
         END { if (n < 20 * f * f) print "none"; else printf "%d %d\n", (sx / n) / f + 5, (sy / n) / f + 5 }'
}

# look IMAGE FACTOR: the counts this test judges, into $E2E_DIR/counts:
# the head's triangle and square, the two rows' shapes, the blue tank's
# corner, the two scores after the head's shapes.
look() {
  local f=$2 cx cy tank=none
  read -r cx cy <<<"$(blue_centre "$1" "$f")"
  [ "$cx" != "none" ] && tank=$(whites "$1" "$f" $((cx - 17)) $((cy - 17)) 12 12)
  echo "$(whites "$1" "$f" 620 12 20 20) $(whites "$1" "$f" 710 12 20 20)" \
    "$(whites "$1" "$f" 782 44 18 18) $(whites "$1" "$f" 782 99 18 18) $tank" \
    "$(whites "$1" "$f" 642 5 60 34) $(whites "$1" "$f" 732 5 60 34)" >"$E2E_DIR/counts"
}

shows_entry() {
  local f=$2
  e2e_screenshot "$1" &&
    [ "$(e2e_count_near "$1" "$((600 * f))x$((90 * f))+$((100 * f))+$((70 * f))" 40 40 255 30)" -gt $((300 * f * f)) ]
}

# play NAME FACTOR: a team practice at that scale, looked at until the blue
# tank's corner shows its badge (the computer's tank or a shot passing by
# can spoil one picture), ten pictures at most.
play() {
  printf 'mode=windowed\nscale=%s\n' "$2" >"$E2E_DIR/armorlink.ini"
  e2e_start_game -p 1 easy --teams
  e2e_poll 15 shows_entry "$shots/name_$1.png" "$2" || e2e_fail "no name entry screen ($1)"
  e2e_type_name "Teamed"
  e2e_key Return
  e2e_poll 15 e2e_shows_playing "$shots/$1.png" || e2e_fail "no game screen ($1)"
  local corner
  for _ in $(seq 1 10); do
    sleep 0.5
    e2e_screenshot "$shots/$1.png"
    look "$shots/$1.png" "$2"
    read -r _ _ _ _ corner _ <"$E2E_DIR/counts"
    [ "$corner" != none ] && [ "$corner" -gt 0 ] && break
  done
}

e2e_start_xvfb
play teams1x 1
read -r tri sq row1 row2 tank score1 score2 <"$E2E_DIR/counts"
e2e_log "1x: head triangle $tri, square $sq white pixels, scores $score1, $score2; rows $row1, $row2; blue tank's corner $tank"
# The square's white is a 12x12 block, the triangle's about a third of it.
[ "$sq" -ge 100 ] || e2e_fail "no square at the panel's head ($sq white pixels)"
{ [ "$tri" -ge 15 ] && [ "$tri" -lt $((sq * 2 / 3)) ]; } || e2e_fail "no triangle at the panel's head ($tri against the square's $sq)"
{ [ "$row1" -ge 10 ] && [ "$row2" -gt "$row1" ]; } || e2e_fail "the rows do not end in a triangle and a square ($row1, $row2)"
[ "$tank" != none ] || e2e_fail "no blue tank at 1x"
[ "$tank" -ge 4 ] || e2e_fail "no badge on the blue tank ($tank white pixels)"
# Each team's score, "0" at the start, in the heading's white.
{ [ "$score1" -ge 20 ] && [ "$score2" -ge 20 ]; } || e2e_fail "no team scores at the panel's head ($score1, $score2)"
e2e_quit
kill "$E2E_XVFB_PID" 2>/dev/null
wait "$E2E_XVFB_PID" 2>/dev/null
E2E_XVFB_PID=""

e2e_start_xvfb_sized 2560x1440
play teams2x 2
read -r tri2 sq2 row12 row22 tank2 score12 score22 <"$E2E_DIR/counts"
e2e_log "2x: head triangle $tri2, square $sq2, scores $score12, $score22; rows $row12, $row22; blue tank's corner $tank2"
[ "${E2E_WIN_W}x${E2E_WIN_H}" = 1600x1200 ] || e2e_fail "scale=2 gave a ${E2E_WIN_W}x${E2E_WIN_H} window"
for pair in "$tri $tri2" "$sq $sq2" "$row1 $row12" "$row2 $row22" "$tank $tank2" "$score1 $score12" "$score2 $score22"; do
  read -r one two <<<"$pair"
  [ "$two" = "$((4 * one))" ] || e2e_fail "a badge at 2x has $two white pixels, not 4 x $one"
done
e2e_quit

if [ -n "${ARMORLINK_TEAMS_SHOTS:-}" ]; then
  mkdir -p "$ARMORLINK_TEAMS_SHOTS"
  cp "$shots/teams1x.png" "$shots/teams2x.png" "$ARMORLINK_TEAMS_SHOTS/"
fi
e2e_log "teams window test passed"
