# SPDX-License-Identifier: GPL-2.0-or-later
# shellcheck shell=bash
# Shared helpers for the player-level tests: a private Xvfb, the game in an
# empty working folder, keys through xdotool and screenshots read back as
# pixels. Source it, then call e2e_init "$1" "$2" first.
#
# Every wait here is bounded; e2e_cleanup (run by the EXIT trap) kills what
# was started and removes the working folder.

E2E_BIN=""
E2E_BUILD=""
E2E_DIR=""
E2E_DISPLAY=""
E2E_XVFB_PID=""
E2E_GAME_PID=""
E2E_WINDOW=""
E2E_WIN_X=0
E2E_WIN_Y=0
E2E_WIN_W=800
E2E_WIN_H=600
E2E_CONVERT=/usr/bin/convert
# How long a start may take to show its window, in seconds (Wine's start
# takes longer: wine_lib.sh raises it).
E2E_WINDOW_WAIT=20

e2e_log() { echo "[$(date +%H:%M:%S)] $*" >&2; }

e2e_fail() {
  e2e_log "FAIL: $*"
  exit 1
}

# A call of a command that does not exist (a helper renamed since) fails
# the script instead of printing "command not found" on the way to a PASS.
# Bash runs this handler in a child, so it stops the script's own shell
# ($$), whose TERM trap then runs the cleanup.
command_not_found_handle() {
  e2e_log "FAIL: $1: command not found"
  kill -TERM $$
  return 127
}

e2e_cleanup() {
  if [ -n "$E2E_GAME_PID" ] && kill -0 "$E2E_GAME_PID" 2>/dev/null; then
    kill "$E2E_GAME_PID" 2>/dev/null
    sleep 0.5
    kill -9 "$E2E_GAME_PID" 2>/dev/null
  fi
  if [ -n "$E2E_XVFB_PID" ] && kill -0 "$E2E_XVFB_PID" 2>/dev/null; then
    kill "$E2E_XVFB_PID" 2>/dev/null
    sleep 0.2
    kill -9 "$E2E_XVFB_PID" 2>/dev/null
  fi
  if [ -n "$E2E_DIR" ] && [ -d "$E2E_DIR" ] && [ -z "${E2E_KEEP:-}" ]; then
    rm -rf "$E2E_DIR"
  fi
}

# e2e_init BINARY BUILD_DIR: checks the tools, makes the working folder with
# data.dat linked in and installs the cleanup trap.
e2e_init() {
  E2E_BIN=$(readlink -f "$1")
  E2E_BUILD=$(readlink -f "$2")
  [ -x "$E2E_BIN" ] || e2e_fail "no program at $1"
  [ -f "$E2E_BUILD/data.dat" ] || e2e_fail "no data.dat in $2"
  for tool in Xvfb xdotool xwd "$E2E_CONVERT"; do
    command -v "$tool" >/dev/null || e2e_fail "missing $tool"
  done
  E2E_DIR=$(mktemp -d /tmp/armorlink-e2e.XXXXXX)
  ln -s "$E2E_BUILD/data.dat" "$E2E_DIR/data.dat"
  trap e2e_cleanup EXIT
  trap 'exit 2' INT TERM
}

# e2e_display_free N: true when no running X server holds display N. A
# server killed hard leaves its lock file behind; such a stale lock is
# cleared here (as an X server would do itself) so that the numbers are
# not used up run after run.
e2e_display_free() {
  local n=$1 pid
  if [ -e "/tmp/.X$n-lock" ]; then
    pid=$(tr -dc '0-9' <"/tmp/.X$n-lock" 2>/dev/null)
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then return 1; fi
    rm -f "/tmp/.X$n-lock" "/tmp/.X11-unix/X$n"
  fi
  [ ! -e "/tmp/.X11-unix/X$n" ]
}

