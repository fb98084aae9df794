#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Marvolin need. Quick when all are present.
set -euo pipefail

packages=(
  cmake ninja-build g++ gcc pkg-config ccache
  qt6-base-dev qt6-base-dev-tools libgl-dev qt6-translations-l10n
  libsqlite3-dev sqlite3 libtag1-dev libebur128-dev
  libcurl4-openssl-dev libavformat-dev libavcodec-dev libswresample-dev libavutil-dev libsdl2-dev libkissfft-dev libasio-dev
  libssl-dev
  lame
  fonts-dejavu-core
)
if [[ "${1:-}" == "--tests" ]]; then
  packages+=(clang-format clang-tidy libgtest-dev lame ffmpeg python3 curl dbus icecast2 bc python3-dbus python3-gi
    desktop-file-utils chromium chromium-driver python3-selenium tzdata)
fi

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
