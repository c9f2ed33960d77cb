#!/usr/bin/env bash
# Takes a screenshot of every level of the play order a few seconds into an autopilot drive, for the
# README's levels page. Usage: tools/level_screenshots.sh [path/to/ruttrack] [out-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
BIN=${1:-build/release/src/app/ruttrack}
OUT=${2:-docs/levels}
mkdir -p "$OUT"
n=$(python3 -c 'import json; print(len(json.load(open("assets/scenes/build.json"))["scenes"]) - 1)')
for ((i = 0; i < n; i++)); do
  data=$(mktemp -d)
  "$BIN" --data-dir "$data" --autopilot --pref "scene=int:$i" --pref "gamelevel=int:$((i + 1))" \
    --screenshot "$OUT/Level$((i + 1)).png" --at-frame 420
  rm -rf "$data"
  echo "wrote $OUT/Level$((i + 1)).png"
done
