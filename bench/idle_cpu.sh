#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# CPU of one copy alone in play, standing still, in a window of its own on
# a private Xvfb: the whole process and each of its threads, as shares of
# one core, with the load average beside it (the machine is shared: read
# the figure only when the load was low).
#
#   bench/idle_cpu.sh BUILD_DIR [SCALE] [SECONDS] [DEPTH] [FPS]
#
# SCALE is the "scale" setting (1: an 800x600 window; 2: 1600x1200 on a
# 2560x1440 screen). With IDLE_PERF=FILE set, the last SECONDS are also
# recorded with `perf record -g` into FILE.
set -u
here=$(cd "$(dirname "$0")" && pwd)
build=$(readlink -f "${1:?usage: idle_cpu.sh BUILD_DIR [SCALE] [SECONDS] [DEPTH] [FPS]}")
scale=${2:-1}
seconds=${3:-10}
depth=${4:-32}
fps=${5:-100}
# shellcheck source=tests/e2e/lib.sh
. "$here/../tests/e2e/lib.sh"
e2e_init "$build/armorlink" "$build"
ticks_per_s=$(getconf CLK_TCK)

# ticks PID [TID]: user and system time so far, in clock ticks.
ticks() {
  local f=/proc/$1/stat
  [ -n "${2:-}" ] && f=/proc/$1/task/$2/stat
  # The name field may hold spaces: count from the closing parenthesis.
  sed 's/.*) //' "$f" 2>/dev/null | awk '{ print $12 + $13 }' || echo 0
}

if [ "$scale" -gt 1 ]; then e2e_start_xvfb 2560x1440; else e2e_start_xvfb 1024x768; fi
printf 'mode=windowed\nscale=%s\ndepth=%s\nfps=%s\n' "$scale" "$depth" "$fps" >"$E2E_DIR/armorlink.ini"
# IDLE_ARGS replaces the start's options, e.g. IDLE_ARGS="-p 7 hard" for a
# practice game against seven hard computer tanks.
read -r -a idle_args <<<"${IDLE_ARGS:--s 127.0.0.1}"
e2e_start_game "${idle_args[@]}"
e2e_type_name Idle
e2e_key Return
# The arena's white frame at its left and right edges, enlarged with the window.
shows_playing() {
  e2e_screenshot "$E2E_DIR/playing.png" &&
    [ "$(e2e_pixel "$E2E_DIR/playing.png" $((4 * scale)) $((300 * scale)))" = "255 255 255" ] &&
    [ "$(e2e_pixel "$E2E_DIR/playing.png" $((605 * scale)) $((300 * scale)))" = "255 255 255" ]
}
e2e_poll 20 shows_playing || e2e_fail "the game screen does not show"
sleep 2
pid=$E2E_GAME_PID

declare -A before
tids=$(ls "/proc/$pid/task")
for t in $tids; do before[$t]=$(ticks "$pid" "$t"); done
whole=$(ticks "$pid")
server=$(ticks "$E2E_XVFB_PID")
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
t0=$(date +%s.%N)
if [ -n "${IDLE_PERF:-}" ]; then
  perf record -g -o "$IDLE_PERF" -p "$pid" -- sleep "$seconds" >/dev/null 2>&1
else
  sleep "$seconds"
fi
t1=$(date +%s.%N)
share() { awk -v a="$1" -v b="$2" -v hz="$ticks_per_s" -v t0="$t0" -v t1="$t1" 'BEGIN { printf "%.1f", 100 * (b - a) / hz / (t1 - t0) }'; }
echo "window ${E2E_WIN_W}x${E2E_WIN_H}, depth $depth, fps $fps, ${seconds} s;" \
  "load before: $load_before, after: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
echo "process: $(share "$whole" "$(ticks "$pid")") % of one core (the X server drawing its window: $(share "$server" "$(ticks "$E2E_XVFB_PID")") %)"
for t in $tids; do
  echo "  thread $t ($(cat "/proc/$pid/task/$t/comm" 2>/dev/null)): $(share "${before[$t]}" "$(ticks "$pid" "$t")") %"
done
