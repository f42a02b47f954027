#!/usr/bin/env bash
# Real pointer and key input in a 1080x1920 window under Xvfb (xdotool), as a player gives it:
# - taps every 110 ms on one choice start one passage change and choose nothing on the passage it
#   brings (the taps during the change are swallowed, they do not skip it);
# - a passage change takes as long after a double tap, taps every 70 ms or a slow double tap on
#   its choice as after one tap (timed against a change started by one tap in the same run), while
#   a tap on the stage still hurries it;
# - a double click on the backlog's Close closes it and takes no choice beneath;
# - in the picker, with the focus ring moved onto Back by Tab, Enter is Pick (its badge says so).
# The game plays `--script -`: this script writes its moves as it goes, reads where a control is
# drawn (`locate`) and moves the real pointer there while the game waits.
# Usage: xdotool_input.sh GAME ASSETS   (exit 77: skipped, a tool is missing)
set -uo pipefail
GAME="$1"
ASSETS="$2"
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

if [ "${XDOTOOL_INNER:-}" != 1 ]; then
  for tool in xvfb-run xauth xdotool; do
    if ! command -v "$tool" >/dev/null; then
      echo "skipped: $tool is not installed (scripts/deps.sh installs it)"
      exit 77
    fi
  done
  XDOTOOL_INNER=1 exec xvfb-run -a -s "-screen 0 1200x2000x24" bash "$0" "$@"
fi

WORK="$(mktemp -d)"
trap '[ -n "$GAME_PID" ] && kill "$GAME_PID" 2>/dev/null; rm -rf "$WORK"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

export SDL_VIDEODRIVER=x11 SDL_RENDER_DRIVER=software SDL_AUDIODRIVER=dummy
GAME_PID=""
LAUNCH=0
# A launch on a fresh data folder, at the kitchen table (the first-launch panel closed, Send it,
# Make a plan).
# With a story file as $1 the launch stays at its start.
launch() {
  LAUNCH=$((LAUNCH + 1))
  local story=()
  [ $# -gt 0 ] && story=(--story "$1")
  coproc PLAY { exec "$GAME" --front window --window-size 1080x1920 --locale en_US \
    --data "$WORK/data$LAUNCH" --assets "$ASSETS" "${story[@]}" --script - 2>"$WORK/errors"; }
  GAME_PID=$PLAY_PID
  if [ $# -gt 0 ]; then
    move close state
  else
    move close "choose 1" "choose 1" state
  fi
  until_event state
  WINDOW=$(xdotool search --sync --onlyvisible --pid "$GAME_PID" | head -n 1)
}
quit() {
  exec {PLAY[1]}>&-
  wait "$GAME_PID" 2>/dev/null
}

move() { printf '%s\n' "$@" >&"${PLAY[1]}"; }

# Reads output lines until one of event $1; the passage lines on the way are counted in PASSAGES
# (the clock when the first came in PASSAGE_AT), the line itself is left in LINE.
PASSAGES=0
PASSAGE_AT=""
until_event() {
  PASSAGES=0
  PASSAGE_AT=""
  while IFS= read -r -t 60 LINE <&"${PLAY[0]}"; do
    case "$LINE" in
    *'"event":"passage"'*)
      PASSAGES=$((PASSAGES + 1))
      [ -n "$PASSAGE_AT" ] || PASSAGE_AT=$(date +%s.%N)
      ;;
    esac
    case "$LINE" in
    *"\"event\":\"$1\""*) return 0 ;;
    esac
  done
  echo "the game gave no \"$1\" line; its errors:"
  cat "$WORK/errors"
  exit 1
}
field() { # a member of the JSON line LINE, as Python prints it
  python3 -c 'import json,sys; v=json.loads(sys.argv[1]); print(eval("v"+sys.argv[2]))' "$LINE" "$1"
}
locate() {
  move "locate $1"
  until_event locate
  X=$(field '["x"]')
  Y=$(field '["y"]')
}

# Taps every 110 ms for 0.8 s on the one choice of a passage whose next passage, another speaker's,
# has its choice in the same place: one change (a second), not hurried, no choice on the next one.
# The choice's place is read after one change: read as the launch shows its first passage, it is
# not where the next passage's choice is drawn, and the taps would miss it.
launch "$HERE/fixtures/ping_pong.json"
move "choose 1" state
until_event state
locate "choice 1"
move "wait 2"
xdotool mousemove --window "$WINDOW" "$X" "$Y" click --repeat 8 --delay 110 1
move state
until_event state
[ "$PASSAGES" = 1 ] || fail "eight quick taps on one choice made $PASSAGES passage changes"
[ "$(field '["currentLevel"]')" = "Start" ] || fail "taps went on: $(field '["currentLevel"]')"
quit

