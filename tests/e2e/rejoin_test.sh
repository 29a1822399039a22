#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Back in the game: six computer players without a display play one game
# (copy 1 hosts, copies 2-5 found it by broadcast, copy 6 was sent to copy
# 1 with -s). Three faults, one after another, in each try:
#   cut     copy 6's cable is out for 8 s;
#   freeze  one copy is stopped for 8 s (SIGSTOP, then SIGCONT);
#   split   the bridge is cut into halves of three for 12 s, so that two
#           games of three form, then joined again.
# After each, all six must be in one game within 15 s of the network (or
# the process) coming back. The dropped copies log their loss and their
# way back, keep their names and, in the cut, their old slot.
# Args: $1 the armorlink binary, $2 the build folder holding data.dat.
# REJOIN_TRIES=N runs N tries and counts them (the bench): no try fails
# the script, and the figures close the output. The copies play the
# endless game, without matches: their results screens would hold moves.
set -u
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/rig.sh"
. "$(dirname "$0")/rejoin_lib.sh"

tries=${REJOIN_TRIES:-3}
counting=${REJOIN_TRIES:+1}
limit=15
copies=6
all=(1 2 3 4 5 6)
rig_init "$1" "$2" "$copies"
# The endless game: a results screen holds every move until it ends (10 s),
# which would fall into some tries' 15 s at random.
for i in "${all[@]}"; do printf 'scorelimit=0\ntimelimit=0\n' >>"$RIG_DIR/p$i/armorlink.ini"; done

rig_start_bot 1 --bot easy --name Anna
rig_log_wait 1 "^hosting a game" 20 || e2e_fail "copy 1 does not host: $(cat "$RIG_DIR/p1/game.out")"
names=(- Anna Bert Cleo Dora Emil Fritz)
for i in 2 3 4 5; do rig_start_bot "$i" --bot easy --name "${names[$i]}"; done
rig_start_bot 6 --bot easy --name Fritz -s "$(rig_addr 1)"
rj_wait_all 30 6 "${all[@]}" || e2e_fail "six copies did not form one game: $(rj_counts "${all[@]}")"
e2e_log "six computer players in one game"

# slot_of N: copy N's slot as its log last gave it.
slot_of() {
  sed -n 's/^\(hosting\|joined\|rejoined\|left its own\|moved with\) .*(slot \([0-9]\))$/\2/p' "$RIG_DIR/p$1/game.out" | tail -n 1
}
declare -A ok took
# result CASE TRY: counts the case's try as one game (or not) and logs it.
result() {
  if rj_wait_all "$limit" 6 "${all[@]}"; then
    ok[$1]=$((${ok[$1]:-0} + 1))
    took[$1]="${took[$1]:-} $RJ_TOOK"
    e2e_log "$1, try $2: one game of six $RJ_TOOK s after the network came back"
    return 0
  fi
  e2e_log "$1, try $2: not one game within $limit s: $(rj_counts "${all[@]}")"
  for i in "${all[@]}"; do e2e_log "copy $i: $(grep -v '^report\|^hit\|^lost its tank' "$RIG_DIR/p$i/game.out" | tail -n 12 | tr '\n' '|')"; done
  [ -n "$counting" ] || e2e_fail "$1: the six copies are not one game again"
  # The next case needs one game to start from.
  rj_wait_all 30 6 "${all[@]}" || e2e_fail "the six copies never became one game again"
}

for try in $(seq 1 "$tries"); do
  # cut: the -s copy's cable out for 8 s.
  lost=$(grep -c "^lost the game at" "$RIG_DIR/p6/game.out")
  before=$(slot_of 6)
  rig_link_down 6
  sleep 8
  rig_link_up 6
  result cut "$try"
  [ "$(grep -c "^lost the game at" "$RIG_DIR/p6/game.out")" -gt "$lost" ] ||
    [ -n "$counting" ] || e2e_fail "copy 6 did not log the loss of its game"
  if [ -z "$counting" ]; then
    back=$(grep "^rejoined the game at" "$RIG_DIR/p6/game.out" | tail -n 1)
    echo "$back" | grep -q " as Fritz (slot $before)$" ||
      e2e_fail "copy 6 did not come back as Fritz in its slot $before: $back"
  fi

  # freeze: a different copy each try (never the host of the first try).
  frozen=$((2 + try % 4))
  kill -STOP "${RIG_GAME[$frozen]}"
  sleep 8
  kill -CONT "${RIG_GAME[$frozen]}"
  result freeze "$try"

  # split: halves of three for 12 s; two games form, then one again.
  rj_split 4 5 6
  sleep 12
  if ! rj_all_in 3 "${all[@]}"; then
    e2e_log "split, try $try: the halves are not two games of three: $(rj_counts "${all[@]}")"
    [ -n "$counting" ] || e2e_fail "splitting the LAN did not make two games of three"
  fi
  rj_heal 4 5 6
  result split "$try"
done

for c in cut freeze split; do
    stats=$(echo "${took[$c]:-}" | tr ' ' '\n' | sort -n | awk '{ v[NR] = $1 } END { if (NR) printf "median %.1f s, longest %.1f s", v[int((NR + 1) / 2)], v[NR]; else printf "none" }')
  echo "REJOIN: $c: ${ok[$c]:-0} of $tries tries ended in one game of six within $limit s ($stats)"
done
grep -h "^\(lost the game\|rejoined\|its game moves\|moved with its game\)" "$RIG_DIR"/p*/game.out | sort | uniq -c | sort -rn | head -n 8 >&2
for i in "${all[@]}"; do kill -TERM "${RIG_GAME[$i]}"; done
for i in "${all[@]}"; do rig_wait_exit "$i" 15 >/dev/null; done
e2e_log "back in the game: passed"
