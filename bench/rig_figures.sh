#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The figures of a running game, on the multi-copy rig (tests/e2e/rig.sh:
# one network namespace per player on a private bridge, 198.18.0.0/15):
#   copy 1   the real game, hosting, with bench's allocation counter preloaded;
#   copy 2   armorlink_latency_probe: joins, presses arrow keys on copy 1's
#            window (XTest, as xdotool does) and times each press until copy 1's tank is
#            seen turned, and moved, in the state it receives;
#   copies 3-8  probes that join and stand still, so eight players are in.
# Then: allocations per frame over a quiet steady window, the frame rate,
# and copy 1's peak resident size (VmHWM). Also the figures of pacing:
# copy 1's CPU and frame intervals alone in play, the state updates it
# sends to one player per second standing and moving, and then, with the
# probes gone, the CPU of each of eight real copies playing one game.
# RIG_FPS=N plays every copy at that "fps" setting (unset: the default);
# RIG_SUMMARY=FILE also appends "figure<TAB>fps<TAB>value" lines there.
# Usage: bench/rig_figures.sh BUILD_DIR [PRESSES]   (root; Xvfb, xdotool, ss)
# ARMORLINK_ALLOC_TRACE=N also writes the call stacks of the first N
# allocations of the steady window into the output folder's "allocations".
set -u
here=$(cd "$(dirname "$0")" && pwd)
build=$(readlink -f "${1:?usage: rig_figures.sh BUILD_DIR [PRESSES]}")
presses=${2:-200}
. "$here/../tests/e2e/lib.sh"
. "$here/../tests/e2e/rig.sh"
{ command -v Xvfb >/dev/null && command -v xdotool >/dev/null; } || e2e_fail "missing Xvfb/xdotool"
probe=$build/bench/armorlink_latency_probe
counter=$build/bench/armorlink_alloc_count.so
{ [ -x "$probe" ] && [ -f "$counter" ]; } || e2e_fail "build armorlink_latency_probe and armorlink_alloc_count first"

rig_init "$build/armorlink" "$build" 8
out=$(mktemp -d /tmp/armorlink-bench-rig.XXXXXX)
counts=$out/allocations
intervals=$out/intervals
fps_label=${RIG_FPS:-100}
ticks_per_s=$(getconf CLK_TCK)

# figure NAME VALUE: one line of the report, and of the summary file.
figure() {
  echo "[fps=$fps_label] $1: $2"
  if [ -n "${RIG_SUMMARY:-}" ]; then printf '%s\t%s\t%s\n' "$1" "$fps_label" "$2" >>"$RIG_SUMMARY"; fi
}
# cpu_ticks PID: user and system time of a process so far, in clock ticks.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null || echo 0; }
# cpu_shares SECONDS PID...: each process's CPU over SECONDS as a share of one core.
cpu_shares() {
  local secs=$1 p t0 t1
  shift
  local -a before
  for p in "$@"; do before+=("$(cpu_ticks "$p")"); done
  t0=$(date +%s.%N)
  sleep "$secs"
  t1=$(date +%s.%N)
  local k=0
  for p in "$@"; do
    awk -v a="${before[$k]}" -v b="$(cpu_ticks "$p")" -v hz="$ticks_per_s" -v t0="$t0" -v t1="$t1" \
      'BEGIN { printf "%.1f\n", 100 * (b - a) / hz / (t1 - t0) }'
    k=$((k + 1))
  done
}
# sent_bytes: bytes copy 1 has sent so far on its connection to copy 3's probe.
sent_bytes() {
  ip netns exec "$(rig_ns 1)" ss -tinH dst "$(rig_addr 3)" 2>/dev/null |
    grep -o 'bytes_sent:[0-9]*' | cut -d: -f2 | awk '{ s += $1 } END { print s + 0 }'
}
# updates_per_s SECONDS: state updates (67 bytes each) copy 1 sends to that
# one player per second over SECONDS.
updates_per_s() {
  local a b
  a=$(sent_bytes)
  sleep "$1"
  b=$(sent_bytes)
  awk -v a="$a" -v b="$b" -v s="$1" 'BEGIN { printf "%.1f", (b - a) / 67 / s }'
}
# interval_figures FROM_LINE TO_LINE: median and 99th percentile of copy 1's
# frame intervals (microseconds in the file) between two line marks.
interval_figures() {
  sed -n "$(($1 + 1)),$2p" "$intervals" | sort -n | awk '
    function at(q,  i) { i = int(q * (NR - 1) + 1.5); return v[i > NR ? NR : i] }
    { v[NR] = $1 }
    END {
      if (NR == 0) { print "no frames logged"; exit }
      printf "median %.2f ms, 99th percentile %.2f ms (%d frames)", at(0.5) / 1000, at(0.99) / 1000, NR
    }'
}
lines_of() { wc -l <"$1" 2>/dev/null || echo 0; }
# The rig starts RIG_BIN exactly; this wrapper adds the counter and execs the
# game, so the rig's process id is the game's.
cat >"$out/game-counted" <<WRAP
#!/bin/sh
exec env LD_PRELOAD="$counter" ARMORLINK_ALLOC_COUNT_FILE="$counts" ARMORLINK_ALLOC_TRACE="${ARMORLINK_ALLOC_TRACE:-0}" \\
  ARMORLINK_FRAME_INTERVALS="$intervals" "$build/armorlink" "\$@"
WRAP
chmod +x "$out/game-counted"
RIG_BIN=$out/game-counted

