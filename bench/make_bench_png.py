#!/usr/bin/env python3
# Writes the 1024 x 1024 RGBA picture the image benchmarks decode:
#   make_bench_png.py OUT.png [--alpha-holes]
# With --alpha-holes every ninth texel is fully transparent (exercises the
# texture manager's alpha handling); otherwise alpha varies smoothly.
import struct, sys, zlib

out = sys.argv[1]
holes = "--alpha-holes" in sys.argv[2:]
w = h = 1024
rows = []
for y in range(h):
    row = bytearray([0])
    for x in range(w):
        a = (255 if (x + y) % 9 else 0) if holes else (x + y * 7) & 255
        row += bytes(((x * 3 + y) & 255, (y * 5) & 255, (x ^ y) & 255, a))
    rows.append(bytes(row))

def chunk(t, b):
    return struct.pack('>I', len(b)) + t + b + struct.pack('>I', zlib.crc32(t + b) & 0xffffffff)

data = (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 6, 0, 0, 0))
        + chunk(b'IDAT', zlib.compress(b''.join(rows), 6)) + chunk(b'IEND', b''))
with open(out, 'wb') as f:
    f.write(data)
