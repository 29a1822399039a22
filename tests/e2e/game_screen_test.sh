#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The name entry screen and the game screen in a real window: typing a
# name, the arena and panel, a chat line, screenshots (the first free
# number, also in a gap) and leaving.
# Args: $1 the armorlink binary, $2 the build folder holding data.dat.
set -u
. "$(dirname "$0")/lib.sh"

e2e_init "$1" "$2"
e2e_start_xvfb
# The search asks loopback only; nobody answers, so the copy hosts its own game.
e2e_start_game -s 127.0.0.1
shots=$E2E_DIR/shots
mkdir -p "$shots"

# Name entry: the title in blue over the background, then what is typed.
name_screen() {
  e2e_shows_name_entry "$shots/name_empty.png" || return 1
  prompt=$(e2e_count_near "$shots/name_empty.png" 500x40+150+250 255 255 255 20)
  [ "$prompt" -gt 100 ]
}
e2e_poll 15 name_screen || e2e_fail "no blue title or no white prompt (${prompt:-0} pixels)"
e2e_type_name "Tester"
cp "$E2E_DIR/name_typed.png" "$shots/name_typed.png"
e2e_differs "$shots/name_empty.png" "$shots/name_typed.png" 300x40+305+278 ||
  e2e_fail "typing changed nothing"

# The game screen: at most 15 s for a search screen to pass.
e2e_key Return
e2e_poll 15 e2e_shows_playing "$shots/game.png" || e2e_fail "no white arena outline after Enter"
# The panel's text may come a frame after the arena.
game_screen() {
  e2e_screenshot "$shots/game.png"
  grass=$(e2e_count_near "$shots/game.png" 100x100+250+380 60 140 50 90)
  scores=$(e2e_count_near "$shots/game.png" 140x40+655+5 255 255 255 20)
  name=$(e2e_panel_row "$shots/game.png" 0)
  [ "$grass" -gt 2000 ] && [ "$scores" -gt 50 ] && [ "$name" -ge 30 ]
}
e2e_poll 10 game_screen ||
  e2e_fail "game screen incomplete: $grass grass pixels, $scores of the Scores heading, $name of the name in blue"

# A chat line: typed at the bottom, then after Enter the newest history line.
e2e_type "hello arena"
chat_typed() {
  e2e_screenshot "$shots/chat_typed.png"
  e2e_differs "$shots/game.png" "$shots/chat_typed.png" 590x10+5+587
}
e2e_poll 10 chat_typed || e2e_fail "typed chat line not shown"
e2e_key Return
chat_sent() {
  e2e_screenshot "$shots/chat_sent.png"
  line=$(e2e_count_near "$shots/chat_sent.png" 590x9+5+573 131 131 223 10)
  [ "$line" -gt 60 ] && e2e_differs "$shots/chat_typed.png" "$shots/chat_sent.png" 590x10+5+587
}
e2e_poll 10 chat_sent || e2e_fail "chat line not shown in the sender's blue ($line pixels) or not emptied after Enter"

# Print Screen: the first free number, the picture of the window. A held
# key saves one picture per frame, so later numbers may follow.
e2e_hold Print 0.3
e2e_poll 10 test -s "$E2E_DIR/screen00000.bmp" || e2e_fail "no screen00000.bmp after Print Screen"
"$E2E_CONVERT" "$E2E_DIR/screen00000.bmp" "$shots/saved.png"
size=$("$E2E_CONVERT" "$shots/saved.png" -format '%wx%h' info:)
[ "$size" = "800x600" ] || e2e_fail "screenshot is $size"
# The standing tank and the text do not move, so the two pictures agree
# nearly everywhere (once the window has drawn what was saved).
same_as_window() {
  e2e_screenshot "$shots/window.png"
  changed=$("$E2E_CONVERT" "$shots/saved.png" "$shots/window.png" -compose difference -composite \
    -colorspace gray -threshold 8% -format '%[fx:mean]' info:)
  awk -v m="$changed" 'BEGIN { exit !(m < 0.01) }'
}
e2e_poll 10 same_as_window || e2e_fail "screenshot differs from the window ($changed)"

# A gap in the numbers is filled first: with 00000 and 00002 present (and
# nothing after), the next picture is 00001 and 00002 stays as it was.
rm -f "$E2E_DIR"/screen0000[1-9].bmp
printf 'not a picture' >"$E2E_DIR/screen00002.bmp"
e2e_hold Print 0.3
e2e_poll 10 test -s "$E2E_DIR/screen00001.bmp" || e2e_fail "no screen00001.bmp in the gap: $(ls "$E2E_DIR")"
[ "$(cat "$E2E_DIR/screen00002.bmp")" = "not a picture" ] || e2e_fail "screen00002.bmp was overwritten"
"$E2E_CONVERT" "$E2E_DIR/screen00001.bmp" -format '%wx%h' info: | grep -qx 800x600 || e2e_fail "screen00001.bmp is no 800x600 picture"

# Escape leaves with code 0.
e2e_quit
e2e_log "PASS"
