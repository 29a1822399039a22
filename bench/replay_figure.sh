#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The size of a LAN game's recording with eight players: copy 1 is a
# player's copy in a window that hosts (its keys untouched: its tank stands
# and dies like any target), copies 2 to 8 are computer players on the
# network; after SECONDS (default 120) the player leaves, and the file's
# size is printed with what ten minutes come to at that rate. Needs root
# (network namespaces), like the rig's tests. REPLAY_FIGURE_OUT=FILE keeps
# the recording there (for ARMORLINK_BENCH_REPLAY, the seek across it).
#   bench/replay_figure.sh BINARY BUILD_DIR [SECONDS]
set -u
. "$(dirname "$0")/../tests/e2e/lib.sh"
. "$(dirname "$0")/../tests/e2e/rig.sh"

seconds=${3:-120}
rig_init "$1" "$2" 8
levels=(easy normal hard)
rig_start_playing 1 Watcher
for i in $(seq 2 8); do
  rig_start_bot "$i" --bot "${levels[$((i % 3))]}" -s "$(rig_addr 1)"
  rig_log_wait "$i" "^joined the game at" 30 || e2e_fail "copy $i does not join: $(cat "$RIG_DIR/p$i/game.out")"
done
e2e_log "eight players in one game; recording $seconds s"
sleep "$seconds"
rig_quit_all 1
file=$(find "$RIG_DIR/p1/replays" -name '*.alr' | head -n 1)
[ -n "$file" ] || e2e_fail "copy 1 recorded nothing"
bytes=$(stat -c %s "$file")
if [ -n "${REPLAY_FIGURE_OUT:-}" ]; then cp "$file" "$REPLAY_FIGURE_OUT"; fi
echo "recording of eight players: $bytes bytes in about $seconds s; 10 minutes: about $((bytes * 600 / seconds)) bytes"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
