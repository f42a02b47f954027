# Shared by the tests that play the terminal front end inside tmux: sourced with the game and
# the assets as $1 and $2. Skips (exit 77) without tmux; gives a private server socket in a work
# folder that goes when the test ends, and pane/fail helpers.
GAME="$1"
ASSETS="$2"
if ! command -v tmux >/dev/null; then
  echo "tmux is not installed: skipped"
  exit 77
fi
WORK="$(mktemp -d)"
SOCK="$WORK/sock"
cleanup() {
  tmux -S "$SOCK" kill-server 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

pane() { tmux -S "$SOCK" capture-pane -p 2>/dev/null || true; }

fail() {
  echo "FAILED: $*"
  echo "---- the pane ----"
  pane
  echo "---- the game's log ----"
  cat "$WORK/data/orvanel.log" 2>/dev/null || true
  exit 1
}
