#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The Debian package as a player gets it. Debian's own tools accept it
# (lintian without errors, the desktop entry, the manual page), it holds
# exactly the files it should, depends on what the program links and on
# nothing else, and its launcher, run from an unpacked copy under Xvfb with
# a fresh HOME, plays the game in the player's own folder: the settings
# file and the screenshots land there and nowhere else, and a start after
# the package's archive changed uses the new archive.
# Args: $1 the armorlink binary, $2 the build folder holding the .deb.
set -u
source "$(dirname "$0")/lib.sh"
e2e_init "$1" "$2"
close_tool=${ARMORLINK_X11_CLOSE:-$2/tests/x11_close}
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
pack_tool=$E2E_BUILD/tools/packer/armorlink-pack

for tool in dpkg-deb lintian desktop-file-validate man objdump "$pack_tool"; do
  command -v "$tool" >/dev/null || e2e_fail "missing $tool"
done
deb=$E2E_BUILD/armorlink_0.6.1_$(dpkg --print-architecture).deb
[ -f "$deb" ] || e2e_fail "no $deb; make it with: cmake --build $E2E_BUILD --target package"
# A package older than what went into it would test yesterday's game.
for input in "$E2E_BIN" "$E2E_BUILD/data.dat" "$E2E_BUILD/packaging/armorlink" \
  "$source_dir/packaging/armorlink.desktop.in" "$source_dir/packaging/copyright" \
  "$source_dir/packaging/armorlink.6"; do
  [ "$input" -nt "$deb" ] &&
    e2e_fail "$deb is older than $input; make it again with: cmake --build $E2E_BUILD --target package"
done

# --- What the package holds -------------------------------------------------

expected_files="./usr/games/armorlink -rwxr-xr-x
./usr/lib/games/armorlink/armorlink -rwxr-xr-x
./usr/share/applications/armorlink.desktop -rw-r--r--
./usr/share/doc/armorlink/changelog.gz -rw-r--r--
./usr/share/doc/armorlink/copyright -rw-r--r--
./usr/share/games/armorlink/data.dat -rw-r--r--
./usr/share/icons/hicolor/128x128/apps/armorlink.png -rw-r--r--
./usr/share/icons/hicolor/48x48/apps/armorlink.png -rw-r--r--
./usr/share/icons/hicolor/64x64/apps/armorlink.png -rw-r--r--
./usr/share/man/man6/armorlink.6.gz -rw-r--r--"
dpkg-deb -c "$deb" >"$E2E_DIR/contents" || e2e_fail "dpkg-deb cannot list $deb"
actual_files=$(awk '$1 !~ /^d/ { print $6, $1 }' "$E2E_DIR/contents" | LC_ALL=C sort)
[ "$actual_files" = "$(echo "$expected_files" | LC_ALL=C sort)" ] ||
  e2e_fail "the package's files differ from the list:$(diff <(echo "$expected_files" | LC_ALL=C sort) <(echo "$actual_files"))"
awk '$2 != "root/root" { bad = 1; print } END { exit bad }' "$E2E_DIR/contents" >&2 ||
  e2e_fail "files in the package not owned by root"
awk '$1 ~ /^d/ && $1 != "drwxr-xr-x" { bad = 1; print } END { exit bad }' "$E2E_DIR/contents" >&2 ||
  e2e_fail "folders in the package with unusual permissions"

root1=$E2E_DIR/root1
dpkg-deb -x "$deb" "$root1" || e2e_fail "dpkg-deb cannot unpack $deb"
program=$root1/usr/lib/games/armorlink/armorlink

