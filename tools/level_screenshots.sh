#!/usr/bin/env bash
# Takes a screenshot of every level of the play order during an autopilot drive, for the README's
# levels page: at the moment its description names ("screenshotAt", seconds into the drive; seven
# when it names none), so each picture shows the level's own ground and hazards.
# Usage: tools/level_screenshots.sh [path/to/ruttrack] [out-dir] [Level9 Level10 ...]
# (only the levels named, when any are)
set -euo pipefail
cd "$(dirname "$0")/.."
BIN=${1:-build/release/src/app/ruttrack}
OUT=${2:-docs/levels}
ONLY=" ${*:3} "
mkdir -p "$OUT"
# The pictures go into the repository: with pngquant (scripts/setup installs it) they are written in
# a palette of at most 256 colours, a third of the size or less.
shrink() { if command -v pngquant >/dev/null; then pngquant --force --skip-if-larger --quality 70-95 --output "$1" "$1" || true; fi; }
mapfile -t levels < <(python3 -c '
import json, os
for s in json.load(open("assets/scenes/build.json"))["scenes"][1:]:
    name = os.path.splitext(os.path.basename(s))[0]
    desc = "assets/levels/" + name + ".json"
    at = json.load(open(desc)).get("screenshotAt", 7) if os.path.exists(desc) else 7
    print(name, round(at * 60))
')
for ((i = 0; i < ${#levels[@]}; i++)); do
  read -r name frame <<<"${levels[$i]}"
  if [ "$ONLY" != "  " ] && [[ "$ONLY" != *" $name "* ]]; then continue; fi
  data=$(mktemp -d)
  "$BIN" --data-dir "$data" --autopilot --pref "scene=int:$i" --pref "gamelevel=int:$((i + 1))" \
    --screenshot "$OUT/$name.png" --at-frame "$frame"
  rm -rf "$data"
  shrink "$OUT/$name.png"
  echo "wrote $OUT/$name.png (frame $frame)"
done
