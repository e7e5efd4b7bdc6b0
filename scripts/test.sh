#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once in a normal
# build, once under AddressSanitizer and UndefinedBehaviorSanitizer. The
# fuzz targets' corpora run as tests in both. (scripts/tsan.sh adds a
# ThreadSanitizer pass over the thread layer.) Both builds treat compiler
# warnings as errors, and both check the framework's folder order in their
# objects, printing the folder graph.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash scripts/setup.sh

jobs="$(nproc)"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
# Line tables are enough for readable failures and keep the builds quick.
lean=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG")

echo "== normal build"
bash scripts/build.sh build -DSKY_WERROR=ON "${lean[@]}"
bash scripts/check_layers.sh build
(cd build && ctest --output-on-failure -j "$jobs" --timeout 300)

echo "== sanitizer build (address, undefined)"
bash scripts/build.sh build-asan -DSKY_SANITIZE=ON -DSKY_BENCH=OFF -DSKY_WERROR=ON \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG"
bash scripts/check_layers.sh build-asan
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd build-asan && ctest --output-on-failure -j "$jobs" --timeout 600)
