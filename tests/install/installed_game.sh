#!/usr/bin/env bash
# Installs the build under a scratch prefix and checks what a desktop expects of it: the files,
# the validators of the desktop entry, the AppStream metadata and the man pages, man pages that
# list every option and command, and a game that plays from the prefix and names its version.
#   installed_game.sh BUILD_DIR CONFIG VERSION SOURCE_DIR
BUILD="$1" CONFIG="$2" VERSION="$3" SOURCE="$4"
source "$(dirname "$0")/common.sh"
need desktop-file-validate appstreamcli man file

PREFIX="$SCRATCH/prefix"
# cmake --install writes the list of what it installed into the build folder, which is what an
# uninstall of the player's own install reads: keep theirs.
MANIFEST="$BUILD/install_manifest.txt"
if [ -f "$MANIFEST" ]; then
  cp -p "$MANIFEST" "$SCRATCH/manifest"
  trap 'mv -f "$SCRATCH/manifest" "$MANIFEST"; rm -rf "$SCRATCH"' EXIT
else
  trap 'rm -f "$MANIFEST"; rm -rf "$SCRATCH"' EXIT
fi
cmake --install "$BUILD" --config "$CONFIG" --prefix "$PREFIX" >/dev/null
ID=org.orvanel.orvanel
for f in bin/orvanel bin/orvanel-story share/orvanel/assets/story.json \
  share/orvanel/assets/info.json share/orvanel/assets/pictures/splash.png \
  share/applications/$ID.desktop share/metainfo/$ID.metainfo.xml \
  share/icons/hicolor/scalable/apps/$ID.svg share/man/man6/orvanel.6.gz \
  share/man/man1/orvanel-story.1.gz share/doc/orvanel/copyright share/doc/orvanel/changelog.gz; do
  [ -e "$PREFIX/$f" ] || fail "not installed: $f"
done
for size in 48 64 128 256 512; do
  icon="$PREFIX/share/icons/hicolor/${size}x${size}/apps/$ID.png"
  file "$icon" | grep -q "PNG image data, $size x $size" || fail "icon: $(file "$icon")"
done

desktop-file-validate "$PREFIX/share/applications/$ID.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$PREFIX/share/metainfo/$ID.metainfo.xml" ||
  fail "appstreamcli validate"
grep -q "<release version=\"$VERSION\"" "$PREFIX/share/metainfo/$ID.metainfo.xml" ||
  fail "the metainfo has no release $VERSION"

# A page renders without a warning, and names every option the program's --help lists.
page_covers() {
  local page="$1" program="$2" text warnings
  shift 2
  warnings="$SCRATCH/warnings"
  text="$(LC_ALL=C.UTF-8 MANWIDTH=200 man --warnings -E ascii -l "$page" 2>"$warnings")" ||
    fail "man -l $page"
  [ ! -s "$warnings" ] || fail "man -l $page: $(cat "$warnings")"
  for word in $("$program" "$@" --help | grep -oE -- '--[a-z][a-z-]+' | sort -u); do
    grep -qF -- "$word" <<<"$text" || fail "$(basename "$page") does not mention $word"
  done
}
page_covers "$PREFIX/share/man/man6/orvanel.6.gz" "$PREFIX/bin/orvanel"
tool_page="$PREFIX/share/man/man1/orvanel-story.1.gz"
page_covers "$tool_page" "$PREFIX/bin/orvanel-story"
commands="$("$PREFIX/bin/orvanel-story" --help | sed -n '/^Subcommands:/,$p' | awk 'NR > 1 {print $1}')"
[ -n "$commands" ] || fail "orvanel-story --help lists no commands"
for command in $commands; do
  LC_ALL=C.UTF-8 MANWIDTH=200 man -E ascii -l "$tool_page" 2>/dev/null | grep -qE "^ +$command " ||
    fail "orvanel-story.1 has no command $command"
  page_covers "$tool_page" "$PREFIX/bin/orvanel-story" "$command"
done

for program in orvanel orvanel-story; do
  got="$("$PREFIX/bin/$program" --version)"
  [ "$got" = "$program $VERSION" ] || fail "$program --version: $got"
done
play_route "$PREFIX/bin/orvanel" "$SOURCE/tests/e2e/routes/golden_cage.txt" "The Golden Cage"
# The prefix can move: the game looks for its assets beside its own folder.
mv "$PREFIX" "$SCRATCH/moved"
play_route "$SCRATCH/moved/bin/orvanel" "$SOURCE/tests/e2e/routes/golden_cage.txt" "The Golden Cage"
echo "installed game: all checks passed"
