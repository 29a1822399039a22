# SPDX-License-Identifier: GPL-2.0-or-later
# shellcheck shell=bash
# Helpers for the tests that listen to the game: ALSA's default device
# pointed at a file, so that whatever the game plays is written there as
# raw 16-bit stereo at 22050 frames a second, and a probe that says which
# effects the recording holds. Source after lib.sh.
#
# Allegro's ALSA driver writes one period each time its background thread
# runs; over the "null" device nothing paces it but that thread, so the
# file grows at a steady rate of its own. Wall time is read from that
# growth: sound_rate measures it, sound_size marks a moment.

SOUND_HOME=""
SOUND_RECORDING=""
SOUND_PROBE=""
SOUND_KEY_TAP=""

# sound_setup DIR: a HOME in DIR whose .asoundrc records into
# DIR/recording.raw and whose .allegrorc asks for ALSA at the effects' rate
# with short periods (so that what is played reaches the file at once).
sound_setup() {
  SOUND_HOME=$1/home
  SOUND_RECORDING=$1/recording.raw
  SOUND_PROBE=${ARMORLINK_SOUND_PROBE:-$E2E_BUILD/tests/sound_probe}
  SOUND_KEY_TAP=${ARMORLINK_KEY_TAP:-$E2E_BUILD/tests/key_tap}
  [ -x "$SOUND_PROBE" ] || e2e_fail "no sound probe at $SOUND_PROBE"
  [ -x "$SOUND_KEY_TAP" ] || e2e_fail "no key tapper at $SOUND_KEY_TAP"
  mkdir -p "$SOUND_HOME"
  cat >"$SOUND_HOME/.asoundrc" <<ASOUNDRC
pcm.!default {
  type plug
  slave {
    pcm "armorlink_recording"
    format S16_LE
    rate 22050
    channels 2
  }
}
pcm.armorlink_recording {
  type file
  slave.pcm "null"
  file "$SOUND_RECORDING"
  format "raw"
}
ASOUNDRC
  cat >"$SOUND_HOME/.allegrorc" <<'ALLEGRORC'
[sound]
digi_card = ALSA
midi_card = 0
sound_freq = 22050
alsa_numfrags = 2
alsa_fragsize = 256
ALLEGRORC
}

# sound_start_game ARGS...: e2e_start_game with the recording HOME.
sound_start_game() {
  local saved=$HOME
  export HOME=$SOUND_HOME
  e2e_start_game "$@"
  export HOME=$saved
}

sound_size() { stat -c %s "$SOUND_RECORDING" 2>/dev/null || echo 0; }
now_ns() { date +%s%N; }

# sound_rate: bytes the recording grows by per second, over about a second.
sound_rate() {
  local s0 t0 s1 t1
  s0=$(sound_size); t0=$(now_ns)
  sleep 1
  s1=$(sound_size); t1=$(now_ns)
  echo $(((s1 - s0) * 1000000000 / (t1 - t0)))
}

# sound_key_tap KEYSYM HOLD_MS: presses the key, prints the recording's
# size just before and just after the press ("BEFORE AFTER").
sound_key_tap() { "$SOUND_KEY_TAP" "$SOUND_RECORDING" "$1" "$2"; }

# sound_probe FROM_BYTE TO_BYTE: the probe's findings over that stretch,
# against every effect the build made.
sound_probe() {
  "$SOUND_PROBE" "$SOUND_RECORDING" "$1" "$2" "$E2E_BUILD"/sfx/sfx_*.wav
}

# sound_wait_game_screen PNG: waits (at most 15 s) for the arena's frame.
sound_wait_game_screen() { e2e_poll 15 e2e_shows_playing "$1" || e2e_fail "no game screen after Enter"; }
