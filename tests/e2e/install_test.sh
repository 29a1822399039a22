#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# An installation with "cmake --install" at a prefix with a space in it:
# the menu entry starts the launcher there, and the launcher keeps the
# player's files only in a folder that is the player's own.
# Args: $1 the armorlink binary, $2 the build folder.
set -u
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2"
command -v desktop-file-validate >/dev/null || e2e_fail "missing desktop-file-validate"

prefix="$E2E_DIR/my games"
cmake --install "$E2E_BUILD" --prefix "$prefix" >"$E2E_DIR/install.out" 2>&1 ||
  e2e_fail "cmake --install failed: $(tail -n 5 "$E2E_DIR/install.out")"
launcher=$prefix/games/armorlink
[ -x "$launcher" ] || e2e_fail "no launcher at $launcher"

# --- The menu entry --------------------------------------------------------

entry=$prefix/share/applications/armorlink.desktop
desktop-file-validate "$entry" >"$E2E_DIR/desktop.out" 2>&1 || e2e_fail "desktop entry rejected: $(cat "$E2E_DIR/desktop.out")"
[ -s "$E2E_DIR/desktop.out" ] && e2e_fail "desktop-file-validate says: $(cat "$E2E_DIR/desktop.out")"
# The program a menu starts: the first argument of Exec, read as desktop
# entries are read (the value's own escapes, then the quoting).
first_argument() {
  local s=$1 out="" i c
  s=${s//\\\\/\\}
  if [ "${s:0:1}" != '"' ]; then
    printf '%s' "${s%% *}"
    return
  fi
  for ((i = 1; i < ${#s}; i++)); do
    c=${s:i:1}
    if [ "$c" = "\\" ]; then
      i=$((i + 1))
      out+=${s:i:1}
    elif [ "$c" = '"' ]; then
      break
    else
      out+=$c
    fi
  done
  printf '%s' "$out"
}
exec_value=$(sed -n 's/^Exec=//p' "$entry")
started=$(first_argument "$exec_value")
[ "$started" = "$launcher" ] || e2e_fail "the menu would start '$started', not the launcher (Exec=$exec_value)"

# --- The player's folder ---------------------------------------------------

# A stand-in program that tells where it ran.
program=$prefix/lib/games/armorlink/armorlink
cat >"$program" <<'END'
#!/bin/sh
echo "ran in $(pwd)"
END
shared=$E2E_DIR/shared
# case: how the folder is made before the start | whether the game runs
cases="mkdir -m 700 \"\$folder\"|yes
:|yes
mkdir -m 777 \"\$folder\"|no
mkdir -m 720 \"\$folder\"|no
mkdir -m 700 \"\$folder\" && chown 65534 \"\$folder\"|no
mkdir -m 700 \"\$shared/mine\" && ln -s \"\$shared/mine\" \"\$folder\"|yes
mkdir -m 700 \"\$shared/mine\" && chown 65534 \"\$shared/mine\" && ln -s \"\$shared/mine\" \"\$folder\"|no"
while IFS='|' read -r setup runs; do
  rm -rf "$shared"
  mkdir -m 1777 "$shared"
  folder=$shared/armorlink
  case $setup in *chown*) [ "$(id -u)" = 0 ] || continue ;; esac
  eval "$setup" || e2e_fail "cannot set up: $setup"
  if (cd "$E2E_DIR" && env XDG_DATA_HOME="$shared" HOME="$E2E_DIR" "$launcher") >"$E2E_DIR/run.out" 2>&1; then
    [ "$runs" = yes ] || e2e_fail "after '$setup' the game ran: $(cat "$E2E_DIR/run.out")"
    grep -q "^ran in " "$E2E_DIR/run.out" || e2e_fail "after '$setup': $(cat "$E2E_DIR/run.out")"
  else
    [ "$runs" = no ] || e2e_fail "after '$setup' the launcher refused: $(cat "$E2E_DIR/run.out")"
    grep -q 'belongs to another user or others can write to it' "$E2E_DIR/run.out" ||
      e2e_fail "after '$setup' no clear word: $(cat "$E2E_DIR/run.out")"
    [ -e "$folder/data.dat" ] && e2e_fail "after '$setup' the launcher put data.dat into the folder"
  fi
done <<<"$cases"
rm -rf "$shared"
e2e_log "install test passed"
