#!/bin/bash
# Runs geometry_bench (polygon insets, quad strips, largest insets and
# thinning from 100 to 100,000 sides, with how the cost grows) and, as the
# reference for insets, GEOS's mitred buffer of the same kind of polygon
# through python3-shapely when Debian's python3 has it; writes the figures
# to bench/results/geometry.txt.
# Usage: bench/geometry.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
out=$here/results/geometry.txt
mkdir -p "$here/results"

geos_reference() {
    /usr/bin/python3 - <<'PY'
import math, random, time
from shapely.geometry import Polygon
rng = random.Random(31)
last = None
for n in (100, 1000, 10000):
    pts = [(r * math.cos(t), r * math.sin(t))
           for t, r in ((2 * math.pi * i / n, rng.uniform(80, 100)) for i in range(n))]
    poly = Polygon(pts)
    best = None
    for _ in range(3):
        t0 = time.perf_counter()
        poly.buffer(-0.01, join_style=2, mitre_limit=1000)
        dt = time.perf_counter() - t0
        best = dt if best is None else min(best, dt)
    line = "GEOS buffer (mitre)     sides=%-7d %12.1f us %9.1f ns/side" % (n, best * 1e6, best * 1e9 / n)
    if last:
        line += "   growth %.2f" % (math.log(best / last[1]) / math.log(n / last[0]))
    print(line)
    last = (n, best)
PY
}

{
    echo "# geometry: cost per call as the input grows (best of 3 rounds); growth is k in time ~ sides^k"
    echo "# $(date -u +%Y-%m-%d) $(uname -m), $(nproc) cores; polygons: star-shaped, concave, inset 0.01;"
    echo "# chains: winding, one up and width per point"
    "$build/bench/geometry_bench" 3
    if /usr/bin/python3 -c "import shapely" 2>/dev/null; then
        echo "# reference: GEOS $(/usr/bin/python3 -c 'import shapely.geos as g; print(g.geos_version_string)')"
        echo "# (a robust buffer: it nodes and rebuilds the polygon, where InsetPolygon only moves sides;"
        echo "# up to 10,000 sides, as 100,000 takes it over 10 s a call)"
        geos_reference
    else
        echo "# reference: python3-shapely not installed, GEOS figures skipped"
    fi
} > "$out"
cat "$out"
