# SPDX-License-Identifier: GPL-2.0-or-later
# shellcheck shell=bash
# Helpers for the fault and hostile-peer tests on the multi-copy rig: copies
# that log their longest frame per second, the status panel's slot rows,
# and timed waits for a slot to leave a panel. Source after lib.sh and
# rig.sh. Every wait is bounded.

# fl_init BINARY BUILD COUNT: rig_init, with the rig's folder under a name
# of this test's own (other rig runs on the machine may sweep theirs).
fl_init() {
  rig_init "$@"
  local own
  own=$(mktemp -d /tmp/armorlink-faults.XXXXXX) || e2e_fail "no folder for the rig"
  { rmdir "$own" && mv "$RIG_DIR" "$own"; } || e2e_fail "cannot move the rig folder"
  RIG_DIR=$own
}

fl_now() { date +%s.%N; }
# fl_since T0: seconds since T0 (from fl_now), one decimal.
fl_since() { awk -v a="$1" -v b="$(fl_now)" 'BEGIN { printf "%.1f", b - a }'; }

# fl_capture COPY: grabs copy COPY's screen now (xwd only; FL_SHOT_AT is
# when the grab ended); fl_shows COPY SLOT then reads the grab.
fl_capture() {
  rig_exec "$1" xwd -root -silent >"$RIG_DIR/p$1/root.xwd" || e2e_fail "xwd failed for copy $1"
  FL_SHOT_AT=$(fl_now)
}
fl_shows() {
  "$E2E_CONVERT" "xwd:$RIG_DIR/p$1/root.xwd" -crop "800x600+${RIG_WIN_X[$1]}+${RIG_WIN_Y[$1]}" +repage \
    "$RIG_DIR/p$1/panel.png" || e2e_fail "convert failed for copy $1"
  [ "$(e2e_panel_row "$RIG_DIR/p$1/panel.png" "$2")" -ge 30 ]
}

# fl_listed COPY SLOT: true when copy COPY's panel lists SLOT now.
fl_listed() {
  fl_capture "$1"
  fl_shows "$1" "$2"
}

# fl_wait_listed COPY SLOT SECONDS
fl_wait_listed() {
  for _ in $(seq 1 $(($3 * 2))); do
    fl_listed "$1" "$2" && return 0
    rig_running "$1" || return 1
    sleep 0.5
  done
  return 1
}

# fl_wait_dropped T0 SLOT SECONDS COPIES...: waits until no copy lists SLOT;
# grabs every copy's screen at once on each pass. Sets FL_DROPPED[copy] to
# the seconds from T0 to the grab that first showed SLOT gone (an upper
# bound on when the copy freed it). False when a copy still lists it.
declare -a FL_DROPPED
fl_wait_dropped() {
  local t0=$1 slot=$2 seconds=$3 i left
  shift 3
  for i in "$@"; do FL_DROPPED[i]=""; done
  local -A at
  for _ in $(seq 1 $((seconds * 2))); do
    for i in "$@"; do
      [ -n "${FL_DROPPED[$i]}" ] && continue
      fl_capture "$i"
      at[$i]=$FL_SHOT_AT
    done
    left=0
    for i in "$@"; do
      [ -n "${FL_DROPPED[$i]}" ] && continue
      if fl_shows "$i" "$slot"; then
        left=1
      else
        FL_DROPPED[i]=$(awk -v a="$t0" -v b="${at[$i]}" 'BEGIN { printf "%.1f", b - a }')
      fi
    done
    [ "$left" = 0 ] && return 0
    awk -v a="$t0" -v b="$(fl_now)" -v s="$seconds" 'BEGIN { exit !(b - a > s) }' && return 1
    sleep 0.2
  done
  return 1
}

# fl_start N NAME [ARGS...]: copy N with a frame log, typed name, playing.
fl_start() {
  local i=$1
  ARMORLINK_FRAME_LOG="$RIG_DIR/p$i/frames" rig_start_playing "$@"
}

# fl_frame_mark N: lines in copy N's frame log so far.
fl_frame_mark() { [ -f "$RIG_DIR/p$1/frames" ] && wc -l <"$RIG_DIR/p$1/frames" || echo 0; }
# fl_longest_frame N FROM_LINE: the longest frame (ms) logged after that line.
fl_longest_frame() {
  awk -v from="$2" 'NR > from && $2 > m { m = $2 } END { print m + 0 }' "$RIG_DIR/p$1/frames" 2>/dev/null
}

# fl_figure TEXT: a measured figure, in the log and in $RIG_DIR/../figures
# when FAULTS_FIGURES names a file.
fl_figure() {
  e2e_log "FIGURE: $*"
  [ -n "${FAULTS_FIGURES:-}" ] && echo "$(basename "$0"): $*" >>"$FAULTS_FIGURES"
  return 0
}

# fl_quit_all COPIES...: every copy leaves with Escape and ends with code 0.
fl_quit_all() { rig_quit_all "$@"; }

# Raw wire bytes for the scripted peer's "send" and "connect".
# hex TEXT: its bytes as hex digits.
hex() { printf '%s' "$1" | od -An -tx1 | tr -d ' \n'; }
# address_hex A.B.C.D: the four bytes as the wire carries them (d c b a).
address_hex() {
  local a b c d
  IFS=. read -r a b c d <<<"$1"
  printf '%02x%02x%02x%02x' "$d" "$c" "$b" "$a"
}
# mn SLOT ADDRESS: a "ZRMN".
mn() { printf '%s%02x00%s%s' "$(hex ZRMN)" "$1" "$(hex I)" "$(address_hex "$2")"; }
