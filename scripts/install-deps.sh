#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test and play.
# Idempotent and non-interactive: packages already present are left alone.
#   scripts/install-deps.sh            what building, testing and playing need
#   scripts/install-deps.sh --package  that, and what `make deb` needs
set -euo pipefail

packages=(
  build-essential cmake pkg-config git
  libsdl2-dev
  libgtest-dev googletest libgmock-dev libbenchmark-dev
  libpng-dev zlib1g-dev libvorbis-dev libjpeg-dev
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev ffmpeg
  xvfb xauth xdotool imagemagick x11-utils
  espeak-ng libespeak-ng-dev libspeechd-dev libkakasi2-dev
  python3
  gettext
  libfreetype-dev libfontconfig-dev fonts-ipafont-gothic
  libimgui-dev libx11-dev
  clang libclang-rt-14-dev
  desktop-file-utils appstream
)
if [ "${1:-}" = "--package" ]; then
  packages+=(debhelper dpkg-dev fakeroot lintian)
fi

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
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
