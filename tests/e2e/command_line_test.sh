#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The command line as a script or a user at a terminal meets it: each
# option, refusals with their line and one pointing to --help on standard error and
# status 2 before anything is written, --help and --version on standard
# output with status 0, -s with an address, with a name from the hosts
# file and with a typo, and status 1 with a clear line when the game cannot
# start (no display, no or a damaged data.dat).
#
# Every copy runs without DISPLAY in its own mount and network namespaces:
# only loopback, a private /etc/hosts that knows "gamebox", and a resolver
# file with no name server, so nothing leaves the machine and a lookup
# that misses fails at once. Needs root for the namespaces (77 without).
# Args: $1 the armorlink binary, $2 the build folder holding data.dat.
set -u
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2"

if [ "$(id -u)" -ne 0 ] || ! unshare -m -n true 2>/dev/null; then
  e2e_log "no mount and network namespaces here (needs root); skipped"
  exit 77
fi

printf '127.0.0.1 localhost\n198.18.5.7 gamebox\n0.0.0.0 blockedbox\n' >"$E2E_DIR/hosts"
: >"$E2E_DIR/resolv.conf"
cat >"$E2E_DIR/in_ns.sh" <<'EOF'
#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# in_ns.sh DIR FOLDER PROGRAM ARGS...: PROGRAM in FOLDER with DIR's hosts
# and resolver files in place of the system's.
dir=$1 folder=$2
shift 2
ip link set lo up || exit 99
mount --bind "$dir/hosts" /etc/hosts || exit 99
mount --bind "$dir/resolv.conf" /etc/resolv.conf || exit 99
cd "$folder" || exit 99
exec env -u DISPLAY "$@"
EOF
chmod +x "$E2E_DIR/in_ns.sh"

# run_in FOLDER ARGS...: the program in FOLDER; its streams land in
# $E2E_DIR/out and $E2E_DIR/err, its status in $status.
status=0
run_in() {
  local folder=$1
  shift
  timeout 30 unshare -m -n "$E2E_DIR/in_ns.sh" "$E2E_DIR" "$folder" "$E2E_BIN" "$@" \
    >"$E2E_DIR/out" 2>"$E2E_DIR/err"
  status=$?
  [ "$status" -ne 99 ] || e2e_fail "could not set up the namespace for: $*"
  [ "$status" -ne 124 ] || e2e_fail "armorlink $* still ran after 30 s"
}

play=$E2E_DIR/play
mkdir "$play"
ln -s "$E2E_BUILD/data.dat" "$play/data.dat"

# status | stream the text is on (out or err) | extended regular expression | arguments
# A refusal (2) must come before the settings file is touched; a line that
# is accepted gets as far as the graphics set-up, which fails without a
# display (1), or as far as its mode's start.
cases='0|out|^Usage: armorlink \[-s ADDRESS\]$|-h
0|out|^Exit status:$|--help
0|out|^armorlink 0\.6\.1$|--version
0|out|^Usage: armorlink|-s 10.0.0.1 --help
2|err|^armorlink: unknown option -x$|-x 10.0.0.1
2|err|^armorlink: unknown option -sx$|-sx 10.0.0.1
2|err|^armorlink: unknown option --frobnicate$|--frobnicate
2|err|^armorlink: unexpected argument "gamebox"$|gamebox
2|err|^armorlink: -s needs an address|-s
2|err|^armorlink: -p takes 1 to 7 computer tanks, not 9$|-p 9
2|err|^armorlink: unknown level "extreme" for -p: easy, normal or hard$|-p 3 extreme
2|err|^armorlink: unknown level "HARD" for -p: easy, normal or hard$|-p 3 HARD
2|err|^armorlink: --bot needs a level|--bot
2|err|^armorlink: unknown level "insane" for --bot|--bot insane
2|err|^armorlink: --name takes 1 to 15 printable characters|--bot easy --name Sixteen_letters_
2|err|^armorlink: --name goes with --bot$|--name Solo
2|err|^armorlink: -s 192\.168\.1\.2OO: not an IPv4 address|-s 192.168.1.2OO
2|err|^armorlink: -s 10\.0\.0\.256: not an IPv4 address|-s 10.0.0.256
2|err|^armorlink: -s nosuchbox: no IPv4 address found for this name|-s nosuchbox
2|err|^armorlink: -s 0\.0\.0\.0: no machine has this address; give the IPv4 address|-s 0.0.0.0
2|err|^armorlink: -s blockedbox: the name stands for 0\.0\.0\.0, which no machine has; give the IPv4 address|-s blockedbox
2|err|^armorlink: --replay plays a recording; it takes no -p, --bot or -s$|--replay -p
2|err|^armorlink: no recordings in replays/ to play$|--replay
2|err|^armorlink: nosuch\.alr cannot be read: No such file or directory$|--replay nosuch.alr
1|err|^armorlink: cannot start the graphics library|
1|err|^armorlink: cannot start the graphics library|-s 10.0.0.1
1|err|^armorlink: cannot start the graphics library|-s gamebox
1|err|^armorlink: cannot start the graphics library|-p
1|err|^armorlink: cannot start the graphics library|--practice 3 hard'
while IFS='|' read -r want stream pattern words; do
  read -r -a args <<<"$words"
  rm -f "$play/armorlink.ini"
  run_in "$play" "${args[@]}"
  label="armorlink $words"
  [ "$status" -eq "$want" ] || e2e_fail "$label: status $status, not $want; stderr: $(cat "$E2E_DIR/err")"
  grep -Eq -- "$pattern" "$E2E_DIR/$stream" ||
    e2e_fail "$label: no line like '$pattern' on std$stream: $(cat "$E2E_DIR/$stream")"
  other=err
  [ "$stream" = err ] && other=out
  [ ! -s "$E2E_DIR/$other" ] || e2e_fail "$label: unexpected std$other: $(cat "$E2E_DIR/$other")"
  case $want in
    2)
      [ ! -e "$play/armorlink.ini" ] || e2e_fail "$label: the settings file was written before the refusal"
      # Refusals of the command line's form point to --help in a second
      # line (the usage itself would bury the first); a bad address or a
      # recording that cannot be played is one line, since the help would
      # not help with it.
      case $pattern in
        *IPv4* | *recordings* | *"cannot be read"*) [ "$(wc -l <"$E2E_DIR/err")" -eq 1 ] || e2e_fail "$label: more than one line: $(cat "$E2E_DIR/err")" ;;
        *)
          [ "$(wc -l <"$E2E_DIR/err")" -eq 2 ] || e2e_fail "$label: not two lines: $(cat "$E2E_DIR/err")"
          [ "$(sed -n 2p "$E2E_DIR/err")" = "Try 'armorlink --help' for the options." ] ||
            e2e_fail "$label: no pointer to --help: $(cat "$E2E_DIR/err")"
          ;;
      esac
      ;;
    1) [ -e "$play/armorlink.ini" ] || e2e_fail "$label: accepted, yet no settings file was written" ;;
  esac