# Dependencies: the package that holds each library the program links, and
# nothing more.
depends=$(dpkg-deb -f "$deb" Depends)
[ -n "$depends" ] || e2e_fail "the package declares no dependencies"
dep_names=$(echo "$depends" | tr ',|' '\n' | awk '{ print $1 }')
owners=""
# The file the loader picks, not any file of that name: a machine with the
# 32-bit C library installed has a libm.so.6 of another package in /lib32.
for lib in $(objdump -p "$program" | awk '$1 == "NEEDED" { print $2 }'); do
  path=$(ldd "$program" | awk -v lib="$lib" '$1 == lib { print $3; exit }')
  [ -n "$path" ] || e2e_fail "the loader finds no $lib for the program"
  # Its folder's last part (x86_64-linux-gnu), since the loader's path and
  # the package's may differ by /usr.
  owner=$(dpkg -S "*/$(basename "$(dirname "$path")")/$lib" 2>/dev/null | head -n 1 | sed 's/[:,].*//')
  [ -n "$owner" ] || e2e_fail "no installed package holds $lib"
  owners="$owners $owner"
  echo "$dep_names" | grep -qxF "$owner" || e2e_fail "Depends ($depends) lacks $owner, which holds $lib"
done
for dep in $dep_names; do
  case " $owners " in *" $dep "*) ;; *) e2e_fail "Depends names $dep, which holds no library the program links" ;; esac
done
e2e_log "depends: $depends"

# --- Debian's own checks --------------------------------------------------

# lintian ends with 1 on errors, and with 2 when it could not check at all.
lintian --tag-display-limit 0 "$deb" >"$E2E_DIR/lintian.out" 2>&1
lintian_code=$?
grep -E '^(E|W):' "$E2E_DIR/lintian.out" >&2
[ "$lintian_code" -eq 2 ] && e2e_fail "lintian could not check the package: $(tail -n 3 "$E2E_DIR/lintian.out")"
if grep -q '^E:' "$E2E_DIR/lintian.out" || [ "$lintian_code" -ne 0 ]; then e2e_fail "lintian reports errors"; fi

desktop=$root1/usr/share/applications/armorlink.desktop
desktop-file-validate "$desktop" >"$E2E_DIR/desktop.out" 2>&1 || e2e_fail "desktop entry rejected: $(cat "$E2E_DIR/desktop.out")"
[ -s "$E2E_DIR/desktop.out" ] && e2e_fail "desktop-file-validate says: $(cat "$E2E_DIR/desktop.out")"
grep -qx 'Categories=Game;ActionGame;' "$desktop" || e2e_fail "desktop entry not in Game;ActionGame;"
grep -qx 'Exec="/usr/games/armorlink"' "$desktop" || e2e_fail "the entry does not start the launcher: $(grep '^Exec=' "$desktop")"
grep -qx 'Exec="/usr/games/armorlink" -p' "$desktop" || e2e_fail "no practice action: $(grep '^Exec=' "$desktop")"
icon_name=$(sed -n 's/^Icon=//p' "$desktop")

# The icons: each of its size, a tank on a transparent ground, mostly blue.
for size in 48 64 128; do
  icon=$root1/usr/share/icons/hicolor/${size}x${size}/apps/$icon_name.png
  [ -f "$icon" ] || e2e_fail "no $size px icon named $icon_name"
  dims=$("$E2E_CONVERT" "$icon" -format '%w %h' info:)
  [ "$dims" = "$size $size" ] || e2e_fail "the $size px icon measures $dims"
  read -r opaque bluish corners <<<"$("$E2E_CONVERT" "$icon" -depth 8 txt:- | sed -n '2,$p' |
    sed -E 's/^([0-9]+),([0-9]+): \(([0-9.]+),([0-9.]+),([0-9.]+),([0-9.]+)\).*/\1 \2 \3 \4 \5 \6/' |
    awk -v s="$size" '
      $6 >= 128 { n++; if ($5 > $3 + 40 && $5 > $4 + 40) b++ }
      ($1 == 0 || $1 == s - 1) && ($2 == 0 || $2 == s - 1) { c += $6 }
      END { print n + 0, b + 0, c + 0 }')"
  awk -v n="$opaque" -v a=$((size * size)) 'BEGIN { exit !(n > 0.3 * a && n < 0.9 * a) }' ||
    e2e_fail "the $size px icon covers $opaque of $((size * size)) pixels; not a tank on a clear ground"
  awk -v n="$opaque" -v b="$bluish" 'BEGIN { exit !(b > 0.8 * n) }' ||
    e2e_fail "the $size px icon is not the first player's blue ($bluish of $opaque pixels)"
  [ "$corners" = 0 ] || e2e_fail "the $size px icon's corners are not transparent"
