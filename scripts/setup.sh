#!/usr/bin/env bash
# Installs what the build and the tests need on Debian, when it is missing.
# Works as root, or as a user with sudo.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  zlib1g-dev libpng-dev libminizip-dev libsquish-dev libsodium-dev
  libsdl2-dev libgl1-mesa-dev libegl-dev libglu1-mesa-dev libgl1-mesa-dri libegl-mesa0 libgbm1
  googletest libgtest-dev libgmock-dev
  clang libclang-rt-14-dev
  xvfb xauth xdotool openbox wmctrl imagemagick zip unzip curl python3 python3-pil python3-shapely fonts-dejavu-core
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev ffmpeg
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
echo "setup: installing ${missing[*]}"
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
