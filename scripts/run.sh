#!/usr/bin/env bash
# Builds the installer and runs it on the local demo release: the two demo
# releases are made, the loopback test server serves the first one (as the
# maker's web host and two mirrors, reached through the proxy setting), and
# the installer opens on it with a fresh destination under build/run/.
# With a display the window is yours to use. Without one this says so and
# plays the same demo under a virtual display (Xvfb when present, else the
# offscreen driver), driving it as a user would: INSTALL, AGREE, EXIT; then
# prints the outcome.
# What the set-up, the build and the release builder print goes to files
# under build/run/; only the outcome is printed.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
run="$root/build/run"
rm -rf -- "$run"
mkdir -p -- "$run/web/m1" "$run/web/m2" "$run/app" "$run/home"

# Runs a step with its output in a file; on failure shows the file's end.
step() {
    local what="$1" log="$2"; shift 2
    if ! "$@" > "$log" 2>&1; then
        echo "$what failed; its output is in $log:" >&2
        tail -n 20 "$log" >&2
        exit 1
    fi
}
step "Setting up" "$run/setup.txt" bash scripts/setup.sh
step "Building" "$run/build.txt" bash scripts/build.sh build
step "Making the demo releases" "$run/demo.log" bash scripts/make_demo_release.sh "$run/demo"
echo "Built; the demo releases are made (output in $run/)."
name="Skyrova 9.00 Beta-15"
cp -r -- "$run/demo/release-1/$name" "$run/web/m1/"
cp -r -- "$run/demo/release-1/$name" "$run/web/m2/"
printf 'I\n820 version\nSERVERS\n\nFINAL %s\nSERVER mirror1.example\n/m1/\nMirror one\nSERVER mirror2.example\n/m2/\nMirror two\nENDOFLIST\n' \
    "$name" > "$run/web/serverlist.txt"
build/helpers/http_test_server --root "$run/web" --lifetime 3600 > "$run/server.txt" &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
for _ in $(seq 50); do grep -q '^port' "$run/server.txt" && break; sleep 0.1; done
port="$(awk '/^port/ {print $2}' "$run/server.txt")"
cp build/skyrova_installer "$run/app/"
args=(-path "$run/Skyrova/" --web_host=www.corvane.example --pref:_proxy_host=127.0.0.1 "--pref:_proxy_port=$port")
export HOME="$run/home" XDG_CONFIG_HOME="$run/home/.config"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    (cd "$run/app" && ./skyrova_installer "${args[@]}")
    exit $?
fi

echo "No display here: playing the demo under a virtual display, driven as a user would."
cat > "$run/drive.txt" <<'SCRIPT'
wait_status To make the download
click 480 89
wait_window 1
click 430 21
wait_status INSTALLATION COMPLETE!
shot ../complete.png
click 985 89
SCRIPT
set +e
if command -v xvfb-run > /dev/null; then
    (cd "$run/app" && xvfb-run -a -s "-screen 0 1280x1024x24" ./skyrova_installer "${args[@]}" --drive="$run/drive.txt")
else
    (cd "$run/app" && SDL_VIDEODRIVER=offscreen ./skyrova_installer "${args[@]}" --drive="$run/drive.txt")
fi
status=$?
set -e
echo "Installer exit status: $status"
grep -E '^(Server list read|Directory read|INSTALL clicked|Licence|Installing|Installation|EXIT)' "$run/app/Log.txt" || true
echo "Installed files: $(find "$run/$name" -type f 2>/dev/null | wc -l) in $run/$name/"
echo "Picture of the finished screen: $run/complete.png; the whole log: $run/app/Log.txt"
exit $status
