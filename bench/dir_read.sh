#!/usr/bin/env bash
# Reading and comparing a long directory file against a destination that
# holds none of its files: 100,000 and 1,000,000 records, through the same
# read_directory the installer runs (compare_bench), timed and with the
# peak memory of the whole process. The figures go to
# bench/results/dir_read.txt; the targets are for 100,000 records: at most
# 1 s and 100 MB. (The progress panel is not drawn here: it is paced by the
# clock to at most ten per second, whatever the number of records.)
#   bench/dir_read.sh [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
prog="$build/bench/compare_bench"
data="${TMPDIR:-/tmp}/dir_read_bench"
out="$root/bench/results/dir_read.txt"
[ -x "$prog" ] || { echo "build $prog first" >&2; exit 1; }

mkdir -p "$data"
for n in 100000 1000000; do
  [ -f "$data/dir$n.txt" ] && continue
  # 100 files per folder, names with blanks, as a release lists them.
  /usr/bin/python3 - "$data/dir$n.txt" "$n" <<'PY'
import random, sys
path, n = sys.argv[1], int(sys.argv[2])
rng = random.Random(24)
with open(path, "w") as f:
    f.write("I\n900 version\nINSTALLER\n\n")
    for i in range(n):
        if i % 100 == 0:
            f.write("\nDIR All/Resources/folder %05d/\n" % (i // 100))
        f.write("FILE 0 0 90015 12 34 %032x file name %07d.dat\n" % (rng.getrandbits(128), i))
PY
done
rm -rf "$data/dest"; mkdir -p "$data/dest"   # present but empty: every file is absent

run() {
  /usr/bin/time -f "%e %M" -o "$data/time.out" "$prog" "$data/dir$1.txt" "$data/dest/" > "$data/line.out"
  echo "$1 records: $(cat "$data/line.out"); whole process $(awk '{printf "%.2f s, peak %.1f MB", $1, $2 / 1024}' "$data/time.out")"
}
{
  echo "Directory reading and comparison, files absent (read_directory through compare_bench)"
  echo "date: $(date -u +%Y-%m-%dT%H:%M:%SZ); machine: $(nproc) processors, load $(cut -d' ' -f1-3 /proc/loadavg)"
  for n in 100000 1000000; do for i in 1 2 3; do run "$n"; done; done
  echo "targets (100,000 records): at most 1 s and 100 MB"
} | tee "$out"
