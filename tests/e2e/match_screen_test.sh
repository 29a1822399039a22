#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# A match seen in three windows. Copy 1 hosts with scorelimit=2 and
# timelimit=1 (its clock stands while it is alone and starts when the
# second copy comes in); copies 2 and 3 join, and a computer player without a
# display (copy 4) joins to do the hitting. When it has hit twice, all
# three windows show the results within one second of each other (the
# change times of their match0001.bmp), each wrote the picture and the
# same results lines, and after the results the next match starts: the
# computer player's hits read 0 again in the host's panel and the clock
# shows the full time again.
# Args: $1 the armorlink binary, $2 the build folder holding data.dat.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/rig.sh"

rig_init "$1" "$2" 4
shots=$RIG_DIR/shots
mkdir -p "$shots"
host=$(rig_addr 1)
printf 'scorelimit=2\ntimelimit=1\n' >"$RIG_DIR/p1/armorlink.ini"

# crop_sum N AREA NAME: a screenshot of copy N, and a checksum of AREA's pixels.
crop_sum() {
  rig_screenshot "$1" "$shots/$3.png" >&2
  "$E2E_CONVERT" "$shots/$3.png" -crop "$2" +repage rgb:- | md5sum | cut -d' ' -f1
}
clock_area=180x24+616+518
# The computer player's "Hits: N" in the panel (slot 3, the last to join),
# above its status line, which changes with its effects.
bot_hits_area=80x15+620+$((65 + 55 * 3))

rig_start_playing 1 Anna
# Alone, the host's clock stands at the full minute.
declare -a first_clocks
for k in 1 2 3 4 5 6; do
  first_clocks+=("$(crop_sum 1 "$clock_area" "start$k")")
  sleep 0.4
done
for k in "${first_clocks[@]}"; do
  [ "$k" = "${first_clocks[0]}" ] || e2e_fail "the lone host's clock runs"
done
# It starts once Bert is in: its first seconds are kept while he joins.
for k in $(seq 1 30); do
  crop_sum 1 "$clock_area" "join$k"
  sleep 0.3
done >"$shots/join_clocks" &
sampler=$!
rig_start_playing 2 Bert -s "$host"
wait "$sampler"
mapfile -t -O "${#first_clocks[@]}" first_clocks <"$shots/join_clocks"
[ "$(sort -u "$shots/join_clocks" | wc -l)" -ge 2 ] || e2e_fail "the host's clock did not start when Bert joined"
rig_start_playing 3 Cleo -s "$host"
rig_start_bot 4 --bot hard --name Hitter -s "$host"
rig_log_wait 4 "^joined the game at .*slot 3" 20 || e2e_fail "the computer player did not join as slot 3: $(cat "$RIG_DIR/p4/game.out")"
bot_listed() { rig_screenshot 1 "$shots/listed.png" && [ "$(e2e_panel_row "$shots/listed.png" 3)" -ge 30 ]; }
e2e_poll 10 bot_listed || e2e_fail "the host does not list the computer player"
zero_hits=$(crop_sum 1 "$bot_hits_area" zero)
e2e_log "four players; the computer player hunts"

# The results: each window saves its picture the frame it first shows them.
pictures() { [ -f "$RIG_DIR/p1/match0001.bmp" ] && [ -f "$RIG_DIR/p2/match0001.bmp" ] && [ -f "$RIG_DIR/p3/match0001.bmp" ]; }
e2e_poll 100 pictures || e2e_fail "not every window saved match0001.bmp: $(ls "$RIG_DIR"/p[123]; tail -n 5 "$RIG_DIR/p4/game.out")"
first="" last=""
for i in 1 2 3; do
  t=$(stat -c '%.3Y' "$RIG_DIR/p$i/match0001.bmp" | tr -d .)
  if [ -z "$first" ] || [ "$t" -lt "$first" ]; then first=$t; fi
  if [ -z "$last" ] || [ "$t" -gt "$last" ]; then last=$t; fi
done
gap=$((last - first))
e2e_log "the three windows showed the results ${gap} ms apart"
echo "match screen gap ms: $gap" >>"${ARMORLINK_FIGURES:-/dev/null}"
[ "$gap" -le 1000 ] || e2e_fail "the results came ${gap} ms apart"

# The picture is the results screen: black behind the table, where the
# arena is grass while playing.
[ "$(e2e_pixel "$RIG_DIR/p2/match0001.bmp" 300 300)" = "0 0 0" ] ||
  e2e_fail "match0001.bmp does not show the results: $(e2e_pixel "$RIG_DIR/p2/match0001.bmp" 300 300)"
for i in 1 2 3 4; do
  [ -s "$RIG_DIR/p$i/results.csv" ] || e2e_fail "copy $i wrote no results.csv"
  # The header and a line for each of the four players.
  [ "$(wc -l <"$RIG_DIR/p$i/results.csv")" -eq 5 ] || e2e_fail "copy $i's results: $(cat "$RIG_DIR/p$i/results.csv")"
  cmp -s "$RIG_DIR/p1/results.csv" "$RIG_DIR/p$i/results.csv" ||
    e2e_fail "copy $i's results differ from the host's: $(cat "$RIG_DIR/p1/results.csv" "$RIG_DIR/p$i/results.csv")"
done
grep -q "^[^,]*,1,[0-9]*,1,Hitter,2," "$RIG_DIR/p1/results.csv" || e2e_fail "the computer player did not win with 2: $(cat "$RIG_DIR/p1/results.csv")"
[ "$(crop_sum 1 "$bot_hits_area" during)" != "$zero_hits" ] || e2e_fail "the panel does not show the winner's hits"

# The next match, ten seconds on: playing again, the hits at 0 and the
# clock back at the full minute.
playing_again() { rig_screenshot 1 "$shots/again.png" && e2e_playing "$shots/again.png" && [ "$(e2e_pixel "$shots/again.png" 300 300)" != "0 0 0" ]; }
sleep 8
e2e_poll 6 playing_again || e2e_fail "the next match did not start on the host"
after_hits=$(crop_sum 1 "$bot_hits_area" after)
[ "$after_hits" = "$zero_hits" ] || e2e_fail "the computer player's hits are not 0 in the next match ($after_hits, not $zero_hits)"
clock_reset() {
  local now k
  now=$(crop_sum 1 "$clock_area" clock)
  for k in "${first_clocks[@]}"; do [ "$now" = "$k" ] && return 0; done
  return 1
}
clock_reset || e2e_fail "the host's clock does not show the first seconds of a match"
rig_quit_all 1 2 3
e2e_log "match screen test passed"
