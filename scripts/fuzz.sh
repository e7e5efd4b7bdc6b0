#!/usr/bin/env bash
# Long fuzzing: scripts/fuzz.sh [SECONDS] [--merge] [NAME...]
#
# Builds the fuzz tree with clang and libFuzzer (build-fuzz/), then runs every
# target in tests/fuzz/ (or only the NAMEs given, as in tests/fuzz/NAME_fuzz.cpp)
# for SECONDS each (default 600), as many targets at
# once as there are cores. What a run finds (crash-, leak-, timeout-, oom-
# files) goes to build-fuzz/findings/NAME/; new inputs to build-fuzz/new/NAME/.
# With --merge, the inputs that add coverage are merged (minimised by
# -merge=1) into the seed corpus tests/fuzz/corpus/NAME/, which CI runs.
# Prints a line per target and writes the figures to bench/results/fuzz.txt,
# where a run of some targets replaces only their lines.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

usage() { echo "usage: scripts/fuzz.sh [SECONDS] [--merge] [NAME...]" >&2; exit 2; }
seconds=600
merge=0
names=()
for arg in "$@"; do
  case "$arg" in
    --merge) merge=1 ;;
    '') usage ;;
    *[!0-9]*)
      [ -f "tests/fuzz/${arg}_fuzz.cpp" ] || { echo "no fuzz target: $arg" >&2; usage; }
      names+=("$arg") ;;
    *) seconds="$arg" ;;
  esac
done

bash scripts/setup.sh

out="$root/build-fuzz"
if [ ${#names[@]} -eq 0 ]; then
  for src in tests/fuzz/*_fuzz.cpp; do names+=("$(basename "$src" _fuzz.cpp)"); done
fi
targets=()
for n in "${names[@]}"; do targets+=("fuzz_$n"); done

echo "== building ${#names[@]} fuzz targets with clang"
CC=clang CXX=clang++ cmake -S "$root" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DSKY_FUZZ=ON -DSKY_BENCH=OFF >/dev/null
cmake --build "$out" --parallel "$(nproc)" --target "${targets[@]}" >"$out/build.log" 2>&1 ||
  { tail -30 "$out/build.log"; exit 1; }

export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# One target's run: its log is build-fuzz/logs/NAME.log.
fuzz_one() {
  local n="$1"
  mkdir -p "$out/new/$n" "$out/findings/$n" "$out/logs"
  # NOTE: libFuzzer writes new inputs into its first folder, so the seed
  # corpus comes second and stays as committed.
  "$out/fuzz/fuzz_$n" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$out/findings/$n/" \
    "$out/new/$n" "tests/fuzz/corpus/$n" >"$out/logs/$n.log" 2>&1 || true
}

echo "== fuzzing each target for $seconds s, $(nproc) at once"
running=0
for n in "${names[@]}"; do
  fuzz_one "$n" &
  running=$((running + 1))
  if [ "$running" -ge "$(nproc)" ]; then wait -n; running=$((running - 1)); fi
done
wait

if [ "$merge" -eq 1 ]; then
  echo "== merging inputs that add coverage into the seed corpora"
  for n in "${names[@]}"; do
    "$out/fuzz/fuzz_$n" -merge=1 "tests/fuzz/corpus/$n" "$out/new/$n" >"$out/logs/$n.merge.log" 2>&1 || true
  done
fi

# One summary line per target from its log: runs, coverage, findings.
summary="$out/summary.txt"
{
  echo "# $seconds s per target, $(nproc) targets at once, $(date -u +%Y-%m-%d)"
  for n in "${names[@]}"; do
    log="$out/logs/$n.log"
    runs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)"
    cov="$(grep -o 'cov: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*')"
    ft="$(grep -o 'ft: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*')"
    found="$(find "$out/findings/$n" -type f | wc -l)"
    printf '%-16s %12s %8s %8s %8s %6s %s\n' "$n" "${runs:-?}" "${cov:-?}" "${ft:-?}" "$found" "$seconds" \
      "$(date -u +%Y-%m-%d)"
  done
} | tee "$summary"

# bench/results/fuzz.txt keeps one line per target: the newest run's.
results=bench/results/fuzz.txt
mkdir -p bench/results
{
  echo "# Fuzzing figures, one line per target (its latest run of scripts/fuzz.sh)"
  printf '%-16s %12s %8s %8s %8s %6s %s\n' target runs cov ft findings secs date
  { [ -f "$results" ] && grep -v '^#' "$results" | grep -v '^target ' || true; tail -n +2 "$summary"; } |
    awk '{ line[$1] = $0 } END { for (t in line) print line[t] }' | sort
} >"$results.tmp"
mv "$results.tmp" "$results"

if awk 'NR > 1 && $5 > 0 { bad = 1 } END { exit !bad }' "$summary"; then
  echo "findings in $out/findings/" >&2
  exit 1
fi
