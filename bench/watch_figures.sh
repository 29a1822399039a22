#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# What one watcher receives in a real game: eight hard computer players,
# each a copy without a display in its own network namespace, and one
# headless watcher in a namespace of its own; its link's received bytes
# over a while, and the serving member's CPU over the same while; and the
# host's frame pace (its frame intervals' median and 99th percentile)
# before any watcher and while one watches.
# Args: $1 the armorlink binary, $2 the build folder holding data.dat,
# $3 the seconds to measure.
set -u
. "$(dirname "$0")/../tests/e2e/lib.sh"
. "$(dirname "$0")/../tests/e2e/rig.sh"

seconds=${3:-30}
copies=8
rig_init "$1" "$2" $((copies + 1))
intervals=$RIG_DIR/host_intervals
ARMORLINK_FRAME_INTERVALS=$intervals rig_start_bot 1 --bot hard
rig_log_wait 1 "^hosting a game" 20 || e2e_fail "copy 1 does not host: $(cat "$RIG_DIR/p1/game.out")"
for i in $(seq 2 "$copies"); do
  rig_start_bot "$i" --bot hard -s "$(rig_addr 1)"
  rig_log_wait "$i" "^joined the game at" 30 || e2e_fail "copy $i does not join: $(cat "$RIG_DIR/p$i/game.out")"
done
hz=$(getconf CLK_TCK)
# The host serves a first watcher (every member serves none yet, and the
# host comes first on a tie): its CPU without one, first.
ticks_of() { awk '{ print $14 + $15 }' "/proc/${RIG_GAME[$1]}/stat"; }
lines() { wc -l <"$intervals"; }
sleep 2
b0=$(ticks_of 1)
f0=$(lines)
sleep "$seconds"
b1=$(ticks_of 1)
f1=$(lines)
w=$((copies + 1))
rig_start_bot "$w" --watch "$(rig_addr 1)" --headless
rig_log_wait "$w" "^watching the game at" 20 || e2e_fail "the watcher found no feed: $(cat "$RIG_DIR/p$w/game.out")"
server=$(sed -n 's/^watching the game at .* through //p' "$RIG_DIR/p$w/game.out" | head -n 1)
serving=1
for i in $(seq 1 "$copies"); do [ "$(rig_addr "$i")" = "$server" ] && serving=$i; done
sleep 2
rx() { ip -n "$(rig_ns "$w")" -s link show eth0 | awk '/RX:/ { getline; print $1; exit }'; }
ticks() { ticks_of "$serving"; }
rx0=$(rx)
t0=$(ticks)
f2=$(lines)
sleep "$seconds"
rx1=$(rx)
t1=$(ticks)
f3=$(lines)
# pace FROM TO: the median and 99th percentile of the host's frame
# intervals between those lines, in ms.
pace() {
  sed -n "$(($1 + 1)),$2p" "$intervals" | sort -n |
    awk '{ v[NR] = $1 } END { if (NR == 0) { print "none"; exit } printf "median %.2f ms, 99th %.2f ms", v[int((NR + 1) / 2)] / 1000, v[int(NR * 0.99 + 0.5)] / 1000 }'
}
pct() { awk -v t="$1" -v s="$seconds" -v hz="$hz" 'BEGIN { printf "%.2f", 100 * t / hz / s }'; }
echo "WATCH: one watcher received $(((rx1 - rx0) / seconds)) B/s over $seconds s from copy $serving;" \
  "that member used $(pct $((t1 - t0))) % of a core in all, the host $(pct $((b1 - b0))) % before any watcher" \
  "(load $(cut -d' ' -f1 /proc/loadavg))"
echo "WATCH: the host's frame intervals before any watcher: $(pace "$f0" "$f1"); while one watches: $(pace "$f2" "$f3")"
