#!/usr/bin/env bash
# Runs a test program with everything it prints kept in a file, so a
# failure can be read afterwards even when the run's own output is gone
# (a log cut short, a terminal closed, a run killed at its time limit).
# Usage: keep_output.sh LOG_FILE SECONDS PROGRAM [ARGUMENTS...]
# The program's output goes to LOG_FILE (made anew each run) and, when the
# program fails or is still running after SECONDS, is printed in full after
# a line that says what happened and where the file is. The exit status is
# the program's (124 when it was stopped).
set -uo pipefail
log="${1:?usage: keep_output.sh LOG_FILE SECONDS PROGRAM [ARGUMENTS...]}"
seconds="${2:?usage: keep_output.sh LOG_FILE SECONDS PROGRAM [ARGUMENTS...]}"
shift 2
mkdir -p "$(dirname "$log")"
# NOTE: no stdbuf: its preloaded library would come before a sanitizer's
# runtime, which refuses to start then. GoogleTest flushes its lines after
# every test, and sanitizers write their reports unbuffered.
timeout --signal=TERM --kill-after=10 "$seconds" "$@" >"$log" 2>&1
status=$?
if [ "$status" -ne 0 ]; then
  if [ "$status" -eq 124 ]; then
    echo "== $(basename "$1") did not end within $seconds s and was stopped; its output, kept in $log:"
  else
    echo "== $(basename "$1") failed with status $status; its output, kept in $log:"
  fi
  cat "$log"
fi
exit "$status"
