#!/usr/bin/env bash
# Times calc_file_md5 against md5sum on the same 1 GiB file (kept in the page
# cache, so both measure digesting rather than the disk) and writes the
# figures to bench/results/calc_file_md5.txt. The two programs alternate so
# that load from elsewhere on the machine hits both; the best run of each
# counts, in wall-clock time and in processor time (user + system), the
# latter being steadier on a shared machine.
# Usage: bench/calc_file_md5.sh [BUILD_DIR]   (default: build)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
prog="$build/bench/calc_file_md5_bench"
data="${TMPDIR:-/tmp}/calc_file_md5_bench.bin"
out="$root/bench/results/calc_file_md5.txt"
runs=9

[ -x "$prog" ] || { echo "build $prog first" >&2; exit 1; }
if [ ! -f "$data" ] || [ "$(stat -c %s "$data")" -ne 1073741824 ]; then
  head -c 1073741824 /dev/urandom > "$data"
fi
cat "$data" > /dev/null   # into the page cache

# Prints "wall cpu digest" for one run of a command that prints the digest first.
TIMEFORMAT='%3R %3U %3S'
timed() {
  local digest times
  { times=$( { time "$@" > /tmp/calc_file_md5_bench.out; } 2>&1 ); }
  digest=$(cut -d' ' -f1 < /tmp/calc_file_md5_bench.out)
  awk -v t="$times" -v d="$digest" 'BEGIN{split(t, a, " "); printf "%s %.3f %s\n", a[1], a[2] + a[3], d}'
}

ours_wall=999; ours_cpu=999; ref_wall=999; ref_cpu=999
for ((i = 0; i < runs; i++)); do
  read -r w c d_ours <<< "$(timed "$prog" "$data")"
  ours_wall=$(awk -v a="$w" -v b="$ours_wall" 'BEGIN{print (a < b) ? a : b}')
  ours_cpu=$(awk -v a="$c" -v b="$ours_cpu" 'BEGIN{print (a < b) ? a : b}')
  read -r w c d_ref <<< "$(timed md5sum "$data")"
  ref_wall=$(awk -v a="$w" -v b="$ref_wall" 'BEGIN{print (a < b) ? a : b}')
  ref_cpu=$(awk -v a="$c" -v b="$ref_cpu" 'BEGIN{print (a < b) ? a : b}')
  [ "$d_ours" = "$d_ref" ] || { echo "digests differ: $d_ours $d_ref" >&2; exit 1; }
done
rm -f /tmp/calc_file_md5_bench.out

mkdir -p "$(dirname "$out")"
{
  echo "calc_file_md5 against md5sum, 1 GiB of random bytes in the page cache, best of $runs each"
  echo "date: $(date -u +%Y-%m-%dT%H:%M:%SZ), load average $(cut -d' ' -f1-3 /proc/loadavg)"
  echo "cpu: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), $(nproc) cores"
  echo "md5sum: $(md5sum --version | head -1)"
  awk -v ow="$ours_wall" -v oc="$ours_cpu" -v rw="$ref_wall" -v rc="$ref_cpu" 'BEGIN{
    printf "calc_file_md5: wall %.3f s (%.0f MB/s), cpu %.3f s\n", ow, 1073.741824 / ow, oc
    printf "md5sum:        wall %.3f s (%.0f MB/s), cpu %.3f s\n", rw, 1073.741824 / rw, rc
    printf "ratio, wall (md5sum time / calc_file_md5 time): %.3f (target >= 0.95)\n", rw / ow
    printf "ratio, cpu  (md5sum time / calc_file_md5 time): %.3f (target >= 0.95)\n", rc / oc }'
} > "$out"
cat "$out"
