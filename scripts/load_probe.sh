#!/usr/bin/env bash
# Runs tests on a busy machine, to find those whose verdict follows the
# machine's speed rather than the program. CI does not run it: it takes
# long and loads every core on purpose.
#
#   scripts/load_probe.sh [options] BUILD_DIR...
#
#   -f FILTER   GoogleTest filter of the tests to run (default '*')
#   -r ROUNDS   how many times each process runs them (default 12)
#   -p PROCS    test processes at once, per test program (default: cores)
#   -l BUSY     busy processes beside them (default: cores)
#   -s RUNS     instead: the whole suite of each build, RUNS times, with
#               ctest -j PROCS (default twice the cores)
#
# Every run is a fresh process, as ctest runs them. Prints one line per
# build: runs, failures, and the failed tests with their counts; each
# failure's output is kept under BUILD_DIR/load-probe/. Exits 1 when
# anything failed.
set -uo pipefail
cores="$(nproc)"
filter='*' rounds=12 procs='' busy="$cores" suite_runs=0
while getopts 'f:r:p:l:s:' opt; do
  case "$opt" in
    f) filter="$OPTARG" ;;
    r) rounds="$OPTARG" ;;
    p) procs="$OPTARG" ;;
    l) busy="$OPTARG" ;;
    s) suite_runs="$OPTARG" ;;
    *) sed -n '2,18p' "$0"; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[ $# -gt 0 ] || { sed -n '2,18p' "$0"; exit 2; }
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

# [SECTION] the busy load: one spinning process per slot, ended on exit
busy_pids=()
start_busy()
{
  for _ in $(seq 1 "$busy"); do
    (trap 'exit 0' TERM; while :; do :; done) &
    busy_pids+=("$!")
  done
}
stop_busy()
{
  [ ${#busy_pids[@]} -eq 0 ] && return
  kill "${busy_pids[@]}" 2>/dev/null
  wait "${busy_pids[@]}" 2>/dev/null
  busy_pids=()
}
trap stop_busy EXIT

# [SECTION] one test program, procs processes at once, rounds runs each
probe_program()
{
  local exe="$1" out="$2" p r pids=()
  [ -n "$("$exe" --gtest_filter="$filter" --gtest_list_tests | grep -v '^[^ ]')" ] || return 0
  for p in $(seq 1 "$procs"); do
    (
      for r in $(seq 1 "$rounds"); do
        local log="$out/$(basename "$exe")-p$p-r$r.txt"
        # A run is one "run" line, and a "fail" line per failed test.
        echo run
        if timeout --kill-after=10 900 "$exe" --gtest_filter="$filter" >"$log" 2>&1; then
          rm -f "$log"
        else
          grep -h '^\[  FAILED  \] [A-Za-z_0-9/.]*\.' "$log" | grep -v ' listed below' |
            sed 's/^\[  FAILED  \] \([^ ,]*\).*/fail \1/' | sort -u
          grep -q '^\[  FAILED  \]' "$log" || echo "fail $(basename "$exe") (crashed, or ran past 900 s)"
        fi
      done
    ) >>"$out/results-p$p.txt" &
    pids+=("$!")
  done
  wait "${pids[@]}"
}

probe_build_programs()
{
  local build="$1" out="$1/load-probe" runs fails
  rm -rf "$out"; mkdir -p "$out"
  start_busy
  for exe in "$build"/tests/tests_*; do
    [ -x "$exe" ] && probe_program "$exe" "$out"
  done
  stop_busy
  runs="$(cat "$out"/results-*.txt 2>/dev/null | grep -c '^run$' || true)"
  fails="$(cat "$out"/results-*.txt 2>/dev/null | grep '^fail' | sort | uniq -c | sort -rn)"
  echo "$build: $runs program runs ($procs at once, $rounds rounds, $busy busy), filter $filter"
  if [ -n "$fails" ]; then echo "$fails"; return 1; fi
  echo "  no failures"
}

# [SECTION] the whole suite with ctest, runs times
probe_build_suite()
{
  local build="$1" out="$1/load-probe" failed=0 i
  rm -rf "$out"; mkdir -p "$out"
  for i in $(seq 1 "$suite_runs"); do
    start_busy
    (cd "$build" && ctest -j "$procs" --timeout 600 --output-on-failure) >"$out/suite-$i.txt" 2>&1
    stop_busy
    local line
    line="$(grep -E 'tests passed, [0-9]+ tests failed' "$out/suite-$i.txt")"
    echo "$build run $i ($procs at once, $busy busy): $line"
    grep -E '^[[:space:]]*[0-9]+ - .* \((Failed|Timeout|SEGFAULT|Subprocess aborted|Exception)' "$out/suite-$i.txt" && failed=1
  done
  return "$failed"
}

status=0
for build in "$@"; do
  if [ "$suite_runs" -gt 0 ]; then
    procs="${procs:-$((cores * 2))}"
    probe_build_suite "$build" || status=1
  else
    procs="${procs:-$cores}"
    probe_build_programs "$build" || status=1
  fi
done
exit "$status"
