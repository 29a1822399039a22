#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# F2 on the name entry screen plays as many computer tanks as the setting
# "bots" says: the status panel lists the player and exactly that many
# more, in their slot colours; Escape leaves with status 0.
# Args: $1 the armorlink binary, $2 the build folder holding data.dat.
set -u
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2"
e2e_start_xvfb

shots=$E2E_DIR/shots
mkdir "$shots"
# listed_exactly COUNT: the panel lists slots 0 to COUNT-1 and none after.
listed_exactly() {
  local s
  e2e_screenshot "$shots/panel.png" || return 1
  e2e_playing "$shots/panel.png" || return 1
  for s in $(seq 0 7); do
    if [ "$s" -lt "$1" ]; then
      [ "$(e2e_panel_row "$shots/panel.png" "$s")" -ge 30 ] || return 1
    else
      [ "$(e2e_panel_row "$shots/panel.png" "$s")" -lt 5 ] || return 1
    fi
  done
}

for bots in 1 5; do
  printf 'mode=windowed\nbots=%s\nbotlevel=normal\n' "$bots" >"$E2E_DIR/armorlink.ini"
  # shellcheck disable=SC2119 # no arguments on purpose: F2 is what starts practice here
  e2e_start_game
  e2e_poll 20 e2e_shows_name_entry "$shots/entry.png" || e2e_fail "no name entry screen"
  e2e_key F2
  e2e_poll 30 listed_exactly $((bots + 1)) ||
    e2e_fail "bots=$bots: the panel does not list exactly $((bots + 1)) players"
  for line in "bots=$bots" botlevel=normal; do
    grep -qx "$line" "$E2E_DIR/armorlink.ini" || e2e_fail "$line was not kept: $(cat "$E2E_DIR/armorlink.ini")"
  done
  e2e_log "bots=$bots: F2 plays against $bots computer tanks"
  e2e_quit
done
e2e_log "practice settings test passed"
