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
# The rounds run twice: on the machine as it is ("quiet"), then "busy",
# with twice as many busy processes as there are processors, which the
# script starts before those rounds and ends after them (and on any exit).
# Every result is checked file by file against the product folder. Figures
# (times, ratios, the whole process's time, the transfer's, the program's
# CPU time, frames during the transfer, peak memory of the whole program,
# machine load) go to bench/results/installer.txt.
#   bench/installer.sh [BUILD_DIR] [FILES] [BYTES] [ROUNDS]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
files="${2:-5000}"
bytes="${3:-1000000000}"
rounds="${4:-3}"
data="/tmp/sky_installer_bench_${files}_${bytes}"
work="$(mktemp -d /tmp/sky_installer_run.XXXXXX)"
pids=()
hogs=()
stop_hogs() {
  for p in "${hogs[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${hogs[@]}"; do wait "$p" 2>/dev/null || true; done
  hogs=()
}
trap 'stop_hogs; for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"' EXIT
trap 'exit 130' INT TERM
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

# Busy processes: pure CPU, twice as many as processors. Each also ends by
# itself within a fraction of a second once this script is gone, even when
# it was killed without a chance to end them.
start_hogs() {
  local n=$(( 2 * $(nproc) ))
  for ((i = 0; i < n; i++)); do
    /bin/sh -c 'while kill -0 "$1" 2> /dev/null; do i=0; while [ $i -lt 50000 ]; do i=$((i + 1)); done; done' hog $$ &
    hogs+=($!)
  done
}

# ---- ours: one run of the program; prints "seconds fps cores peak_kb
# wall transfer cpu drawn_fps"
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
  c1=$c0
  # NOTE: the program may end right after the line: its CPU time is read
  # before each look at the log, so the last reading is at most one poll old.
  while :; do
    t1=$(date +%s.%N); c1=$(awk '{print $14 + $15}' "/proc/$prog/stat" 2>/dev/null || echo "$c1")
    grep -q '^Status: INSTALLATION COMPLETE!' "$log" 2>/dev/null && break
    sleep 0.02
  done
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
  # Frames drawn while the transfer ran, from the program's own counters.
  local busy_line busy_s busy_drawn
  busy_line=$(sed -n 's/^Frames while busy (the work moved the screen): [0-9]* in \([0-9.]*\) s, \([0-9]*\) drawn.*/\1 \2/p' "$log")
  read -r busy_s busy_drawn <<< "${busy_line:-0 0}"
  awk -v t="$total" -v tr="$transfer" -v f0="$f0" -v f1="$f1" -v c="$transfer_cores" -v p="$peak" \
    -v w="$elapsed" -v cpu="$(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }')" -v bs="$busy_s" -v bd="$busy_drawn" \
    'BEGIN { printf "%.2f %.1f %.2f %d %.2f %.2f %.2f %.1f\n", t, (f1 - f0) / tr, c, p, w, tr, cpu, (bs > 0 ? bd / bs : 0) }'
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
# One round: both contenders, fresh then update; a row of figures.
round() {  # mode round
  rm -rf "$work/ours-dest" "$work/ref-dest"
  read -r of ofps ocores opeak owall otr ocpu odraw < <(ours "$work/ours-dest/" "$port_1" "To make the download")
  check_tree "$work/ours-dest" 1
  rf=$(reference "$work/ref-dest/" "$port_1"); check_tree "$work/ref-dest" 1
  read -r ou oufps oucores oupeak ouwall outr oucpu oudraw < <(ours "$work/ours-dest/" "$port_2" "You have selected an earlier version")
  check_tree "$work/ours-dest" 2
  ru=$(reference "$work/ref-dest/" "$port_2"); check_tree "$work/ref-dest" 2
  echo "$1 $2 $of $rf $ou $ru $ofps $ocores $opeak $oufps $oucores $oupeak $owall $otr $ocpu $odraw $ouwall $outr $oucpu $oudraw $(cut -d' ' -f1 /proc/loadavg)" | tee -a "$work/rows"
}
for ((r = 1; r <= rounds; r++)); do round quiet "$r"; done
start_hogs
for ((r = 1; r <= rounds; r++)); do round busy "$r"; done
stop_hogs

mkdir -p "$root/bench/results"
{
  echo "Installer program against bench/reference_install.py, $files files, $bytes bytes (made with the builder), loopback"
  echo "date: $(date -u +%Y-%m-%dT%H:%M:%SZ); machine: $(nproc) processors, load before $load_before, after $(cut -d' ' -f1-3 /proc/loadavg)"
  echo "quiet: the machine as it was (shared: other work, e.g. builds, may have run meanwhile, so these figures are noisy; see the load column)"
  echo "busy: $(( 2 * $(nproc) )) busy processes (twice the processors) started and ended by the script"
  echo "ours: from the first frame to INSTALLATION COMPLETE! (server list, directory, comparison, transfer); reference: the whole script"
  echo "wall: the whole process; xfer: the transfer (\"OK I am installing\" to the end); cpu: the program's user + system time, s"
  echo "mode  round  fresh ours  ref    ratio | update ours  ref    ratio | fresh wall  xfer   cpu  fps drawn cores peakMB | update wall  xfer   cpu  fps drawn cores peakMB | load"
  awk '{ printf "%-5s %5d  %8.2f %6.2f %6.2f | %9.2f %6.2f %6.2f | %8.2f %5.2f %5.2f %4.0f %5.1f %5.2f %6.1f | %9.2f %5.2f %5.2f %4.0f %5.1f %5.2f %6.1f | %s\n",
         $1, $2, $3, $4, $3 / $4, $5, $6, $5 / $6, $13, $14, $15, $7, $16, $8, $9 / 1024, $17, $18, $19, $10, $20, $11, $12 / 1024, $21 }' "$work/rows"
  awk '{ f[$1] += $3 / $4; u[$1] += $5 / $6; wf[$1] += $13 / $4; wu[$1] += $17 / $6; cf[$1] += $15; cu[$1] += $19; n[$1]++ }
       END { for (m in n) printf "%s: mean ratio ours / reference, whole process: fresh %.2f, update %.2f (target: at most %s); from the first frame: fresh %.2f, update %.2f; mean cpu fresh %.2f s, update %.2f s\n", m, wf[m] / n[m], wu[m] / n[m], m == "busy" ? "0.9" : "0.35", f[m] / n[m], u[m] / n[m], cf[m] / n[m], cu[m] / n[m]
             if (n["quiet"] && n["busy"]) printf "program cpu busy / quiet: fresh %.2f, update %.2f (target: at most 1.3)\n", (cf["busy"] / n["busy"]) / (cf["quiet"] / n["quiet"]), (cu["busy"] / n["busy"]) / (cu["quiet"] / n["quiet"]) }' "$work/rows"
  echo "fps: frames a second during the transfer (all of them); drawn: of them, drawn frames a second (the program's own count); cores: the program's CPU time over wall time during the transfer"
  echo "targets: during the transfer at most 20 frames drawn a second and the bar moving at least 10 times a second; peak memory of the whole program under 200 MB"
} | tee "$root/bench/results/installer.txt"