host=$(rig_addr 1)
rig_start_playing 1 Host
pid=${RIG_GAME[1]}
alone_hwm=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status")
e2e_log "copy 1 hosts (pid $pid), peak so far ${alone_hwm} kB"
sleep 2
from=$(lines_of "$intervals")
figure "CPU of the game's process, one copy alone in play, 10 s (% of one core)" "$(cpu_shares 10 "$pid")"
sleep 1.2  # the interval file is flushed once a second
figure "frame interval, one copy alone in play" "$(interval_figures "$from" "$(lines_of "$intervals")")"

declare -a probes
for i in 3 4 5 6 7 8; do
  ip netns exec "$(rig_ns "$i")" timeout 300 "$probe" "$host" 17501 0 240 >"$out/probe$i.out" 2>&1 &
  probes[i]=$!
  sleep 0.4
done
sleep 3
figure "state updates copy 1 sends to one player per second, standing (10 s)" "$(updates_per_s 10)"
ip netns exec "$(rig_ns 2)" env DISPLAY="${RIG_DISPLAY[1]}" timeout 280 "$probe" "$host" 17501 "$presses" 30 \
  >"$out/probe2.out" 2>&1 &
probes[2]=$!
e2e_log "seven players joining copy 1's game; $presses key presses follow"

# Waits (bounded) for the presses to end, then reads the counter twice over
# a quiet 5 s with all eight players in.
for k in $(seq 1 2400); do
  grep -q '^summary' "$out/probe2.out" 2>/dev/null && break
  kill -0 "${probes[2]}" 2>/dev/null || break
  sleep 0.1
done
sleep 2
: >"$counts"
kill -USR1 "$pid"
sleep 5
kill -USR1 "$pid"
sleep 0.2
hwm=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status")
rss=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status")

# Copy 1 drives round the arena, a turn every second, so that it moves
# nearly all the time (an obstacle may stop it for a moment).
moving_keys() {
  local k
  for k in $(seq 1 "$1"); do
    local key
    key=$(echo Right Down Left Up | cut -d' ' -f$(((k - 1) % 4 + 1)))
    # Held a moment: a paced copy reads the keys' state once a frame.
    rig_exec 1 xdotool keydown "$key" 2>/dev/null
    sleep 0.1
    rig_exec 1 xdotool keyup "$key" 2>/dev/null
    sleep 0.9
  done
}
moving_keys 13 &
driver=$!
sleep 2
moving=$(updates_per_s 10)
wait "$driver"
rig_hold 1 shift 0.1  # stands again

echo
echo "Running-game figures at fps=$fps_label (load: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores)"
figure "state updates copy 1 sends to one player per second, moving (10 s)" "$moving"
summary=$(grep '^summary' "$out/probe2.out")
if [ -n "$summary" ]; then
  figure "key press -> tank turned in another copy's received state" \
    "$(echo "$summary" | awk '{ printf "median %s ms, p99 %s ms (%s presses, %s lost)", $7, $9, $3, $5 }')"
  figure "key press -> tank moved in another copy's received state" \
    "$(echo "$summary" | awk '{ printf "median %s ms, p99 %s ms", $11, $13 }')"
  echo "  (sending the key event itself: median $(echo "$summary" | awk '{ print $15 }') ms)"
else
  echo "latency probe gave no summary:"; tail -5 "$out/probe2.out"
fi
read -r _ a1 _ m1 _ f1 < <(grep '^allocations' "$counts" | sed -n 1p)
read -r _ a2 _ m2 _ f2 < <(grep '^allocations' "$counts" | sed -n 2p)
if [ -n "${f2:-}" ] && [ "$f2" -gt "$f1" ]; then
  frames=$((f2 - f1))
  main=$((m2 - m1))
  others=$((a2 - a1 - main))
  figure "allocations on the game's thread, 5 s of steady play with 8 players" \
    "$main in $frames frames ($(awk -v a=$main -v f=$frames 'BEGIN{printf "%.4f", a/f}') per frame, $((frames / 5)) frames/s)"
  echo "  ($others on other threads: Allegro's X11 input thread, about $((others / 5))/s)"
else
  echo "allocation counter gave no reading: $(cat "$counts" 2>/dev/null)"
fi
figure "peak resident size (VmHWM) of copy 1 with 8 players" "$hwm kB (alone in its game: $alone_hwm kB; now resident: $rss kB)"
for i in "${!probes[@]}"; do kill "${probes[$i]}" 2>/dev/null; done
for i in "${!probes[@]}"; do wait "${probes[$i]}" 2>/dev/null; done

# Eight real copies in one game: copies 2-8 join copy 1 by address (the
# probes have left, so their slots are free again), all stand still.
RIG_BIN=$build/armorlink
for i in 2 3 4 5 6 7 8; do
  rig_start_game "$i" -s "$host"
  rig_type "$i" "P$i"
  rig_key "$i" Return
done
joined=1
for i in 2 3 4 5 6 7 8; do rig_wait_playing "$i" 40 && joined=$((joined + 1)); done
sleep 3
pids=()
for i in 1 2 3 4 5 6 7 8; do rig_running "$i" && pids+=("${RIG_GAME[$i]}"); done
shares=$(cpu_shares 10 "${pids[@]}" | tr '\n' ' ')
figure "CPU of each game process, $joined copies playing on the rig, 10 s (% of one core)" \
  "$(echo "$shares" | awk '{ s = 0; m = 0; for (i = 1; i <= NF; i++) { s += $i; if ($i > m) m = $i }
    printf "mean %.1f, highest %.1f (each: %s)", s / NF, m, $0 }')"
echo "(probe outputs: $out)"
