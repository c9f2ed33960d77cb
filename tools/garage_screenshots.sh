#!/usr/bin/env bash
# Takes the README's garage pictures: the home screen in menu mode, the market and the wheel shop,
# each on a fresh data directory with 1500 coins, driven through the garage's named controls.
# Usage: tools/garage_screenshots.sh [path/to/ruttrack] [out-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
BIN=${1:-build/release/src/app/ruttrack}
OUT=${2:-docs/garage}
mkdir -p "$OUT"
# The pictures go into the repository: with pngquant (scripts/setup installs it) they are written in
# a palette of at most 256 colours, a third of the size or less.
shrink() { if command -v pngquant >/dev/null; then pngquant --force --skip-if-larger --quality 70-95 --output "$1" "$1" || true; fi; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
shot() {  # name, script
  echo "$2" > "$work/$1.json"
  "$BIN" --data-dir "$work/$1" --pref isMenuBtClicked=int:1 --pref money=int:1500 \
    --script "$work/$1.json" --screenshot "$OUT/$1.png" --at-frame 60
  shrink "$OUT/$1.png"
  echo "wrote $OUT/$1.png"
}
shot menu '[]'
shot market '[{"frame": 20, "click": "MarketButton"}, {"frame": 25, "click": "MarketCar2"},
              {"frame": 30, "click": "MarketVariant1"}]'
shot wheels '[{"frame": 20, "click": "WheelShopButton"}, {"frame": 30, "click": "Wheel3"}]'
