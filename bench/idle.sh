#!/usr/bin/env bash
# CPU use of the installer program while nothing changes on its screen: the
# window open and showing the release it has read, no input, no download;
# then the same window unmapped (hidden, as minimised). Runs the program on
# an Xvfb display with Mesa's software renderer, waits until the status
# line offers the install, lets it settle, and reads the process's
# CPU time over 10 s for each case. Figures to bench/results/idle.txt.
# What the resting frames do: each runs its work and sends its drawing to
# GL as always, but once the last two frames sent the very same calls, a
# frame whose calls turn out the same again is not rasterised nor swapped
# (the screen already shows its picture); one that differs is followed at
# once by a frame drawn in full. A hidden window's frames are never
# rasterised. The program's last log line counts the frames of each kind.
#   bench/idle.sh [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
work="$(mktemp -d /tmp/sky_idle_run.XXXXXX)"
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; [ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT

# A small release: the program only has to read it.
mkdir -p "$work/www/R/All/Resources" "$work/src"
printf 'tiny file\n' > "$work/src/readme.txt"
(cd "$work/src" && /usr/bin/python3 -m zipfile -c "$work/www/R/All/Resources/readme.txt.zip" readme.txt)
sig=$(md5sum "$work/src/readme.txt" | cut -d' ' -f1)
printf 'I\n900 version\nINSTALLER\n\nDIR All/Resources/\nFILE 0 0 90015 1 1 %s readme.txt\n' "$sig" \
  > "$work/directory.txt"
(cd "$work" && /usr/bin/python3 -m zipfile -c "$work/www/R/directory.txt.zip" directory.txt)
printf 'I\n820 version\nSERVERS\n\nFINAL R\nSERVER bench.invalid\n/\nLoopback\nENDOFLIST\n' > "$work/www/serverlist.txt"
"$build/helpers/http_test_server" --root "$work/www" --lifetime 600 > "$work/server.out" &
pids+=($!)
for _ in $(seq 100); do grep -q '^port ' "$work/server.out" 2>/dev/null && break; sleep 0.05; done
port=$(sed -n 's/^port //p' "$work/server.out")

display=":$((200 + RANDOM % 300))"
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp > /dev/null 2>&1 &
pids+=($!)
sleep 1

printf 'wait_status To make the download\nwait_seconds 4\nwait_seconds 4\nwait_seconds 600\n' > "$work/drive.txt"
mkdir -p "$work/app" "$work/home"
cp "$build/skyrova_installer" "$work/app/"
(cd "$work/app" && HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" DISPLAY="$display" SDL_VIDEODRIVER=x11 \
  exec ./skyrova_installer -path "$work/dest/" --web_host=www.bench.invalid --pref:_proxy_host=127.0.0.1 \
  "--pref:_proxy_port=$port" --drive="$work/drive.txt" > /dev/null 2>&1) &
prog=$!
pids+=($prog)
# NOTE: the log is buffered, so the program's readiness is not read from it:
# it has read the release well within these seconds, and it is checked at
# the end.
sleep 8
ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$prog/stat"; }
measure() {  # -> percent of one core over 10 s
  local a b; a=$(cpu_ticks); sleep 10; b=$(cpu_ticks)
  awk -v a="$a" -v b="$b" -v t="$ticks" 'BEGIN { printf "%.1f", (b - a) / t / 10 * 100 }'
}
sleep 3
shown=$(measure)
# NOTE: the worker threads' 1x1 GL windows are never mapped: the visible
# window of that title is the main one.
window=$(DISPLAY="$display" xdotool search --onlyvisible --name '^Skyrova Installer$' | head -1)
DISPLAY="$display" xdotool windowunmap "$window"
sleep 1
hidden=$(measure)
kill "$prog"; wait "$prog" 2>/dev/null || true
grep -q '^Drive: wait_status To make the download' "$work/app/Log.txt" || { echo "the program never got ready" >&2; exit 1; }
frames=$(sed -n 's/^Frames: //p' "$work/app/Log.txt")
case "$frames" in *", 0 while the window was hidden."|"") echo "the window was never hidden: $frames" >&2; exit 1 ;; esac

mkdir -p "$root/bench/results"
{
  echo "Idle installer window (read the release, no input, no download), Xvfb with Mesa's software renderer"
  echo "resting frames run their work and send their calls to GL; one whose calls repeat the last two frames'"
  echo "is not rasterised nor swapped, one that differs is followed at once by a drawn frame; hidden: never rasterised"
  echo "date: $(date -u +%Y-%m-%dT%H:%M:%SZ); machine: $(nproc) processors, load $(cut -d' ' -f1-3 /proc/loadavg)"
  echo "window shown, nothing changing:        $shown% of one core (target: at most 10%)"
  echo "window unmapped (hidden, as minimised): $hidden% of one core (target: at most 2%)"
  echo "frames of the whole run: $frames"
  # The second 4-second wait starts well after the quiet spell began.
  sed -n 's/^Drive: wait_seconds 4 (after \([0-9.]*\) s, frame \([0-9]*\))$/\1 \2/p' "$work/app/Log.txt" |
    awk 'NR == 1 { f = $2 } NR == 2 { printf "frames per second while resting: %.1f\n", ($2 - f) / $1 }'
} | tee "$root/bench/results/idle.txt"
