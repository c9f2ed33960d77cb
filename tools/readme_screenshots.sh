#!/usr/bin/env bash
# Retakes the README's pictures of the game's look: a level in play (Level 1 at its finish arch,
# during an autopilot drive), then the garage's and the eight levels' pictures through their own
# scripts. Usage: tools/readme_screenshots.sh [path/to/ruttrack]
set -euo pipefail
cd "$(dirname "$0")/.."
BIN=${1:-build/release/src/app/ruttrack}
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
"$BIN" --data-dir "$data" --autopilot --pref scene=int:0 --pref gamelevel=int:1 \
  --screenshot docs/level.png --at-frame 1700
if command -v pngquant >/dev/null; then pngquant --force --skip-if-larger --quality 70-95 --output docs/level.png docs/level.png || true; fi
echo "wrote docs/level.png"
tools/garage_screenshots.sh "$BIN"
tools/level_screenshots.sh "$BIN"
