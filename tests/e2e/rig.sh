# SPDX-License-Identifier: GPL-2.0-or-later
# shellcheck shell=bash
# The multi-copy rig: several copies of the game on one machine, each in its
# own network namespace with its own Xvfb, joined by a bridge that lives in
# a namespace of its own, so nothing touches the machine's real network.
# Addresses come from 198.18.0.0/15; each copy has a default route through
# its link so that 255.255.255.255 broadcasts leave it.
#
# Source it after lib.sh, call rig_init BINARY BUILD_DIR COUNT, then use the
# rig_* functions with a copy number 1..COUNT. Every wait is bounded;
# RIG_FPS=N sets every copy's "fps" setting (the benchmarks' unpaced runs).
# rig_cleanup (the EXIT trap) stops everything and removes the namespaces.

# Exit status of a test that cannot run here (no root): CTest shows it as
# skipped (SKIP_RETURN_CODE in tests/CMakeLists.txt), not as passed.
RIG_SKIP=77

RIG_ID="alk$$"
RIG_COUNT=0
RIG_DIR=""
RIG_BIN=""
declare -a RIG_XVFB RIG_GAME RIG_DISPLAY RIG_WIN_X RIG_WIN_Y RIG_WINDOW RIG_PEER
# Per copy: the program it runs in place of RIG_BIN (rig_set_program).
declare -a RIG_PROGRAM
# Per copy: the first three parts of its address, when rig_router moved it.
declare -a RIG_NET

rig_ns() { echo "${RIG_ID}p$1"; }
rig_addr() { echo "${RIG_NET[$1]:-198.18.0}.$((10 + $1))"; }
rig_exec() {
  local i=$1
  shift
  ip netns exec "$(rig_ns "$i")" env DISPLAY="${RIG_DISPLAY[$i]}" "$@"
}

rig_cleanup() {
  local i
  # Disowned first, so the shell does not report each kill.
  for i in "${!RIG_PEER[@]}"; do
    [ -n "${RIG_PEER[$i]}" ] && disown "${RIG_PEER[$i]}" 2>/dev/null
    [ -n "${RIG_PEER[$i]}" ] && kill "${RIG_PEER[$i]}" 2>/dev/null
  done
  for i in $(seq 1 "$RIG_COUNT"); do
    [ -n "${RIG_GAME[$i]}" ] && disown "${RIG_GAME[$i]}" 2>/dev/null
    [ -n "${RIG_GAME[$i]}" ] && kill -CONT "${RIG_GAME[$i]}" 2>/dev/null
    [ -n "${RIG_GAME[$i]}" ] && kill -9 "${RIG_GAME[$i]}" 2>/dev/null
    # TERM lets Xvfb remove its lock file; whatever is left is killed below.
    [ -n "${RIG_XVFB[$i]}" ] && kill "${RIG_XVFB[$i]}" 2>/dev/null
  done
  sleep 0.3
  for i in "${!RIG_PEER[@]}"; do
    [ -n "${RIG_PEER[$i]}" ] && kill -9 "${RIG_PEER[$i]}" 2>/dev/null
  done
  for i in $(seq 1 "$RIG_COUNT"); do
    ip netns pids "$(rig_ns "$i")" 2>/dev/null | xargs -r kill -9 2>/dev/null
    ip netns del "$(rig_ns "$i")" 2>/dev/null
  done
  ip netns del "${RIG_ID}sw" 2>/dev/null
  ip netns del "${RIG_ID}rt" 2>/dev/null
  if [ -n "$RIG_DIR" ] && [ -d "$RIG_DIR" ] && [ -z "${E2E_KEEP:-}" ]; then rm -rf "$RIG_DIR"; fi
}

