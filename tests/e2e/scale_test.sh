#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The picture on large screens. On a 2560x1440 screen the default window is
# 1600x1200 and shows the 800x600 picture with every pixel doubled: halved,
# it equals the picture of a window at scale 1. Print Screen still saves the
# 800x600 picture. Full screen opens at the screen's own size and shows the
# picture centred, at 1x on 1920x1080 and at 2x on 2560x1440, in black.
# Args: $1 the armorlink binary, $2 the build folder holding data.dat.
set -u
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2"
close_tool=${ARMORLINK_X11_CLOSE:-$2/tests/x11_close}
shots=$E2E_DIR/shots
mkdir -p "$shots"

settings() { printf 'mode=%s\nscale=%s\n' "$1" "$2" >"$E2E_DIR/armorlink.ini"; }

# Ends the copy that runs now, through its close button when it has a
# window, else with a signal; either way it is gone before the next starts.
stop_game() {
  if [ -n "$E2E_WINDOW" ] && "$close_tool" "$E2E_WINDOW" 2>/dev/null; then
    e2e_wait_exit 15 >/dev/null
  else
    kill "$E2E_GAME_PID" 2>/dev/null
    wait "$E2E_GAME_PID" 2>/dev/null
    E2E_GAME_PID=""
  fi
  E2E_WINDOW=""
}

stop_xvfb() {
  kill "$E2E_XVFB_PID" 2>/dev/null
  wait "$E2E_XVFB_PID" 2>/dev/null
  E2E_XVFB_PID=""
}

# same_pictures A B: true when the two images are equal pixel for pixel.
same_pictures() {
  local differing
  differing=$("$E2E_CONVERT" "$1" "$2" -compose difference -composite -colorspace gray \
    -format '%[fx:mean > 0 ? 1 : 0]' info: 2>/dev/null)
  [ "$differing" = 0 ]
}

# --- A scaled window on a 2560x1440 screen -----------------------------
e2e_start_xvfb_sized 2560x1440

# The name entry screen at scale 1: the picture everything is compared with,
# once two screenshots half a second apart agree (a loaded machine may be
# slow to draw the first pass).
settings windowed 1
e2e_start_game -s 127.0.0.1
[ "${E2E_WIN_W}x${E2E_WIN_H}" = 800x600 ] || e2e_fail "scale 1 gave a ${E2E_WIN_W}x${E2E_WIN_H} window"
e2e_screenshot "$shots/picture.png"
steady=0
for _ in $(seq 1 20); do
  sleep 0.5
  e2e_screenshot "$shots/picture_next.png"
  if same_pictures "$shots/picture.png" "$shots/picture_next.png"; then
    steady=1
    break
  fi
  mv "$shots/picture_next.png" "$shots/picture.png"
done
[ "$steady" = 1 ] || e2e_fail "the name entry screen at scale 1 never held still"
title=$(e2e_count_near "$shots/picture.png" 600x90+100+70 40 40 255 30)
[ "$title" -gt 300 ] || e2e_fail "no name entry screen at scale 1 (found $title title pixels)"
stop_game

# The default picks 2 here: the window fits in nine tenths of the screen.
rm -f "$E2E_DIR/armorlink.ini"
e2e_start_game -s 127.0.0.1
[ "${E2E_WIN_W}x${E2E_WIN_H}" = 1600x1200 ] || e2e_fail "default gave a ${E2E_WIN_W}x${E2E_WIN_H} window"
grep -qx 'scale=0' "$E2E_DIR/armorlink.ini" || e2e_fail "settings file: $(cat "$E2E_DIR/armorlink.ini")"
halved_same=0
for _ in $(seq 1 20); do
  sleep 0.5
  e2e_screenshot "$shots/window2x.png"
  "$E2E_CONVERT" "$shots/window2x.png" -sample 50% "$shots/window2x_halved.png"
  if same_pictures "$shots/window2x_halved.png" "$shots/picture.png"; then
    halved_same=1
    break
  fi
done
[ "$halved_same" = 1 ] || e2e_fail "the 2x window halved is not the 1x picture"
# Whole pixels, no smoothing: the 1x picture doubled is the window.
"$E2E_CONVERT" "$shots/picture.png" -sample 200% "$shots/picture_doubled.png"
same_pictures "$shots/picture_doubled.png" "$shots/window2x.png" ||
  e2e_fail "the 2x window is not the 1x picture with each pixel doubled"