# e2e_start_xvfb_sized WxH: Xvfb with a screen of that size on the first
# display number from 90 up that is free; e2e_start_xvfb: one of 1024x768.
e2e_start_xvfb() { e2e_start_xvfb_sized 1024x768; }
e2e_start_xvfb_sized() {
  local n size=$1
  for n in $(seq 90 189); do
    e2e_display_free "$n" || continue
    Xvfb ":$n" -screen 0 "${size}x24" -nolisten tcp -noreset >"$E2E_DIR/xvfb.log" 2>&1 &
    E2E_XVFB_PID=$!
    for _ in $(seq 1 50); do
      if [ -e "/tmp/.X11-unix/X$n" ]; then
        E2E_DISPLAY=":$n"
        export DISPLAY="$E2E_DISPLAY"
        return 0
      fi
      kill -0 "$E2E_XVFB_PID" 2>/dev/null || break
      sleep 0.1
    done
    kill "$E2E_XVFB_PID" 2>/dev/null
    E2E_XVFB_PID=""
  done
  e2e_fail "no display for Xvfb"
}

# e2e_start_game [ARGS...]: the program in the working folder, in a network
# namespace of its own with only loopback up (so nothing it sends leaves the
# machine and no other copy on it can answer); waits (E2E_WINDOW_WAIT) for its
# window and notes where the window lies on the root. The X server is
# reached through its socket file, which the namespace does not hide.
e2e_start_game() {
  # shellcheck disable=SC2016 # expanded by the inner shell, not this one
  (cd "$E2E_DIR" &&
    exec unshare -n sh -c 'ip link set lo up && exec "$0" "$@"' "$E2E_BIN" "$@" \
      >"$E2E_DIR/game.out" 2>&1) &
  E2E_GAME_PID=$!
  for _ in $(seq 1 $((E2E_WINDOW_WAIT * 5))); do
    E2E_WINDOW=$(xdotool search --onlyvisible --name '^Armorlink 0\.6\.1( |$)' 2>/dev/null | head -n 1)
    [ -n "$E2E_WINDOW" ] && break
    kill -0 "$E2E_GAME_PID" 2>/dev/null || e2e_fail "program ended before its window showed"
    sleep 0.2
  done
  if [ -z "$E2E_WINDOW" ]; then
    tail -n 20 "$E2E_DIR/game.out" >&2
    timeout 10 xdotool search --name . getwindowname %@ >&2 2>/dev/null
    e2e_fail "no window titled Armorlink 0.6.1 on $E2E_DISPLAY"
  fi
  local geometry
  geometry=$(xdotool getwindowgeometry --shell "$E2E_WINDOW")
  E2E_WIN_X=$(echo "$geometry" | sed -n 's/^X=//p')
  E2E_WIN_Y=$(echo "$geometry" | sed -n 's/^Y=//p')
  E2E_WIN_W=$(echo "$geometry" | sed -n 's/^WIDTH=//p')
  E2E_WIN_H=$(echo "$geometry" | sed -n 's/^HEIGHT=//p')
  xdotool windowfocus --sync "$E2E_WINDOW" 2>/dev/null || xdotool windowfocus "$E2E_WINDOW"
  sleep 0.5
}

# e2e_hold KEYSYM SECONDS: holds a key down long enough for a slow frame
# to see it (a tap can fall between two frames on a loaded machine).
e2e_hold() { xdotool keydown "$1"; sleep "$2"; xdotool keyup "$1"; }

# e2e_type TEXT / e2e_key KEYSYM...: keyboard input to the focused window.
e2e_type() { xdotool type --delay 40 -- "$1"; sleep 0.3; }
e2e_key() { xdotool key --delay 60 "$@"; sleep 0.3; }

# e2e_screenshot OUT.png: the game window (800x600 on a small screen) cut
# from the root.
e2e_screenshot() {
  xwd -root -silent -display "$E2E_DISPLAY" >"$E2E_DIR/root.xwd" || e2e_fail "xwd failed"
  "$E2E_CONVERT" "xwd:$E2E_DIR/root.xwd" -crop "${E2E_WIN_W}x${E2E_WIN_H}+$E2E_WIN_X+$E2E_WIN_Y" +repage "$1" ||
    e2e_fail "convert failed"
}

# e2e_pixel IMAGE X Y: prints "R G B" (0..255) of one pixel.
e2e_pixel() {
  "$E2E_CONVERT" "$1" -crop "1x1+$2+$3" +repage -depth 8 txt:- |
    sed -n '2p' | sed -E 's/.*\(([0-9.]+),([0-9.]+),([0-9.]+).*/\1 \2 \3/'
}