# rig_init BINARY BUILD_DIR COUNT
rig_init() {
  RIG_BIN=$(readlink -f "$1")
  local build
  build=$(readlink -f "$2")
  RIG_COUNT=$3
  [ "$(id -u)" -eq 0 ] || { echo "SKIP: the multi-copy rig needs root for network namespaces" >&2; exit "$RIG_SKIP"; }
  command -v ip >/dev/null || e2e_fail "missing ip (iproute2)"
  [ -f "$build/data.dat" ] || e2e_fail "no data.dat in $build"
  RIG_DIR=$(mktemp -d /tmp/armorlink-rig.XXXXXX)
  trap rig_cleanup EXIT
  trap 'exit 2' INT TERM

  local sw="${RIG_ID}sw" i
  ip netns add "$sw" || e2e_fail "cannot make namespace $sw"
  ip -n "$sw" link add br0 type bridge
  ip -n "$sw" link set br0 up
  for i in $(seq 1 "$RIG_COUNT"); do
    local ns
    ns=$(rig_ns "$i")
    ip netns add "$ns" || e2e_fail "cannot make namespace $ns"
    ip link add "${RIG_ID}a$i" type veth peer name "${RIG_ID}b$i" || e2e_fail "cannot make veth"
    ip link set "${RIG_ID}a$i" netns "$ns"
    ip link set "${RIG_ID}b$i" netns "$sw"
    ip -n "$ns" link set "${RIG_ID}a$i" name eth0
    ip -n "$ns" link set lo up
    ip -n "$ns" addr add "$(rig_addr "$i")/24" brd 198.18.0.255 dev eth0
    ip -n "$ns" link set eth0 up
    ip -n "$ns" route add default dev eth0
    ip -n "$sw" link set "${RIG_ID}b$i" master br0
    ip -n "$sw" link set "${RIG_ID}b$i" up
    mkdir -p "$RIG_DIR/p$i"
    ln -s "$build/data.dat" "$RIG_DIR/p$i/data.dat"
    # RIG_FPS=N plays every copy at N frames a second (0: unpaced); the
    # game adds its other settings to the file on start.
    if [ -n "${RIG_FPS:-}" ]; then echo "fps=$RIG_FPS" >"$RIG_DIR/p$i/armorlink.ini"; fi
    RIG_GAME[i]=""
    RIG_XVFB[i]=""
  done
}

# rig_second_network N ADDRESS/PREFIX: gives copy N a second network (a veth
# pair of its own, like a docker bridge or a VPN) that comes before its link
# to the others in the interface list.
rig_second_network() {
  local ns
  ns=$(rig_ns "$1")
  ip -n "$ns" link add net2 type veth peer name net2p || e2e_fail "cannot make a second network in $ns"
  ip -n "$ns" addr add "$2" dev net2
  ip -n "$ns" link set net2p up
  ip -n "$ns" link set net2 up
}

# rig_router N...: copies N... move to a second subnet, 198.19.0.0/24, on
# a bridge of its own; a router namespace joins the two subnets, with no
# address translation, so broadcasts stay on their own side and every copy
# reaches every other by its own address.
rig_router() {
  local sw="${RIG_ID}sw" rt="${RIG_ID}rt" side i ns
  ip netns add "$rt" || e2e_fail "cannot make namespace $rt"
  ip netns exec "$rt" sysctl -qw net.ipv4.ip_forward=1 || e2e_fail "cannot make $rt forward"
  ip -n "$rt" link set lo up
  ip -n "$sw" link add br1 type bridge
  ip -n "$sw" link set br1 up
  for side in 0 1; do
    ip link add "${RIG_ID}r$side" type veth peer name "${RIG_ID}s$side" || e2e_fail "cannot make the router's veth"
    ip link set "${RIG_ID}r$side" netns "$rt"
    ip link set "${RIG_ID}s$side" netns "$sw"
    ip -n "$sw" link set "${RIG_ID}s$side" master "br$side"
    ip -n "$sw" link set "${RIG_ID}s$side" up
    ip -n "$rt" link set "${RIG_ID}r$side" up
  done
  ip -n "$rt" addr add 198.18.0.1/24 dev "${RIG_ID}r0"
  ip -n "$rt" addr add 198.19.0.1/24 dev "${RIG_ID}r1"
  for i in "$@"; do
    ns=$(rig_ns "$i")
    RIG_NET[i]=198.19.0
    ip -n "$ns" addr flush dev eth0
    ip -n "$ns" addr add "$(rig_addr "$i")/24" brd 198.19.0.255 dev eth0
    ip -n "$sw" link set "${RIG_ID}b$i" master br1
  done
  for i in $(seq 1 "$RIG_COUNT"); do
    ns=$(rig_ns "$i")
    ip -n "$ns" route replace default via "${RIG_NET[$i]:-198.18.0}.1" dev eth0 ||
      e2e_fail "no route through the router for copy $i"
  done
}

# rig_link_down N / rig_link_up N: pulls or puts back copy N's cable.
rig_link_down() { ip -n "$(rig_ns "$1")" link set eth0 down; }
rig_link_up() { ip -n "$(rig_ns "$1")" link set eth0 up && ip -n "$(rig_ns "$1")" route add default dev eth0 2>/dev/null; true; }

