#!/usr/bin/env bash
# Runs the texture manager benchmark on a 1024 x 1024 RGBA picture made under
# /tmp, against libpng's simplified reader plus one glTexImage2D, and writes
# the figures to bench/results/tman.txt. Usage: bench/tman.sh [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
python3 "$root/bench/make_bench_png.py" "$work/bench.png" --alpha-holes
mkdir -p "$root/bench/results"
{
    echo "tman benchmark, $(date -u +%Y-%m-%d), $(uname -m), $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
    SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}" "$build/bench/tman_bench" "$work/bench.png" 10
} | tee "$root/bench/results/tman.txt"
