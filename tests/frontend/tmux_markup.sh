#!/usr/bin/env bash
# Styled prose in the terminal, inside tmux: the markup sample story's bold, italic and underline
# as the terminal's own (none with NO_COLOR), and never a tag on screen.
# Usage: tmux_markup.sh GAME ASSETS STORY [CAPTURE]. Exit 77 (skipped) without tmux. With CAPTURE
# the pane is written there as it shows.
set -euo pipefail
STORY="$3"
CAPTURE="${4:-}"
source "$(dirname "${BASH_SOURCE[0]}")/../tmux_session.sh" "$1" "$2"

coloured() { tmux -S "$SOCK" capture-pane -p -e 2>/dev/null || true; }

wait_for() {
  local text="$1" tries="${2:-300}"
  for _ in $(seq "$tries"); do
    pane | grep -qF -- "$text" && return 0
    sleep 0.1
  done
  fail "\"$text\" not shown"
}

start() {
  tmux -S "$SOCK" kill-server 2>/dev/null || true
  rm -rf "$WORK/data"
  local command
  command="$(printf '%q ' "$GAME" --front terminal --assets "$ASSETS" --data "$WORK/data" \
    --story "$STORY" --locale en_US)"
  tmux -S "$SOCK" -f /dev/null new-session -d -x 80 -y 40 "$1 $command"
  wait_for "[Esc] Let's go"
  tmux -S "$SOCK" send-keys Escape
  wait_for "Below the rule."
}

ESC=$'\033'
start ""
# tmux gives the cells' attributes in its own escapes.
coloured | grep -qF "${ESC}[1mbold" || fail "bold is not bold"
coloured | grep -qF "${ESC}[3mitalic" || fail "italic is not italic"
coloured | grep -qF "${ESC}[4munderlined" || fail "underlined is not underlined"
pane | grep -qF "Markup sample" || fail "the heading is not shown"
pane | grep -qE "<|&[a-z]+;|''" && fail "markup shown as written"
if [ -n "$CAPTURE" ]; then
  pane >"$CAPTURE"
fi

start "NO_COLOR=1"
coloured | grep -qF "${ESC}[" && fail "styles with NO_COLOR set"
pane | grep -qF "Plain words, bold, italic, underlined" || fail "the words are not shown"

echo "The terminal styles prose in colour, shows its words without, and never its tags"
