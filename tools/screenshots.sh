#!/usr/bin/env bash
# Remakes the screenshots in docs/ by playing the demo story in a 540x960 window under Xvfb:
# the start passage, a price chip the player cannot pay yet, the line a refused choice leaves, a
# counter's change in flight, a hire's picker with the hire's card, the diamonds panel and the
# ending card; then the reader's pictures: the three text sizes in a 1080x1920 window, the settings
# panel, the backlog as it opens (at the newest), and a 1920x1080 desktop window with the scene
# beside the game.
# The window plays in real time, so this takes about a minute.
# Usage: tools/screenshots.sh [GAME]   (GAME: default build/bin/orvanel)
# Needs xvfb-run and xauth (apt-get install xvfb xauth).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
GAME="${1:-$ROOT/build/bin/orvanel}"
DOCS="$ROOT/docs"
for tool in xvfb-run xauth; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is not installed (apt-get install xvfb xauth)" >&2
    exit 1
  fi
done
[ -x "$GAME" ] || { echo "no game at $GAME: build it first (scripts/play builds it)" >&2; exit 1; }

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$DOCS"

# The Golden Cage route, with a look around on the way. "wait" lets slides and pictures settle.
cat >"$WORK/moves.txt" <<EOF
close
wait 1
screenshot $WORK/start.png
choose 1
choose 1
wait 1
screenshot $WORK/cost-chip.png
choose 3
wait 0.3
screenshot $WORK/refusal.png
choose 4
choose 1
key n
choose 1
choose 2
choose 1
wait 0.4
screenshot $WORK/delta.png
choose 1
choose 1
pick
choose 1
choose 2
wait 1.5
screenshot $WORK/picker.png
back
wait 1
diamonds
wait 1
screenshot $WORK/diamonds.png
close
choose 1
pick
choose 1
choose 1
pick
choose 1
choose 1
pick
choose 1
choose 1
choose 2
pick
choose 1
choose 1
choose 2
choose 1
choose 1
choose 1
choose 1
choose 1
choose 1
state
wait 1
screenshot $WORK/ending.png
EOF

SDL_VIDEODRIVER=x11 SDL_RENDER_DRIVER=software \
  xvfb-run -a -s "-screen 0 1200x2000x24" \
  "$GAME" --front window --window-size 540x960 --locale en_US --data "$WORK/data" \
  --assets "$ROOT/assets" --script "$WORK/moves.txt" >"$WORK/states.jsonl"

# The reader's game: text sizes at the reference size, the settings panel, the backlog.
cat >"$WORK/reader.txt" <<EOF
close
choose 1
choose 1
wait 1
screenshot $WORK/text-normal.png
key s
key t
key Esc
wait 1
screenshot $WORK/text-large.png
key s
key t
wait 0.5
screenshot $WORK/settings.png
key Esc
wait 1
screenshot $WORK/text-small.png
key s
key t
key Esc
choose 1
choose 1
key n
key h
wait 0.5
screenshot $WORK/backlog.png
key Esc
EOF
SDL_VIDEODRIVER=x11 SDL_RENDER_DRIVER=software \
  xvfb-run -a -s "-screen 0 2000x2000x24" \
  "$GAME" --front window --window-size 1080x1920 --locale en_US --data "$WORK/reader" \
  --assets "$ROOT/assets" --script "$WORK/reader.txt" >/dev/null

# A desktop window: the scene's picture fills the sides, veiled.
printf 'close\nchoose 1\nchoose 1\nchoose 6\nwait 4\nscreenshot %s\n' "$WORK/desktop.png" \
  >"$WORK/desktop.txt"
SDL_VIDEODRIVER=x11 SDL_RENDER_DRIVER=software \
  xvfb-run -a -s "-screen 0 2000x2000x24" \
  "$GAME" --front window --window-size 1920x1080 --locale en_US --data "$WORK/desktop" \
  --assets "$ROOT/assets" --script "$WORK/desktop.txt" >/dev/null

for picture in start cost-chip refusal delta picker diamonds ending text-normal text-large \
  text-small settings backlog desktop; do
  cp "$WORK/$picture.png" "$DOCS/$picture.png"
  echo "docs/$picture.png"
done
