# SPDX-License-Identifier: GPL-2.0-or-later
# shellcheck shell=bash
# Shared by fuzz/run-short and fuzz/run-long: builds the targets in their
# own folder with clang and runs each one in turn.
#   FUZZ_BUILD   build folder (default: build-fuzz at the top of the tree)
#   FUZZ_JOBS    parallel compile jobs (default 2)
fuzz_top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
fuzz_build=${FUZZ_BUILD:-$fuzz_top/build-fuzz}
# shellcheck disable=SC2034 # read by the scripts that source this file
fuzz_targets=(decode_bmp decode_wave archive ini_file replay parse_chunk admit join pass talk search watch watch_feed ready hold kick vote)

fuzz_build_targets() {
  local tool
  for tool in clang clang++; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "fuzz: FAILED: $tool is not installed (tools/packages.txt lists clang and libclang-rt-14-dev; run tools/install-deps)" >&2
      return 1
    fi
  done
  if [ ! -f "$fuzz_build/CMakeCache.txt" ]; then
    CC=clang CXX=clang++ cmake -S "$fuzz_top" -B "$fuzz_build" -DARMORLINK_FUZZ=ON -DARMORLINK_TESTS=OFF \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$fuzz_build.configure.log" 2>&1 || {
      echo "fuzz: FAILED: configuring $fuzz_build (see $fuzz_build.configure.log)" >&2
      return 1
    }
  fi
  # Only the targets asked for: a campaign of one need not build the rest.
  local wanted=() t
  for t in "${fuzz_targets[@]}"; do wanted+=("fuzz_$t"); done
  if ! cmake --build "$fuzz_build" --target "${wanted[@]}" -j "${FUZZ_JOBS:-2}" >"$fuzz_build/build.log" 2>&1; then
    grep -E 'error|Error' "$fuzz_build/build.log" | head -20 >&2
    echo "fuzz: FAILED: building the targets (see $fuzz_build/build.log)" >&2
    return 1
  fi
}

# fuzz_run TARGET SECONDS [libFuzzer options...]: runs one target from its
# seeds plus the corpus kept in the build folder; prints one line with the
# executions; findings go to $fuzz_build/findings/. Returns non-zero on any
# crash, leak, hang, sanitizer report or missing target.
fuzz_run() {
  local target=$1 seconds=$2
  shift 2
  local program="$fuzz_build/fuzz/fuzz_$target"
  local corpus="$fuzz_build/corpus/$target" findings="$fuzz_build/findings"
  local log="$fuzz_build/logs/$target.log"
  mkdir -p "$corpus" "$findings" "$(dirname "$log")"
  if [ ! -x "$program" ]; then
    echo "fuzz $target: FAILED: $program was not built"
    return 1
  fi
  # The network targets make a private network namespace for themselves;
  # outside root that needs a user namespace around them.
  local wrap=()
  [ "$(id -u)" -eq 0 ] || wrap=(unshare -r)
  local status=0
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ASAN_OPTIONS=detect_leaks=1 \
    timeout --kill-after=10 $((seconds + 120)) "${wrap[@]}" "$program" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$findings/$target-" "$@" "$corpus" "$fuzz_top/fuzz/corpus/$target" >"$log" 2>&1 || status=$?
  local runs
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  if [ $status -eq 0 ]; then
    echo "fuzz $target: ${runs:-?} executions in ${seconds} s or less: ok"
    return 0
  fi
  echo "fuzz $target: FAILED (exit $status) after ${runs:-?} executions; log: $log"
  grep -E 'ERROR|SUMMARY|runtime error|Test unit written' "$log" | head -8 | sed 's/^/    /'
  return 1
}
