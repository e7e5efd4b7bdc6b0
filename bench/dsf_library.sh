#!/bin/bash
# Scans generated scenery trees (a few hundred packages with library files
# and the files they publish, and ten thousand small packages) and times
# lookups on them with dsf_library_bench; writes the figures to
# bench/results/dsf_library.txt. Trees are made under /tmp
# (DSF_BENCH_DIR) and kept for reruns.
# Usage: bench/dsf_library.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
bench=$build/bench/dsf_library_bench
out=$here/results/dsf_library.txt
data=${DSF_BENCH_DIR:-/tmp/dsf_library_bench}
[ -x "$bench" ] || { echo "build $bench first" >&2; exit 1; }
mkdir -p "$here/results" "$data"

{
    echo "# dsf_library: DSF_ScanSceneryFolder and lookups on generated trees"
    echo "# $(date -u +%Y-%m-%d) $(uname -m), $(nproc) cores; scan in ms (mean of 3, warm cache),"
    echo "# lookups in ns each (single pick, weighted list, disk search of 4 candidates);"
    echo "# every published file exists and is checked for links leading out"
    echo "# (before the path search kept components that exist as written, search_ns was"
    echo "#  442975 with 350 packages and 9631908 with 10000: each missing candidate listed"
    echo "#  the whole Custom Scenery folder)"
    for shape in "100 20 40" "300 50 60" "9900 100 2"; do
        set -- $shape
        tree=$data/t$1-$2-$3
        [ -f "$tree/.done" ] || { rm -rf "$tree"; "$bench" gen "$tree/" "$1" "$2" "$3"; touch "$tree/.done"; }
        echo "custom=$1 default=$2 entries_per_package=$3"
        echo "  $("$bench" run "$tree/" 3 2>&1 | tail -1)"
    done
} > "$out"
cat "$out"
