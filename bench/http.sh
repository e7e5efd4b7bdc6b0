#!/usr/bin/env bash
# Download throughput of the polled HTTP client against curl, both fetching
# the same files from the same loopback test server through its proxy form:
# one 1 GiB file, then 2,000 small files (1 to 64 KiB) six at a time.
# Data lives under /tmp (kept between runs); figures go to bench/results/http.txt.
#   bench/http.sh [BUILD_DIR]   (default: build)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
data=/tmp/sky_http_bench
work="$(mktemp -d /tmp/sky_http_bench_run.XXXXXX)"
runs=3
trap 'kill "${server_pid:-0}" 2>/dev/null || true; rm -rf "$work"' EXIT

# ---- data
mkdir -p "$data/small"
if [ "$(stat -c %s "$data/big.bin" 2>/dev/null || echo 0)" != 1073741824 ]; then
  head -c 1073741824 /dev/urandom > "$data/big.bin"
fi
if [ "$(ls "$data/small" | wc -l)" != 2000 ]; then
  python3 - "$data/small" <<'PY'
import os, random, sys
random.seed(7)
for i in range(2000):
    with open(os.path.join(sys.argv[1], "%04d.bin" % i), "wb") as f:
        f.write(os.urandom(random.randint(1024, 65536)))
PY
fi
echo /big.bin > "$work/big.list"
(cd "$data/small" && ls | sed 's|^|/small/|') > "$work/small.list"
small_bytes=$(cat "$data"/small/* | wc -c)

# ---- server
"$build/helpers/http_test_server" --root "$data" --lifetime 3600 > "$work/server.out" &
server_pid=$!
for _ in $(seq 100); do grep -q '^port ' "$work/server.out" 2>/dev/null && break; sleep 0.05; done
port=$(sed -n 's/^port //p' "$work/server.out")
[ -n "$port" ] || { echo "server did not start" >&2; exit 1; }

now() { date +%s.%N; }
best() { sort -g | head -1; }

ours() {  # list -> seconds (best of $runs)
  for _ in $(seq $runs); do
    rm -rf "$work/out"; mkdir "$work/out"
    "$build/bench/http_bench" --port "$port" --list "$work/$1" --out "$work/out" | sed -n 's/^seconds=\([0-9.]*\).*/\1/p'
  done | best
}

curl_run() {  # list [extra curl options] -> seconds (best of $runs)
  : > "$work/curl.cfg"
  while read -r p; do printf 'url = "http://bench.invalid%s"\noutput = "%s/out/%s"\n' "$p" "$work" "${p##*/}"; done \
    < "$work/$1" >> "$work/curl.cfg"
  for _ in $(seq $runs); do
    rm -rf "$work/out"; mkdir "$work/out"
    t0=$(now)
    curl -s --no-progress-meter --fail --proxy "http://127.0.0.1:$port" --parallel --parallel-max 6 "${@:2}" -K "$work/curl.cfg"
    t1=$(now)
    echo "$t1 - $t0" | bc -l
  done | best
}

check_big() { cmp -s "$work/out/big.bin" "$data/big.bin" || { echo "big file differs" >&2; exit 1; }; }

big_ours=$(ours big.list); check_big
big_curl=$(curl_run big.list); check_big
small_ours=$(ours small.list)
[ "$(ls "$work/out" | wc -l)" = 2000 ] || { echo "small files missing" >&2; exit 1; }
small_curl=$(curl_run small.list)
small_curl_close=$(curl_run small.list -H "Connection: close")

mbps() { echo "$1 / $2 / 1000000" | bc -l | xargs printf '%.1f'; }
ratio() { echo "$2 / $1" | bc -l | xargs printf '%.2f'; }

mkdir -p "$root/bench/results"
{
  echo "HTTP download throughput over loopback (best of $runs runs each)"
  echo "date: $(date -u +%Y-%m-%dT%H:%M:%SZ)   cpus: $(nproc)   curl: $(curl --version | head -1 | cut -d' ' -f2)"
  echo "server: tests/helpers/http_test_server; both clients send proxy-form requests to it"
  echo "client: http_bench polling http.net_check in a loop; curl --parallel-max 6 (keeps connections alive)"
  echo
  printf '%-28s %10s %10s %10s %10s %8s\n' case ours_s curl_s ours_MB/s curl_MB/s ratio
  printf '%-28s %10.3f %10.3f %10s %10s %8s\n' "1 GiB file, 1 slot" "$big_ours" "$big_curl" \
    "$(mbps 1073741824 "$big_ours")" "$(mbps 1073741824 "$big_curl")" "$(ratio "$big_ours" "$big_curl")"
  printf '%-28s %10.3f %10.3f %10s %10s %8s\n' "2000 small files, 6 slots" "$small_ours" "$small_curl" \
    "$(mbps "$small_bytes" "$small_ours")" "$(mbps "$small_bytes" "$small_curl")" "$(ratio "$small_ours" "$small_curl")"
  printf '%-28s %10.3f %10.3f %10s %10s %8s\n' "  same, curl closing each" "$small_ours" "$small_curl_close" \
    "$(mbps "$small_bytes" "$small_ours")" "$(mbps "$small_bytes" "$small_curl_close")" \
    "$(ratio "$small_ours" "$small_curl_close")"
  echo
  echo "ratio = ours throughput / curl throughput (target for the large file: >= 0.8)"
  echo "Our client sends \"Connection: close\" and opens one connection per file; the last row"
  echo "makes curl do the same, which isolates the connection set-up cost of this machine."
} | tee "$root/bench/results/http.txt"