done <<<"$cases"
e2e_log "command lines: every case as expected"

# A computer player needs no display: it starts, hosts (nobody answers in
# this network of its own) and ends with 0 on SIGTERM.
rm -f "$play/armorlink.ini"
timeout --preserve-status -s TERM 6 unshare -m -n "$E2E_DIR/in_ns.sh" "$E2E_DIR" "$play" "$E2E_BIN" \
  --bot normal --name Rusty -s gamebox >"$E2E_DIR/out" 2>"$E2E_DIR/err"
status=$?
[ "$status" -eq 0 ] || e2e_fail "--bot without a display: status $status; $(cat "$E2E_DIR/err")"
grep -q "^hosting a game on port [0-9]* as Rusty (slot 0)$" "$E2E_DIR/out" ||
  e2e_fail "--bot without a display did not host: $(cat "$E2E_DIR/out" "$E2E_DIR/err")"
grep -q "^stopped: " "$E2E_DIR/out" || e2e_fail "--bot did not stop cleanly: $(cat "$E2E_DIR/out")"

# The help names every option, the settings file and the exit statuses.
run_in "$play" --help
for text in '-s ADDRESS' '-p, --practice [N] [LEVEL]' '--bot LEVEL' '--name NAME' '--version' \
  armorlink.ini 'working folder' botlevel 'Exit status' '  2  the command line was refused'; do
  grep -qF -- "$text" "$E2E_DIR/out" || e2e_fail "--help does not say $text"
done

# The archive: missing, then damaged. Each says what is wrong, where, and
# what to do, before any window (there is no display to open one on).
empty=$E2E_DIR/empty
mkdir "$empty"
run_in "$empty"
[ "$status" -eq 1 ] || e2e_fail "without data.dat: status $status"
grep -qF "no data.dat in $empty," "$E2E_DIR/err" || e2e_fail "without data.dat, the folder is not named: $(cat "$E2E_DIR/err")"
for text in 'build folder' 'installed command armorlink'; do
  grep -qF "$text" "$E2E_DIR/err" || e2e_fail "without data.dat, no word on how to get one: $(cat "$E2E_DIR/err")"
done
grep -q 'graphics library' "$E2E_DIR/err" && e2e_fail "the graphics were set up without data.dat"
printf 'not an archive at all' >"$empty/data.dat"
run_in "$empty"
[ "$status" -eq 1 ] || e2e_fail "with a damaged data.dat: status $status"
grep -qF "$empty/data.dat cannot be read or is damaged" "$E2E_DIR/err" ||
  e2e_fail "a damaged data.dat is not named: $(cat "$E2E_DIR/err")"
e2e_log "command line test passed"
