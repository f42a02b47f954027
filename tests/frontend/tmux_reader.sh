#!/usr/bin/env bash
# The terminal as a reader sees it, inside tmux: colour on the rating and the name plate (none
# with NO_COLOR), the game's name during the splash, Enter on the welcome panel's only button,
# a new scene named while the background changes, and Space hurrying that change.
# Usage: tmux_reader.sh GAME ASSETS. Exit 77 (skipped) when tmux is not installed.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../tmux_session.sh" "$@"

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
    --locale en_US)"
  tmux -S "$SOCK" -f /dev/null new-session -d -x 100 -y 40 "$1 $command"
}

start ""
wait_for "Orvanel" 50 # at once, before the splash is over
wait_for "[Esc] Let's go"
tmux -S "$SOCK" send-keys Enter # the panel's only button
wait_for "[1] Send it"
ESC=$'\033'
coloured | grep -qF "${ESC}[1m" || fail "the name plate is not bold"
coloured | grep -qF "${ESC}[31m" || fail "the rating of 0 is not red"

tmux -S "$SOCK" send-keys 1
wait_for "[1] Make a plan"
tmux -S "$SOCK" send-keys 1
wait_for "[6] Go office hunting"
# The street: a change of background that takes 3.6 s as written; Space ends it at once.
tmux -S "$SOCK" send-keys 6
wait_for "~ city street ~" 20
tmux -S "$SOCK" send-keys Space
wait_for "[1] The Kiln Street garage" 12

start "NO_COLOR=1"
wait_for "[Esc] Let's go"
tmux -S "$SOCK" send-keys Escape
wait_for "[1] Send it"
coloured | grep -qF "${ESC}[" && fail "colour with NO_COLOR set"

echo "The terminal reads in colour and without, names the new scene and skips on Space"
