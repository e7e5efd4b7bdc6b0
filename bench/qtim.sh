#!/usr/bin/env bash
# What movie recording costs: frames per second the recorder sustains with a
# 1024 x 768 window recorded into a 640-wide movie, and the main thread's
# cost per recorded frame, on the machine's GL (Mesa llvmpipe when run
# headless); written to bench/results/qtim.txt.
# Usage: bench/qtim.sh [build-dir] [seconds per run] [--keep FOLDER]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
seconds="${2:-4}"
cmake --build "$build" --target qtim_bench >/dev/null
out="$root/bench/results/qtim.txt"
mkdir -p "$(dirname "$out")"
{
    echo "qtim: movie recording, offscreen window"
    echo "date: $(date -u +%Y-%m-%d)"
    echo "cpu: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //'), $(nproc) threads"
    echo "load average before the run: $(cut -d' ' -f1-3 /proc/loadavg)"
    SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}" "$build/bench/qtim_bench" "$seconds" "${@:3}"
} > "$out"
cat "$out"
