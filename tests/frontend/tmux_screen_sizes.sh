#!/usr/bin/env bash
# A passage with four priced choices, its picker, the ending card and the backlog in terminals of
# 100x40, 80x24, 60x20 and 60x14 (tmux, resized under the running game): every line can be scrolled into view with > and <, a view that is cut
# says so on its first or last row ("^ N more lines above", "v N more lines below"), and each of
# the card's lines is a row of its own (the time played never shares a row with the endings found).
# Usage: tmux_screen_sizes.sh GAME ASSETS. Exit 77 (skipped) when tmux is not installed.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../tmux_session.sh" "$@"

# The game in the terminal at the demo story's passage $1, saved by a headless run on a new data
# folder.
play_from() {
  tmux -S "$SOCK" kill-server 2>/dev/null || true
  rm -rf "$WORK/data"
  printf 'close\njump %s\nwait 5\n' "$1" |
    "$GAME" --data "$WORK/data" --assets "$ASSETS" --locale en_US --script - >/dev/null ||
    fail "the headless run to \"$1\" failed"
  local command
  command="$(printf '%q ' "$GAME" --front terminal --assets "$ASSETS" --data "$WORK/data" \
    --locale en_US)"
  tmux -S "$SOCK" -f /dev/null new-session -d -x 100 -y 40 "$command 2>/dev/null"
}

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

# Scrolls the screen in view from its top to its end (< then >), checking each view: it starts
# at the screen's top (the counters, or the panel's title $1) or says how much is above, and ends
# at the screen's last row ($2, a pattern) or says how much is below. What was seen is in SEEN.
scroll_through() {
  for _ in $(seq 30); do tmux -S "$SOCK" send-keys '<'; done
  sleep 0.5
  SEEN=""
  for _ in $(seq 30); do
    view="$(rows)"
    first="$(head -n 1 <<<"$view")"
    last="$(grep -v '^$' <<<"$view" | tail -n 1)"
    grep -qE "^ *MONEY|^$1\$|^\^ [0-9]+ more lines above \(<\)\$" <<<"$first" ||
      fail "$size: the view starts cut, unmarked: \"$first\""
    grep -qE "$2\$|^v [0-9]+ more lines below \(>\)\$" <<<"$last" ||
      fail "$size: the view ends cut, unmarked: \"$last\""
    SEEN+="$view"$'\n'
    grep -qE '^v [0-9]+ more lines below' <<<"$last" || return 0
    tmux -S "$SOCK" send-keys '>'
    sleep 0.3
  done
  fail "$size: no end after 30 scrolls"
}
# Each of $@ starts a row of what was seen.
rows_start() {
  for line in "$@"; do
    grep -qE "^ *$(sed 's/[][\.*^$()]/\\&/g' <<<"$line")" <<<"$SEEN" ||
      fail "$size: \"$line\" is not a row of its own"
  done
}

SIZES=(100x40 80x24 60x20 60x14)
resize() {
  size="$1"
  tmux -S "$SOCK" resize-window -x "${size%x*}" -y "${size#*x}"
  sleep 1
}

# The office hunt's four choices with their prices, and the garage's picker from it.
play_from "Office Hunt"
wait_for "[4] Not yet"
for size in "${SIZES[@]}"; do
  resize "$size"
  scroll_through "You" '\[M\] Menu'
  rows_start "Three listings, three futures." "[1] The Kiln Street garage  (\$ 400)" \
    "[2] The Canal Loft" "[3] Meridian Tower" "[4] Not yet: back to the kitchen table"
  tmux -S "$SOCK" send-keys 1
  wait_for "[Enter] Pick"
  scroll_through '\$ [0-9,]+' '\[Enter\] Pick'
  rows_start "Office" "Location" "Space" "Perks" "Drawbacks" "Rent" "[Esc] Back"
  tmux -S "$SOCK" send-keys Escape
  wait_for "[4] Not yet"
done

play_from "The Golden Cage"
wait_for "Endings found: 1 of 5"
for size in "${SIZES[@]}"; do
  resize "$size"
  scroll_through "THE END" '\[M\] Menu'
  rows_start "${CARD[@]}"
  for button in "${BUTTONS[@]}"; do
    grep -qF -- "$button" <<<"$SEEN" || fail "$size: \"$button\" cannot be scrolled into view"
  done
  # The backlog, from the card: its first entry and the ending, and its Close.
  tmux -S "$SOCK" send-keys b
  wait_for "Backlog"
  scroll_through "Backlog" '\[Esc\] Close'
  rows_start "3:07 a.m. The resignation letter" "THE END: The Golden Cage" "[Esc] Close"
  tmux -S "$SOCK" send-keys Escape
  for _ in $(seq 50); do
    rows | grep -qx "Backlog" || break
    sleep 0.1
  done
done
echo "A passage, a picker, the ending card and the backlog are whole at ${SIZES[*]}, each cut marked"