done

manual=$root1/usr/share/man/man6/armorlink.6.gz
warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -l "$manual" 2>&1 >/dev/null)
[ -z "$warnings" ] || e2e_fail "the manual page renders with warnings: $warnings"
LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$manual" 2>/dev/null | col -b >"$E2E_DIR/manual.txt"
# shellcheck disable=SC2088 # the manual's words, looked for as they stand
for text in SYNOPSIS 'armorlink [-s address]' 'UDP 17500' 'TCP 17501' \
  /usr/games/armorlink /usr/lib/games/armorlink/armorlink /usr/share/games/armorlink/data.dat \
  '~/.local/share/armorlink/' XDG_DATA_HOME armorlink.ini screen00000.bmp \
  'armorlink --replay [file]' replays/ 'replays (default 20)'; do
  grep -qF -- "$text" "$E2E_DIR/manual.txt" || e2e_fail "the manual page does not say $text"
done

# The copyright file in Debian's machine-readable form, carrying each
# font's licence word for word.
copyright=$root1/usr/share/doc/armorlink/copyright
head -n 1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  e2e_fail "copyright is not in the machine-readable format"
# license_text FILE NAME: the text under the first "License: NAME" line
# that has one (Files paragraphs name a licence without its text), trailing
# blanks removed.
license_text() {
  awk -v want="License: $2" '
    taking && /^ / { sub(/[ \t]+$/, ""); print; n++; next }
    taking && n { exit }
    { taking = ($0 == want) }' "$1"
}
for pair in "LICENSE-Kelmor-Bold.txt bitstream-vera" "LICENSE-Vorpex.txt OFL-1.1"; do
  read -r file name <<<"$pair"
  original=$(license_text "$source_dir/assets/fonts/$file" "$name")
  [ "$(echo "$original" | wc -l)" -gt 10 ] || e2e_fail "no $name licence text in $file"
  [ "$(license_text "$copyright" "$name")" = "$original" ] || e2e_fail "copyright does not carry the $name licence of $file"
  grep -q "^License: $name\$" "$copyright" || e2e_fail "copyright names no $name files"
done

# --- The launcher with a stand-in program: folders, arguments, the link ------

fake=$E2E_DIR/fake
cp -a "$root1" "$fake"
cat >"$fake/usr/lib/games/armorlink/armorlink" <<'EOF'
#!/bin/sh
echo "cwd=$(pwd)"
echo "data=$(readlink data.dat)"
for arg in "$@"; do echo "arg=$arg"; done
EOF
fake_data=$(readlink -f "$fake/usr/share/games/armorlink/data.dat")
home=$E2E_DIR/fakehome
# case: XDG_DATA_HOME (or "unset"), then the folder the game must run in.
cases="unset|$home/.local/share/armorlink
|$home/.local/share/armorlink
relative/share|$home/.local/share/armorlink
$E2E_DIR/xdg|$E2E_DIR/xdg/armorlink"
while IFS='|' read -r xdg folder; do
  rm -rf "$home" "$E2E_DIR/xdg"
  mkdir -p "$home"
  if [ "$xdg" = unset ]; then
    (cd "$E2E_DIR" && env -u XDG_DATA_HOME HOME="$home" "$fake/usr/games/armorlink" -s 192.168.1.20 'two words') >"$E2E_DIR/fake.out" 2>&1
  else
    (cd "$E2E_DIR" && env XDG_DATA_HOME="$xdg" HOME="$home" "$fake/usr/games/armorlink" -s 192.168.1.20 'two words') >"$E2E_DIR/fake.out" 2>&1
  fi
  want="cwd=$folder
data=$fake_data
arg=-s
arg=192.168.1.20
arg=two words"
  [ "$(cat "$E2E_DIR/fake.out")" = "$want" ] || e2e_fail "XDG_DATA_HOME=$xdg: the launcher gave: $(cat "$E2E_DIR/fake.out")"
done <<<"$cases"

