#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The discovery port already taken by another program in copy 1's network:
# the game says so in one line on stderr, naming the port, and starts all
# the same. (A taken game port ends the start instead, with a word in the
# window: second_copy_test.sh.)
# Args: $1 the armorlink binary, $2 the build folder holding data.dat.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/rig.sh"
. "$(dirname "$0")/faults_lib.sh"

command -v python3 >/dev/null || e2e_fail "missing python3"
fl_init "$1" "$2" 1

# Another program holding UDP 17500 for at most 90 s.
ip netns exec "$(rig_ns 1)" timeout 90 python3 -c '
import socket, time
u = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); u.bind(("0.0.0.0", 17500))
print("held", flush=True)
time.sleep(85)' >"$RIG_DIR/holder.out" 2>&1 &
holder=$!
for _ in $(seq 1 50); do grep -q held "$RIG_DIR/holder.out" 2>/dev/null && break; sleep 0.1; done
grep -q held "$RIG_DIR/holder.out" || e2e_fail "the port holder did not start: $(cat "$RIG_DIR/holder.out")"

fl_start 1 Anna
out=$RIG_DIR/p1/game.out
grep -q "UDP port 17500 is in use by another program" "$out" || e2e_fail "no line names UDP port 17500: $(cat "$out")"
[ "$(grep -c "port 1750[01]" "$out")" -eq 1 ] || e2e_fail "the port is named more than once: $(cat "$out")"
e2e_log "stderr: $(grep "port 1750" "$out" | tr '\n' '|')"
fl_wait_listed 1 0 5 || e2e_fail "copy 1 does not list its own player"
sleep 2
rig_running 1 || e2e_fail "copy 1 ended"
fl_quit_all 1
kill "$holder" 2>/dev/null
wait "$holder" 2>/dev/null
e2e_log "port test passed"
