#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Honest play under the fair-play checks: eight hard computer players,
# each a copy without a display in its own network namespace, play one
# game for a while at one frame pace; then every copy's log gives the
# claims it checked and refused. Honest play must refuse none.
# Args: $1 the armorlink binary, $2 the build folder holding data.dat,
# $3 the seconds to play, $4 the fps setting (0 unpaced, up to 250).
set -u
. "$(dirname "$0")/../tests/e2e/lib.sh"
. "$(dirname "$0")/../tests/e2e/rig.sh"

seconds=${3:-60}
fps=${4:-100}
copies=8
rig_init "$1" "$2" "$copies"
# With FAIR_LOGS each copy also writes its longest frame of every second
# (game time ms, frame ms), so that a refusal can be set beside a hitch.
[ -n "${FAIR_LOGS:-}" ] && export ARMORLINK_FRAME_LOG=frames.log
for i in $(seq 1 "$copies"); do printf 'fps=%s\n' "$fps" >"$RIG_DIR/p$i/armorlink.ini"; done
rig_start_bot 1 --bot hard
rig_log_wait 1 "^hosting a game" 20 || e2e_fail "copy 1 does not host: $(cat "$RIG_DIR/p1/game.out")"
for i in $(seq 2 "$copies"); do
  rig_start_bot "$i" --bot hard -s "$(rig_addr 1)"
  rig_log_wait "$i" "^joined the game at" 30 || e2e_fail "copy $i does not join: $(cat "$RIG_DIR/p$i/game.out")"
done
sleep "$seconds"
for i in $(seq 1 "$copies"); do kill -TERM "${RIG_GAME[$i]}" 2>/dev/null; done
for i in $(seq 1 "$copies"); do
  wait "${RIG_GAME[$i]}" 2>/dev/null
  RIG_GAME[i]=""
done
checked=0 refused=0 hits=0 missing=0
for i in $(seq 1 "$copies"); do
  read -r c r <<<"$(sed -n 's/^fair play: \([0-9]*\) claims checked, \([0-9]*\) refused$/\1 \2/p' "$RIG_DIR/p$i/game.out")"
  # A copy that ended without its figures (or whose log went) counts nothing.
  [ -n "${c:-}" ] || missing=$((missing + 1))
  checked=$((checked + ${c:-0}))
  refused=$((refused + ${r:-0}))
  h=$(grep -c "^hit given to" "$RIG_DIR/p$i/game.out" 2>/dev/null)
  hits=$((hits + ${h:-0}))
  grep -h "refused a" "$RIG_DIR/p$i/game.out" | sed "s/^/copy $i: /" >&2
done
# FAIR_LOGS=DIR keeps every copy's log (and frame log) there.
if [ -n "${FAIR_LOGS:-}" ]; then
  for i in $(seq 1 "$copies"); do
    cp "$RIG_DIR/p$i/game.out" "$FAIR_LOGS/copy$i.out"
    cp "$RIG_DIR/p$i/frames.log" "$FAIR_LOGS/copy$i.frames" 2>/dev/null
  done
fi
echo "fps=$fps ${seconds}s: $hits hits given, $checked claims checked, $refused refused"
[ "$missing" -eq 0 ] || e2e_fail "$missing copies gave no figures"
[ "$refused" -eq 0 ]
