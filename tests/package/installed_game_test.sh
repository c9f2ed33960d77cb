#!/usr/bin/env bash
# The installed game plays from any folder, with its assets found from its own binary:
#   prefix  `cmake --install` of this build into a temporary prefix
#   deb     the Debian package scripts/package makes of this build, unpacked with dpkg -x
#
#   installed_game_test.sh prefix|deb SOURCE_DIR BUILD_DIR BINDIR DATADIR VERSION
set -euo pipefail
mode=$1 src=$2 build=$3 bindir=$4 datadir=$5 version=$6

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The tests point every program at the source tree's assets; an installed game must find its own.
unset RUT_ASSETS_DIR

fail() { echo "FAIL: $*" >&2; exit 1; }
need_file() { [ -s "$1" ] || fail "missing $1"; }

case $mode in
  prefix)
    root=$work/prefix
    cmake --install "$build" --prefix "$root" >"$work/install.log" || { cat "$work/install.log"; fail "cmake --install"; }
    exec_line="Exec=$root/$bindir/ruttrack"
    icon_line="Icon=$root/$datadir/icons/hicolor/256x256/apps/ruttrack.png"
    ;;
  deb)
    "$src/scripts/package" --from "$build" --out "$work/deb" >"$work/package.log" 2>&1 ||
      { cat "$work/package.log"; fail "scripts/package"; }
    deb=$(tail -n 1 "$work/package.log")
    need_file "$deb"
    echo "package: $(basename "$deb")"
    [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version is not $version"
    depends=$(dpkg-deb -f "$deb" Depends)
    echo "Depends: $depends"
    # What the binary links, as dpkg-shlibdeps found it, and the fonts it opens at run time.
    for lib in libc6 libsdl2-2.0-0 libsqlite3-0 libgl1 libavformat[0-9]+ libavcodec[0-9]+ libswscale[0-9]+ libavutil[0-9]+; do
      grep -Eq "\b$lib\b" <<<"$depends" || fail "Depends lacks $lib"
    done
    if [ ! -f "$src/assets/fonts/DejaVuSans.ttf" ] || [ ! -f "$src/assets/fonts/DejaVuSans-Bold.ttf" ]; then
      grep -q "\bfonts-dejavu-core\b" <<<"$depends" || fail "Depends lacks fonts-dejavu-core"
    fi
    root=$work/root
    dpkg -x "$deb" "$root"
    root=$root/usr
    exec_line="Exec=ruttrack"
    icon_line="Icon=ruttrack"
    ;;
  *) fail "unknown mode '$mode'" ;;
esac

game=$root/$bindir/ruttrack
assets=$root/$datadir/ruttrack/assets
entry=$root/$datadir/applications/ruttrack.desktop
[ -x "$game" ] || fail "no executable $game"
need_file "$assets/scenes/build.json"
need_file "$entry"
for size in 16 32 48 64 128 256; do need_file "$root/$datadir/icons/hicolor/${size}x$size/apps/ruttrack.png"; done
need_file "$root/$datadir/icons/hicolor/scalable/apps/ruttrack.svg"
grep -qx "$exec_line" "$entry" || fail "desktop entry lacks '$exec_line': $(cat "$entry")"
grep -qx "$icon_line" "$entry" || fail "desktop entry lacks '$icon_line': $(cat "$entry")"

[ "$("$game" --version)" = "ruttrack $version" ] || fail "--version printed '$("$game" --version)'"
"$game" --help | grep -q -- "--version" || fail "--help does not list --version"

mkdir -p "$work/elsewhere"
cd "$work/elsewhere"
set +e
out=$("$game" --headless --autopilot --seconds 60 --data-dir "$work/data" 2>&1)
code=$?
set -e
echo "$out" | grep '^run ' || true
[ $code -eq 0 ] || { echo "$out"; fail "the installed game exited $code"; }
grep -Eq '^run [0-9]+  [^ ]+  (won|lost)' <<<"$out" || { echo "$out"; fail "no run line"; }
grep -Eq '^run [0-9]+  [^ ]+  won' <<<"$out" || { echo "$out"; fail "the autopilot won no run"; }

# The assets it played were the installed ones: with their scene list broken, it says so by path.
echo "not a scene list" >"$assets/scenes/build.json"
set +e
out=$("$game" --headless --frames 5 --data-dir "$work/data" 2>&1)
code=$?
set -e
[ $code -ne 0 ] || fail "a broken installed scene list went unnoticed (were other assets read?)"
grep -qF "$assets" <<<"$out" || { echo "$out"; fail "the error does not name $assets"; }
echo "installed game ($mode) plays from $PWD"