# rig_set_program N PROGRAM: copy N runs PROGRAM (the Windows build under
# Wine) instead of the binary rig_init was given. Such a window takes keys
# only with the pointer over it, so rig_start_game puts the pointer there.
rig_set_program() { RIG_PROGRAM[$1]=$2; }

# rig_start_xvfb N: a display for copy N, inside its namespace.
rig_start_xvfb() {
  local i=$1 n
  for n in $(seq 200 299); do
    e2e_display_free "$n" || continue
    ip netns exec "$(rig_ns "$i")" Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp -noreset \
      >"$RIG_DIR/p$i/xvfb.log" 2>&1 &
    RIG_XVFB[i]=$!
    disown "$!" 2>/dev/null
    for _ in $(seq 1 50); do
      if [ -e "/tmp/.X11-unix/X$n" ]; then
        RIG_DISPLAY[i]=":$n"
        return 0
      fi
      kill -0 "${RIG_XVFB[$i]}" 2>/dev/null || break
      sleep 0.1
    done
    kill "${RIG_XVFB[$i]}" 2>/dev/null
    RIG_XVFB[i]=""
  done
  e2e_fail "no display for copy $i"
}

# rig_start_game N [ARGS...]: copy N in its folder, waits (E2E_WINDOW_WAIT,
# 20 s) for its window and focuses it.
rig_start_game() {
  local i=$1
  shift
  [ -n "${RIG_DISPLAY[$i]:-}" ] || rig_start_xvfb "$i"
  (cd "$RIG_DIR/p$i" && exec ip netns exec "$(rig_ns "$i")" env DISPLAY="${RIG_DISPLAY[$i]}" \
    "${RIG_PROGRAM[$i]:-$RIG_BIN}" "$@" >"$RIG_DIR/p$i/game.out" 2>&1) &
  RIG_GAME[i]=$!
  RIG_WINDOW[i]=""
  for _ in $(seq 1 $((E2E_WINDOW_WAIT * 5))); do
    RIG_WINDOW[i]=$(rig_exec "$i" xdotool search --onlyvisible --name '^Armorlink 0\.6\.1( |$)' 2>/dev/null | head -n 1)
    [ -n "${RIG_WINDOW[$i]}" ] && break
    kill -0 "${RIG_GAME[$i]}" 2>/dev/null || e2e_fail "copy $i ended before its window showed"
    sleep 0.2
  done
  if [ -z "${RIG_WINDOW[$i]}" ]; then
    e2e_log "copy $i's output and the windows on its display ${RIG_DISPLAY[$i]}:"
    tail -n 20 "$RIG_DIR/p$i/game.out" >&2
    rig_exec "$i" timeout 10 xdotool search --name . getwindowname %@ >&2 2>/dev/null
    e2e_fail "copy $i shows no window"
  fi
  local geometry
  geometry=$(rig_exec "$i" xdotool getwindowgeometry --shell "${RIG_WINDOW[$i]}")
  RIG_WIN_X[i]=$(echo "$geometry" | sed -n 's/^X=//p')
  RIG_WIN_Y[i]=$(echo "$geometry" | sed -n 's/^Y=//p')
  rig_exec "$i" xdotool windowfocus "${RIG_WINDOW[$i]}" 2>/dev/null
  if [ -n "${RIG_PROGRAM[$i]:-}" ]; then rig_exec "$i" xdotool mousemove --window "${RIG_WINDOW[$i]}" 400 300; fi
  sleep 0.5
}

# rig_start_bot N ARGS...: copy N as a computer player without a display
# (DISPLAY unset, no Xvfb); its log goes to $RIG_DIR/pN/game.out.
rig_start_bot() {
  local i=$1
  shift
  (cd "$RIG_DIR/p$i" && exec ip netns exec "$(rig_ns "$i")" env -u DISPLAY \
    "$RIG_BIN" "$@" >"$RIG_DIR/p$i/game.out" 2>&1) &
  RIG_GAME[i]=$!
}

