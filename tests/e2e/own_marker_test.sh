#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Which tank is yours: in practice with seven computer tanks (eight
# colours), the player's blue tank carries a white ring at 1x and in a
# window at 2x, and no other tank carries one; the panel's row of the
# player has its arrow; the window's title names the player and its slot.
# Args: $1 the armorlink binary, $2 the build folder holding data.dat.
set -u
. "$(dirname "$0")/lib.sh"

e2e_init "$1" "$2"
shots=$E2E_DIR/shots
mkdir -p "$shots"

# ring_inks IMAGE: "NEAR FAR", the white pixels of the arena within 22 to
# 33 pixels of the blue tank's centre, and those farther than 36 (where
# only other tanks' rings could be white), below the event feed's lines.
# The picture is 800x600: a 2x one is sampled down to it first, every
# other pixel of its doubled ones.
ring_inks() {
  local cx cy
  read -r cx cy <<<"$(e2e_blue_centre "$1" 1)"
  [ "$cx" != "none" ] || { echo "none"; return; }
  "$E2E_CONVERT" "$1" -crop 600x500+5+5 +repage -depth 8 txt:- |
    sed -n '2,$p' | sed -E 's/^([0-9]+),([0-9]+): \(([0-9.]+),([0-9.]+),([0-9.]+).*/\1 \2 \3 \4 \5/' |
    awk -v cx="$cx" -v cy="$cy" '
      $3 >= 245 && $4 >= 245 && $5 >= 245 {
        dx = $1 + 5 - cx; dy = $2 + 5 - cy; d = sqrt(dx * dx + dy * dy)
        if (d >= 22 && d <= 33) near++; else if (d > 36 && $2 + 5 > 92) far++
      }
      END { printf "%d %d\n", near, far }'
}

# The screen holds the 2x window.
e2e_start_xvfb_sized 1700x1300
for f in 1 2; do
  printf 'mode=windowed\nscale=%d\nmarks=0\n' "$f" >"$E2E_DIR/armorlink.ini"
  e2e_start_game -p 7 easy
  e2e_poll 15 e2e_shows_entry "$shots/name_$f.png" "$f" || e2e_fail "no name entry screen (${f}x)"
  e2e_type_name "Ringed"
  e2e_key Return
  titled() {
    title=$(xprop -display "$E2E_DISPLAY" -id "$E2E_WINDOW" _NET_WM_NAME 2>/dev/null)
    [[ "$title" == *'"Armorlink 0.6.1 — Ringed (slot 1)"'* ]]
  }
  e2e_poll 10 titled || e2e_fail "the window's title: $title"
  plain=$(xprop -display "$E2E_DISPLAY" -id "$E2E_WINDOW" WM_NAME 2>/dev/null)
  [[ "$plain" == *'"Armorlink 0.6.1 - Ringed (slot 1)"'* ]] || e2e_fail "the window's plain title: $plain"
  # A tank passing close by, a shot or the feed's white text can spoil a
  # picture: ten at most, one must show the ring alone.
  ok=""
  for n in $(seq 1 10); do
    sleep 0.5
    e2e_screenshot "$shots/ring_${f}_$n.png"
    picture=$shots/ring_${f}_$n.png
    if [ "$f" -eq 2 ]; then
      picture=$shots/ring_${f}_${n}_sampled.png
      "$E2E_CONVERT" "$shots/ring_${f}_$n.png" -sample 50% "$picture"
    fi
    read -r near far <<<"$(ring_inks "$picture")"
    e2e_log "${f}x picture $n: $near white pixels on the ring, $far elsewhere"
    if [ "$near" != "none" ] && [ "$near" -ge 150 ] && [ "$far" -le 10 ]; then
      ok=$n
      break
    fi
  done
  [ -n "$ok" ] || e2e_fail "no picture at ${f}x shows the ring on the player's tank alone"
  # The arrow before the player's name in the panel, in white.
  arrow=$(e2e_count_near "$shots/ring_${f}_$ok.png" "$((8 * f))x$((20 * f))+$((606 * f))+$((40 * f))" 255 255 255 60)
  e2e_log "${f}x: $arrow white pixels of the arrow"
  [ "$arrow" -ge $((8 * f * f)) ] || e2e_fail "no arrow at the player's row at ${f}x ($arrow pixels)"
  e2e_quit
done
e2e_log "own marker test passed"
