#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The results screen as a player reads it: a practice match of eight
# (scorelimit=1, so the first hit ends it) shows its table, and every text
# on it, each player's row in their colour (the slot-1 blue included), the
# small counts and "WINNER", reaches a contrast of at least 4.5:1 (the
# web's relative luminance) on the black behind it, measured from a
# screenshot of the window.
# Args: $1 the armorlink binary, $2 the build folder holding data.dat.
set -u
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2"
e2e_start_xvfb
shots=$E2E_DIR/shots
mkdir "$shots"

printf 'mode=windowed\nbots=7\nbotlevel=hard\nscorelimit=1\ntimelimit=1\n' >"$E2E_DIR/armorlink.ini"
# shellcheck disable=SC2119 # no arguments: F2 starts the practice
e2e_start_game
e2e_poll 20 e2e_shows_name_entry "$shots/entry.png" || e2e_fail "no name entry screen"
e2e_key F2
results_shown() { [ -f "$E2E_DIR/match0001.bmp" ]; }
e2e_poll 90 results_shown || e2e_fail "no results within 90 s: $(tail -n 5 "$E2E_DIR/game.out")"
# The picture is saved as the results begin; the window shows them a frame
# or so later, which a busy machine may stretch.
results_drawn() { e2e_screenshot "$shots/results.png" && [ "$(e2e_pixel "$shots/results.png" 300 300)" = "0 0 0" ]; }
e2e_poll 5 results_drawn || e2e_fail "the window does not show the results"

# contrast AREA: the contrast of the lightest pixel in AREA with the black
# behind the table, as "ratio", or "none" when AREA holds no ink at all.
contrast() {
  "$E2E_CONVERT" "$shots/results.png" -crop "$1" +repage -depth 8 txt:- |
    sed -n '2,$p' | sed -E 's/.*: \(([0-9.]+),([0-9.]+),([0-9.]+).*/\1 \2 \3/' |
    awk 'function lin(c) { c /= 255; return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ^ 2.4 }
      { l = 0.2126 * lin($1) + 0.7152 * lin($2) + 0.0722 * lin($3); if (l > top) top = l; if ($1 + $2 + $3 > 0) ink = 1 }
      END { if (!ink) print "none"; else printf "%.2f\n", (top + 0.05) / 0.05 }'
}

# The areas of the table's texts: the heading, the length, per row the
# place and player, the counts and the winner's line under them, and the
# line under the table. A row's winner line may be empty (not a winner).
lowest=99 rows=0
check() {
  local what=$1 area=$2 optional=${3:-} ratio
  ratio=$(contrast "$area")
  if [ "$ratio" = none ]; then
    [ -n "$optional" ] || e2e_fail "$what ($area) shows nothing"
    return 0
  fi
  e2e_log "$what: $ratio:1"
  awk -v r="$ratio" 'BEGIN { exit !(r >= 4.5) }' || e2e_fail "$what reads at $ratio:1, under 4.5:1"
  awk -v r="$ratio" -v l="$lowest" 'BEGIN { exit !(r < l) }' && lowest=$ratio
  return 0
}
check heading 560x34+20+5
check length 300x16+150+45
for row in 0 1 2 3 4 5 6 7; do
  y=$((80 + 40 * row))
  check "row $((row + 1)) place and player" "250x26+40+$y"
  check "row $((row + 1)) counts" "290x16+300+$y"
  check "row $((row + 1)) winner" "100x16+490+$((y + 18))" optional
  rows=$((row + 1))
done
check "next match line" 500x30+50+460
echo "results screen lowest contrast: $lowest" >>"${ARMORLINK_FIGURES:-/dev/null}"
e2e_log "$rows rows; the lowest contrast on the results screen is $lowest:1"
e2e_quit
e2e_log "results contrast test passed"
