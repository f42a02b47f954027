#!/usr/bin/env bash
# Plays the sample screen in the terminal front end inside tmux, as a player would: the button's
# key slides the panel in and out again, Escape ends the game, and the game's status is 0.
# Usage: tmux_sample.sh GAME ASSETS. Exit 77 (skipped) when tmux is not installed.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../tmux_session.sh" "$@"

# Polls the pane (up to 20 s) until TEXT is shown (or, with "gone", until it is not).
wait_for() {
  local text="$1" want="${2:-shown}"
  for _ in $(seq 200); do
    if pane | grep -qF -- "$text"; then
      [ "$want" = shown ] && return 0
    else
      [ "$want" = gone ] && return 0
    fi
    sleep 0.1
  done
  fail "\"$text\" not $want"
}

# Starts the game in a fresh session; when it ends, its status and the terminal's modes are kept.
start_game() {
  tmux -S "$SOCK" kill-server 2>/dev/null || true
  rm -f "$WORK/status" "$WORK/stty"
  local command
  command="$(printf '%q ' "$GAME" --sample --front terminal --assets "$ASSETS" --data "$WORK/data")"
  tmux -S "$SOCK" -f /dev/null new-session -d -x 80 -y 30 \
    "$command; echo \$? > $(printf '%q' "$WORK/status"); stty -a > $(printf '%q' "$WORK/stty")"
}

# Waits for the game to end with `want` as its status and the terminal back in its usual modes.
expect_end() {
  local want="$1"
  for _ in $(seq 200); do
    [ -s "$WORK/stty" ] && break
    sleep 0.1
  done
  [ -s "$WORK/status" ] || fail "the game did not end"
  local status
  status="$(cat "$WORK/status")"
  [ "$status" = "$want" ] || fail "the game ended with status $status, not $want"
  grep -qE '(^| )icanon( |$)' "$WORK/stty" || fail "line editing not restored: $(cat "$WORK/stty")"
  grep -qE '(^| )echo( |$)' "$WORK/stty" || fail "echo not restored: $(cat "$WORK/stty")"
}

start_game
wait_for "[1] Slide the panel"
wait_for "Orvanel"
pane | grep -qF "Hello from the panel" && fail "the panel shows before the button is pressed"

tmux -S "$SOCK" send-keys 1
wait_for "Hello from the panel"
tmux -S "$SOCK" send-keys 1
wait_for "Hello from the panel" gone
tmux -S "$SOCK" send-keys Escape
expect_end 0

# Ctrl-C ends the game as SIGINT does, and the terminal is given back all the same.
start_game
wait_for "[1] Slide the panel"
tmux -S "$SOCK" send-keys C-c
expect_end 130

echo "sample screen played in tmux: panel in, panel out, Esc and Ctrl-C end it, terminal restored"