# Into the game; Print Screen saves the 800x600 picture, not the window.
e2e_type_name "Tester"
e2e_key Return
e2e_poll 15 e2e_shows_playing "$shots/game2x.png" || e2e_fail "no white arena outline at twice its place after Enter"
e2e_key Print
for _ in $(seq 1 50); do
  [ -s "$E2E_DIR/screen00000.bmp" ] && break
  sleep 0.1
done
[ -s "$E2E_DIR/screen00000.bmp" ] || e2e_fail "no screen00000.bmp after Print Screen"
sleep 0.5
e2e_screenshot "$shots/game2x.png"
"$E2E_CONVERT" "$E2E_DIR/screen00000.bmp" "$shots/saved.png"
size=$("$E2E_CONVERT" "$shots/saved.png" -format '%wx%h' info:)
[ "$size" = "800x600" ] || e2e_fail "screenshot is $size"
# The standing tank and the text do not move, so the saved picture and the
# window halved agree nearly everywhere.
"$E2E_CONVERT" "$shots/game2x.png" -sample 50% "$shots/game2x_halved.png"
changed=$("$E2E_CONVERT" "$shots/saved.png" "$shots/game2x_halved.png" -compose difference -composite \
  -colorspace gray -threshold 8% -format '%[fx:mean]' info:)
awk -v m="$changed" 'BEGIN { exit !(m < 0.01) }' || e2e_fail "screenshot differs from the window halved ($changed)"
stop_game
stop_xvfb

# --- Full screen at the screen's own size ------------------------------
# full_screen SCREEN FACTOR LEFT TOP: starts the game full screen on a
# fresh Xvfb of that size and waits (at most 20 s) until the name entry
# picture stands at LEFT, TOP enlarged FACTOR times, with black all round.
full_screen() {
  local size=$1 factor=$2 left=$3 top=$4 shown=0
  local w=$((800 * factor)) h=$((600 * factor))
  e2e_start_xvfb_sized "$size"
  settings fullscreen 0
  # Started as e2e_start_game does; a full-screen surface has no titled
  # window to wait for, so the picture itself is waited for.
  # shellcheck disable=SC2016 # expanded by the inner shell, not this one
  (cd "$E2E_DIR" &&
    exec unshare -n sh -c 'ip link set lo up && exec "$0" "$@"' "$E2E_BIN" -s 127.0.0.1 \
      >"$E2E_DIR/game.out" 2>&1) &
  E2E_GAME_PID=$!
  for _ in $(seq 1 40); do
    sleep 0.5
    kill -0 "$E2E_GAME_PID" 2>/dev/null || e2e_fail "program ended in full screen on $size: $(cat "$E2E_DIR/game.out")"
    xwd -root -silent -display "$E2E_DISPLAY" >"$E2E_DIR/root.xwd" || e2e_fail "xwd failed"
    "$E2E_CONVERT" "xwd:$E2E_DIR/root.xwd" "$shots/full_$size.png" || e2e_fail "convert failed"
    "$E2E_CONVERT" "$shots/full_$size.png" -crop "${w}x${h}+$left+$top" +repage \
      -sample "$((100 / factor))%" "$shots/full_${size}_picture.png"
    if same_pictures "$shots/full_${size}_picture.png" "$shots/picture.png"; then
      shown=1
      break
    fi
  done
  [ "$shown" = 1 ] || e2e_fail "the picture is not at ${left},${top} at ${factor}x on $size"
  local root_size
  root_size=$("$E2E_CONVERT" "$shots/full_$size.png" -format '%wx%h' info:)
  [ "$root_size" = "$size" ] || e2e_fail "the screen became $root_size"
  # Everything but the picture is black.
  local lit
  lit=$("$E2E_CONVERT" "$shots/full_$size.png" -fill black \
    -draw "rectangle $left,$top $((left + w - 1)),$((top + h - 1))" \
    -colorspace gray -format '%[fx:maxima]' info:)
  [ "$lit" = 0 ] || e2e_fail "the borders are not black on $size ($lit)"
  stop_game
  stop_xvfb
}

full_screen 1920x1080 1 560 240
full_screen 2560x1440 2 480 120
e2e_log "scale test passed"
