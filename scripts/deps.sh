#!/usr/bin/env bash
# Installs, from Debian's packages, what one use of the repository needs, and prints what it installs:
#   scripts/deps.sh play   building and playing (scripts/play)
#   scripts/deps.sh web    the web build (scripts/web)
#   scripts/deps.sh test   play's and web's, and what the tests and checks need (scripts/test)
set -euo pipefail

# Building and playing: compiler, build tools, the libraries' dev packages, fonts.
PACKAGES=(
  cmake ninja-build g++ ccache pkg-config
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev
  libsdl2-mixer-dev libvorbis-dev
  libsimdjson-dev nlohmann-json3-dev libicu-dev libsqlite3-dev libcurl4-openssl-dev
  libcli11-dev libtomlplusplus-dev libspdlog-dev libxml2-dev libdeflate-dev
  libgraphviz-dev
  fonts-dejavu-core fonts-opendyslexic libespeak-ng-dev
)

# The web build: emscripten, the header-only libraries it shares with the game, the font cutter.
WEB_PACKAGES=(
  cmake ninja-build ccache nlohmann-json3-dev libtomlplusplus-dev
  emscripten python3-fonttools
)

# The tests and checks, on top of the other two: the second compiler and its sanitizers, format
# and tidy, test libraries, a display and a terminal for the front ends, a browser for the web
# test, and what checks the installed files and the .deb.
TEST_PACKAGES=(
  clang clang-14 libclang-rt-14-dev clang-format clang-tidy
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev
  xvfb xauth tmux chromium xdotool
  desktop-file-utils appstream lintian man-db dpkg-dev file
)

case "${1:-}" in
  play) wanted=("${PACKAGES[@]}") ;;
  web) wanted=("${WEB_PACKAGES[@]}") ;;
  test) wanted=("${PACKAGES[@]}" "${WEB_PACKAGES[@]}" "${TEST_PACKAGES[@]}") ;;
  *)
    echo "usage: scripts/deps.sh play|web|test" >&2
    exit 2
    ;;
esac

# Only to regenerate the game's music and sounds (tools/audio/generate.py), not to build or play:
# ORVANEL_AUDIO_TOOLS=1 scripts/deps.sh play
if [ "${ORVANEL_AUDIO_TOOLS:-0}" = 1 ]; then
  wanted+=(fluidsynth fluid-soundfont-gm vorbis-tools)
fi

missing=()
for p in $(printf '%s\n' "${wanted[@]}" | sort -u); do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "scripts/deps.sh $1: everything is installed"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
echo "scripts/deps.sh $1: installing ${missing[*]}"
$SUDO apt-get update
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