# Seconds from $1 (date +%s.%N) to the first passage line of the last until_event.
took() { python3 -c 'import sys; print(f"{float(sys.argv[2]) - float(sys.argv[1]):.2f}")' "$1" "$2"; }
# Whether $1 < $2 * $3.
below() { python3 -c 'import sys; sys.exit(0 if float(sys.argv[1]) < float(sys.argv[2]) * float(sys.argv[3]) else 1)' "$@"; }
# Starts a change on the choice in view with the xdotool moves "$@" (from the choice's place,
# X Y) and sets TOOK to the seconds until it was saved; fails unless it was the only change.
timed_change() {
  locate "choice 1"
  move "wait 7" state
  local began
  began=$(date +%s.%N)
  xdotool mousemove --window "$WINDOW" "$X" "$Y" "$@" &
  until_event state
  wait $!
  TOOK=$(took "$began" "${PASSAGE_AT:-$began}")
  [ "$PASSAGES" = 1 ] || fail "xdotool $* made $PASSAGES passage changes"
}

# A change of 3.5 s (a new background and speaker) on a street the choice leaves and comes back
# to, timed against one tap at each launch: a double tap, taps every 70 ms and a slow double tap
# (the second tap 0.25 s later, well before the choice slides away at about 0.5 s: a loaded
# machine delays a tap, and a tap on the stage rightly hurries) change nothing of it; a tap on the
# stage does hurry it (so that a cut would be seen). At most four changes a launch: the rating
# dialog comes after them.
launch "$HERE/fixtures/street_change.json"
timed_change click 1
alone=$TOOK
below 2 "$alone" 1 || fail "the change took $alone s, too short to time taps inside it"
timed_change click --repeat 2 --delay 110 1
below "$TOOK" "$alone" 0.7 && fail "a double tap on the choice cut its change short ($TOOK s, one tap: $alone s)"
timed_change click --repeat 4 --delay 70 1
below "$TOOK" "$alone" 0.7 && fail "taps every 70 ms on the choice cut its change short ($TOOK s, one tap: $alone s)"
quit
launch "$HERE/fixtures/street_change.json"
timed_change click 1
alone=$TOOK
timed_change click 1 sleep 0.25 click 1
below "$TOOK" "$alone" 0.7 && fail "a second tap 0.25 s after the first cut the change short ($TOOK s, one tap: $alone s)"
timed_change click 1 sleep 0.6 mousemove --window "$WINDOW" 540 500 click 1
below "$TOOK" "$alone" 0.7 || fail "a tap on the stage did not hurry the change ($TOOK s, one tap: $alone s)"
echo "a change: $alone s after one tap; hurried by a tap on the stage: $TOOK s"
quit

# At the demo story's kitchen table, the backlog's Close double-clicked: it closes, and the second
# click takes no choice beneath it.
launch
[ "$(field '["currentLevel"]')" = "Kitchen Table" ] || fail "not at the kitchen table: $LINE"
move "key h" "wait 1"
locate close
move "wait 2"
xdotool mousemove --window "$WINDOW" "$X" "$Y" click --repeat 2 --delay 90 1
move state
until_event state
[ "$PASSAGES" = 0 ] || fail "the second click on Close took a choice ($PASSAGES passage changes)"
[ "$(field '["panels"]["history"]')" = "False" ] || fail "the backlog is still open"
[ "$(field '["currentLevel"]')" = "Kitchen Table" ] || fail "moved on to $(field '["currentLevel"]')"
quit

# The office hunt's garage picker: Tab shows the ring on Back, Enter is Pick all the same.
launch
move "choose 6" "choose 1" "wait 1.5" state
until_event state
[ "$(field '["picker"] is not None')" = "True" ] || fail "the picker is not open: $LINE"
xdotool windowfocus "$WINDOW"
sleep 0.3
xdotool key --delay 150 Tab Return
move "wait 2" state
until_event state
picked=$(field '["currentLevel"] == "Office Garage" or (v["refusal"] or "") != ""')
[ "$picked" = "True" ] || fail "Enter did not pick (now at $(field '["currentLevel"]'))"
quit

if [ "$failures" -gt 0 ]; then
  exit 1
fi
echo "ok: taps during a change, a double click on Close and Enter in the picker act as shown"
