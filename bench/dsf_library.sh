#!/bin/bash
# Scans generated scenery trees (a few hundred packages with library files
# and the files they publish) and times lookups on them with
# dsf_library_bench; writes the figures to bench/results/dsf_library.txt.
# Data lives under /tmp only.
# Usage: bench/dsf_library.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
bench=$build/bench/dsf_library_bench
out=$here/results/dsf_library.txt
work=$(mktemp -d /tmp/dsf_library_bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
[ -x "$bench" ] || { echo "build $bench first" >&2; exit 1; }
mkdir -p "$here/results"

{
    echo "# dsf_library: DSF_ScanSceneryFolder and lookups on generated trees"
    echo "# $(date -u +%Y-%m-%d) $(uname -m), $(nproc) cores; scan in ms (mean of 3, warm cache),"
    echo "# lookups in ns each; every published file exists and is checked for links leading out"
    for shape in "100 20 50" "300 50 80" "600 100 120"; do
        set -- $shape
        tree=$work/t$1
        "$bench" gen "$tree/" "$1" "$2" "$3"
        echo "custom=$1 default=$2 entries_per_package=$3"
        echo "  $("$bench" run "$tree/" 3)"
    done
} > "$out"
cat "$out"
