#!/usr/bin/env bash
# The transfer benchmark repeated through the real program: the installer
# itself, with its window (offscreen driver) and frame loop, installs the
# transfer benchmark's release from the loopback test server through the
# proxy setting, driven by scripted clicks (INSTALL, AGREE, EXIT). Against
# curl (4 parallel transfers) + unzip + md5sum -c of the same archives.
# Writes the ratio, the frames per second during the transfer and the peak
# memory to bench/results/installer.txt.
#   bench/installer.sh [BUILD_DIR] [FILES] [BYTES]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
files="${2:-5000}"
bytes="${3:-1000000000}"
data="/tmp/sky_transfer_bench_${files}_${bytes}"
work="$(mktemp -d /tmp/sky_installer_run.XXXXXX)"
trap 'kill "${server_pid:-0}" 2>/dev/null || true; rm -rf "$work"' EXIT

source "$root/bench/transfer_common.sh"
bench_make_data
# What the installer fetches besides the archives: the server list and the
# packed directory file.
python3 - "$data" <<'PY'
import sys, zipfile
d = sys.argv[1]
with zipfile.ZipFile(d + "/www/R/directory.txt.zip", "w", zipfile.ZIP_DEFLATED) as z:
    z.write(d + "/directory.txt", "directory.txt")
open(d + "/www/serverlist.txt", "w").write(
    "I\n820 version\nSERVERS\n\nFINAL R\nSERVER bench.invalid\n/\nLoopback\nENDOFLIST\n")
PY

bench_start_server

cat > "$work/drive.txt" <<'SCRIPT'
wait_status To make the download
click 480 89
wait_window 1
click 430 21
wait_status OK I am installing
wait_status INSTALLATION COMPLETE!
click 985 89
SCRIPT
mkdir -p "$work/app" "$work/home"
cp "$build/skyrova_installer" "$work/app/"
(cd "$work/app" && HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" SDL_VIDEODRIVER=offscreen \
  /usr/bin/time -f %M -o "$work/ours.mem" ./skyrova_installer -path "$work/dest/" --web_host=www.bench.invalid \
  --pref:_proxy_host=127.0.0.1 "--pref:_proxy_port=$port" --pref:_rename_folder=0 --drive="$work/drive.txt" \
  --drive_timeout=3000 > /dev/null)
(cd "$work/dest" && md5sum --quiet -c "$data/md5.txt") || { echo "installed files differ" >&2; exit 1; }
log="$work/app/Log.txt"
start=$(sed -n 's/^Drive: wait_status OK I am installing (after .*frame \([0-9]*\))$/\1/p' "$log")
end_line=$(grep '^Drive: wait_status INSTALLATION COMPLETE!' "$log")
seconds=$(echo "$end_line" | sed -n 's/.*(after \([0-9.]*\) s.*/\1/p')
end=$(echo "$end_line" | sed -n 's/.*frame \([0-9]*\))$/\1/p')
fps=$(echo "($end - $start) / $seconds" | bc -l)
peak=$(cat "$work/ours.mem")

# ---- curl + unzip + md5sum -c, as in bench/transfer.sh
(cd "$data/www" && find R -name '*.zip' ! -name directory.txt.zip | sort) > "$work/zips.list"
while read -r z; do
  printf 'url = "http://bench.invalid/%s"\noutput = "%s/dl/%s"\n' "$z" "$work" "$z"
done < "$work/zips.list" > "$work/curl.cfg"
while read -r z; do
  rel="${z#R/All/}"; printf 'unzip -q -o "%s/dl/%s" -d "%s/ref/%s"\n' "$work" "$z" "$work" "$(dirname "$rel")"
done < "$work/zips.list" > "$work/unzip.sh"
sed 's|^R/All/\(.*\)/[^/]*$|\1|' "$work/zips.list" | sort -u > "$work/dirs.list"
mkdir -p "$work/ref"
t0=$(date +%s.%N)
curl -s --no-progress-meter --fail --create-dirs --proxy "http://127.0.0.1:$port" --parallel --parallel-max 4 -K "$work/curl.cfg"
(cd "$work/ref" && xargs -d '\n' mkdir -p < "$work/dirs.list")
sh "$work/unzip.sh"
(cd "$work/ref" && md5sum --quiet -c "$data/md5.txt")
t1=$(date +%s.%N)
ref=$(echo "$t1 - $t0" | bc -l)
ratio=$(echo "$seconds / $ref" | bc -l)

mkdir -p "$root/bench/results"
{
  echo "Installer program: full install of $files files, $bytes bytes over loopback, through its window and frame loop"
  echo "machine: $(nproc) processors, load $(cut -d' ' -f1-3 /proc/loadavg); one run each"
  printf 'ours (INSTALL to INSTALLATION COMPLETE!, frames drawn throughout): %.2f s\n' "$seconds"
  printf 'curl --parallel-max 4 + unzip + md5sum -c:                        %.2f s\n' "$ref"
  printf 'ratio ours / reference: %.2f\n' "$ratio"
  printf 'frames per second during the transfer: %.1f\n' "$fps"
  printf 'peak memory of the whole program (window, GL, textures): %d KB\n' "$peak"
} | tee "$root/bench/results/installer.txt"
