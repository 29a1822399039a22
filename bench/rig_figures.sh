#!/usr/bin/env bash
# The figures of a running game, on the multi-copy rig (tests/e2e/rig.sh:
# one network namespace per player on a private bridge, 198.18.0.0/15):
#   copy 1   the real game, hosting, with bench's allocation counter preloaded;
#   copy 2   armorlink_latency_probe: joins, presses arrow keys on copy 1's
#            window (XTest, as xdotool does) and times each press until copy 1's tank is
#            seen turned, and moved, in the state it receives;
#   copies 3-8  probes that join and stand still, so eight players are in.
# Then: allocations per frame over a quiet steady window, the frame rate,
# and copy 1's peak resident size (VmHWM).
# Usage: bench/rig_figures.sh BUILD_DIR [PRESSES]   (root; Xvfb, xdotool)
# ARMORLINK_ALLOC_TRACE=N also writes the call stacks of the first N
# allocations of the steady window into the output folder's "allocations".
set -u
here=$(cd "$(dirname "$0")" && pwd)
build=$(readlink -f "${1:?usage: rig_figures.sh BUILD_DIR [PRESSES]}")
presses=${2:-200}
. "$here/../tests/e2e/lib.sh"
. "$here/../tests/e2e/rig.sh"
command -v Xvfb >/dev/null && command -v xdotool >/dev/null || e2e_fail "missing Xvfb/xdotool"
probe=$build/bench/armorlink_latency_probe
counter=$build/bench/armorlink_alloc_count.so
[ -x "$probe" ] && [ -f "$counter" ] || e2e_fail "build armorlink_latency_probe and armorlink_alloc_count first"

rig_init "$build/armorlink" "$build" 8
out=$(mktemp -d /tmp/armorlink-bench-rig.XXXXXX)
counts=$out/allocations
# The rig starts RIG_BIN exactly; this wrapper adds the counter and execs the
# game, so the rig's process id is the game's.
cat >"$out/game-counted" <<WRAP
#!/bin/sh
exec env LD_PRELOAD="$counter" ARMORLINK_ALLOC_COUNT_FILE="$counts" ARMORLINK_ALLOC_TRACE="${ARMORLINK_ALLOC_TRACE:-0}" "$build/armorlink" "\$@"
WRAP
chmod +x "$out/game-counted"
RIG_BIN=$out/game-counted

host=$(rig_addr 1)
rig_start_playing 1 Host
pid=${RIG_GAME[1]}
alone_hwm=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status")
e2e_log "copy 1 hosts (pid $pid), peak so far ${alone_hwm} kB"

declare -a probes
for i in 3 4 5 6 7 8; do
  ip netns exec "$(rig_ns "$i")" timeout 300 "$probe" "$host" 17501 0 240 >"$out/probe$i.out" 2>&1 &
  probes[$i]=$!
  sleep 0.4
done
sleep 3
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

echo
echo "Running-game figures (load: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores)"
summary=$(grep '^summary' "$out/probe2.out")
if [ -n "$summary" ]; then
  echo "$summary" | awk '{
    printf "key press -> tank turned in received state: median %s ms, p99 %s ms (%s presses, %s lost)\n", $7, $9, $3, $5
    printf "key press -> tank moved in received state:  median %s ms, p99 %s ms\n", $11, $13
    printf "  (sending the key event itself: median %s ms)\n", $15 }'
else
  echo "latency probe gave no summary:"; tail -5 "$out/probe2.out"
fi
read -r _ a1 _ m1 _ f1 < <(grep '^allocations' "$counts" | sed -n 1p)
read -r _ a2 _ m2 _ f2 < <(grep '^allocations' "$counts" | sed -n 2p)
if [ -n "${f2:-}" ] && [ "$f2" -gt "$f1" ]; then
  frames=$((f2 - f1))
  main=$((m2 - m1))
  others=$((a2 - a1 - main))
  echo "allocations in 5 s of steady play with 8 players: $main on the game's thread in $frames frames" \
    "($(awk -v a=$main -v f=$frames 'BEGIN{printf "%.4f", a/f}') per frame, $((frames / 5)) frames/s);" \
    "$others on other threads (Allegro's X11 input thread, about $((others / 5))/s whatever the frame rate)"
else
  echo "allocation counter gave no reading: $(cat "$counts" 2>/dev/null)"
fi
echo "peak resident size (VmHWM) of copy 1 with 8 players: $hwm kB (alone in its game: $alone_hwm kB; now resident: $rss kB)"
for i in "${!probes[@]}"; do kill "${probes[$i]}" 2>/dev/null; done
echo "(probe outputs: $out)"
