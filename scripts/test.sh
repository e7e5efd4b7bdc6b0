#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once in a normal
# build, once under AddressSanitizer and UndefinedBehaviorSanitizer. The
# fuzz targets' corpora run as tests in both.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash scripts/setup.sh

jobs="$(nproc)"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy

echo "== normal build"
bash scripts/build.sh build
(cd build && ctest --output-on-failure -j "$jobs")

echo "== sanitizer build (address, undefined)"
bash scripts/build.sh build-asan -DSKY_SANITIZE=ON -DSKY_BENCH=OFF
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd build-asan && ctest --output-on-failure -j "$jobs")

echo "== thread sanitizer (thread layer, locks and queues)"
cmake -S "$root" -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSKY_TSAN=ON -DSKY_BENCH=OFF >/dev/null
cmake --build build-tsan --parallel "$jobs" --target tests_Thread tests_UTL
(cd build-tsan && TSAN_OPTIONS=halt_on_error=1 tests/tests_Thread && TSAN_OPTIONS=halt_on_error=1 tests/tests_UTL)
