#!/usr/bin/env bash
# The installer program against a short reference script, over loopback.
# Two releases are made with the builder from generated product folders
# (bench/make_bench_tree.py: FILES files, BYTES in all, random and text
# data, names with blanks and Latin-1 bytes; the second release changes a
# tenth of the files, removes one in fifty and adds one in fifty) and served
# by the loopback test server. Each round, alternating:
#   ours, fresh: the installer itself (offscreen window, frame loop,
#     scripted clicks INSTALL, AGREE, EXIT) from its start to "INSTALLATION
#     COMPLETE!" into an empty folder: server list, directory, comparison,
#     transfer;
#   reference, fresh: bench/reference_install.py (four threads, kept-alive
#     connections, unzip and MD5 in process, rename into place);
#   ours, update: the first release's folder updated to the second;
#   reference, update: the same with the script.
# Every result is checked file by file against the product folder. Figures
# (times, ratios, frames per second and CPU use during the transfer, peak
# memory of the whole program, machine load) go to
# bench/results/installer.txt.
#   bench/installer.sh [BUILD_DIR] [FILES] [BYTES] [ROUNDS]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
files="${2:-5000}"
bytes="${3:-1000000000}"
rounds="${4:-2}"
data="/tmp/sky_installer_bench_${files}_${bytes}"
work="$(mktemp -d /tmp/sky_installer_run.XXXXXX)"
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"' EXIT
name="Skyrova 9.00 Beta-15"

# ---- the two releases, kept between runs
make_releases() {
  [ -f "$data/ready" ] && return
  rm -rf "$data"; mkdir -p "$data/release-1" "$data/release-2" "$data/prev"
  /usr/bin/python3 "$root/bench/make_bench_tree.py" "$data/source-1" 1 "$files" "$bytes"
  /usr/bin/python3 "$root/bench/make_bench_tree.py" "$data/source-2" 2 "$files" "$bytes"
  printf 'I\n900 version\nINSTALLER\n\n' > "$data/prev/first.txt"
  SDL_VIDEODRIVER=offscreen "$build/skyrova_build" "$data/source-1/" "$data/prev/first.txt" "$data/release-1" \
    --version_number=90014 > /dev/null 2>&1
  /usr/bin/python3 -m zipfile -e "$data/release-1/$name/directory.txt.zip" "$data/prev/"
  SDL_VIDEODRIVER=offscreen "$build/skyrova_build" "$data/source-2/" "$data/prev/directory.txt" "$data/release-2" \
    > /dev/null 2>&1
  for e in 1 2; do
    mkdir -p "$data/www-$e"
    ln -s "$data/release-$e/$name" "$data/www-$e/R"
    printf 'I\n820 version\nSERVERS\n\nFINAL R\nSERVER bench.invalid\n/\nLoopback\nENDOFLIST\n' \
      > "$data/www-$e/serverlist.txt"
    (cd "$data/source-$e/All" && find . -type f -print0 | sort -z | xargs -0 md5sum) > "$data/md5-$e.txt"
  done
  touch "$data/ready"
}

start_server() {  # edition -> sets port_E
  "$build/helpers/http_test_server" --root "$data/www-$1" --lifetime 7200 > "$work/server-$1.out" &
  pids+=($!)
  for _ in $(seq 100); do grep -q '^port ' "$work/server-$1.out" 2>/dev/null && break; sleep 0.05; done
  eval "port_$1=$(sed -n 's/^port //p' "$work/server-$1.out")"
}

check_tree() {  # folder edition
  (cd "$1" && md5sum --quiet -c "$data/md5-$2.txt") || { echo "installed files differ in $1" >&2; exit 1; }
}

