#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Chat mode: with fire on Space, leave on Q and the screenshot on S, keys
# play until Enter opens the chat line. Typed there, "quite a b c is" fires
# nothing, leaves nothing and saves no screenshot; Enter sends it to the
# chat. Closed again, Space fires and Q leaves with status 0.
# Args: $1 the armorlink binary, $2 the build folder holding data.dat.
set -u
. "$(dirname "$0")/lib.sh"

e2e_init "$1" "$2"
e2e_start_xvfb
printf 'mode=windowed\nscale=1\nkey_fire=Space\nkey_leave=q\nkey_screenshot=s\n' >"$E2E_DIR/armorlink.ini"
e2e_start_game -s 127.0.0.1
shots=$E2E_DIR/shots
mkdir -p "$shots"
e2e_poll 15 e2e_shows_name_entry "$shots/name.png" || e2e_fail "no name entry screen"
e2e_type_name "Typist"
e2e_key Return
e2e_poll 15 e2e_shows_playing "$shots/start.png" || e2e_fail "no game screen after Enter"
sleep 3.5 # the spawn shield and its panel line are gone

# The panel's shot count under the name, the chat history's newest line
# and the line being typed.
shots_area=80x24+710+62
said_area=600x10+0+572
typed_area=600x12+0+586
e2e_screenshot "$shots/before.png"

e2e_key Return
opened() {
  e2e_screenshot "$shots/open.png"
  e2e_differs "$shots/before.png" "$shots/open.png" "$typed_area"
}
e2e_poll 10 opened || e2e_fail "Enter did not open the chat line"
e2e_type "quite a b c is"
sleep 1
kill -0 "$E2E_GAME_PID" 2>/dev/null || e2e_fail "typing q in the chat line left the game"
e2e_screenshot "$shots/typed.png"
e2e_differs "$shots/before.png" "$shots/typed.png" "$shots_area" && e2e_fail "typing Space in the chat line fired"
compgen -G "$E2E_DIR/screen*.bmp" >/dev/null && e2e_fail "typing s in the chat line saved a screenshot"
e2e_log "typed into the chat line: nothing fired, left or saved"

e2e_key Return
sent() {
  e2e_screenshot "$shots/sent.png"
  e2e_differs "$shots/before.png" "$shots/sent.png" "$said_area"
}
e2e_poll 10 sent || e2e_fail "Enter did not send the line"
e2e_differs "$shots/open.png" "$shots/sent.png" "$typed_area" || e2e_fail "the chat line stayed open after Enter"

# Closed, the keys play again.
e2e_hold space 0.15
fired() {
  e2e_screenshot "$shots/fired.png"
  e2e_differs "$shots/before.png" "$shots/fired.png" "$shots_area"
}
e2e_poll 10 fired || e2e_fail "Space did not fire once the chat line closed"
e2e_hold q 1
e2e_wait_exit 30 >"$E2E_DIR/exit_code"
[ "$(cat "$E2E_DIR/exit_code")" -eq 0 ] || e2e_fail "Q did not leave with status 0: $(cat "$E2E_DIR/exit_code")"
e2e_log "chat mode test passed"
