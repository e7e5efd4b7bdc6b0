#!/usr/bin/env bash
# ThreadSanitizer pass over the thread layer, its locks and queues, the
# texture manager's deferred loading (file reads on a worker thread), the
# movie recorder with its compressor thread (on the offscreen GL driver),
# the transfer on its own thread and the comparison, with their unpacking
# and hashing on the worker threads, the whole installer through real
# transfers, and the GL recording layer with its count of uploads made
# on other threads.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash scripts/setup.sh
cmake -S "$root" -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSKY_TSAN=ON -DSKY_BENCH=OFF >/dev/null
cmake --build build-tsan --parallel "$(nproc)" --target tests_Thread tests_UTL tests_OOPS_cpp tests_Installer-f \
  tests_OGL tests_GenC http_test_server skyrova_installer
cd build-tsan
TSAN_OPTIONS=halt_on_error=1 tests/tests_Thread
TSAN_OPTIONS=halt_on_error=1 tests/tests_UTL
# The software renderer runs without its own threads (LP_NUM_THREADS=0):
# they are not built for the sanitizer, and the threads under test are ours.
LP_NUM_THREADS=0 SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy TSAN_OPTIONS=halt_on_error=1 \
  tests/tests_OOPS_cpp --gtest_filter='TmanAsync.*:*QtimRecord*'
LP_NUM_THREADS=0 SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy TSAN_OPTIONS=halt_on_error=1 \
  tests/tests_Installer-f --gtest_filter='TransferWorkers.*:TransferThread.*:DirectoryCompare.HashingOnWorkers*'
# The whole program (built with the sanitizer too) through real transfers:
# its frames and the transfer's own thread. A report ends the program with
# an error, which fails the test that started it.
LP_NUM_THREADS=0 SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy TSAN_OPTIONS=halt_on_error=1 \
  tests/tests_Installer-f --gtest_filter='EndToEnd.*'
LP_NUM_THREADS=0 SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy TSAN_OPTIONS=halt_on_error=1 \
  tests/tests_OGL --gtest_filter='OGL_record.*'
LP_NUM_THREADS=0 SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy TSAN_OPTIONS=halt_on_error=1 \
  tests/tests_GenC --gtest_filter='RestFixture.*'
