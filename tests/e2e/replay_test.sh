#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Replays show exactly what was seen. A practice game is played with keys
# and chat, Print Screen pressed at moments along the way; the game is
# recorded into replays/. Playing the recording (with the test hook that
# saves again every frame the player took a picture of) gives the same
# pictures byte for byte; so does playing it once more after Home, and the
# last frame reached by seeking (Home, then End) is the one reached by
# playing through; N from the start lands on the frame where a computer
# tank hit the player. A game killed mid-way leaves a recording that
# plays. A file that is not a recording, or is cut short, is refused with
# one line and status 2.
# Args: $1 the armorlink binary, $2 the build folder holding data.dat.
set -u
. "$(dirname "$0")/lib.sh"

e2e_init "$1" "$2"
e2e_start_xvfb
cd "$E2E_DIR" || e2e_fail "no working folder"
shots=$E2E_DIR/shots
mkdir -p "$shots" "$E2E_DIR/live"

count_bmps() { find "$E2E_DIR" -maxdepth 1 -name 'screen*.bmp' | wc -l; }
has_bmps() { [ "$(count_bmps)" -ge "$1" ]; }

e2e_start_game -p 3 hard
e2e_poll 15 e2e_shows_name_entry "$shots/name.png" || e2e_fail "no name entry screen"
e2e_type_name "Replay"
e2e_key Return
e2e_poll 15 e2e_shows_playing "$shots/start.png" || e2e_fail "no game screen after Enter"
started=$(date +%s)
sleep 1
e2e_key Print
e2e_hold Right 1
e2e_key Print
xdotool keydown Control_L
e2e_hold Up 0.8
xdotool keyup Control_L
e2e_key Print
e2e_type "gg"
e2e_key Return
e2e_key Print
sleep 2
e2e_key Print
# The player stands still until a computer tank hits it (the rankings
# replace the arena): the hit N finds in the replay.
shows_rankings() {
  e2e_screenshot "$shots/dead.png" && [ "$(e2e_count_near "$shots/dead.png" 300x200+150+250 0 0 0 8)" -gt 50000 ]
}
e2e_poll 60 shows_rankings || e2e_fail "a player who stands still was not hit within a minute"
# Back in the arena before leaving, so that the end is no hit.
shows_arena() { ! shows_rankings; }
e2e_poll 15 shows_arena || e2e_fail "the player did not come back after its hit"
e2e_quit
played=$(($(date +%s) - started + 1))
# A key held over several frames saves each of them, as in play.
taken=$(count_bmps)
[ "$taken" -ge 5 ] || e2e_fail "play saved $taken screenshots for 5 presses"
mv "$E2E_DIR"/screen*.bmp "$E2E_DIR/live/"
recordings=$(find replays -name '*.alr' | wc -l)
[ "$recordings" -eq 1 ] || e2e_fail "$recordings recordings in replays/, not 1"
recording=$(find replays -name '*.alr')
e2e_log "recorded $recording, $(stat -c %s "$recording") bytes"

# same_as_live FIRST: screenN (N from FIRST) is byte for byte live's
# screen0, screen1 and on.
same_as_live() {
  local i n
  for i in $(seq 0 $((taken - 1))); do
    n=$(printf 'screen%05d.bmp' $(($1 + i)))
    cmp -s "$E2E_DIR/live/$(printf 'screen%05d.bmp' "$i")" "$E2E_DIR/$n" ||
      e2e_fail "replayed $n differs from screenshot $i taken in play"
  done
}

export ARMORLINK_REPLAY_SCREENSHOTS=1
e2e_start_game --replay
e2e_poll 60 has_bmps "$taken" || e2e_fail "the replay saved $(count_bmps) of the $taken pictures"
same_as_live 0
e2e_log "the replay's $taken pictures are those of play"

# At the end: the last frame as played through, then reached by a seek.
# Print Screen in the viewer saves once a loop pass while held, so each
# press is counted by the files it made. At eight times the speed the
# replay reaches its end in an eighth of the time played.
e2e_key plus plus plus
sleep $((played / 8 + 2))
e2e_key Print
e2e_poll 10 has_bmps $((taken + 1)) || e2e_fail "Print Screen saved nothing in the replay"
sleep 0.5
end_shot=$(printf 'screen%05d.bmp' "$taken")
e2e_key Home End
sleep 0.5
before=$(count_bmps)
e2e_key Print
e2e_poll 10 has_bmps $((before + 1)) || e2e_fail "Print Screen saved nothing after the seek"
cmp -s "$end_shot" "$(printf 'screen%05d.bmp' "$before")" ||
  e2e_fail "the last frame reached by seeking differs from playing through"
sleep 0.5
first=$(count_bmps)
e2e_key minus minus minus Home
e2e_poll 60 has_bmps $((first + taken)) || e2e_fail "playing again after Home saved $(($(count_bmps) - first)) pictures, not $taken"
same_as_live "$first"
# Paused, back to the start, N: on to the frame where the player was hit,
# which shows the rankings.
e2e_key space Home n
sleep 0.5
before=$(count_bmps)
e2e_key Print
e2e_poll 10 has_bmps $((before + 1)) || e2e_fail "Print Screen saved nothing after N"
hit_shot=$(printf 'screen%05d.bmp' "$before")
[ "$(e2e_count_near "$hit_shot" 300x200+150+250 0 0 0 8)" -gt 50000 ] || e2e_fail "N did not land on the hit"
e2e_quit
unset ARMORLINK_REPLAY_SCREENSHOTS
e2e_log "seeking lands on the same pictures"

# A game killed mid-way leaves a recording that plays: --replay takes the
# newest, and the game screen shows.
e2e_start_game -p 1
e2e_poll 15 e2e_shows_name_entry "$shots/name2.png" || e2e_fail "no name entry screen"
e2e_type_name "Killed"
e2e_key Return
e2e_poll 15 e2e_shows_playing "$shots/start2.png" || e2e_fail "no game screen after Enter"
sleep 2.5
kill -9 "$E2E_GAME_PID"
wait "$E2E_GAME_PID" 2>/dev/null
E2E_GAME_PID=""
[ "$(find replays -name '*.alr' | wc -l)" -eq 2 ] || e2e_fail "the killed game left no recording"
e2e_start_game --replay
e2e_poll 15 e2e_shows_playing "$shots/killed.png" || e2e_fail "the killed game's recording does not play"
e2e_quit
e2e_log "a killed game's recording plays"

# Refusals: one line, status 2.
refused() {
  local what=$1 file=$2 status
  "$E2E_BIN" --replay "$file" >"$E2E_DIR/refusal.out" 2>&1
  status=$?
  [ "$status" -eq 2 ] || e2e_fail "$file: status $status, not 2"
  [ "$(wc -l <"$E2E_DIR/refusal.out")" -eq 1 ] || e2e_fail "$file: not one line: $(cat "$E2E_DIR/refusal.out")"
  grep -q "$what" "$E2E_DIR/refusal.out" || e2e_fail "$file: $(cat "$E2E_DIR/refusal.out")"
}
printf 'mode=windowed\n' >not_a_recording.alr
refused "is not an Armorlink recording" not_a_recording.alr
head -c $(($(stat -c %s "$recording") - 30)) "$recording" >cut.alr
refused "is cut short" cut.alr
e2e_log "replay test passed"
