# What both install tests share: a scratch folder, failing with a message, and playing a route
# with an installed game from an unrelated working folder.
set -euo pipefail
SCRATCH="$(mktemp -d)"
trap 'rm -rf "$SCRATCH"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

need() {
  for tool in "$@"; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/test installs it)"
  done
}

# play_route GAME ROUTE ENDING: plays ROUTE with no --assets and no --data, from a folder that
# has nothing of the game, with the data folder under a fresh XDG_DATA_HOME.
play_route() {
  local game="$1" route="$2" ending="$3"
  local elsewhere="$SCRATCH/elsewhere" xdg="$SCRATCH/xdg-$RANDOM"
  mkdir -p "$elsewhere"
  local last
  last="$(cd "$elsewhere" && XDG_DATA_HOME="$xdg" "$game" --script "$route" | tail -n 1)" ||
    fail "$game --script $route exited with $?"
  [[ "$last" == *"\"title\":\"$ending\""* ]] || fail "the route did not end at $ending: $last"
  [ -f "$xdg/orvanel/prefs.sqlite3" ] || fail "no saved progress in $xdg/orvanel"
  local first
  first="$(head -n 1 "$xdg/orvanel/orvanel.log")"
  [[ "$first" == *"[info] orvanel $VERSION" ]] || fail "the log's first line: $first"
  echo "played $route to \"$ending\" with $game"
}
