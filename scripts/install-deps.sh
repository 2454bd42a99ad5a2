#!/usr/bin/env bash
# Installs the Debian packages the player needs to build, test and run.
# Idempotent: only what is missing is installed.
set -euo pipefail

packages=(
  build-essential cmake pkg-config ninja-build
  libsdl2-dev libepoxy-dev libsquish-dev liblua5.1-0-dev
  zlib1g-dev libpng-dev libjpeg62-turbo-dev libpugixml-dev libassimp-dev
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev
  libglm-dev libopenal-dev libsndfile1-dev libopenmpt-dev
  libbenchmark-dev libgtest-dev libgmock-dev
  libgl1-mesa-dri libegl1 libegl-mesa0 xvfb xauth
  ffmpeg sox
  clang libclang-rt-14-dev
  libgif-dev python3-pil
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
