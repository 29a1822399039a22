# SPDX-License-Identifier: GPL-2.0-or-later
# shellcheck shell=bash
# Helpers for the tests of copies that drop out and come back, and of games
# that merge: the players each computer player's log has in its game, and a
# bridge split into two halves and joined again. Source after lib.sh and
# rig.sh. Every wait is bounded.

# rj_in_play N: how many players copy N's log has in its game now: itself
# and those seen since it last hosted, joined or moved, less those that
# left. (The log, not a SIGUSR1 report: a signal must not cut into a join.)
rj_in_play() {
  awk '/^(hosting a game|joined the game|left its own game|rejoined the game|moved with its game)/ { n = 1; next }
    /^player in slot [0-9] (joined|is here)$/ { n++ } / left \(slot [0-9]\)$/ { n-- } END { print n + 0 }' \
    "$RIG_DIR/p$1/game.out" 2>/dev/null
}
# rj_all_in SIZE COPIES...: every copy named has exactly SIZE players in its game.
rj_all_in() {
  local size=$1 i
  shift
  for i in "$@"; do [ "$(rj_in_play "$i")" -eq "$size" ] || return 1; done
}
# rj_counts COPIES...: "copy:players" for each, for a log line.
rj_counts() {
  local i out=""
  for i in "$@"; do out="$out $i:$(rj_in_play "$i")"; done
  echo "${out# }"
}
# rj_wait_all SECONDS SIZE COPIES...: waits until every copy has SIZE players;
# sets RJ_TOOK (read by the caller) to the seconds it took (one decimal). False after SECONDS.
# shellcheck disable=SC2034
rj_wait_all() {
  local seconds=$1 t0 _
  shift
  t0=$(date +%s%N)
  for _ in $(seq 1 $((seconds * 5))); do
    if rj_all_in "$@"; then
      RJ_TOOK=$(awk -v a="$t0" -v b="$(date +%s%N)" 'BEGIN { printf "%.1f", (b - a) / 1e9 }')
      return 0
    fi
    [ "$((($(date +%s%N) - t0) / 1000000000))" -ge "$seconds" ] && break
    sleep 0.2
  done
  RJ_TOOK=""
  return 1
}

# rj_split COPIES...: the named copies' cables go to a second bridge, with
# no link to the first: the LAN is two LANs until rj_heal.
rj_split() {
  local sw="${RIG_ID}sw" i
  ip -n "$sw" link show br9 >/dev/null 2>&1 || {
    ip -n "$sw" link add br9 type bridge
    ip -n "$sw" link set br9 up
  }
  for i in "$@"; do ip -n "$sw" link set "${RIG_ID}b$i" master br9; done
}
# rj_heal COPIES...: the named copies' cables back on the first bridge.
rj_heal() {
  local sw="${RIG_ID}sw" i
  for i in "$@"; do ip -n "$sw" link set "${RIG_ID}b$i" master br0; done
}
