#!/usr/bin/env bash
# Remakes docs/reader/: the screens with the most text (a passage with six long choices, the
# backlog, an office's picker, the rating dialog and an ending with its card) under a few
# combinations of the reader's settings, in a 1080x1920 and a 1920x1080 window under Xvfb, and
# the table of them in docs/reader_settings.md. The test ReaderLayout checks every combination.
# Usage: tools/reader_screenshots.sh [GAME]   (GAME: default build/bin/orvanel)
# Needs xvfb-run and xauth (apt-get install xvfb xauth).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
GAME="${1:-$ROOT/build/bin/orvanel}"
OUT="$ROOT/docs/reader"
for tool in xvfb-run xauth; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (apt-get install xvfb xauth)" >&2; exit 1; }
done
[ -x "$GAME" ] || { echo "no game at $GAME: build it first" >&2; exit 1; }
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$OUT"

# name: the settings
COMBOS=(
  "default:ui.text_scale=1"
  "large-opendyslexic-spaced:ui.text_scale=1.25 ui.font=opendyslexic ui.line_spacing=1.5"
  "large-opendyslexic-spaced-contrast:ui.text_scale=1.25 ui.font=opendyslexic ui.line_spacing=1.5 ui.high_contrast=true"
  "small-spaced-contrast:ui.text_scale=0.9 ui.line_spacing=1.25 ui.high_contrast=true"
)
SCREENS=(passage backlog picker rating ending)

shoot() { # combo-name size settings...
  local name="$1" size="$2"
  shift 2
  local dir="$WORK/$name-$size"
  mkdir -p "$dir"
  cat >"$dir/moves.txt" <<MOVES
close
jump Kitchen Table
wait 1
screenshot $dir/passage.png
key h
wait 0.5
screenshot $dir/backlog.png
key Esc
jump Office Hunt
choose 2
wait 1.5
screenshot $dir/picker.png
back
wait 1
jump Kitchen Table
jump Late Night Edit
wait 1.5
screenshot $dir/rating.png
key n
jump The Golden Cage
wait 1.5
screenshot $dir/ending.png
MOVES
  local sets=()
  for setting in "$@"; do sets+=(--set "$setting"); done
  SDL_VIDEODRIVER=x11 SDL_RENDER_DRIVER=software \
    xvfb-run -a -s "-screen 0 2000x2000x24" \
    "$GAME" --front window --window-size "$size" --locale en_US --data "$dir/data" \
    --assets "$ROOT/assets" --set ui.fast_transitions=true "${sets[@]}" \
    --script "$dir/moves.txt" >/dev/null
  for screen in "${SCREENS[@]}"; do
    cp "$dir/$screen.png" "$OUT/$name-$size-$screen.png"
  done
}

for combo in "${COMBOS[@]}"; do
  name="${combo%%:*}"
  read -r -a settings <<<"${combo#*:}"
  for size in 1080x1920 1920x1080; do
    shoot "$name" "$size" "${settings[@]}" &
  done
  wait
done

{
  echo "# The reader's settings on the screens with the most text"
  echo
  echo "Made by \`tools/reader_screenshots.sh\`; the test \`ReaderLayout\` checks all 36"
  echo "combinations of text size, font, line spacing and high contrast on these screens."
  for combo in "${COMBOS[@]}"; do
    name="${combo%%:*}"
    echo
    echo "## $name (\`${combo#*:}\`)"
    echo
    echo "| window | passage | backlog | picker | rating dialog | ending |"
    echo "|---|---|---|---|---|---|"
    for size in 1080x1920 1920x1080; do
      row="| $size |"
      for screen in "${SCREENS[@]}"; do
        row+=" <img src=\"reader/$name-$size-$screen.png\" width=\"160\"> |"
      done
      echo "$row"
    done
  done
} >"$ROOT/docs/reader_settings.md"
ls "$OUT" | sed 's|^|docs/reader/|'