# e2e_count_near IMAGE WxH+X+Y R G B TOLERANCE: number of pixels in the
# area whose channels all lie within TOLERANCE of R G B.
e2e_count_near() {
  "$E2E_CONVERT" "$1" -crop "$2" +repage -depth 8 txt:- |
    sed -n '2,$p' | sed -E 's/.*: \(([0-9.]+),([0-9.]+),([0-9.]+).*/\1 \2 \3/' |
    awk -v r="$3" -v g="$4" -v b="$5" -v t="$6" '
      function d(a, c) { return a > c ? a - c : c - a }
      d($1, r) <= t && d($2, g) <= t && d($3, b) <= t { n++ }
      END { print n + 0 }'
}

# e2e_blue_centre IMAGE FACTOR: "CX CY" of the blue tank's pixels in the
# arena of a picture at that scale, or "none".
e2e_blue_centre() {
  local f=$2
  "$E2E_CONVERT" "$1" -crop "$((600 * f))x$((500 * f))+$((5 * f))+$((5 * f))" +repage -depth 8 txt:- |
    sed -n '2,$p' | sed -E 's/^([0-9]+),([0-9]+): \(([0-9.]+),([0-9.]+),([0-9.]+).*/\1 \2 \3 \4 \5/' |
    awk -v f="$f" '$5 > 120 && $3 < 90 && $4 < 90 && $5 > $3 + 60 && $4 < $3 + 12 { n++; sx += $1; sy += $2 }
         END { if (n < 20 * f * f) print "none"; else printf "%d %d\n", sx / n + 5 * f, sy / n + 5 * f }'
}

# e2e_shows_entry OUT.png FACTOR: a screenshot to OUT.png shows the name
# entry screen's blue title, at that scale.
e2e_shows_entry() {
  local f=$2
  e2e_screenshot "$1" &&
    [ "$(e2e_count_near "$1" "$((600 * f))x$((90 * f))+$((100 * f))+$((70 * f))" 40 40 255 30)" -gt $((300 * f * f)) ]
}

# e2e_differs IMAGE_A IMAGE_B WxH+X+Y: true when the two differ in the area.
e2e_differs() {
  local diff
  diff=$("$E2E_CONVERT" "$1" "$2" -crop "$3" +repage -compose difference -composite \
    -colorspace gray -format '%[fx:maxima]' info: 2>/dev/null)
  [ "$diff" != "0" ]
}

# e2e_poll SECONDS COMMAND...: runs COMMAND about five times a second until
# it succeeds; false when it has not within SECONDS. A loaded machine makes
# the test slower, not wrong: use it wherever a picture is expected to
# show, in place of one screenshot after a fixed sleep.
e2e_poll() {
  local seconds=$1 end
  shift
  end=$(($(date +%s%N) + seconds * 1000000000))
  for _ in $(seq 1 $((seconds * 5 + 1))); do
    "$@" && return 0
    [ "$(date +%s%N)" -lt "$end" ] || return 1
    sleep 0.2
  done
  return 1
}

# Slot colours as the status panel writes them: the readable shades of blue,
# red, green, yellow, white, cyan, magenta and grey.
E2E_SLOT_COLOURS=("131 131 223" "255 63 63" "135 255 135" "255 255 0" "255 255 255" "0 195 195" "255 0 255" "139 139 139")

# e2e_panel_row IMAGE SLOT: pixels of that slot's colour in its block of
# the status panel: the name line and the "Hits:", "Shots:" and status
# lines under it (at least 30 when the slot is listed, under 5 when not).
# The lines under the name count too, so that a player who never sent a
# name (a silent or hostile connection) shows as listed all the same.
e2e_panel_row() {
  local r g b
  read -r r g b <<<"${E2E_SLOT_COLOURS[$2]}"
  e2e_count_near "$1" "180x50+615+$((42 + 55 * $2))" "$r" "$g" "$b" 40
}

# e2e_scale: how many window pixels one picture pixel takes (a scaled
# window is a whole multiple of 800x600).
e2e_scale() { local f=$((E2E_WIN_W / 800)); echo $((f < 1 ? 1 : f)); }

# e2e_playing IMAGE: true when the picture is the game screen (the arena's
# white frame at its left and right edges).
e2e_playing() {
  local f
  f=$(e2e_scale)
  [ "$(e2e_pixel "$1" $((4 * f)) $((300 * f)))" = "255 255 255" ] &&
    [ "$(e2e_pixel "$1" $((605 * f + f - 1)) $((300 * f)))" = "255 255 255" ]
}

