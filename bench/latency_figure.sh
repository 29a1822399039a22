#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Key press to the other copy alone, without the rest of bench/run --rig:
# copy 1 hosts in its own namespace and Xvfb; armorlink_latency_probe joins
# it from copy 2's namespace, presses arrow keys on copy 1's window and
# times each press until copy 1's tank is seen turned in the state it
# receives. Prints the probe's summary and the load average.
#
#   bench/latency_figure.sh BUILD_DIR [PRESSES] [FPS]   (root; Xvfb, xdotool)
set -u
here=$(cd "$(dirname "$0")" && pwd)
build=$(readlink -f "${1:?usage: latency_figure.sh BUILD_DIR [PRESSES] [FPS]}")
presses=${2:-100}
export RIG_FPS=${3:-100}
# shellcheck source=tests/e2e/lib.sh
. "$here/../tests/e2e/lib.sh"
# shellcheck source=tests/e2e/rig.sh
. "$here/../tests/e2e/rig.sh"
probe=$build/bench/armorlink_latency_probe
[ -x "$probe" ] || e2e_fail "build armorlink_latency_probe first"
rig_init "$build/armorlink" "$build" 2
rig_start_playing 1 Host
sleep 2
ip netns exec "$(rig_ns 2)" env DISPLAY="${RIG_DISPLAY[1]}" timeout 280 "$probe" "$(rig_addr 1)" 17501 "$presses" 30 \
  >"$RIG_DIR/probe.out" 2>&1
echo "fps=$RIG_FPS, load: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
summary=$(grep '^summary' "$RIG_DIR/probe.out")
[ -n "$summary" ] || { tail -5 "$RIG_DIR/probe.out"; e2e_fail "the probe gave no summary"; }
echo "$summary" | awk '{ printf "key press -> tank turned in the other copy: median %s ms, p99 %s ms (%s presses, %s lost)\n", $7, $9, $3, $5 }'
echo "$summary" | awk '{ printf "key press -> tank moved: median %s ms, p99 %s ms\n", $11, $13 }'
