#!/usr/bin/env bash
# Retakes the README's pictures of the game's look: a level in play (Level 1 at its finish arch,
# during an autopilot drive), the win panel, the league board after a first win, the home screen
# with the cross-promotion tile, a rewarded test ad and the banner after a failed run, then the
# garage's and the eight levels' pictures through their own scripts. Each picture is one window run
# driven by a script of taps (the debug key P wins a level at once), so it needs a display:
#   xvfb-run -a -s "-screen 0 1280x1024x24" tools/readme_screenshots.sh [path/to/ruttrack] [shapes]
# The home screen and a level at a tall phone's and a landscape window's size come first; with
# "shapes" only those are taken.
set -euo pipefail
cd "$(dirname "$0")/.."
BIN=${1:-build/release/src/app/ruttrack}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
shrink() { if command -v pngquant >/dev/null; then pngquant --force --skip-if-larger --quality 70-95 --output "$1" "$1" || true; fi; }

# shot NAME OUT FRAME SCRIPT [ARGS...]: a fresh install plays SCRIPT and OUT is frame FRAME.
shot() {
  local name=$1 out=$2 frame=$3 script=$4
  shift 4
  mkdir -p "$work/$name" "$(dirname "$out")"
  printf '%s\n' "$script" >"$work/$name.json"
  "$BIN" --data-dir "$work/$name" --debug-keys --script "$work/$name.json" --screenshot "$out" \
    --at-frame "$frame" "$@"
  shrink "$out"
  echo "wrote $out"
}

# The window shapes: a 19.5:9 phone and landscape, home with the banner and a level in play.
for size in 540x1170 1280x720; do
  shot "home_$size" "docs/shapes/home_$size.png" 300 '[]' --size "$size" --pref isMenuBtClicked=int:1 \
    --pref money=int:1500
  shot "level_$size" "docs/shapes/level_$size.png" 300 '[{"frame": 12, "click": "TapToStartButton"},
    {"frame": 20, "keyDown": "Up"}]' --size "$size"
done
[ "${2:-}" = shapes ] && exit 0

shot level docs/level.png 1700 '[]' --autopilot --pref scene=int:0 --pref gamelevel=int:1
shot win docs/win.png 220 '[{"frame": 12, "click": "TapToStartButton"}, {"frame": 100, "key": "P"}]'
shot league docs/league.png 760 '[{"frame": 12, "click": "TapToStartButton"}, {"frame": 100, "key": "P"},
  {"frame": 230, "click": "ContinueButton"}, {"frame": 330, "click": "TapToStartButton"},
  {"frame": 360, "click": "HomeButton"}, {"frame": 460, "click": "LeagueButton"}]'
shot crosspromo docs/crosspromo.png 300 '[]' --pref isMenuBtClicked=int:1 --pref money=int:1500
shot test_ad docs/services/test_ad.png 560 '[{"frame": 12, "click": "TapToStartButton"}, {"frame": 100, "key": "P"},
  {"frame": 480, "click": "MultiplierButton"}]'
shot banner docs/services/banner.png 500 '[{"frame": 12, "click": "TapToStartButton"},
  {"frame": 300, "click": "ResetButton"}]'
tools/garage_screenshots.sh "$BIN"
tools/level_screenshots.sh "$BIN"