# e2e_is_name_entry IMAGE: whether the 800x600 picture is the name entry
# screen: the blue title on its plate (which the search keeps) and the
# white "Enter your player name:" under it.
e2e_is_name_entry() {
  [ "$(e2e_count_near "$1" 600x90+100+70 40 40 255 30)" -gt 300 ] &&
    [ "$(e2e_count_near "$1" 500x30+150+252 255 255 255 30)" -gt 200 ]
}

# e2e_shows_name_entry OUT.png: a screenshot now, and whether it shows the
# name entry screen.
e2e_shows_name_entry() { e2e_screenshot "$1" && e2e_is_name_entry "$1"; }

# e2e_name_shown IMAGE: true when the name entry screen shows a typed name
# (white text where the name goes, below the prompt).
e2e_name_shown() {
  local f
  f=$(e2e_scale)
  [ "$(e2e_count_near "$1" "$((300 * f))x$((40 * f))+$((305 * f))+$((278 * f))" 255 255 255 20)" -gt $((50 * f * f)) ]
}

# e2e_type_name NAME: types the name on the name entry screen and waits
# until it shows. The screen offers the last name used, so Delete clears
# it first. A copy that has just opened its window may lose the first keys
# on a loaded machine, so the name is typed again (three times at most)
# while none shows.
e2e_type_name() {
  for _ in 1 2 3; do
    e2e_key Delete
    e2e_type "$1"
    e2e_poll 5 e2e_shows_typed_name && return 0
  done
  e2e_fail "the typed name does not show"
}
e2e_shows_typed_name() { e2e_screenshot "$E2E_DIR/name_typed.png" && e2e_name_shown "$E2E_DIR/name_typed.png"; }

# e2e_shows_playing OUT.png: a screenshot now, and whether it is the game screen.
e2e_shows_playing() { e2e_screenshot "$1" && e2e_playing "$1"; }

# e2e_wait_exit SECONDS: waits for the program to end and prints its code;
# fails when it is still running after SECONDS. Call it in this shell
# (redirect its output to a file), not in $(...): a subshell cannot wait
# for a program it did not start.
e2e_wait_exit() {
  for _ in $(seq 1 $(($1 * 10))); do
    if ! kill -0 "$E2E_GAME_PID" 2>/dev/null; then
      wait "$E2E_GAME_PID"
      local code=$?
      E2E_GAME_PID=""
      echo "$code"
      return 0
    fi
    sleep 0.1
  done
  e2e_fail "program still running after $1 s"
}

# e2e_quit: holds Escape long enough for a slow frame to see it, then waits
# (30 s at most) for the program to end with code 0.
e2e_quit() {
  e2e_hold Escape 1
  e2e_wait_exit 30 >"$E2E_DIR/exit_code"
  [ "$(cat "$E2E_DIR/exit_code")" -eq 0 ] || e2e_fail "program ended with code $(cat "$E2E_DIR/exit_code")"
}

# e2e_red_tank IMAGE: "CX CY" of the red tank in the arena, or "none": the
# centre of the red pixels around the densest 32x32 patch of them (a few
# obstacles carry some red too, spread thinner).
e2e_red_tank() {
  "$E2E_CONVERT" "$1" -crop 600x500+5+5 +repage -fuzz 30% +transparent "rgb(255,0,0)" sparse-color: |
    tr ' ' '\n' | awk -F, 'NF >= 2 { n++; x[n] = $1; y[n] = $2; c[int($1 / 16) "," int($2 / 16)]++ }
      END {
        best = 0
        for (k in c) keys[++nk] = k
        for (j = 1; j <= nk; j++) {
          split(keys[j], p, ","); sum = 0
          for (dx = 0; dx < 2; dx++) for (dy = 0; dy < 2; dy++) {
            q = (p[1] + dx) "," (p[2] + dy); if (q in c) sum += c[q]
          }
          if (sum > best) { best = sum; cx = p[1] * 16 + 16; cy = p[2] * 16 + 16 }
        }
        if (best < 40) { print "none"; exit }
        for (i = 1; i <= n; i++)
          if (x[i] > cx - 28 && x[i] < cx + 28 && y[i] > cy - 28 && y[i] < cy + 28) { m++; sx += x[i]; sy += y[i] }
        printf "%d %d\n", sx / m, sy / m
      }'
}
