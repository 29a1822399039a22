#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# A computer player's join holds against signals and ends in a slot:
# - SIGUSR1 (its report) sent over and over while it joins cuts its waits
#   short, but it still joins as slot 1, at the first try;
# - a join that fails (the game found does not take the connection) is
#   logged, the copy searches again, and after its last try it hosts a
#   game of its own: it never plays from no slot.
# Args: $1 the armorlink binary, $2 the build folder holding data.dat.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/rig.sh"

rig_init "$1" "$2" 2
rig_peer_init "$2"
host=$(rig_addr 1)

# catches_usr1 PID: true once the program handles SIGUSR1 (before that the
# signal would end it).
catches_usr1() {
  local mask
  mask=$(sed -n 's/^SigCgt:[[:space:]]*//p' "/proc/$1/status" 2>/dev/null)
  [ -n "$mask" ] && (((0x$mask >> 9) & 1))
}

# ends_with_zero N: waits (at most 5 s) for copy N to end, with status 0.
ends_with_zero() {
  rig_wait_exit "$1" 5 >"$RIG_DIR/code$1"
  [ "$(cat "$RIG_DIR/code$1")" -eq 0 ] || e2e_fail "SIGTERM ended copy $1 with $(cat "$RIG_DIR/code$1")"
}
rig_start_bot 1 --bot easy --name Hostess
rig_log_wait 1 "^hosting a game on port 17501 as Hostess \(slot 0\)$" 15 ||
  e2e_fail "copy 1 did not host: $(cat "$RIG_DIR/p1/game.out")"

rig_start_bot 2 --bot easy --name Joiner -s "$host"
joiner=${RIG_GAME[2]}
# The pause is read's time-out on a pipe nobody writes to: no process
# started per signal, so they come close enough to fall inside the join's
# waits.
exec {never}<> <(:)
pause() { read -r -t 0.005 -u "$never" _; }
# The signals begin as soon as the joiner handles them, within its search.
for _ in $(seq 1 1000); do
  catches_usr1 "$joiner" && break
  pause
done
catches_usr1 "$joiner" || e2e_fail "the joiner never installed its SIGUSR1 handler"
# A signal every 5 ms or so until the join is logged, 10 s at most.
sent=0
for _ in $(seq 1 200); do
  grep -Eq "^(joined|hosting|could not)" "$RIG_DIR/p2/game.out" && break
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    kill -USR1 "$joiner" 2>/dev/null || break 2
    sent=$((sent + 1))
    pause
  done
done
e2e_log "sent $sent SIGUSR1 to the joiner during its search and join"
[ "$sent" -ge 10 ] || e2e_fail "the join was over after $sent signals; too few to test anything"
rig_log_wait 2 "^joined the game at $host port 17501 as Joiner \(slot 1\)$" 10 ||
  e2e_fail "the joiner did not join as slot 1 under signals: $(cat "$RIG_DIR/p2/game.out")"
if grep -q "^could not join" "$RIG_DIR/p2/game.out"; then
  e2e_fail "a join failed under signals: $(cat "$RIG_DIR/p2/game.out")"
fi
rig_log_wait 1 "player in slot 1 joined" 5 || e2e_fail "the host did not see the joiner: $(cat "$RIG_DIR/p1/game.out")"
kill -TERM "${RIG_GAME[2]}" "${RIG_GAME[1]}"
ends_with_zero 2
ends_with_zero 1
e2e_log "joined as slot 1 with signals all through the join"

# A search answer that names a port where nobody listens: every join fails.
# The peers setting's name that cannot be looked up is reported once, not
# at every attempt.
echo "peers=nowhere.invalid" >>"$RIG_DIR/p2/armorlink.ini"
ip netns exec "$(rig_ns 1)" timeout 60 "$RIG_PEER_BIN" answer 17500 "$host" 17502 0 30 \
  >"$RIG_DIR/answer.out" 2>&1 &
disown "$!"
sleep 0.5
rig_start_bot 2 --bot easy --name Joiner -s "$host"
rig_log_wait 2 "^hosting a game on port 17501 as Joiner \(slot 0\)$" 20 ||
  e2e_fail "after failed joins the copy did not host: $(cat "$RIG_DIR/p2/game.out")"
failed=$(grep -c "^could not join the game at $host port 17502; searching again$" "$RIG_DIR/p2/game.out")
[ "$failed" -eq 2 ] || e2e_fail "$failed failed joins logged before the last, not 2: $(cat "$RIG_DIR/p2/game.out")"
grep -q "^could not join the game at $host port 17502; hosting a game of its own$" "$RIG_DIR/p2/game.out" ||
  e2e_fail "the last failed join was not logged: $(cat "$RIG_DIR/p2/game.out")"
unknown=$(grep -c 'cannot find the address of "nowhere.invalid"' "$RIG_DIR/p2/game.out")
[ "$unknown" -eq 1 ] || e2e_fail "the unknown peers name was reported $unknown times, not once: $(cat "$RIG_DIR/p2/game.out")"
if grep -Eq "^joined|slot 9" "$RIG_DIR/p2/game.out"; then
  e2e_fail "a failed join was played as a game: $(cat "$RIG_DIR/p2/game.out")"
fi
kill -TERM "${RIG_GAME[2]}"
ends_with_zero 2
e2e_log "computer player's joins: passed"
