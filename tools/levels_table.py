#!/usr/bin/env python3
"""Writes the README's levels table from the course descriptions and the autopilot's drives.

Drives every level with the autopilot (release build), each on its own, and puts each level's
course length, what stands on it, its coins and fuel beside how the autopilot's run went, so the
table cannot drift from the game. Only the table's rows are rewritten.

Run from the repository root:
  tools/levels_table.py [--binary PATH] [--readme README.md]
"""
import argparse
import glob
import json
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from level_builder import Course, level_number  # noqa: E402

HEADER = "| Level | Course | On the course | Coins | Fuel | Autopilot |"
# What a kind of course object is called in the table, alone and several.
WORDS = {
    "mud": ("mud", "mud"), "water": ("water", "water"), "slippery": ("slippery patch", "slippery patches"),
    "desert": ("sand patch", "sand patches"), "shaking": ("shaking platform", "shaking platforms"),
    "quake": ("earthquake", "earthquakes"), "tree": ("tree", "trees"), "crate": ("crate", "crates"),
    "bag": ("hanging bag", "hanging bags"), "ramp": ("ramp", "ramps"), "log": ("low log", "low logs"),
    "rock": ("rock", "rocks"), "barrel": ("barrel", "barrels"),
}
RUN_LINE = re.compile(r"run (\d+)\s+(\S+)\s+(won|lost)\s+time ([\d.]+) s\s+fuel (\d+)%\s+coins (\d+)")


def on_the_course(desc):
    t = desc.get("terrain", {})
    parts = []
    hills = [h for h in t.get("hills", []) if h[2] > 0]
    if hills:
        parts.append(f"{len(hills)} hill" + ("s" if len(hills) > 1 else ""))
    if t.get("drops"):
        parts.append("drops over fail areas")
    counts = {}
    for item in desc.get("place", []):
        counts[item["kind"]] = counts.get(item["kind"], 0) + 1
    for kind, n in counts.items():
        one, many = WORDS.get(kind, (kind, kind + "s"))
        parts.append(many if n > 1 else one)
    return ", ".join(parts)


def autopilot_runs(binary):
    """Each level of the play order driven by the autopilot on its own, at its play position and
    level number on a fresh install, as the tests drive it (a pass through all of them carries one
    run's state into the next)."""
    with open("assets/scenes/build.json") as f:
        scenes = [os.path.splitext(os.path.basename(p))[0] for p in json.load(f)["scenes"][1:]]
    print(f"driving the autopilot through {len(scenes)} levels ...", file=sys.stderr)
    runs = {}
    for i, scene in enumerate(scenes):
        with tempfile.TemporaryDirectory() as data:
            run = subprocess.run([binary, "--headless", "--autopilot", "--data-dir", data, "--seconds", "200",
                                  "--pref", f"scene=int:{i}", "--pref", f"gamelevel=int:{i + 1}"],
                                 capture_output=True, text=True, timeout=600)
        m = RUN_LINE.search(run.stdout)
        if m and m.group(2) == scene:
            runs[scene] = m
    return runs


def rows(runs):
    out = []
    for path in sorted(glob.glob("assets/levels/*.json"), key=level_number):
        with open(path) as f:
            desc = json.load(f)
        scene = os.path.splitext(os.path.basename(desc["scene"]))[0]
        length = Course(desc["course"]).length
        m = runs.get(scene)
        if not m:
            result = "not reached"
        elif m.group(3) == "won":
            result = f"won in {m.group(4)} s, {m.group(5)}% of the fuel, {m.group(6)} coins"
        else:
            result = f"lost after {m.group(4)} s"
        out.append(f"| {level_number(path)} | {length:.0f} m | {on_the_course(desc)} | {len(desc.get('coins', []))} | "
                   f"{desc['fuel']} s | {result} |")
    return out


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--binary", default="build/release/src/app/ruttrack")
    ap.add_argument("--readme", default="README.md")
    args = ap.parse_args()
    with open(args.readme) as f:
        lines = f.read().split("\n")
    if HEADER not in lines:
        sys.exit(f"{args.readme}: no levels table (a line {HEADER!r})")
    start = lines.index(HEADER) + 2  # past the header and its rule
    end = start
    while end < len(lines) and lines[end].startswith("|"):
        end += 1
    table = rows(autopilot_runs(args.binary))
    lines[start:end] = table
    tmp = args.readme + ".tmp"
    with open(tmp, "w") as f:
        f.write("\n".join(lines))
    os.replace(tmp, args.readme)
    print(f"wrote the levels table of {args.readme}: {len(table)} levels")


if __name__ == "__main__":
    main()