# rig_log_wait N REGEX SECONDS: true once copy N's output has a matching line.
rig_log_wait() {
  local _
  for _ in $(seq 1 $(($3 * 10))); do
    grep -Eq "$2" "$RIG_DIR/p$1/game.out" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

# rig_type N TEXT / rig_key N KEYSYM... / rig_hold N KEYSYM SECONDS
rig_type() { rig_exec "$1" xdotool type --delay 40 -- "$2"; sleep 0.3; }
rig_key() {
  local i=$1
  shift
  rig_exec "$i" xdotool key --delay 60 "$@"
  sleep 0.3
}
rig_hold() {
  rig_exec "$1" xdotool keydown "$2"
  sleep "$3"
  rig_exec "$1" xdotool keyup "$2"
}

# rig_screenshot N OUT.png: copy N's window, 800x600.
rig_screenshot() {
  local i=$1
  rig_exec "$i" xwd -root -silent >"$RIG_DIR/p$i/root.xwd" || e2e_fail "xwd failed for copy $i"
  "$E2E_CONVERT" "xwd:$RIG_DIR/p$i/root.xwd" -crop "800x600+${RIG_WIN_X[$i]}+${RIG_WIN_Y[$i]}" +repage "$2" ||
    e2e_fail "convert failed for copy $i"
}

# rig_join N NAME [ARGS...]: starts copy N, types its name and waits until it
# has searched (about 3.5 s for a broadcast search).
rig_join() {
  local i=$1 name=$2
  shift 2
  rig_start_game "$i" "$@"
  rig_type "$i" "$name"
  rig_key "$i" Return
  sleep 4
}

# rig_running N: true while copy N's program runs.
rig_running() { [ -n "${RIG_GAME[$1]}" ] && kill -0 "${RIG_GAME[$1]}" 2>/dev/null; }

# rig_wait_exit N SECONDS: prints copy N's exit code; fails after SECONDS.
rig_wait_exit() {
  local i=$1
  for _ in $(seq 1 $(($2 * 10))); do
    if ! kill -0 "${RIG_GAME[$i]}" 2>/dev/null; then
      wait "${RIG_GAME[$i]}"
      local code=$?
      RIG_GAME[i]=""
      echo "$code"
      return 0
    fi
    sleep 0.1
  done
  local pid=${RIG_GAME[$i]}
  e2e_log "copy $i: $(grep '^State' "/proc/$pid/status" 2>/dev/null) in $(cat "/proc/$pid/wchan" 2>/dev/null)"
  rig_screenshot "$i" "$RIG_DIR/p$i/stuck.png" 2>/dev/null
  e2e_fail "copy $i still running after $2 s"
}

# --- test peers and waits on screens ---

RIG_PEER_BIN="${ARMORLINK_TEST_PEER:-}"

# rig_peer_init: finds the test peer (ARMORLINK_TEST_PEER, else in the build).
rig_peer_init() {
  if [ -z "$RIG_PEER_BIN" ] || [ ! -x "$RIG_PEER_BIN" ]; then
    RIG_PEER_BIN=$(find "$1" -name armorlink-test-peer -type f -perm -u+x 2>/dev/null | head -n 1)
  fi
  { [ -n "$RIG_PEER_BIN" ] && [ -x "$RIG_PEER_BIN" ]; } || e2e_fail "no armorlink-test-peer (set ARMORLINK_TEST_PEER)"
}

# rig_peer N ARGS...: the test peer in copy N's namespace, in the
# background; its lines go to $RIG_DIR/peerN.out.
rig_peer() {
  local i=$1
  shift
  ip netns exec "$(rig_ns "$i")" timeout "${RIG_PEER_TIMEOUT:-200}" "$RIG_PEER_BIN" "$@" >"$RIG_DIR/peer$i.out" 2>&1 &
  RIG_PEER[i]=$!
}

# rig_peer_run N ARGS...: the test peer in the foreground (bounded); prints its lines.
rig_peer_run() {
  local i=$1
  shift
  ip netns exec "$(rig_ns "$i")" timeout 60 "$RIG_PEER_BIN" "$@"
}

rig_peer_stop() {
  [ -n "${RIG_PEER[$1]:-}" ] && kill "${RIG_PEER[$1]}" 2>/dev/null
  [ -n "${RIG_PEER[$1]:-}" ] && wait "${RIG_PEER[$1]}" 2>/dev/null
  RIG_PEER[$1]=""
  return 0
}

# rig_peer_wait_line N REGEX SECONDS: true once peer N printed a matching line.
rig_peer_wait_line() {
  for _ in $(seq 1 $(($3 * 10))); do
    grep -Eq "$2" "$RIG_DIR/peer$1.out" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

# rig_wait_playing N SECONDS: true once copy N shows the game screen (the
# arena's white frame); false at once when the copy ends.
rig_shows_playing() {
  rig_running "$1" || return 2
  rig_screenshot "$1" "$RIG_DIR/p$1/wait.png"
  e2e_playing "$RIG_DIR/p$1/wait.png"
}
rig_wait_playing() {
  e2e_poll "$2" rig_shows_playing "$1" && return 0
  return 1
}

# rig_type_name N NAME: types the name on copy N's name entry screen (after
# a Delete that clears the last name used, which the screen offers) and
# waits until it shows, typing it again (three times at most) while none
# does: a copy that has just opened its window may lose the first keys.
rig_shows_typed_name() {
  rig_screenshot "$1" "$RIG_DIR/p$1/name.png" && e2e_name_shown "$RIG_DIR/p$1/name.png"
}
rig_type_name() {
  for _ in 1 2 3; do
    rig_key "$1" Delete
    rig_type "$1" "$2"
    e2e_poll 5 rig_shows_typed_name "$1" && return 0
  done
  e2e_fail "copy $1 does not show the typed name"
}

# rig_press_enter N: presses Enter on copy N's name entry screen until the
# screen goes (three presses at most): like the first typed keys, a key
# sent to a window on a loaded machine is now and then lost.
rig_left_name_entry() {
  rig_running "$1" || return 0
  rig_screenshot "$1" "$RIG_DIR/p$1/entry.png"
  ! e2e_is_name_entry "$RIG_DIR/p$1/entry.png"
}
rig_press_enter() {
  for _ in 1 2 3; do
    rig_key "$1" Return
    e2e_poll 5 rig_left_name_entry "$1" && return 0
    e2e_log "copy $1 still shows the name entry after Enter; pressing it again"
  done
}

# rig_start_playing N NAME [ARGS...]: starts copy N with ARGS, types NAME,
# presses Enter and waits (40 s at most) until it plays; fails otherwise.
# Logs how long the search took.
rig_start_playing() {
  local i=$1 name=$2 start
  shift 2
  rig_start_game "$i" "$@"
  rig_type_name "$i" "$name"
  start=$(date +%s%N)
  rig_press_enter "$i"
  rig_wait_playing "$i" 40 || e2e_fail "copy $i never reached the game screen"
  e2e_log "copy $i ($name) plays, $((($(date +%s%N) - start) / 1000000)) ms after Enter"
}

# rig_quit_all COPIES...: holds Escape on each copy long enough for a slow
# frame to see it, then waits (30 s at most each) for every one to end
# with code 0.
rig_quit_all() {
  local i
  for i in "$@"; do rig_hold "$i" Escape 1; done
  for i in "$@"; do
    rig_wait_exit "$i" 30 >"$RIG_DIR/code$i"
    [ "$(cat "$RIG_DIR/code$i")" -eq 0 ] || e2e_fail "copy $i ended with code $(cat "$RIG_DIR/code$i")"
  done
}

# rig_peer_script N ARGS...: the test peer in the background, reading more
# actions from a pipe; rig_peer_say N LINE writes one. Ends with the test.
declare -a RIG_PEER_FD
rig_peer_script() {
  local i=$1 fd
  shift
  rm -f "$RIG_DIR/peer$i.in"
  mkfifo "$RIG_DIR/peer$i.in"
  ip netns exec "$(rig_ns "$i")" timeout 200 "$RIG_PEER_BIN" "$@" stdin \
    <"$RIG_DIR/peer$i.in" >"$RIG_DIR/peer$i.out" 2>&1 &
  RIG_PEER[i]=$!
  exec {fd}>"$RIG_DIR/peer$i.in"
  RIG_PEER_FD[i]=$fd
}
rig_peer_say() { echo "$2" >&"${RIG_PEER_FD[$1]}"; }

# rig_peer_glide N FROM_X FROM_Y X Y: peer N drives from where it stands
# to X Y in a straight line, a little faster than a tank but within what a
# tank at Super Speed covers, so that the copies take every step (a jump
# is held at its last place). Returns once it arrived, false after its
# time and 5 s.
rig_peer_glide() {
  local dx=$(($4 - $2)) dy=$(($5 - $3)) ms before
  ms=$(((${dx#-} + ${dy#-}) * 1000 / 140 + 200))
  before=$(grep -c "GLIDED to" "$RIG_DIR/peer$1.out" 2>/dev/null)
  rig_peer_say "$1" "glide $4 $5 $((ms / 1000)).$(printf %03d $((ms % 1000)))"
  for _ in $(seq 1 $((ms / 100 + 50))); do
    [ "$(grep -c "GLIDED to" "$RIG_DIR/peer$1.out" 2>/dev/null)" -gt "${before:-0}" ] && return 0
    sleep 0.1
  done
  return 1
}
