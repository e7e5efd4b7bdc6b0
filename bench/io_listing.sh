#!/bin/bash
# Lists folders of 1,000, 10,000 and 20,000 files with io_listing_bench and
# with ls (the reference: unsorted and sorted byte-wise), and writes the
# figures to bench/results/io_listing.txt. Data lives under /tmp only.
# Usage: bench/io_listing.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
bench=$build/bench/io_listing_bench
out=$here/results/io_listing.txt
work=$(mktemp -d /tmp/io_listing_bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$here/results"

ms() {  # milliseconds a command takes, best of three
    local best=""
    for _ in 1 2 3; do
        local t0 t1
        t0=$(date +%s%N); "$@" > /dev/null; t1=$(date +%s%N)
        local d=$(( (t1 - t0) / 1000 ))
        if [ -z "$best" ] || [ "$d" -lt "$best" ]; then best=$d; fi
    done
    printf '%d.%03d' $((best / 1000)) $((best % 1000))
}

{
    echo "# io_listing: one folder listed for every entry (wanted type 0)"
    echo "# $(date -u +%Y-%m-%d) $(uname -m), $(nproc) cores; times in ms; ls times include starting the process"
    for n in 1000 10000 20000; do
        dir=$work/f$n
        mkdir -p "$dir"
        (cd "$dir" && seq -f "File_%06g.TXT" 1 "$n" | xargs touch)
        echo "entries=$n"
        echo "  ours:            $("$bench" "$dir/" 3)"
        echo "  ls -f (no sort): $(ms ls -f "$dir") ms"
        echo "  LC_ALL=C ls:     $(LC_ALL=C ms ls "$dir") ms"
    done
} > "$out"
cat "$out"