# ---- ours: one run of the program; prints "seconds fps cores peak_kb"
ours() {  # dest port wait_text
  cat > "$work/drive.txt" <<SCRIPT
wait_status $3
click 480 89
wait_window 1
click 430 21
wait_status OK I am installing
wait_status INSTALLATION COMPLETE!
click 985 89
SCRIPT
  rm -rf "$work/app" "$work/home"; mkdir -p "$work/app" "$work/home"
  cp "$build/skyrova_installer" "$work/app/"
  (cd "$work/app" && HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" SDL_VIDEODRIVER=offscreen \
    exec /usr/bin/time -f "%M %U %S %e" -o "$work/ours.time" ./skyrova_installer -path "$1" \
    --web_host=www.bench.invalid --pref:_proxy_host=127.0.0.1 "--pref:_proxy_port=$2" --pref:_rename_folder=0 \
    --drive="$work/drive.txt" --drive_timeout=3000 > /dev/null) &
  local timer=$!
  local log="$work/app/Log.txt"
  # CPU time of the transfer phase: the log is written out every frame, so
  # the status lines mark the phase's start and end as they happen.
  local prog="" t0 c0 t1 c1
  for _ in $(seq 2000); do prog=$(pgrep -P "$timer" skyrova_instal || true); [ -n "$prog" ] && break; sleep 0.01; done
  until grep -q '^Status: OK I am installing' "$log" 2>/dev/null; do sleep 0.02; done
  t0=$(date +%s.%N); c0=$(awk '{print $14 + $15}' "/proc/$prog/stat")
  until grep -q '^Status: INSTALLATION COMPLETE!' "$log" 2>/dev/null; do sleep 0.02; done
  t1=$(date +%s.%N); c1=$(awk '{print $14 + $15}' "/proc/$prog/stat")
  wait "$timer"
  local transfer_cores
  transfer_cores=$(awk -v a="$c0" -v b="$c1" -v s="$t0" -v e="$t1" -v hz="$(getconf CLK_TCK)" \
    'BEGIN { printf "%.2f", (b - a) / hz / (e - s) }')
  # From the first frame to the completion: the sum of the steps' waits.
  local total transfer f0 f1
  total=$(sed -n 's/^Drive: .* (after \([0-9.]*\) s, frame [0-9]*)$/\1/p' "$log" | awk '{s += $1} END {print s}')
  transfer=$(sed -n 's/^Drive: wait_status INSTALLATION COMPLETE! (after \([0-9.]*\) s.*/\1/p' "$log")
  f0=$(sed -n 's/^Drive: wait_status OK I am installing (after .*frame \([0-9]*\))$/\1/p' "$log")
  f1=$(sed -n 's/^Drive: wait_status INSTALLATION COMPLETE! (after .*frame \([0-9]*\))$/\1/p' "$log")
  read -r peak user sys elapsed < "$work/ours.time"
  awk -v t="$total" -v tr="$transfer" -v f0="$f0" -v f1="$f1" -v c="$transfer_cores" -v p="$peak" \
    'BEGIN { printf "%.2f %.1f %.2f %d\n", t, (f1 - f0) / tr, c, p }'
}

reference() {  # dest port -> seconds
  /usr/bin/python3 "$root/bench/reference_install.py" "$2" /R/ "$1" 4 | sed -n 's/^seconds=\([0-9.]*\) .*/\1/p'
}

make_releases
# Both contenders read the releases from the page cache: the first round
# would otherwise pay the disk for the one that happens to run first.
find "$data/release-1" "$data/release-2" -type f -exec cat {} + > /dev/null
start_server 1
start_server 2
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
: > "$work/rows"
for ((r = 1; r <= rounds; r++)); do
  rm -rf "$work/ours-dest" "$work/ref-dest"
  read -r of ofps ocores opeak < <(ours "$work/ours-dest/" "$port_1" "To make the download")
  check_tree "$work/ours-dest" 1
  rf=$(reference "$work/ref-dest/" "$port_1"); check_tree "$work/ref-dest" 1
  read -r ou oufps oucores oupeak < <(ours "$work/ours-dest/" "$port_2" "You have selected an earlier version")
  check_tree "$work/ours-dest" 2
  ru=$(reference "$work/ref-dest/" "$port_2"); check_tree "$work/ref-dest" 2
  echo "$r $of $rf $ou $ru $ofps $ocores $opeak $oufps $oucores $oupeak $(cut -d' ' -f1 /proc/loadavg)" | tee -a "$work/rows"
done

mkdir -p "$root/bench/results"
{
  echo "Installer program against bench/reference_install.py, $files files, $bytes bytes (made with the builder), loopback"
  echo "date: $(date -u +%Y-%m-%dT%H:%M:%SZ); machine: $(nproc) processors, load before $load_before, after $(cut -d' ' -f1-3 /proc/loadavg)"
  echo "ours: from the first frame to INSTALLATION COMPLETE! (server list, directory, comparison, transfer); reference: the whole script"
  echo "round  fresh ours  ref    ratio | update ours  ref    ratio | fresh fps cores peakMB | update fps cores peakMB | load"
  awk '{ printf "%5d  %8.2f %6.2f %6.2f | %9.2f %6.2f %6.2f | %9.1f %5.2f %6.1f | %10.1f %5.2f %6.1f | %s\n",
         $1, $2, $3, $2 / $3, $4, $5, $4 / $5, $6, $7, $8 / 1024, $9, $10, $11 / 1024, $12 }' "$work/rows"
  awk '{ f += $2 / $3; u += $4 / $5; n++ } END { printf "mean ratio ours / reference: fresh %.2f, update %.2f (targets: at most 0.5)\n", f / n, u / n }' "$work/rows"
  echo "fps and cores: frames, and the program's CPU time over wall time, from \"OK I am installing\" to the end"
  echo "targets: at least 50 fps and 3 cores' worth during the transfer; peak memory of the whole program under 200 MB"
} | tee "$root/bench/results/installer.txt"