# What a folder can hold before a start: the player's files stay byte for
# byte; a data.dat that is not the link to the installed one is replaced.
folder=$home/.local/share/armorlink
mkdir -p "$folder"
printf '# mine\nmode=full\nserverport=17600\n' >"$folder/armorlink.ini"
printf 'BMnot really' >"$folder/screen00003.bmp"
before=$(cd "$folder" && md5sum armorlink.ini screen00003.bmp) || e2e_fail "no player's files to keep"
while IFS= read -r setup; do
  rm -rf "$folder/data.dat"
  eval "$setup"
  (cd "$E2E_DIR" && env -u XDG_DATA_HOME HOME="$home" "$fake/usr/games/armorlink") >"$E2E_DIR/fake.out" 2>&1 ||
    e2e_fail "the launcher failed after '$setup': $(cat "$E2E_DIR/fake.out")"
  { [ -L "$folder/data.dat" ] && [ "$(readlink "$folder/data.dat")" = "$fake_data" ]; } ||
    e2e_fail "after '$setup' data.dat is not the link to the installed one"
  [ "$(cd "$folder" && md5sum armorlink.ini screen00003.bmp)" = "$before" ] ||
    e2e_fail "the launcher changed the player's files after '$setup'"
done <<'EOF'
:
ln -s /nonexistent/data.dat "$folder/data.dat"
ln -s "$source_dir/README.md" "$folder/data.dat"
printf 'old copy' >"$folder/data.dat"
EOF
# A folder in the archive's place is the player's: refused, left alone.
rm -f "$folder/data.dat"
mkdir "$folder/data.dat"
(cd "$E2E_DIR" && env -u XDG_DATA_HOME HOME="$home" "$fake/usr/games/armorlink") >"$E2E_DIR/fake.out" 2>&1 &&
  e2e_fail "the launcher ran the game with a folder named data.dat"
grep -q 'data.dat is a folder' "$E2E_DIR/fake.out" || e2e_fail "no word about the folder: $(cat "$E2E_DIR/fake.out")"
[ -d "$folder/data.dat" ] || e2e_fail "the launcher removed the player's folder named data.dat"
# A tree without its archive says so instead of starting a game that
# would find nothing.
rm -rf "$folder/data.dat" "$fake/usr/share/games/armorlink/data.dat"
(cd "$E2E_DIR" && env -u XDG_DATA_HOME HOME="$home" "$fake/usr/games/armorlink") >"$E2E_DIR/fake.out" 2>&1 &&
  e2e_fail "the launcher ran the game without an archive"
grep -q 'installation is incomplete' "$E2E_DIR/fake.out" || e2e_fail "no word about the missing archive: $(cat "$E2E_DIR/fake.out")"

rm -rf "$fake" "$home" "$E2E_DIR/xdg"

# --- The real game through the launcher, under Xvfb, with a fresh HOME ------

export HOME=$E2E_DIR/home
mkdir -p "$HOME"
unset XDG_DATA_HOME
player=$HOME/.local/share/armorlink
e2e_start_xvfb
E2E_BIN=$root1/usr/games/armorlink
# The search asks loopback only; nobody answers, so the copy hosts its own game.
e2e_start_game -s 127.0.0.1
[ -f "$player/armorlink.ini" ] || e2e_fail "no settings file in $player"
found=$(find "$E2E_DIR" -name armorlink.ini)
[ "$found" = "$player/armorlink.ini" ] || e2e_fail "settings files: $found"
head -n 1 "$player/armorlink.ini" | grep -qx 'mode=windowed' || e2e_fail "settings file: $(cat "$player/armorlink.ini")"
[ "$(readlink "$player/data.dat")" = "$(readlink -f "$root1/usr/share/games/armorlink/data.dat")" ] ||
  e2e_fail "data.dat in the player's folder is not the link to the package's"
# Every key the game writes, and every key it reads, is explained in the
# manual page.
for key in mode serverport broadcastport depth fps volume scale \
  $(sed -n 's/^\([a-z]*\)=.*/\1/p' "$player/armorlink.ini"); do
  grep -Eq "^ +$key \(default " "$E2E_DIR/manual.txt" || e2e_fail "the manual page does not explain the key $key"
