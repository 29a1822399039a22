#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The fault tests of tests/e2e (a killed player, a frozen one, one whose
# cable is pulled, a flood of silent connections) run for their figures:
# above all the longest frame of the copies that keep playing, which says
# whether a fault stalls everyone else. RIG_FPS=N plays every copy at that
# "fps" setting (unset: the default); RIG_SUMMARY=FILE also appends
# "figure<TAB>fps<TAB>value" lines there.
# Usage: bench/fault_figures.sh BUILD_DIR   (root; Xvfb, xdotool; the build
# needs armorlink-test-peer)
set -u
here=$(cd "$(dirname "$0")" && pwd)
# For its handler of undefined commands: a misspelt call fails the run.
. "$here/../tests/e2e/lib.sh"
build=$(readlink -f "${1:?usage: fault_figures.sh BUILD_DIR}")
fps_label=${RIG_FPS:-100}
peer=$(find "$build" -name armorlink-test-peer -type f -perm -u+x 2>/dev/null | head -n 1)
[ -n "$peer" ] || { echo "fault figures: no armorlink-test-peer in $build" >&2; exit 1; }
figures=$(mktemp /tmp/armorlink-fault-figures.XXXXXX)
status=0
for t in faults_kill faults_freeze faults_cut hostile_peer; do
  if ! FAULTS_FIGURES=$figures ARMORLINK_TEST_PEER=$peer RIG_FPS=$fps_label \
    bash "$here/../tests/e2e/${t}_test.sh" "$build/armorlink" "$build" >"$figures.$t.log" 2>&1; then
    echo "[fps=$fps_label] $t failed; its log: $figures.$t.log"
    status=1
  fi
done
echo
echo "Fault figures at fps=$fps_label (load: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores)"
while IFS= read -r line; do
  echo "[fps=$fps_label] $line"
  case "$line" in
    *"longest frame"*)
      if [ -n "${RIG_SUMMARY:-}" ]; then
        rest=${line#*longest frame}
        printf '%s\t%s\t%s\n' "${line%%longest frame*}longest frame${rest%%: *}" "$fps_label" "${rest#*: }" >>"$RIG_SUMMARY"
      fi
      ;;
  esac
done <"$figures"
exit $status
