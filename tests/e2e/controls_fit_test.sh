#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The controls screen's texts stay on their plate at 1x and at 2x: the
# longest default key list, "LCONTROL,RCONTROL", and every other line end
# before the plate's right margin (picture columns 651 to 659), which
# shows nothing but the plate.
# Args: $1 the armorlink binary, $2 the build folder holding data.dat.
set -u
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2"
shots=$E2E_DIR/shots
mkdir "$shots"

for scale in 1 2; do
  printf 'mode=windowed\nscale=%s\n' "$scale" >"$E2E_DIR/armorlink.ini"
  if [ "$scale" -eq 1 ]; then e2e_start_xvfb; else e2e_start_xvfb_sized 2560x1440; fi
  # shellcheck disable=SC2119 # no arguments: a start as from the desktop
  e2e_start_game
  [ "$(e2e_scale)" -eq "$scale" ] || e2e_fail "the window is not at ${scale}x: ${E2E_WIN_W}x$E2E_WIN_H"
  # picture NAME: a screenshot brought back to the 800x600 picture (each
  # picture pixel is a whole square of window pixels).
  picture() { e2e_screenshot "$shots/$1.png" && "$E2E_CONVERT" "$shots/$1.png" -sample 800x600 "$shots/$1_1x.png"; }
  entry() { picture "entry$scale" && e2e_is_name_entry "$shots/entry${scale}_1x.png"; }
  e2e_poll 20 entry || e2e_fail "no name entry screen at ${scale}x"
  e2e_key F3
  plate() { picture "controls$scale" && ! e2e_is_name_entry "$shots/controls${scale}_1x.png"; }
  e2e_poll 10 plate || e2e_fail "F3 shows no controls screen at ${scale}x"
  plain=$(e2e_count_near "$shots/controls${scale}_1x.png" 9x420+651+40 20 24 28 12)
  [ "$plain" -eq $((9 * 420)) ] || e2e_fail "at ${scale}x, $((9 * 420 - plain)) pixels of text reach the plate's margin"
  e2e_log "at ${scale}x every text ends before the plate's margin"
  e2e_key Escape
  e2e_quit
  kill "$E2E_XVFB_PID" 2>/dev/null
  wait "$E2E_XVFB_PID" 2>/dev/null
  E2E_XVFB_PID=""
done
e2e_log "controls fit test passed"
