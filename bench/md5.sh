#!/usr/bin/env bash
# MD5 throughput on a 1 GB file against md5sum on the same file, read from
# the page cache by both; best of five runs each, alternating. Writes
# bench/results/md5.txt.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD:-$root/build}"
data="${TMPDIR:-/tmp}/skyrova-md5-bench.bin"
[ -f "$data" ] || head -c 1000000000 /dev/urandom > "$data"
cat "$data" > /dev/null  # warm the page cache

now() { date +%s.%N; }
best_ours=999; best_ref=999
for i in 1 2 3 4 5; do
  s=$(now); ref_digest=$(md5sum "$data" | cut -c1-32); e=$(now)
  best_ref=$(awk -v s="$s" -v e="$e" -v b="$best_ref" 'BEGIN{t=e-s; print (t<b)?t:b}')
  s=$(now); our_digest=$("$build/bench/md5_bench" "$data" | cut -c1-32); e=$(now)
  best_ours=$(awk -v s="$s" -v e="$e" -v b="$best_ours" 'BEGIN{t=e-s; print (t<b)?t:b}')
done
[ "$ref_digest" = "$our_digest" ] || { echo "digests differ: $ref_digest $our_digest"; exit 1; }

mkdir -p "$root/bench/results"
awk -v r="$best_ref" -v o="$best_ours" -v d="$(date -u +%Y-%m-%d)" \
    -v cpu="$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')" 'BEGIN{
  print "MD5 throughput, 1 GB file from the page cache, best of 5 (whole process time)"
  print "date: " d "  cpu: " cpu
  printf "md5sum:  %.3f s  %.0f MB/s\n", r, 1000/r
  printf "ours:    %.3f s  %.0f MB/s\n", o, 1000/o
  printf "ratio (ours / md5sum throughput): %.3f  (target >= 0.95)\n", r/o
}' | tee "$root/bench/results/md5.txt"
