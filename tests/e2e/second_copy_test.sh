#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# A second copy started on the machine where one already plays: both on
# one display and in one network (a namespace of their own with only
# loopback). The first hosts; the second, once its player has typed a
# name, says in its window that another copy of the game is running here
# (port 17501 in use), waits for a key and ends with status 1, without
# searching; the first plays on alone.
# Args: $1 the armorlink binary, $2 the build folder holding data.dat.
set -u
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2"
if [ "$(id -u)" -ne 0 ]; then
  e2e_log "nsenter needs root; skipped"
  exit 77
fi
e2e_start_xvfb
shots=$E2E_DIR/shots
second=$E2E_DIR/second
mkdir "$shots" "$second"
ln -s "$E2E_BUILD/data.dat" "$second/data.dat"

# shellcheck disable=SC2119 # no arguments: a start as from the desktop
e2e_start_game
e2e_poll 20 e2e_shows_name_entry "$shots/first.png" || e2e_fail "no name entry screen"
e2e_type_name Ann
e2e_key Return
e2e_poll 20 e2e_shows_playing "$shots/playing.png" || e2e_fail "the first copy does not play"
e2e_log "the first copy hosts"

# The second copy, in the first one's network.
(cd "$second" && exec nsenter -t "$E2E_GAME_PID" -n "$E2E_BIN" >"$second/game.out" 2>&1) &
second_pid=$!
window=""
for _ in $(seq 1 $((E2E_WINDOW_WAIT * 5))); do
  window=$(xdotool search --onlyvisible --name '^Armorlink 0\.6\.1$' 2>/dev/null | grep -vx "$E2E_WINDOW" | head -n 1)
  [ -n "$window" ] && break
  kill -0 "$second_pid" 2>/dev/null || e2e_fail "the second copy ended before its window showed: $(cat "$second/game.out")"
  sleep 0.2
done
[ -n "$window" ] || e2e_fail "the second copy shows no window"
geometry=$(xdotool getwindowgeometry --shell "$window")
wx=$(echo "$geometry" | sed -n 's/^X=//p')
wy=$(echo "$geometry" | sed -n 's/^Y=//p')
shot2() {
  xwd -root -silent -display "$E2E_DISPLAY" >"$E2E_DIR/root2.xwd" &&
    "$E2E_CONVERT" "xwd:$E2E_DIR/root2.xwd" -crop "800x600+$wx+$wy" +repage "$1"
}
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
sleep 0.5
typed() { shot2 "$shots/name2.png" && e2e_name_shown "$shots/name2.png"; }
for _ in 1 2 3; do
  xdotool type --window "$window" --delay 40 Bob
  e2e_poll 5 typed && break
done
typed || e2e_fail "the second copy does not show the typed name"
xdotool key --window "$window" Return

# The message: its first line spans nearly the window (the search's line
# is a third of it), the port line under it, the grey key line under both.
refusal_shown() {
  shot2 "$shots/refusal.png" &&
    [ "$(e2e_count_near "$shots/refusal.png" 60x40+30+255 255 255 255 30)" -gt 20 ] &&
    [ "$(e2e_count_near "$shots/refusal.png" 60x40+710+255 255 255 255 30)" -gt 20 ] &&
    [ "$(e2e_count_near "$shots/refusal.png" 300x34+250+300 255 255 255 30)" -gt 100 ] &&
    [ "$(e2e_count_near "$shots/refusal.png" 300x24+250+360 200 200 200 30)" -gt 50 ]
}
e2e_poll 10 refusal_shown || e2e_fail "the second copy's window does not say why it cannot play: $(cat "$second/game.out")"
grep -qx "armorlink: Another copy of the game is running on this machine (port 17501 in use)" "$second/game.out" ||
  e2e_fail "no such line on its terminal: $(cat "$second/game.out")"
! grep -q "port 17500\|could not join" "$second/game.out" || e2e_fail "the second copy searched: $(cat "$second/game.out")"
sleep 2
kill -0 "$second_pid" 2>/dev/null || e2e_fail "the message went before a key was pressed"
refusal_shown || e2e_fail "the message did not stay"
xdotool key --window "$window" Return
for _ in $(seq 1 100); do kill -0 "$second_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$second_pid" 2>/dev/null && e2e_fail "the second copy still runs 10 s after the key"
wait "$second_pid"
code=$?
[ "$code" -eq 1 ] || e2e_fail "the second copy ended with status $code, not 1"
e2e_log "the second copy said so in its window and ended with status 1"

# The first copy plays on, alone in its panel.
xdotool windowactivate --sync "$E2E_WINDOW" 2>/dev/null || xdotool windowfocus "$E2E_WINDOW"
e2e_poll 10 e2e_shows_playing "$shots/after.png" || e2e_fail "the first copy stopped playing"
[ "$(e2e_panel_row "$shots/after.png" 1)" -lt 5 ] || e2e_fail "the first copy lists a second player"
e2e_quit
e2e_log "second copy test passed"
