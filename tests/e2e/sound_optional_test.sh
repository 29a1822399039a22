#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Sound is never needed. With a data.dat that holds only the pictures and
# fonts (as one packed before there were sounds), the game starts, plays
# and fires in silence: the sound device is open and hears exact silence.
# With volume=0 in the settings it plays without opening the sound device
# at all: nothing is ever recorded.
# Args: $1 the armorlink binary, $2 the build folder holding data.dat.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/sound_lib.sh"

e2e_init "$1" "$2"
e2e_start_xvfb
sound_setup "$E2E_DIR"
packer=$E2E_BUILD/tools/packer/armorlink-pack
[ -x "$packer" ] || e2e_fail "no packer at $packer"

# play_a_little NAME: name entry, the game screen, one shot that the panel
# counts, then Escape and a clean exit.
play_a_little() {
  sound_start_game -s 127.0.0.1
  e2e_type_name "$1"
  e2e_key Return
  sound_wait_game_screen "$E2E_DIR/start.png"
  e2e_poll 10 panel_drawn "$E2E_DIR/unfired.png" || e2e_fail "$1: the panel does not list the player"
  e2e_hold Control_L 0.5
  e2e_poll 10 shot_counted || e2e_fail "$1: the panel's shot count did not change"
  e2e_quit
}
# panel_drawn OUT.png: a screenshot whose panel lists the player.
panel_drawn() { e2e_screenshot "$1" && [ "$(e2e_panel_row "$1" 0)" -ge 30 ]; }
shot_counted() {
  e2e_screenshot "$E2E_DIR/fired.png" && e2e_differs "$E2E_DIR/unfired.png" "$E2E_DIR/fired.png" 80x24+710+62
}

# An archive of every entry but the sounds, packed the same way.
mkdir -p "$E2E_DIR/entries"
args=()
while IFS= read -r name; do
  case $name in sfx_*) continue ;; esac
  "$packer" extract "$E2E_BUILD/data.dat" "$name" "$E2E_DIR/entries/$name" || e2e_fail "cannot extract $name"
  args+=("$name=$E2E_DIR/entries/$name")
done < <("$packer" list "$E2E_BUILD/data.dat" | sed -E 's/^ *[0-9]+ +[0-9]+ +[0-9]+ +//')
[ "${#args[@]}" -ge 54 ] || e2e_fail "only ${#args[@]} pictures and fonts in data.dat"
rm -f "$E2E_DIR/data.dat"
"$packer" create "$E2E_DIR/data.dat" "${args[@]}" || e2e_fail "cannot pack the archive without sounds"
"$packer" list "$E2E_DIR/data.dat" | grep -q 'sfx_' && e2e_fail "the sounds are still packed"

play_a_little "Quiet"
[ -s "$SOUND_RECORDING" ] || e2e_fail "the sound device was not used with an archive without sounds"
findings=$(sound_probe 0 "$(sound_size)")
[ -z "$findings" ] || e2e_fail "an archive without sounds made sound: $(echo "$findings" | head -3)"
e2e_log "no sound entries: the game plays and the device hears exact silence ($(sound_size) bytes)"

# volume=0, with the full archive back: the device is never opened.
rm -f "$E2E_DIR/data.dat" "$SOUND_RECORDING"
ln -s "$E2E_BUILD/data.dat" "$E2E_DIR/data.dat"
printf 'mode=windowed\nvolume=0\n' >"$E2E_DIR/armorlink.ini"
play_a_little "Muted"
[ -e "$SOUND_RECORDING" ] && e2e_fail "volume=0 still opened the sound device"
grep -q '^volume=0' "$E2E_DIR/armorlink.ini" || e2e_fail "volume=0 was not kept in the settings"
e2e_log "sound optional test passed"
