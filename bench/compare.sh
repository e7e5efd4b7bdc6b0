#!/usr/bin/env bash
# Times the installer's comparison of a release with an installed tree
# (read the directory file, MD5 of every listed file) against `md5sum -c`
# over the same tree, and writes the figures to bench/results/compare.txt.
# The tree: 5,000 files of random bytes, 1 GB in all (many small files and
# a few large ones, in 50 folders), generated once under /tmp and kept in
# the page cache, so both sides measure reading and digesting, not the disk.
# Usage: bench/compare.sh [BUILD_DIR]   (default: build)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
prog="$build/bench/compare_bench"
data="${TMPDIR:-/tmp}/compare_bench"
tree="$data/tree"
out="$root/bench/results/compare.txt"
runs=5

[ -x "$prog" ] || { echo "build $prog first" >&2; exit 1; }

if [ ! -f "$data/ready" ]; then
  rm -rf "$data"
  mkdir -p "$tree"
  # 4,900 files of 10..300 kB and 100 of about 6.4 MB: 1.0e9 bytes in all.
  python3 - "$tree" <<'PY'
import os, random, sys
tree = sys.argv[1]
rng = random.Random(16)
sizes = [rng.randint(10_000, 300_000) for _ in range(4900)]
big = (1_000_000_000 - sum(sizes)) // 100
sizes += [big] * 100
rng.shuffle(sizes)
for i, size in enumerate(sizes):
    folder = os.path.join(tree, "folder%02d" % (i % 50))
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "file%04d.bin" % i), "wb") as f:
        f.write(os.urandom(size))
PY
  (cd "$tree" && find . -type f | sed 's|^\./||' | sort | xargs md5sum) > "$data/md5sums"
  # The same listing as a directory file: one folder line per folder.
  awk 'BEGIN { print "I"; print "900 version"; print "INSTALLER"; print "" }
       { sig = $1; path = $2; n = split(path, part, "/"); dir = "All/" part[1] "/"
         if (dir != last) { print ""; print "DIR " dir; last = dir }
         print "FILE 0 0 90015 1 1 " sig " " part[n] }' "$data/md5sums" > "$data/directory.txt"
  touch "$data/ready"
fi
cat "$tree"/*/* > /dev/null   # into the page cache

now() { date +%s.%N; }
best_ours=999999; best_ref=999999
for ((i = 0; i < runs; i++)); do
  # Alternate the two so that load from elsewhere on the machine hits both.
  t0=$(now); line=$("$prog" "$data/directory.txt" "$tree/"); t1=$(now)
  (cd "$tree" && md5sum -c --quiet "$data/md5sums"); t2=$(now)
  case "$line" in *"files=5000 up_to_date=5000 kb_to_fetch=0 "*) ;;
    *) echo "comparison disagrees: $line" >&2; exit 1 ;; esac
  best_ours=$(awk -v a="$t0" -v b="$t1" -v m="$best_ours" 'BEGIN{d = b - a; print (d < m) ? d : m}')
  best_ref=$(awk -v a="$t1" -v b="$t2" -v m="$best_ref" 'BEGIN{d = b - a; print (d < m) ? d : m}')
done
bytes=$(find "$tree" -type f -printf '%s\n' | awk '{s += $1} END {print s}')
ratio=$(awk -v o="$best_ours" -v r="$best_ref" 'BEGIN{printf "%.3f", r / o}')
mkdir -p "$(dirname "$out")"
{
  echo "Comparison of a release with an installed tree against md5sum -c, best of $runs (whole process time)"
  echo "tree: 5000 files in 50 folders, $bytes bytes of random data, in the page cache"
  echo "date: $(date -u +%Y-%m-%dT%H:%M:%SZ)"
  echo "cpu: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), $(nproc) cores"
  echo "md5sum: $(md5sum --version | head -1)"
  echo "ours: $line"
  awk -v o="$best_ours" -v r="$best_ref" -v b="$bytes" 'BEGIN{
    printf "read_directory: %.3f s (%.0f MB/s)\n", o, b / o / 1e6
    printf "md5sum -c:      %.3f s (%.0f MB/s)\n", r, b / r / 1e6 }'
  echo "ratio (md5sum -c time / read_directory time): $ratio (target >= 0.9)"
} > "$out"
cat "$out"
