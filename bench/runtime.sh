#!/bin/bash
# Runs runtime_bench (allocation forms against glibc malloc called directly;
# a message-queue hand-over against a standard mutex, condition variable and
# deque) and writes the figures to bench/results/runtime.txt.
# Usage: bench/runtime.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
out=$here/results/runtime.txt
mkdir -p "$here/results"
{
    echo "# runtime: allocation forms and message queues (best of 3 rounds)"
    echo "# $(date -u +%Y-%m-%d) $(uname -m), $(nproc) cores"
    "$build/bench/runtime_bench" 3
} > "$out"
cat "$out"
