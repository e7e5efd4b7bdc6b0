#!/usr/bin/env bash
# A full install by the transfer engine (5,000 files, 1 GB, over loopback
# from the scripted test server through the client's proxy setting) against
# the same work done by standard tools: curl fetching the same archives with
# 4 parallel transfers, unzip unpacking each into its folder, and md5sum -c
# checking every unpacked file. Data under /tmp (kept between runs);
# figures go to bench/results/transfer.txt.
#   bench/transfer.sh [BUILD_DIR] [FILES] [BYTES]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
files="${2:-5000}"
bytes="${3:-1000000000}"
data="/tmp/sky_transfer_bench_${files}_${bytes}"
work="$(mktemp -d /tmp/sky_transfer_run.XXXXXX)"
runs=2
trap 'kill "${server_pid:-0}" 2>/dev/null || true; rm -rf "$work"' EXIT

source "$root/bench/transfer_common.sh"

# ---- data
bench_make_data
zip_bytes=$(du -sb "$data/www" | cut -f1)

# ---- server
bench_start_server

now() { date +%s.%N; }
best() { sort -g | head -1; }

# ---- ours
ours_peak=0
for _ in $(seq $runs); do
  rm -rf "$work/dest" "$work/temp"; mkdir -p "$work/temp"
  out=$("$build/bench/transfer_bench" --install "$data" --port "$port" --dest "$work/dest" --temp "$work/temp")
  echo "$out" | grep -q 'install_error=0' || { echo "install failed: $out" >&2; exit 1; }
  (cd "$work/dest" && md5sum --quiet -c "$data/md5.txt") || { echo "installed files differ" >&2; exit 1; }
  peak=$(echo "$out" | sed -n 's/.*peak_kb=\([0-9]*\).*/\1/p')
  [ "$peak" -gt "$ours_peak" ] && ours_peak=$peak
  echo "$out" | sed -n 's/^seconds=\([0-9.]*\).*/\1/p' >> "$work/ours.times"
done
ours=$(best < "$work/ours.times")

# ---- curl + unzip + md5sum -c
(cd "$data/www" && find R -name '*.zip' | sort) > "$work/zips.list"
while read -r z; do
  printf 'url = "http://bench.invalid/%s"\noutput = "%s/dl/%s"\n' "$z" "$work" "$z"
done < "$work/zips.list" > "$work/curl.cfg"
while read -r z; do
  rel="${z#R/All/}"; printf 'unzip -q -o "%s/dl/%s" -d "%s/ref/%s"\n' "$work" "$z" "$work" "$(dirname "$rel")"
done < "$work/zips.list" > "$work/unzip.sh"
sed 's|^R/All/\(.*\)/[^/]*$|\1|' "$work/zips.list" | sort -u > "$work/dirs.list"
for _ in $(seq $runs); do
  rm -rf "$work/dl" "$work/ref"; mkdir -p "$work/ref"
  t0=$(now)
  /usr/bin/time -f %M -o "$work/curl.mem" curl -s --no-progress-meter --fail --create-dirs --proxy "http://127.0.0.1:$port" \
    --parallel --parallel-max 4 -K "$work/curl.cfg"
  (cd "$work/ref" && xargs -d '\n' mkdir -p < "$work/dirs.list")
  sh "$work/unzip.sh"
  (cd "$work/ref" && md5sum --quiet -c "$data/md5.txt")
  t1=$(now)
  echo "$t1 - $t0" | bc -l >> "$work/ref.times"
done
ref=$(best < "$work/ref.times")
curl_peak=$(cat "$work/curl.mem")

ratio=$(echo "$ours / $ref" | bc -l)
mkdir -p "$root/bench/results"
{
  echo "Transfer engine: full install of $files files, $bytes bytes ($zip_bytes bytes of archives) over loopback"
  echo "machine: $(nproc) processors, load $(cut -d' ' -f1-3 /proc/loadavg); best of $runs runs each"
  printf 'ours (read, folders, decisions, 2-4 streams, unpack, MD5 check): %.2f s\n' "$ours"
  printf 'curl --parallel-max 4 + unzip + md5sum -c:                       %.2f s\n' "$ref"
  printf 'ratio ours / reference: %.2f (target: at most 1.00)\n' "$ratio"
  printf 'peak memory, ours: %d KB (target: under 200 MB); curl alone: %d KB\n' "$ours_peak" "$curl_peak"
} | tee "$root/bench/results/transfer.txt"
