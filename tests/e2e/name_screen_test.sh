#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The name screen as a player meets it: Enter with no name says that one is
# needed, Escape leaves the game with status 0 (no name is written), a name
# used is kept in the settings file ("name") and offered at the next start;
# the search after it keeps the title on its plate.
# Args: $1 the armorlink binary, $2 the build folder holding data.dat.
set -u
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2"
e2e_start_xvfb
shots=$E2E_DIR/shots
mkdir "$shots"

# The warning line, in its yellow, under the name's band.
warned() { e2e_screenshot "$shots/warned.png" && [ "$(e2e_count_near "$shots/warned.png" 500x26+55+345 255 220 90 40)" -gt 50 ]; }
leave_with_escape() {
  e2e_hold Escape 1
  e2e_wait_exit 15 >"$E2E_DIR/exit_code"
  [ "$(cat "$E2E_DIR/exit_code")" -eq 0 ] || e2e_fail "Escape on the name screen ended with $(cat "$E2E_DIR/exit_code")"
}

# shellcheck disable=SC2119 # no arguments: a start as from the desktop
e2e_start_game
e2e_poll 20 e2e_shows_name_entry "$shots/entry.png" || e2e_fail "no name entry screen"
warned && e2e_fail "the warning shows before Enter"
e2e_key Return
e2e_poll 5 warned || e2e_fail "Enter with no name says nothing"
e2e_shows_name_entry "$shots/still.png" || e2e_fail "Enter with no name left the name screen"
leave_with_escape
! grep -q '^name' "$E2E_DIR/armorlink.ini" || e2e_fail "a name was written: $(cat "$E2E_DIR/armorlink.ini")"
e2e_log "Enter without a name warns; Escape leaves with status 0"

# shellcheck disable=SC2119
e2e_start_game
e2e_poll 20 e2e_shows_name_entry "$shots/entry2.png" || e2e_fail "no name entry screen"
e2e_type_name Ann
e2e_key Return
# The search (nobody answers in this network of its own) keeps the title
# on its plate above its line.
searching() {
  e2e_screenshot "$shots/search.png" && ! e2e_is_name_entry "$shots/search.png" &&
    [ "$(e2e_count_near "$shots/search.png" 600x90+100+70 40 40 255 30)" -gt 300 ]
}
e2e_poll 3 searching || e2e_fail "the search screen does not show the title on its plate"
e2e_poll 20 e2e_shows_playing "$shots/playing.png" || e2e_fail "the copy did not host after its search"
e2e_quit
grep -qx 'name=Ann' "$E2E_DIR/armorlink.ini" || e2e_fail "the name was not kept: $(cat "$E2E_DIR/armorlink.ini")"

# shellcheck disable=SC2119
e2e_start_game
e2e_poll 20 e2e_shows_name_entry "$shots/entry3.png" || e2e_fail "no name entry screen"
e2e_name_shown "$shots/entry3.png" || e2e_fail "the last name is not offered"
leave_with_escape
e2e_log "name screen test passed"
