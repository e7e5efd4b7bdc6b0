#!/usr/bin/env bash
# Times calc_file_md5 against md5sum on the same 1 GiB file (kept in the page
# cache, so both measure digesting rather than the disk) and writes the
# figures to bench/results/calc_file_md5.txt.
# Usage: bench/calc_file_md5.sh [BUILD_DIR]   (default: build)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
prog="$build/bench/calc_file_md5_bench"
data="${TMPDIR:-/tmp}/calc_file_md5_bench.bin"
out="$root/bench/results/calc_file_md5.txt"
runs=7

[ -x "$prog" ] || { echo "build $prog first" >&2; exit 1; }
if [ ! -f "$data" ] || [ "$(stat -c %s "$data")" -ne 1073741824 ]; then
  head -c 1073741824 /dev/urandom > "$data"
fi
cat "$data" > /dev/null   # into the page cache

now() { date +%s.%N; }
best_ours=999999; best_ref=999999
for ((i = 0; i < runs; i++)); do
  # Alternate the two so that load from elsewhere on the machine hits both.
  t0=$(now); ours=$("$prog" "$data" | cut -d' ' -f1); t1=$(now)
  ref=$(md5sum "$data" | cut -d' ' -f1); t2=$(now)
  [ "$ours" = "$ref" ] || { echo "digests differ: $ours $ref" >&2; exit 1; }
  best_ours=$(awk -v a="$t0" -v b="$t1" -v m="$best_ours" 'BEGIN{d = b - a; print (d < m) ? d : m}')
  best_ref=$(awk -v a="$t1" -v b="$t2" -v m="$best_ref" 'BEGIN{d = b - a; print (d < m) ? d : m}')
done
ratio=$(awk -v o="$best_ours" -v r="$best_ref" 'BEGIN{printf "%.3f", r / o}')
mkdir -p "$(dirname "$out")"
{
  echo "calc_file_md5 against md5sum, 1 GiB of random bytes in the page cache, best of $runs"
  echo "date: $(date -u +%Y-%m-%dT%H:%M:%SZ)"
  echo "cpu: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), $(nproc) cores"
  echo "md5sum: $(md5sum --version | head -1)"
  awk -v o="$best_ours" -v r="$best_ref" 'BEGIN{
    printf "calc_file_md5: %.3f s (%.0f MB/s)\n", o, 1073.741824 / o
    printf "md5sum:        %.3f s (%.0f MB/s)\n", r, 1073.741824 / r }'
  echo "ratio (md5sum time / calc_file_md5 time): $ratio (target >= 0.95)"
} > "$out"
cat "$out"
