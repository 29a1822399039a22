#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Heard for real: ALSA's default device writes into a file what the game
# plays. A shot fired with Ctrl must be there as the shell's waveform within
# 100 ms of the key press, and around it the recording must be silent: no
# hum, no clicks, nothing but the effects of what happened (a power-up may
# appear at any time).
# Args: $1 the armorlink binary, $2 the build folder holding data.dat.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/sound_lib.sh"

e2e_init "$1" "$2"
e2e_start_xvfb
sound_setup "$E2E_DIR"
sound_start_game -s 127.0.0.1
e2e_type_name "Gunner"
e2e_key Return
sound_wait_game_screen "$E2E_DIR/start.png"
[ -f "$SOUND_RECORDING" ] || e2e_fail "nothing recorded: the game did not open ALSA's default device"
sleep 1

rate=$(sound_rate)
[ "$rate" -gt 10000 ] || e2e_fail "the recording does not grow ($rate bytes/s)"
from=$(sound_size)
sleep 1

# Ctrl goes through key_tap rather than xdotool: xdotool's start-up on a
# loaded machine takes longer than the 100 ms allowed, and the press must
# be placed in the recording. key_tap reads the recording's size just
# before and just after the press; should the two lie more than 40 ms
# apart, the press is tried again (the shot it fired still counts below).
shots=0
delay_ms=""
for attempt in 1 2 3 4 5; do
  read -r before after <<<"$(sound_key_tap Control_L 250)"
  shots=$((shots + 1))
  sleep 1.2
  bracket_ms=$(((after - before) * 1000 / rate))
  heard=$(sound_probe "$before" "$(sound_size)")
  onset=$(echo "$heard" | awk '$1 == "sfx_shell" { print $2; exit }')
  [ -n "$onset" ] || e2e_fail "no shell heard after Ctrl (attempt $attempt; heard: $(echo "$heard" | tr '\n' ';'))"
  e2e_log "attempt $attempt: key press within $bracket_ms ms, shot heard at byte $((onset * 4)) (press between $before and $after)"
  [ "$bracket_ms" -le 40 ] || continue
  delay_ms=$(((onset * 4 - before) * 1000 / rate))
  break
done
[ -n "$delay_ms" ] || e2e_fail "no key press could be placed within 40 ms in the recording"
e2e_log "the shot is heard at most $delay_ms ms after the key press"
# A shell heard before the press needs no check of its own: the probe
# above looks only after the press, and the count below, one shell per
# shot over the whole stretch, would find the extra one.
[ "$delay_ms" -le 100 ] || e2e_fail "the shot was heard $delay_ms ms after the key press"

# Everything from a second before the first press to now: the shots and
# nothing else but power-ups appearing, and exact silence between them.
to=$(sound_size)
findings=$(sound_probe "$from" "$to")
e2e_log "heard: $(echo "$findings" | tr '\n' ';')"
echo "$findings" | grep -q '^noise' && e2e_fail "sound that is no effect: $(echo "$findings" | grep '^noise' | head -3)"
others=$(echo "$findings" | awk 'NF && $1 != "sfx_shell" && $1 != "sfx_powerup"')
[ -z "$others" ] || e2e_fail "effects of nothing that happened: $others"
[ "$(echo "$findings" | grep -c '^sfx_shell ')" -eq "$shots" ] || e2e_fail "not one shell heard per shot ($shots shots)"

e2e_quit
e2e_log "sound test passed"