done

# The first start's picture, once its name entry screen is drawn: the
# old background, to tell from the new one after the upgrade below.
e2e_poll 15 e2e_shows_name_entry "$E2E_DIR/first.png" || e2e_fail "the first start shows no name entry screen"
e2e_type_name "Tester"
e2e_key Return
e2e_poll 15 e2e_shows_playing "$E2E_DIR/game.png" || e2e_fail "the game screen did not come after the name"
e2e_hold Print 0.3
e2e_poll 10 test -s "$player/screen00000.bmp" || e2e_fail "no screen00000.bmp in $player after Print Screen"
# A key held over several frames may save more than one.
found=$(find "$E2E_DIR" -name 'screen*.bmp' ! -path "$player/*")
[ -z "$found" ] || e2e_fail "screenshots outside the player's folder: $found"
e2e_quit

# An upgrade: the package's tree is replaced by one whose archive has
# another title background, and the old tree is gone, so the link the
# first start made is stale.
"$pack_tool" list "$root1/usr/share/games/armorlink/data.dat" >"$E2E_DIR/entries" ||
  e2e_fail "cannot list the package's data.dat"
mkdir "$E2E_DIR/entries.d"
pack_args=()
while read -r _ _ _ name; do
  [ -n "$name" ] || continue
  "$pack_tool" extract "$root1/usr/share/games/armorlink/data.dat" "$name" "$E2E_DIR/entries.d/$name" ||
    e2e_fail "cannot extract $name"
  pack_args+=("$name=$E2E_DIR/entries.d/$name")
done <"$E2E_DIR/entries"
[ -f "$E2E_DIR/entries.d/background.bmp" ] || e2e_fail "no background.bmp among: $(cat "$E2E_DIR/entries")"
"$E2E_CONVERT" -size 800x600 'xc:rgb(32,96,160)' -type TrueColor "BMP3:$E2E_DIR/entries.d/background.bmp" ||
  e2e_fail "cannot draw the new background"
root2=$E2E_DIR/root2
dpkg-deb -x "$deb" "$root2" || e2e_fail "dpkg-deb cannot unpack $deb again"
"$pack_tool" create "$root2/usr/share/games/armorlink/data.dat" "${pack_args[@]}" || e2e_fail "cannot pack the new data.dat"
rm -rf "$root1"
echo "# the player's own line" >>"$player/armorlink.ini"
kept=$(md5sum <"$player/screen00000.bmp")

E2E_BIN=$root2/usr/games/armorlink
e2e_start_game -s 127.0.0.1
[ "$(readlink "$player/data.dat")" = "$(readlink -f "$root2/usr/share/games/armorlink/data.dat")" ] ||
  e2e_fail "the stale data.dat link was not renewed"
old_ground=$(e2e_count_near "$E2E_DIR/first.png" 800x600+0+0 32 96 160 6)
[ "$old_ground" -lt 10000 ] || e2e_fail "the first start already showed the new background ($old_ground pixels)"
shows_new_ground() {
  e2e_screenshot "$E2E_DIR/second.png"
  new_ground=$(e2e_count_near "$E2E_DIR/second.png" 800x600+0+0 32 96 160 6)
  [ "$new_ground" -gt 200000 ]
}
e2e_poll 15 shows_new_ground ||
  e2e_fail "the second start does not show the new archive's background (${new_ground:-0} pixels)"
grep -qx "# the player's own line" "$player/armorlink.ini" || e2e_fail "the player's settings line is gone"
[ "$(md5sum <"$player/screen00000.bmp")" = "$kept" ] || e2e_fail "the screenshot changed"
"$close_tool" "$E2E_WINDOW" || e2e_fail "could not send the close request"
e2e_wait_exit 15 >"$E2E_DIR/exit_code"
[ "$(cat "$E2E_DIR/exit_code")" = 0 ] || e2e_fail "the second start ended with $(cat "$E2E_DIR/exit_code")"
e2e_log "package test passed"
