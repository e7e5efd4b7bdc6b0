#!/usr/bin/env bash
# Runs the PNG decoding benchmark on a 1024 x 1024 RGBA picture made under
# /tmp, against libpng's own simplified reader, and writes the figures to
# bench/results/TEX_png.txt. Usage: bench/TEX_png.sh [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
python3 "$root/bench/make_bench_png.py" "$work/bench.png"
mkdir -p "$root/bench/results"
{
    echo "TEX_png benchmark, $(date -u +%Y-%m-%d), $(uname -m), $(nproc) cores"
    "$build/bench/TEX_png_bench" "$work/bench.png" 20 "$work"
} | tee "$root/bench/results/TEX_png.txt"
