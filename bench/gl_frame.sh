#!/usr/bin/env bash
# Frames per second of an installer-like frame on the machine's GL (Mesa
# llvmpipe when run headless), written to bench/results/gl_frame.txt.
# Usage: bench/gl_frame.sh [build-dir] [seconds]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
seconds="${2:-5}"
cmake --build "$build" --target gl_frame_bench >/dev/null
out="$root/bench/results/gl_frame.txt"
mkdir -p "$(dirname "$out")"
{
    echo "gl_frame: installer-like frame drawn with the 2-D layer, offscreen window"
    echo "date: $(date -u +%Y-%m-%d)"
    echo "cpu: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //'), $(nproc) threads"
    echo "load average before the run: $(cut -d' ' -f1-3 /proc/loadavg)"
    SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}" "$build/bench/gl_frame_bench" "$seconds"
} > "$out"
cat "$out"
