#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# A machine without a sound card: ALSA's own messages stay out of the
# terminal, the game says so in one line of its own and plays on. With a
# sound device it says nothing about sound.
# Args: $1 the armorlink binary, $2 the build folder holding data.dat.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/sound_lib.sh"

e2e_init "$1" "$2"
close_tool=${ARMORLINK_X11_CLOSE:-$2/tests/x11_close}
e2e_start_xvfb
sound_setup "$E2E_DIR"

# start_and_close HOME: the game up to its first screen with that HOME
# (whose ALSA set-up counts), then closed; its terminal lines are left in
# game.out.
start_and_close() {
  local saved=$HOME
  export HOME=$1
  e2e_start_game -s 127.0.0.1
  export HOME=$saved
  sleep 1
  "$close_tool" "$E2E_WINDOW" || e2e_fail "could not send the close request"
  e2e_wait_exit 15 >"$E2E_DIR/exit_code"
  [ "$(cat "$E2E_DIR/exit_code")" = 0 ] || e2e_fail "the game ended with $(cat "$E2E_DIR/exit_code")"
}

# No card: ALSA's default device names a card that is not there, and the
# sound driver is chosen as on any machine.
nocard=$E2E_DIR/nocard
mkdir -p "$nocard"
printf 'pcm.!default { type hw card 9 }\nctl.!default { type hw card 9 }\n' >"$nocard/.asoundrc"
start_and_close "$nocard"
grep -q 'ALSA' "$E2E_DIR/game.out" && e2e_fail "ALSA's messages reach the terminal: $(cat "$E2E_DIR/game.out")"
[ "$(cat "$E2E_DIR/game.out")" = "armorlink: no sound device found; playing without sound" ] ||
  e2e_fail "without a sound card the terminal shows: $(cat "$E2E_DIR/game.out")"

# A sound device (ALSA writing to a file): nothing about sound.
start_and_close "$SOUND_HOME"
[ -s "$E2E_DIR/game.out" ] && e2e_fail "with a sound device the terminal shows: $(cat "$E2E_DIR/game.out")"
e2e_log "no card: one line of our own; a device: none"
