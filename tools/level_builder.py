#!/usr/bin/env python3
"""Builds level scenes from compact course descriptions.

A description (assets/levels/<Level>.json) gives the race length and spline, the terrain's hills and
banks and look, the fuel allowance, where coins stand along the line, the rival's drive and any
further objects (hazards, breakables, fail volumes) as template instances. The builder writes the
scene the game loads (the description's "scene"), with the terrain, the "me" marker, the finish with
its target, the rival and the follow camera. Rebuilding gives the same files.

Run from the repository root: tools/level_builder.py [assets/levels/Level1.json ...]
"""
import glob
import json
import math
import re
import sys


def dump(d):
    # Objects indented, lists of numbers on one line, as the other content files are written.
    s = json.dumps(d, indent=1)
    return re.sub(r"\[\s*(-?[\d.eE+-]+(?:,\s*-?[\d.eE+-]+)*)\s*\]",
                  lambda m: "[" + ", ".join(x.strip() for x in m.group(1).split(",")) + "]", s) + "\n"


def hill_height(hills, z):
    h = 0.0
    for zc, width, height in hills:
        d = (z - zc) / width
        if abs(d) < 1:
            h += height * (0.5 + 0.5 * math.cos(math.pi * d))
    return h


def terrain(desc):
    t = desc["terrain"]
    length = desc["length"]
    cols, rows = t["columns"], t["rows"]
    size_x, size_z = t["width"], length + t["margin"]
    z0 = -t["margin"] / 2
    heights = []
    for r in range(rows):
        z = z0 + size_z * r / (rows - 1)
        h = hill_height(t["hills"], z)
        for c in range(cols):
            x = -size_x / 2 + size_x * c / (cols - 1)
            # Banks either side keep the truck on the course.
            edge = max(0.0, abs(x) - t["bankStart"]) * t["bankSlope"]
            heights.append(round(h + edge, 3))
    collider = {"type": "TerrainCollider", "columns": cols, "rows": rows, "heights": heights,
                "size": [size_x, size_z], "heightScale": 1}
    look = {"type": "TerrainRenderer", "heights": heights, "columns": cols, "rows": rows,
            "size": [size_x, size_z], "heightScale": 1, "textureRepeat": t["textureRepeat"],
            "material": {"color": t["color"], "texture": t["texture"]}}
    return {"name": "Ground", "position": [-size_x / 2, 0, z0], "components": [collider, look]}


def finish(length):
    return {"name": "Finish", "position": [0, 0, length],
            "components": [{"type": "Target", "endParticle": "FinishBurst", "rendererObj": "FinishMarker"},
                           {"type": "BoxCollider", "isTrigger": True, "center": [0, 2, 0], "size": [30, 6, 2]}],
            "children": [{"name": "FinishMarker", "position": [0, 3.5, 0], "scale": [12, 1.2, 0.3],
                          "components": [{"type": "MeshRenderer", "primitive": "box",
                                          "material": {"color": "#f4f4f4", "tint": "#ffffff"}}]},
                         {"name": "FinishBurst", "position": [0, 2, 0],
                          "components": [{"type": "ParticleSystem", "duration": 1.5}]}]}


def build(desc):
    length = desc["length"]
    objects = [
        {"name": "Level", "components": [{"type": "Level", "startPos": "StartPoint", "finalPos": "Finish",
                                          "aiCarTransform": "RivalCar", "fuelTimeMax": desc["fuel"],
                                          "animatorOverrideController": desc["rival"]["controller"]}]},
        {"name": "RaceSpline", "components": [{"type": "SplineComputer", "points": desc["spline"]}]},
        {"name": "StartPoint", "position": [0, 0.5, 0], "components": []},
        finish(length),
        {"name": "me", "position": [0, 0, 11], "components": [{"type": "SplineProjector", "spline": "RaceSpline"}]},
        {"name": "RivalCar", "position": desc["rival"]["position"], "components": [],
         "children": [{"name": "RivalTruck", "template": desc["rival"]["template"]}]},
        terrain(desc),
        {"name": "FollowCamera", "template": "templates/cameras/FollowCamera.json"},
    ]
    for k, z in enumerate(desc["coins"]):
        objects.append({"name": f"Coin{k + 1}", "template": "templates/course/Coin.json",
                        "position": [0, round(hill_height(desc["terrain"]["hills"], z), 2), z]})
    objects += desc.get("objects", [])
    return {"objects": objects}


def main(paths):
    for p in paths or sorted(glob.glob("assets/levels/*.json")):
        with open(p) as f:
            desc = json.load(f)
        out = "assets/" + desc["scene"]
        with open(out, "w") as f:
            f.write(dump(build(desc)))
        print("wrote", out)


if __name__ == "__main__":
    main(sys.argv[1:])
