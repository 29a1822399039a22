#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# A desktop logout: the windowed game gets SIGTERM and its X server goes
# away within a few milliseconds of each other, in either order. Each time
# the game must be gone within a second or so, nothing of it left running,
# with status 0 (stopped by the signal) or 1 (the display was lost first)
# and exactly one line on stderr that says which; never a hang, an abort or
# X's own "XIO" message.
#
# Four lanes race at once, ten times each, the two orders taking turns; in
# every race the copy hosts a game of its own (its sockets open) in a
# network namespace with nothing but a loopback that is down, and the two
# events come 0 to 50 ms apart. Needs root for the namespaces (77 without).
# Args: $1 the armorlink binary, $2 the build folder holding data.dat.
set -u
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2"

if [ "$(id -u)" -ne 0 ] || ! unshare -n true 2>/dev/null; then
  e2e_log "no network namespaces here (needs root); skipped"
  exit 77
fi

LANES=4
RACES=10

# Whatever a lane left running when the script is stopped.
stop_leftovers() {
  local f pid
  for f in "$E2E_DIR"/lane*/pids; do
    [ -f "$f" ] || continue
    while read -r pid; do kill -9 "$pid" 2>/dev/null; done <"$f"
  done
  e2e_cleanup
}
trap stop_leftovers EXIT

# A pause without starting a process: read's time-out on a pipe nobody
# writes to.
exec {never}<> <(:)
pause() { read -r -t "$1" -u "$never" _; }

# listening PID: true once the program holds the game port (17501, 445D
# in /proc's hexadecimal) open for connections.
listening() { grep -Eq '^ *[0-9]+: [0-9A-F]+:445D [0-9A-F]+:0000 0A ' "/proc/$1/net/tcp" 2>/dev/null; }

# race LANE DISPLAY ORDER: one race; ORDER is "game" (SIGTERM first) or "x".
# Prints nothing when all went well, else what went wrong.
race() {
  local lane=$1 n=$2 order=$3 dir=$E2E_DIR/lane$1 xvfb game window delay code gone
  rm -f "/tmp/.X$n-lock" "/tmp/.X11-unix/X$n"
  Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >"$dir/xvfb.log" 2>&1 &
  xvfb=$!
  echo "$xvfb" >>"$dir/pids"
  for _ in $(seq 1 250); do
    [ -e "/tmp/.X11-unix/X$n" ] && break
    pause 0.02
  done
  [ -e "/tmp/.X11-unix/X$n" ] || { echo "lane $lane: Xvfb :$n did not start"; return 1; }
  (cd "$dir" && exec unshare -n env DISPLAY=":$n" "$E2E_BIN" -s 127.0.0.1 >"$dir/out" 2>"$dir/err") &
  game=$!
  echo "$game" >>"$dir/pids"
  window=$(DISPLAY=":$n" timeout 15 xdotool search --sync --onlyvisible --name '^Armorlink 0\.6\.1( |$)' 2>/dev/null | head -n 1)
  [ -n "$window" ] || { echo "lane $lane: no window"; return 1; }
  # On a loaded machine a key may come before the name screen takes it:
  # the name and Return again, three times at most.
  for _ in 1 2 3; do
    DISPLAY=":$n" xdotool windowfocus "$window" type --delay 30 "L$lane" 2>/dev/null
    DISPLAY=":$n" xdotool key Return 2>/dev/null
    for _ in $(seq 1 100); do
      listening "$game" && break 2
      pause 0.02
    done
  done
  listening "$game" || { echo "lane $lane: the copy never hosted: $(cat "$dir/err")"; return 1; }

  delay=$(printf '0.%03d' $((RANDOM % 50)))
  if [ "$order" = game ]; then
    kill -TERM "$game"
    pause "$delay"
    kill -TERM "$xvfb"
  else
    kill -TERM "$xvfb"
    pause "$delay"
    # It may have ended already, on the lost display.
    kill -TERM "$game" 2>/dev/null
  fi
  gone=no
  for _ in $(seq 1 75); do
    if ! kill -0 "$game" 2>/dev/null; then
      gone=yes
      break
    fi
    pause 0.02
  done
  if [ "$gone" = no ]; then
    echo "lane $lane, $order first ($delay s apart): still running 1.5 s later," \
      "$(grep '^State' "/proc/$game/status" 2>/dev/null); stderr: $(cat "$dir/err")"
    kill -9 "$game" "$xvfb" 2>/dev/null
    return 1
  fi
  wait "$game"
  code=$?
  for _ in $(seq 1 100); do
    kill -0 "$xvfb" 2>/dev/null || break
    pause 0.02
  done
  kill -9 "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null
  : >"$dir/pids"
  local want
  case $code in
    0) want='^armorlink: stopped by SIGTERM$' ;;
    1) want='^armorlink: the connection to the X display was lost; the game ends$' ;;
    *)
      echo "lane $lane, $order first ($delay s apart): status $code; stderr: $(cat "$dir/err")"
      return 1
      ;;
  esac
  if [ "$(wc -l <"$dir/err")" -ne 1 ] || ! grep -Eq "$want" "$dir/err"; then
    echo "lane $lane, $order first ($delay s apart): status $code with stderr: $(cat "$dir/err")"
    return 1
  fi
  echo "$order $code" >>"$dir/results"
}

# lane LANE DISPLAY: RACES races, the orders taking turns; stops at the
# first that goes wrong.
lane() {
  local i order
  mkdir -p "$E2E_DIR/lane$1"
  ln -s "$E2E_BUILD/data.dat" "$E2E_DIR/lane$1/data.dat"
  # No sound device to look for: only the window and the network matter.
  printf 'volume=0\n' >"$E2E_DIR/lane$1/armorlink.ini"
  for i in $(seq 1 "$RACES"); do
    order=game
    [ $(((i + $1) % 2)) -eq 0 ] && order=x
    race "$1" "$2" "$order" || return 1
  done
}

declare -a lanes
n=300
for l in $(seq 1 "$LANES"); do
  for _ in $(seq 1 100); do
    e2e_display_free "$n" && break
    n=$((n + 1))
  done
  e2e_display_free "$n" || e2e_fail "no free display number for lane $l"
  lane "$l" "$n" >"$E2E_DIR/lane$l.fail" 2>&1 &
  lanes[l]=$!
  n=$((n + 1))
done
failed=0
for l in $(seq 1 "$LANES"); do
  wait "${lanes[$l]}" || failed=1
done
[ "$failed" -eq 0 ] || e2e_fail "$(cat "$E2E_DIR"/lane*.fail)"

results=$(cat "$E2E_DIR"/lane*/results)
for order in game x; do
  count=$(grep -c "^$order " <<<"$results")
  [ "$count" -ge 20 ] || e2e_fail "only $count races with $order first"
  e2e_log "$order first: $count races; status 0 in $(grep -c "^$order 0$" <<<"$results")," \
    "status 1 in $(grep -c "^$order 1$" <<<"$results")"
done
e2e_log "logout test passed"
