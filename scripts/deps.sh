#!/usr/bin/env bash
# Installs what building, playing and testing Orvanel need, from Debian's packages.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ clang clang-14 libclang-rt-14-dev clang-format clang-tidy ccache pkg-config
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev
  libsimdjson-dev nlohmann-json3-dev libicu-dev libsqlite3-dev libcurl4-openssl-dev
  libcli11-dev libtomlplusplus-dev libspdlog-dev libcpp-httplib-dev libxml2-dev libdeflate-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libgraphviz-dev
  fonts-dejavu-core fonts-opendyslexic libespeak-ng-dev xvfb xauth tmux
  emscripten chromium python3-fonttools
  xdotool
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
