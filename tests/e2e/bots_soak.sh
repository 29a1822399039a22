#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The soak: eight computer players of mixed levels, each a copy without a
# display in its own network namespace, play one game on their own. At the
# end every copy is still up, none printed a sanitizer report, every copy's
# slot table agrees, and each copy's memory at the end is close to what it
# was once the game had settled. Prints each copy's memory and CPU.
# Faults on the way (SOAK_FAULTS=0 leaves them out): once the game has
# settled, copy 8 is killed, copy 7 frozen for 10 s and copy 6's cable
# pulled for 10 s; a newcomer then takes copy 8's place. The copies still in
# the game keep playing (their longest frames are printed); the frozen and
# the cut-off copies, which the others gave up on, find their game fallen
# apart and come back, so that at the end all eight agree on one host and
# one slot table.
# Args: $1 the armorlink binary, $2 the build folder holding data.dat,
# $3 the seconds to play (60 in ./check, 600 in bench/run --rig).
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/rig.sh"

seconds=${3:-60}
faults=${SOAK_FAULTS:-1}
copies=8
# Each copy's longest frame of every second, in its own folder.
export ARMORLINK_FRAME_LOG=frames.log
levels=(easy normal hard)
rig_init "$1" "$2" "$copies"
# Sanitizer builds: every report is fatal and lands in the copy's log.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}:abort_on_error=0"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"

rig_start_bot 1 --bot hard
rig_log_wait 1 "^hosting a game" 20 || e2e_fail "copy 1 does not host: $(cat "$RIG_DIR/p1/game.out")"
for i in $(seq 2 "$copies"); do
  rig_start_bot "$i" --bot "${levels[$((i % 3))]}" -s "$(rig_addr 1)"
  rig_log_wait "$i" "^joined the game at" 30 || e2e_fail "copy $i does not join: $(cat "$RIG_DIR/p$i/game.out")"
done
e2e_log "eight computer players in one game; playing $seconds s"

# field PID N: field N of /proc/PID/status's line, in kB.
vm() { sed -n "s/^$2:[[:space:]]*\([0-9]*\) kB/\1/p" "/proc/$1/status"; }
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)
settle=10
sleep "$settle"
declare -a rss0 ticks0
for i in $(seq 1 "$copies"); do
  rig_running "$i" || e2e_fail "copy $i ended: $(tail -n 5 "$RIG_DIR/p$i/game.out")"
  rss0[i]=$(vm "${RIG_GAME[$i]}" VmRSS)
  ticks0[i]=$(ticks "${RIG_GAME[$i]}")
done
start=$(date +%s%N)
left=$((seconds - settle))
[ "$left" -gt 0 ] || left=1
# The copies that must stay in the one game to the end.
in_game=$(seq 1 "$copies")
for k in $(seq 1 "$left"); do
  sleep 1
  if [ "$faults" -eq 1 ]; then
    case $k in
      5)
        e2e_log "faults: copy 8 killed, copy 7 frozen, copy 6 cut off"
        kill -KILL "${RIG_GAME[8]}"
        wait "${RIG_GAME[8]}" 2>/dev/null
        RIG_GAME[8]=""
        kill -STOP "${RIG_GAME[7]}"
        rig_link_down 6
        in_game="1 2 3 4 5"
        ;;
      15)
        kill -CONT "${RIG_GAME[7]}"
        rig_link_up 6
        mv "$RIG_DIR/p8/game.out" "$RIG_DIR/p8/killed.out"
        rig_start_bot 8 --bot easy --name Newcomer -s "$(rig_addr 1)"
        rig_log_wait 8 "^joined the game at" 20 || e2e_fail "the newcomer does not join: $(cat "$RIG_DIR/p8/game.out")"
        e2e_log "faults: copy 7 thawed, copy 6's cable back, a newcomer in copy 8"
        rss0[8]=$(vm "${RIG_GAME[8]}" VmRSS)
        ticks0[8]=$(ticks "${RIG_GAME[8]}")
        in_game="1 2 3 4 5 6 7 8"
        ;;
    esac
  fi
  for i in $(seq 1 "$copies"); do
    [ -n "${RIG_GAME[$i]}" ] || continue
    rig_running "$i" || e2e_fail "copy $i ended after $((settle + k)) s: $(tail -n 5 "$RIG_DIR/p$i/game.out")"
  done
