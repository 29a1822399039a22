#!/bin/bash
# The name entry screen and the game screen in a real window: typing a
# name, the arena and panel, a chat line, a screenshot and leaving.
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
sleep 1
e2e_screenshot "$shots/name_empty.png"
title=$(e2e_count_near "$shots/name_empty.png" 600x90+100+70 40 40 255 30)
[ "$title" -gt 300 ] || e2e_fail "no blue title (found $title pixels)"
prompt=$(e2e_count_near "$shots/name_empty.png" 500x40+150+250 255 255 255 20)
[ "$prompt" -gt 100 ] || e2e_fail "no white prompt (found $prompt pixels)"
e2e_type "Tester"
e2e_screenshot "$shots/name_typed.png"
typed=$(e2e_count_near "$shots/name_typed.png" 300x40+305+278 255 255 255 20)
[ "$typed" -gt 50 ] || e2e_fail "typed name not shown (found $typed pixels)"
e2e_differs "$shots/name_empty.png" "$shots/name_typed.png" 300x40+305+278 ||
  e2e_fail "typing changed nothing"

# The game screen: at most 15 s for a search screen to pass.
e2e_key Return
in_game=0
for i in $(seq 1 30); do
  sleep 0.5
  e2e_screenshot "$shots/game.png"
  read -r r g b <<<"$(e2e_pixel "$shots/game.png" 4 300)"
  read -r r2 g2 b2 <<<"$(e2e_pixel "$shots/game.png" 605 300)"
  if [ "$r$g$b" = "255255255" ] && [ "$r2$g2$b2" = "255255255" ]; then
    in_game=1
    break
  fi
done
[ "$in_game" = 1 ] || e2e_fail "no white arena outline after Enter"
grass=$(e2e_count_near "$shots/game.png" 100x100+250+380 60 140 50 90)
[ "$grass" -gt 2000 ] || e2e_fail "no grass in the arena (found $grass green pixels)"
scores=$(e2e_count_near "$shots/game.png" 140x40+655+5 255 255 255 20)
[ "$scores" -gt 50 ] || e2e_fail "no Scores heading (found $scores pixels)"
name=$(e2e_count_near "$shots/game.png" 185x30+615+40 0 0 255 40)
[ "$name" -gt 30 ] || e2e_fail "player name not in blue in the panel (found $name pixels)"

# A chat line: typed at the bottom, then after Enter the newest history line.
e2e_type "hello arena"
e2e_screenshot "$shots/chat_typed.png"
e2e_differs "$shots/game.png" "$shots/chat_typed.png" 590x10+5+587 ||
  e2e_fail "typed chat line not shown"
e2e_key Return
e2e_screenshot "$shots/chat_sent.png"
line=$(e2e_count_near "$shots/chat_sent.png" 590x9+5+573 0 0 255 10)
[ "$line" -gt 60 ] || e2e_fail "chat line not shown in the sender's blue (found $line pixels)"
e2e_differs "$shots/chat_typed.png" "$shots/chat_sent.png" 590x10+5+587 ||
  e2e_fail "chat line not emptied after Enter"

# Print Screen: the first free number, the picture of the window.
e2e_key Print
for i in $(seq 1 50); do
  [ -s "$E2E_DIR/screen00000.bmp" ] && break
  sleep 0.1
done
[ -s "$E2E_DIR/screen00000.bmp" ] || e2e_fail "no screen00000.bmp after Print Screen"
sleep 0.5
e2e_screenshot "$shots/window.png"
"$E2E_CONVERT" "$E2E_DIR/screen00000.bmp" "$shots/saved.png"
size=$("$E2E_CONVERT" "$shots/saved.png" -format '%wx%h' info:)
[ "$size" = "800x600" ] || e2e_fail "screenshot is $size"
# The standing tank and the text do not move, so the two pictures agree
# nearly everywhere.
changed=$("$E2E_CONVERT" "$shots/saved.png" "$shots/window.png" -compose difference -composite \
  -colorspace gray -threshold 8% -format '%[fx:mean]' info:)
awk -v m="$changed" 'BEGIN { exit !(m < 0.01) }' || e2e_fail "screenshot differs from the window ($changed)"

# Escape leaves with code 0.
e2e_key Escape
code=$(e2e_wait_exit 10)
[ "$code" = 0 ] || e2e_fail "exit code $code"
e2e_log "PASS"
