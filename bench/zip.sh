#!/usr/bin/env bash
# Unpack throughput of zip_to_file against `unzip -o` on the same archives
# (one large entry packed by file_to_zip; a tree of many files packed by
# `zip -r`), and peak memory while unpacking a 1 GB entry. Data is made
# under /tmp (ZIP_BENCH_DIR) and kept for reruns; figures go to
# bench/results/zip.txt.
#   bash bench/zip.sh [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
bench="$build/bench/zip_bench"
data="${ZIP_BENCH_DIR:-/tmp/skyzip-bench}"
runs="${ZIP_BENCH_RUNS:-5}"
result="$root/bench/results/zip.txt"
[ -x "$bench" ] || { echo "build $bench first" >&2; exit 1; }
command -v unzip >/dev/null || { echo "unzip is not installed" >&2; exit 1; }
mkdir -p "$data" "$root/bench/results"

# ---- data
[ -f "$data/large.zip" ] || {
  "$bench" gen "$data/large.bin" 256
  "$bench" pack "$data/large.bin" "$data/large.zip" >/dev/null
}
[ -f "$data/tree.zip" ] || {
  rm -rf "$data/tree"
  "$bench" tree "$data/tree" 2000 32
  (cd "$data" && zip -q -r tree.zip tree)
}
[ -f "$data/huge.zip" ] || {
  "$bench" gen "$data/huge.bin" 1024 7
  "$bench" pack "$data/huge.bin" "$data/huge.zip" >/dev/null
  rm -f "$data/huge.bin"
}

now() { date +%s.%N; }

# Best wall time of $runs runs of a command, each into the same folder
# (the first, untimed, run fills it so every timed run replaces files).
best_time() {
  local best="" t0 t1 t
  "$@" >/dev/null
  for _ in $(seq "$runs"); do
    t0=$(now); "$@" >/dev/null; t1=$(now)
    t=$(echo "$t1 - $t0" | bc -l)
    if [ -z "$best" ] || [ "$(echo "$t < $best" | bc -l)" = 1 ]; then best=$t; fi
  done
  printf '%.3f' "$best"
}

{
  echo "# zip_to_file against unzip -o: best of $runs runs, wall seconds (both started as processes)"
  echo "# machine: $(nproc) cores, $(uname -sr); data in $data"
  for name in large tree; do
    archive="$data/$name.zip"
    rm -rf "$data/out-ours" "$data/out-unzip"; mkdir -p "$data/out-ours" "$data/out-unzip"
    ours=$(best_time "$bench" unpack "$archive" "$data/out-ours/")
    ref=$(best_time unzip -o -q "$archive" -d "$data/out-unzip")
    bytes=$(unzip -l "$archive" | tail -1 | awk '{print $1}')
    ratio=$(echo "$ref / $ours" | bc -l)
    printf '%s.zip: %s bytes unpacked; zip_to_file %ss (%.0f MB/s), unzip -o %ss (%.0f MB/s); throughput ratio %.2f (target >= 0.9)\n' \
      "$name" "$bytes" "$ours" "$(echo "$bytes / $ours / 1000000" | bc -l)" \
      "$ref" "$(echo "$bytes / $ref / 1000000" | bc -l)" "$ratio"
  done
  rm -rf "$data/out-ours" "$data/out-unzip"; mkdir -p "$data/out-ours"
  line=$("$bench" unpack "$data/huge.zip" "$data/out-ours/")
  kb=${line#*peak_rss_kb=}; kb=${kb%% *}
  secs=${line#seconds=}; secs=${secs%% *}
  printf 'huge.zip: one 1073741824-byte entry; zip_to_file peak memory (VmHWM) %s kB = %.1f MB (target < 64 MB), %ss\n' \
    "$kb" "$(echo "$kb / 1024" | bc -l)" "$secs"
  rm -rf "$data/out-ours" "$data/out-unzip"
} | tee "$result"
