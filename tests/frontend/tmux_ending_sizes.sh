#!/usr/bin/env bash
# The ending card in terminals of 100x40, 80x24, 60x20 and 60x14 (tmux, resized under the running
# game): every line of the card can be scrolled into view with > and <, a view that is cut says so
# on its first or last row ("^ N more lines above", "v N more lines below"), and each of the
# card's lines is a row of its own (the time played never shares a row with the endings found).
# Usage: tmux_ending_sizes.sh GAME ASSETS. Exit 77 (skipped) when tmux is not installed.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../tmux_session.sh" "$@"

# At the demo story's first ending, saved by a headless run on the same data folder.
printf 'close\njump The Golden Cage\nwait 5\n' |
  "$GAME" --data "$WORK/data" --assets "$ASSETS" --locale en_US --script - >/dev/null ||
  fail "the headless run to the ending failed"

COMMAND="$(printf '%q ' "$GAME" --front terminal --assets "$ASSETS" --data "$WORK/data" \
  --locale en_US)"
tmux -S "$SOCK" -f /dev/null new-session -d -x 100 -y 40 "$COMMAND 2>/dev/null"

# The card's lines, each the start of a row of its own.
CARD=("THE END" "The Golden Cage" "Passages read: " "Choices made: " "Money: " "Audience: "
  "Subscribers: " "Rating: " "Time played: " "Endings found: 1 of 5")
# Rows of buttons: the card's and the screen's.
BUTTONS=("[Enter] Play again" "[B] Backlog" "[H] History" "[M] Menu")

wait_for() {
  for _ in $(seq 200); do
    pane | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  fail "\"$1\" not shown"
}
rows() { pane | sed -e 's/[[:space:]]*$//'; }

wait_for "Endings found: 1 of 5"
for size in 100x40 80x24 60x20 60x14; do
  columns=${size%x*}
  lines=${size#*x}
  tmux -S "$SOCK" resize-window -x "$columns" -y "$lines"
  sleep 1
  for _ in $(seq 30); do tmux -S "$SOCK" send-keys '<'; done # to the top
  sleep 0.5
  seen=""
  for _ in $(seq 30); do
    view="$(rows)"
    first="$(head -n 1 <<<"$view")"
    last="$(grep -v '^$' <<<"$view" | tail -n 1)"
    # The view starts at the screen's top (the counters) or says how much is above it; it ends
    # at the screen's last row (History and Menu) or says how much is below.
    grep -qE '^ *MONEY|^\^ [0-9]+ more lines above \(<\)$' <<<"$first" ||
      fail "$size: the view starts cut, unmarked: \"$first\""
    grep -qE '\[M\] Menu$|^v [0-9]+ more lines below \(>\)$' <<<"$last" ||
      fail "$size: the view ends cut, unmarked: \"$last\""
    seen+="$view"$'\n'
    grep -qE '^v [0-9]+ more lines below' <<<"$last" || break
    tmux -S "$SOCK" send-keys '>'
    sleep 0.3
  done
  for line in "${CARD[@]}"; do
    grep -qE "^ *$(sed 's/[][\.*^$]/\\&/g' <<<"$line")" <<<"$seen" ||
      fail "$size: \"$line\" is not a row of its own on the card"
  done
  for button in "${BUTTONS[@]}"; do
    grep -qF -- "$button" <<<"$seen" || fail "$size: \"$button\" cannot be scrolled into view"
  done
done
echo "The ending card is whole at 100x40, 80x24, 60x20 and 60x14, each cut marked"
