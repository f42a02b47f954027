#!/usr/bin/env bash
# Plays the demo story to The Golden Cage in the terminal front end inside tmux, with the keys a
# player would press: Esc closes the first-launch panel, digits choose, Enter picks in the
# picker, "n" answers the rating dialog. After each key it waits until the next passage's choices
# can be pressed again (a choice being shown as "[N] ..." rather than "[-] ..."). At the end
# Ctrl-D leaves the game, which must exit with 0 and have saved the ending.
# Usage: tmux_route.sh GAME ASSETS. Exit 77 (skipped) when tmux is not installed.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../tmux_session.sh" "$@"

# Polls the pane (up to 30 s: a change of background alone takes 2.5 s) until TEXT is shown.
wait_for() {
  local text="$1"
  for _ in $(seq 300); do
    pane | grep -qF -- "$text" && return 0
    sleep 0.1
  done
  fail "\"$text\" not shown"
}

# The route: the key to press, then what the screen shows once the game takes keys again.
ROUTE=(
  "Escape|[1] Send it"
  "1|[1] Make a plan"
  "1|[3] Hire a star director for the teaser  (\$ 2,000)" # its price after the caption
  "4|[1] Go to Larkspur"
  "1|[N] Not now" # the fourth passage of a launch asks for a rating
  "n|[1] I'm here to see Rupert"
  "1|[2] Push for more"
  "2|[1] Shake on eight"
  "1|[1] Go office hunting"
  "1|[1] The Kiln Street garage"
  "1|[Enter] Pick"
  "Enter|[1] Start hiring"
  "1|[1] Theo Brannock"
  "1|[Enter] Pick"
  "Enter|[1] Next: a designer"
  "1|[1] Noreen Valt"
  "1|[Enter] Pick"
  "Enter|[1] Next: a product lead"
  "1|[1] Oskar Lindqvar"
  "1|[Enter] Pick"
  "Enter|[1] Gather the team"
  "1|[1] Meet the marketers"
  "1|[2] Tomas and his street team"
  "2|[Enter] Pick"
  "Enter|[1] Launch the beta"
  "1|[1] Watch the numbers"
  "1|[2] Fix it overnight with pizza"
  "2|[1] Sleep at last"
  "1|[1] Answer the call"
  "1|[1] Run with Jordan Vance at six"
  "1|[1] Sell Orvanel"
  "1|[1] Sign it"
  "1|[1] Six months later"
  "1|Six months later you have a corner office"
)

COMMAND="$(printf '%q ' "$GAME" --front terminal --assets "$ASSETS" --data "$WORK/data" \
  --locale en_US)"
tmux -S "$SOCK" -f /dev/null new-session -d -x 100 -y 40 \
  "$COMMAND; echo \$? > $(printf '%q' "$WORK/status")"

wait_for "[Esc] Let's go" # the first-launch panel, after the splash
for step in "${ROUTE[@]}"; do
  key="${step%%|*}"
  shown="${step#*|}"
  tmux -S "$SOCK" send-keys "$key"
  wait_for "$shown"
done
pane | grep -qF '$ 2007200' || fail "the money of The Golden Cage is not shown"
pane | grep -qE '^\[[1-6-]\] ' && fail "an ending offers no choices"
wait_for "Endings found: 1 of 5" # the ending card, sliding in top first
wait_for "[Enter] Play again"

# An ending offers no choice that could tell when its transition is over; it is saved once the
# portrait has slid in, a second or so after its text shows.
sleep 3
tmux -S "$SOCK" send-keys C-d
for _ in $(seq 100); do
  [ -s "$WORK/status" ] && break
  sleep 0.1
done
[ -s "$WORK/status" ] || fail "the game did not end on Ctrl-D"
status="$(cat "$WORK/status")"
[ "$status" = 0 ] || fail "the game ended with status $status, not 0"

SAVED="$("$GAME" --data "$WORK/data" --assets "$ASSETS" --show-save)"
grep -qF '"level": "The Golden Cage"' <<<"$SAVED" || fail "the ending was not saved: $SAVED"
grep -qF '"money": 2007200' <<<"$SAVED" || fail "the money was not saved: $SAVED"

echo "The Golden Cage reached in the terminal under tmux: 28 passages, saved, Ctrl-D leaves"