done
elapsed_ms=$((($(date +%s%N) - start) / 1000000))

# Where each copy thinks the game stands.
for i in $(seq 1 "$copies"); do kill -USR1 "${RIG_GAME[$i]}"; done
sleep 1
reference=""
reference_host=""
status=0
for i in $(seq 1 "$copies"); do
  pid=${RIG_GAME[$i]}
  report=$(grep "^report: host slot" "$RIG_DIR/p$i/game.out" | tail -n 1)
  slots=$(echo "$report" | sed -n 's/.*players in slots \([0-9 ]*\);.*/\1/p')
  host=$(echo "$report" | sed -n 's/^report: host slot \([0-9]*\);.*/\1/p')
  longest=$(awk '$2 > m { m = $2 } END { print m + 0 }' "$RIG_DIR/p$i/frames.log" 2>/dev/null)
  if ! echo " $in_game " | grep -q " $i "; then
    echo "copy $i (left the game by the faults): longest frame $longest ms; $report"
    continue
  fi
  [ -n "$reference" ] || reference=$slots
  [ -n "$reference_host" ] || reference_host=$host
  [ "$host" = "$reference_host" ] || { e2e_log "copy $i sees host $host, copy 1 $reference_host"; status=1; }
  rss1=$(vm "$pid" VmRSS)
  cpu=$(awk -v t=$(($(ticks "$pid") - ticks0[i])) -v hz="$hz" -v ms="$elapsed_ms" 'BEGIN { printf "%.1f", 100 * t / hz / (ms / 1000) }')
  echo "copy $i: memory ${rss0[i]} kB after ${settle} s, $rss1 kB at the end (peak $(vm "$pid" VmHWM) kB); CPU $cpu % of a core; longest frame $longest ms; $report"
  [ "$slots" = "$reference" ] || { e2e_log "copy $i sees slots '$slots', copy 1 '$reference'"; status=1; }
  # Flat: at most a quarter more, and 4 MB of slack for the allocator's rounding.
  [ "$rss1" -le $((rss0[i] * 5 / 4 + 4096)) ] || { e2e_log "copy $i grew from ${rss0[i]} to $rss1 kB"; status=1; }
done
expected="0 1 2 3 4 5 6 7"
# Each copy's slot is the one its log last gave: where it hosted or joined,
# or came back.
[ "$faults" -eq 1 ] && expected=$(for i in $in_game; do sed -n 's/^\(hosting\|joined\|rejoined\|left its own\|moved with\) .*(slot \([0-9]\))$/\2/p' "$RIG_DIR/p$i/game.out" | tail -n 1; done | sort -n | tr '\n' ' ' | sed 's/ $//')
[ "$reference" = "$expected" ] || { e2e_log "the game's players are '$reference', not '$expected'"; status=1; }
for i in $(seq 1 "$copies"); do [ -n "${RIG_GAME[$i]}" ] && kill -TERM "${RIG_GAME[$i]}"; done
for i in $(seq 1 "$copies"); do
  rig_wait_exit "$i" 15 >"$RIG_DIR/code$i"
  [ "$(cat "$RIG_DIR/code$i")" -eq 0 ] || { e2e_log "copy $i ended with $(cat "$RIG_DIR/code$i")"; status=1; }
  if grep -Eq "ERROR: (Address|Leak)Sanitizer|runtime error:" "$RIG_DIR/p$i/game.out"; then
    e2e_log "copy $i: a sanitizer report"
    grep -E -A20 "ERROR: (Address|Leak)Sanitizer|runtime error:" "$RIG_DIR/p$i/game.out" | head -n 40 >&2
    status=1
  fi
done
hits=$(cat "$RIG_DIR"/p*/game.out | grep -c "^hit given")
e2e_log "hits in the game: $hits"
[ "$status" -eq 0 ] || e2e_fail "the soak found faults"
e2e_log "soak passed"
