#!/usr/bin/env bash
# Runs the texture manager benchmark on a 1024 x 1024 RGBA picture made under
# /tmp, against libpng's simplified reader plus one glTexImage2D, and writes
# the figures to bench/results/tman.txt. Usage: bench/tman.sh [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
python3 - "$work/bench.png" <<'PY'
import struct, sys, zlib
w = h = 1024
rows = []
for y in range(h):
    row = bytearray([0])
    for x in range(w):
        row += bytes(((x * 3 + y) & 255, (y * 5) & 255, (x ^ y) & 255, 255 if (x + y) % 9 else 0))
    rows.append(bytes(row))
def chunk(t, b):
    return struct.pack('>I', len(b)) + t + b + struct.pack('>I', zlib.crc32(t + b) & 0xffffffff)
data = (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 6, 0, 0, 0))
        + chunk(b'IDAT', zlib.compress(b''.join(rows), 6)) + chunk(b'IEND', b''))
open(sys.argv[1], 'wb').write(data)
PY
mkdir -p "$root/bench/results"
{
    echo "tman benchmark, $(date -u +%Y-%m-%d), $(uname -m), $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
    SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}" "$build/bench/tman_bench" "$work/bench.png" 10
} | tee "$root/bench/results/tman.txt"
