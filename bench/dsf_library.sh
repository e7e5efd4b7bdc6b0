#!/bin/bash
# Scans generated scenery trees (a few hundred packages with library files
# and the files they publish, ten thousand small packages, a library in
# another letter case or naming missing files, and a library of bad lines
# beside ten thousand packages) and times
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

# One hostile tree: MODE (gen-case, gen-bad), tree name prefix, the names
# of the two figures, the two figures.
hostile() {
    local mode=$1 prefix=$2 names=($3) tree=$data/$2$4-$5
    [ -f "$tree/.done" ] || { rm -rf "$tree"; "$bench" "$mode" "$tree/" "$4" "$5"; touch "$tree/.done"; }
    echo "${names[0]}=$4 ${names[1]}=$5"
    echo "  $("$bench" run "$tree/" 3 2>&1 | tail -1)"
}

{
    echo "# dsf_library: DSF_ScanSceneryFolder and lookups on generated trees"
    echo "# $(date -u +%Y-%m-%d) $(uname -m), $(nproc) cores, load $(cut -d" " -f1 /proc/loadavg) at the start; scan in ms (mean of 3, warm cache),"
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
    echo "# one package naming CASE files in another letter case and MISSING absent files"
    echo "# (before each folder was listed once per scan: 5000 in case 9.7 s, 5000 missing"
    echo "#  17.7 s, 20000 missing 293 s, each such entry listing its folder again)"
    for shape in "5000 0" "0 5000" "0 20000" "10000 10000"; do
        hostile gen-case case "case missing" $shape
    done
    echo "# PACKAGES packages, the last with a library file of LINES bad lines (a report each)"
    echo "# (before reports found their package through an index: 100000 lines 0.35 s"
    echo "#  alone, 17.5 s beside 10000 packages)"
    for shape in "1 100000" "10000 100000"; do
        hostile gen-bad bad "packages bad_lines" $shape
    done
} > "$out"
cat "$out"
