#!/usr/bin/env bash
# Makes the .deb, has lintian look at it, unpacks it and plays a route with the unpacked game.
#   deb_package.sh BUILD_DIR CONFIG VERSION SOURCE_DIR
BUILD="$1" CONFIG="$2" VERSION="$3" SOURCE="$4"
source "$(dirname "$0")/common.sh"
need cpack dpkg-deb dpkg-shlibdeps lintian

cpack --config "$BUILD/CPackConfig.cmake" -G DEB -C "$CONFIG" -B "$SCRATCH/out" >/dev/null ||
  fail "cpack -G DEB"
deb="$(ls "$SCRATCH"/out/orvanel_"$VERSION"_*.deb)"
echo "package: $(basename "$deb"), $(du -k "$deb" | cut -f1) KiB"
[ "$(dpkg-deb -f "$deb" Package)" = orvanel ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "section"
depends="$(dpkg-deb -f "$deb" Depends)"
echo "Depends: $depends"
for library in libc6 libsdl2 libsqlite3 libicu; do
  [[ "$depends" == *"$library"* ]] || fail "Depends has no $library"
done
# Errors fail; warnings and notes are shown.
lintian --fail-on error --tag-display-limit 0 "$deb" || fail "lintian reports an error"

dpkg-deb -x "$deb" "$SCRATCH/root"
[ "$("$SCRATCH/root/usr/games/orvanel" --version)" = "orvanel $VERSION" ] || fail "--version"
play_route "$SCRATCH/root/usr/games/orvanel" "$SOURCE/tests/e2e/routes/golden_cage.txt" \
  "The Golden Cage"
echo "package: all checks passed"
