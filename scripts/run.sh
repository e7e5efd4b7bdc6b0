#!/usr/bin/env bash
# Installs what is missing, builds, and runs the installer.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash scripts/setup.sh
bash scripts/build.sh build
mkdir -p build/run
cd build/run
../skyrova_installer "$@"
