#!/usr/bin/env python3
"""Builds level scenes from compact course descriptions.

A description (assets/levels/<Level>.json) gives the race line as control points on the ground
("course": [[x, z], ...]; the course starts at the first and ends at the last), the terrain around
it (hills and dips along the line, banks either side, stretches where the ground falls away beside
the road), its look, the fuel allowance, the coins, the rival, and the course objects (hazards,
breakables, ramps) placed by distance along the line and offset across it. The builder writes:

  the level scene (the description's "scene"): the Level, the race spline, the start, the finish
  with its Target, "me", the rival, the terrain, the road strip, the follow camera, the coins, the
  course objects, and fail volumes at the bottom of every drop; ground beyond the shaped terrain out
  to the follow camera's far plane, and the world's edges: invisible fail volumes a little inside
  the terrain's border on every side and under the lowest ground, so a car that leaves the course
  ends its run at once;
  scenes/build.json and catalogues/levels.json: the home scene, then every described level in the
  order of its number.

Everything placed along the line is measured on the same centripetal Catmull-Rom curve the game's
spline uses, so a distance in a description is a distance on the course. Rebuilding gives the same
files.

Run from the repository root: tools/level_builder.py [--check] [assets/levels/Level1.json ...]
With --check it writes nothing and fails, naming them, if any written file differs from its
description's output.
"""
import bisect
import glob
import json
import math
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from rival_clip_from_spline import Path, ToolError  # noqa: E402  (the engine's curve, shared)

HOME_SCENE = "scenes/Home.json"

# Course object kinds and their templates. Each template's own +z runs along the course.
KINDS = {
    "mud": "templates/course/MudStrip.json",
    "water": "templates/course/WaterStrip.json",
    "slippery": "templates/course/SlipperyPatch.json",
    "desert": "templates/course/DesertPatch.json",
    "shaking": "templates/course/ShakingPlatform.json",
    "quake": "templates/course/EarthquakeTrigger.json",
    "tree": "templates/course/Tree.json",
    "crate": "templates/course/Crate.json",
    "bag": "templates/course/HangingBag.json",
    "ramp": "templates/course/Ramp.json",
    # Obstacles on the bump layer: a log low enough to drive over, a rock to steer round, a barrel
    # to knock aside.
    "log": "templates/course/LowLog.json",
    "rock": "templates/course/Rock.json",
    "barrel": "templates/course/Barrel.json",
}

TERRAIN_DEFAULTS = {
    "margin": 40.0,     # ground beyond the course's extent on every side
    "spacing": 2.5,     # between height samples
    "bankStart": 10.0,  # flat ground either side of the line
    "bankSlope": 0.6,
    "bankMax": 14.0,
    "hills": [],        # [distance, half width, height]; a negative height is a dip
    "drops": [],        # [from, to, "left" | "right" | "both", depth]
    "dropEdge": 5.0,    # where a drop's ground starts to fall, from the line
    "color": "#c9a77a",
    "texture": "textures/dirt.png",
    "tile": 5.0,        # metres per texture repeat
}
ROAD_DEFAULTS = {"width": 7.0, "color": "#8f7354", "texture": "textures/dirt.png", "step": 2.0}

# A drop's wall falls this much per metre outwards, and its depth fades in and out over this
# distance along the line, so no wall stands across the road.
DROP_WALL = 2.5
DROP_FADE = 4.0
# Fail volumes at the bottom of a drop, in pieces of this length along the line.
FAIL_PIECE = 8.0
FAIL_TEMPLATE = "templates/course/FailArea.json"
FAIL_TEMPLATE_SIZE = 20.0  # the template's own box, x and z
# Across the line, a drop's fail volume reaches this far past its foot, over the pit's floor.
DROP_FAIL_WIDTH = 40.0
# Ground beyond the shaped terrain reaches the follow camera's far plane (templates/cameras).
FAR_GROUND = 600.0
# The world's edges stand this far inside the terrain's border, so a car leaving is still on the
# ground it sees; they are this thick and reach this far below the lowest and above the highest
# ground. The floor lies this far below the lowest ground.
EDGE_INSET = 5.0
EDGE_THICKNESS = 20.0
EDGE_BELOW, EDGE_ABOVE = 30.0, 60.0
FLOOR_BELOW = 6.0
# Fences: the template's panel length, how far beyond the road's edge they stand, how far from a
# course object or coin a panel keeps, and the stretches they run along (a negative distance
# counts back from the finish). A description's "fences" may change them; "runs": [] has none.
FENCE_TEMPLATE = "templates/course/Fence.json"
FENCE_PANEL = 6.0
FENCE_CLEAR = 4.0
RIVAL_CLEAR = 2.5  # from the rival's path: half its width and some
FENCE_DEFAULTS = {"margin": 2.5, "runs": [[3, 21], [-21, -3]]}
# The banks' fail volumes: along both sides of the line, `offset` metres from it (a truck driven off
# the road's edge at a right angle meets them within two seconds), in pieces of `piece` metres
# along it, `thickness` across, from below the lowest ground to well above the highest. A piece's
# inner face keeps `clear` metres from the autopilot's drive and the rival's (their recorded clip),
# so neither ever comes near one; a piece that would reach over the line elsewhere (inside a tight
# bend) is made thinner, or left out. They run from behind the start to past the finish. A
# description's "bankFail" may change any of these; "offset": 0 lays none.
BANK_FAIL_DEFAULTS = {"offset": 13.0, "piece": 6.0, "thickness": 4.0, "clear": 4.0, "before": 20.0,
                      "after": 20.0}
BANK_FAIL_BELOW, BANK_FAIL_ABOVE = 25.0, 40.0
# Hills this high or more throw the truck: from the hill's foot to this far past it the banks' fail
# volumes stand this much further out, and more for each metre higher.
CREST_HEIGHT, CREST_RUN, CREST_ROOM, CREST_ROOM_PER_METRE = 3.0, 30.0, 4.0, 2.0
# A bend sharper than this many degrees over the last stretch of line puts them further out too.
BEND_RUN, BEND_FREE, BEND_ROOM_PER_DEGREE, BEND_ROOM_MAX = 30.0, 20.0, 0.1, 3.0


class BuildError(Exception):
    pass


def dump(d):
    # Objects indented, lists of numbers on one line, as the other content files are written.
    s = json.dumps(d, indent=1)
    return re.sub(r"\[\s*(-?[\d.eE+-]+(?:,\s*-?[\d.eE+-]+)*)\s*\]",
                  lambda m: "[" + ", ".join(x.strip() for x in m.group(1).split(",")) + "]", s) + "\n"


def rnd(v, places=3):
    v = round(v, places)
    return 0.0 if v == 0 else v


class Course:
    """The race line on the ground: distances along it, and the nearest point to any place."""

    STEP = 1.0
    BEYOND = 80.0

    def __init__(self, points):
        if len(points) < 2 or any(len(p) != 2 for p in points):
            raise BuildError('"course" needs at least two [x, z] points')
        self.path = Path([[float(x), 0.0, float(z)] for x, z in points], False)
        self.length = self.path.length
        n = max(2, int(math.ceil(self.length / self.STEP)) + 1)
        # The line goes on straight beyond both ends, so the ground behind the start and past the
        # finish keeps the course's banks.
        ext = int(self.BEYOND / self.STEP)
        self.dist = [self.length * i / (n - 1) for i in range(n)]
        self.dist = [-self.STEP * k for k in range(ext, 0, -1)] + self.dist + \
                    [self.length + self.STEP * k for k in range(1, ext + 1)]
        self.xz = []
        for d in self.dist:
            x, z, _ = self.at(d)
            self.xz.append((x, z))

    def at(self, s):
        """(x, z, yaw degrees) at distance s, straight on beyond either end."""
        p, yaw = self.path.at(min(max(s, 0.0), self.length))
        over = s - self.length if s > self.length else min(s, 0.0)
        a = math.radians(yaw)
        return p[0] + math.sin(a) * over, p[2] + math.cos(a) * over, yaw

    def place(self, s, offset):
        """A point `offset` metres to the right of the line at distance s, and the line's yaw."""
        x, z, yaw = self.at(s)
        a = math.radians(yaw)
        return x + math.cos(a) * offset, z - math.sin(a) * offset, yaw

    def nearest(self, x, z):
        """(distance along, signed offset: right positive) of the line's nearest point."""
        best, bi = None, 0
        for i, (px, pz) in enumerate(self.xz):
            d = (px - x) ** 2 + (pz - z) ** 2
            if best is None or d < best:
                best, bi = d, i
        # Refine on the neighbouring polyline pieces.
        bs, bo, bd = self.dist[bi], 0.0, None
        for j in (bi - 1, bi):
            if j < 0 or j + 1 >= len(self.xz):
                continue
            (ax, az), (cx, cz) = self.xz[j], self.xz[j + 1]
            sx, sz = cx - ax, cz - az
            ll = sx * sx + sz * sz
            t = 0.0 if ll == 0 else max(0.0, min(1.0, ((x - ax) * sx + (z - az) * sz) / ll))
            qx, qz = ax + sx * t, az + sz * t
            d = (x - qx) ** 2 + (z - qz) ** 2
            if bd is None or d < bd:
                seg = math.sqrt(ll)
                # Right of a heading (sx, sz) is (sz, -sx).
                side = 0.0 if seg == 0 else ((x - qx) * sz - (z - qz) * sx) / seg
                bd, bs = d, self.dist[j] + (self.dist[j + 1] - self.dist[j]) * t
                bo = math.copysign(math.sqrt(d), side) if side else 0.0
        if bd is None:
            bo = math.sqrt(best)
        return bs, bo


def hill_height(hills, s):
    h = 0.0
    for at, half, height in hills:
        d = (s - at) / half
        if abs(d) < 1:
            h += height * (0.5 + 0.5 * math.cos(math.pi * d))
    return h


def drop_depth(t, s, offset):
    """How far the ground falls at this place, from the drops beside the line."""
    deepest = 0.0
    for start, end, side, depth in t["drops"]:
        if side == "left" and offset > 0 or side == "right" and offset < 0:
            continue
        fade = min(1.0, max(0.0, min(s - start, end - s) / DROP_FADE + 1.0))
        if fade <= 0:
            continue
        fall = min(depth, max(0.0, abs(offset) - t["dropEdge"]) * DROP_WALL)
        deepest = max(deepest, fall * fade)
    return deepest


def ground_height(t, course, x, z):
    s, offset = course.nearest(x, z)
    base = hill_height(t["hills"], s)
    fall = drop_depth(t, s, offset)
    if fall > 0:
        return base - fall
    return base + min(t["bankMax"], max(0.0, abs(offset) - t["bankStart"]) * t["bankSlope"])


def line_height(t, s):
    """The ground's height on the line itself (and across the flat road)."""
    return hill_height(t["hills"], s)


def terrain(t, course):
    if "grid" in t:
        # A fixed layout: `width` across the start, from `margin`/2 behind it to as far past the
        # finish, in columns x rows samples.
        g = t["grid"]
        cols, rows = g["columns"], g["rows"]
        size_x, size_z = g["width"], course.length + g["margin"]
        x0, z0 = -size_x / 2, -g["margin"] / 2
    else:
        inside = [p for p, d in zip(course.xz, course.dist) if 0 <= d <= course.length]
        xs = [p[0] for p in inside]
        zs = [p[1] for p in inside]
        x0, x1 = min(xs) - t["margin"], max(xs) + t["margin"]
        z0, z1 = min(zs) - t["margin"], max(zs) + t["margin"]
        cols = int(math.ceil((x1 - x0) / t["spacing"])) + 1
        rows = int(math.ceil((z1 - z0) / t["spacing"])) + 1
        size_x, size_z = (cols - 1) * t["spacing"], (rows - 1) * t["spacing"]
    heights = []
    for r in range(rows):
        z = z0 + size_z * r / (rows - 1)
        for c in range(cols):
            x = x0 + size_x * c / (cols - 1)
            heights.append(rnd(ground_height(t, course, x, z)))
    repeat = [rnd(size_x / t["tile"], 2), rnd(size_z / t["tile"], 2)]
    collider = {"type": "TerrainCollider", "columns": cols, "rows": rows, "heights": heights,
                "size": [size_x, size_z], "heightScale": 1}
    look = {"type": "TerrainRenderer", "heights": heights, "columns": cols, "rows": rows,
            "size": [size_x, size_z], "heightScale": 1, "textureRepeat": repeat,
            "material": {"color": t["color"], "texture": t["texture"]}}
    ground = {"name": "Ground", "position": [rnd(x0), 0, rnd(z0)], "components": [collider, look]}
    return ground, Grid(rnd(x0), rnd(z0), size_x, size_z, cols, rows, heights)


class Grid:
    """The shaped terrain's samples: rows along +z from z0, columns along +x from x0."""

    def __init__(self, x0, z0, size_x, size_z, cols, rows, heights):
        self.x0, self.z0, self.size_x, self.size_z = x0, z0, size_x, size_z
        self.x1, self.z1 = x0 + size_x, z0 + size_z
        self.cols, self.rows, self.heights = cols, rows, heights

    def h(self, r, c):
        return self.heights[r * self.cols + c]


def ground_piece(name, t, x, z, size_x, size_z, cols, rows, heights):
    repeat = [rnd(size_x / t["tile"], 2), rnd(size_z / t["tile"], 2)]
    return {"name": name, "position": [rnd(x), 0, rnd(z)], "components": [
        {"type": "TerrainCollider", "columns": cols, "rows": rows, "heights": heights,
         "size": [rnd(size_x), rnd(size_z)], "heightScale": 1},
        {"type": "TerrainRenderer", "heights": heights, "columns": cols, "rows": rows,
         "size": [rnd(size_x), rnd(size_z)], "heightScale": 1, "textureRepeat": repeat,
         "material": {"color": t["color"], "texture": t["texture"]}}]}


def far_ground(t, g):
    """The terrain's border drawn straight out to the far plane on every side, and the corners
    level with the terrain's own, so no edge of the world shows."""
    F = FAR_GROUND
    south = [g.h(0, c) for c in range(g.cols)]
    north = [g.h(g.rows - 1, c) for c in range(g.cols)]
    west = [g.h(r, 0) for r in range(g.rows)]
    east = [g.h(r, g.cols - 1) for r in range(g.rows)]
    pieces = [
        ground_piece("FarGroundSouth", t, g.x0, g.z0 - F, g.size_x, F, g.cols, 2, south + south),
        ground_piece("FarGroundNorth", t, g.x0, g.z1, g.size_x, F, g.cols, 2, north + north),
        ground_piece("FarGroundWest", t, g.x0 - F, g.z0, F, g.size_z, 2, g.rows, [h for v in west for h in (v, v)]),
        ground_piece("FarGroundEast", t, g.x1, g.z0, F, g.size_z, 2, g.rows, [h for v in east for h in (v, v)]),
    ]
    for name, x, z, h in (("SouthWest", g.x0 - F, g.z0 - F, g.h(0, 0)),
                          ("SouthEast", g.x1, g.z0 - F, g.h(0, g.cols - 1)),
                          ("NorthWest", g.x0 - F, g.z1, g.h(g.rows - 1, 0)),
                          ("NorthEast", g.x1, g.z1, g.h(g.rows - 1, g.cols - 1))):
        pieces.append(ground_piece("FarGround" + name, t, x, z, F, F, 2, 2, [h] * 4))
    return {"name": "FarGround", "components": [], "children": pieces}


def fail_box(name, center, size):
    # No renderer: the world's edges are not to be seen, only felt.
    return {"name": name, "position": [rnd(v) for v in center], "components": [
        {"type": "FailArea"}, {"type": "BoxCollider", "isTrigger": True, "size": [rnd(v) for v in size]}]}


def world_edges(g):
    """Fail volumes just inside the terrain's border on its four sides, and under all of it."""
    lo, hi = min(g.heights), max(g.heights)
    y0, y1 = lo - EDGE_BELOW, hi + EDGE_ABOVE
    cy, sy = (y0 + y1) / 2, y1 - y0
    T, i = EDGE_THICKNESS, EDGE_INSET
    wide_x, wide_z = g.size_x + 2 * T, g.size_z + 2 * T
    mid_x, mid_z = (g.x0 + g.x1) / 2, (g.z0 + g.z1) / 2
    floor = FAR_GROUND * 2 + max(g.size_x, g.size_z)
    return {"name": "WorldEdges", "components": [], "children": [
        fail_box("EdgeSouth", [mid_x, cy, g.z0 + i - T / 2], [wide_x, sy, T]),
        fail_box("EdgeNorth", [mid_x, cy, g.z1 - i + T / 2], [wide_x, sy, T]),
        fail_box("EdgeWest", [g.x0 + i - T / 2, cy, mid_z], [T, sy, wide_z]),
        fail_box("EdgeEast", [g.x1 - i + T / 2, cy, mid_z], [T, sy, wide_z]),
        fail_box("Floor", [mid_x, lo - FLOOR_BELOW - T / 2, mid_z], [floor, T, floor]),
    ]}


def playable_area(g):
    """(x0, z0, x1, z1) inside the world's edges, and the height of the floor."""
    return g.x0 + EDGE_INSET, g.z0 + EDGE_INSET, g.x1 - EDGE_INSET, g.z1 - EDGE_INSET, min(g.heights) - FLOOR_BELOW


def road(road_desc, t, course):
    n = max(2, int(math.ceil(course.length / road_desc["step"])) + 1)
    points = []
    for i in range(n):
        s = course.length * i / (n - 1)
        x, z, _ = course.at(s)
        points.append([rnd(x), rnd(line_height(t, s)), rnd(z)])
    return {"name": "Road", "components": [
        {"type": "RoadRenderer", "points": points, "width": road_desc["width"], "textureLength": 6,
         "lift": 0.06, "material": {"color": road_desc["color"], "texture": road_desc["texture"]}}]}


def spline(desc):
    # The game's spline through the description's own points, on the ground plane, so distances the
    # game measures along it are the ones the description gives.
    pts = [[rnd(float(x)), 0, rnd(float(z))] for x, z in desc["course"]]
    return {"name": "RaceSpline", "components": [{"type": "SplineComputer", "points": pts}]}


def start(t, course):
    x, z, yaw = course.at(0)
    o = {"name": "StartPoint", "position": [rnd(x), rnd(line_height(t, 0) + 0.5), rnd(z)], "components": []}
    if rnd(yaw, 2):
        o["rotation"] = [0, rnd(yaw, 2), 0]
    return o


def finish(t, course):
    # The trigger is the finish; the arch over the road and the chequered banner under its beam
    # are looks only. The banner is the marker the Target hides when the car arrives.
    x, z, yaw = course.at(course.length)
    return {"name": "Finish", "position": [rnd(x), rnd(line_height(t, course.length)), rnd(z)],
            "rotation": [0, rnd(yaw, 2), 0],
            "components": [{"type": "Target", "endParticle": "FinishBurst", "rendererObj": "FinishMarker"},
                           {"type": "BoxCollider", "isTrigger": True, "center": [0, 2, 0], "size": [30, 6, 2]}],
            "children": [{"name": "FinishArch",
                          "components": [{"type": "MeshRenderer", "model": "models/finish_arch.gltf",
                                          "material": {"color": "#ffffff"}}]},
                         {"name": "FinishMarker",
                          "components": [{"type": "MeshRenderer", "model": "models/finish_banner.gltf",
                                          "material": {"color": "#ffffff", "tint": "#ffffff"}}]},
                         {"name": "FinishBurst", "position": [0, 2, 0],
                          "components": [{"type": "ParticleSystem", "duration": 1.5}]}]}


def rival_track(desc):
    try:
        with open("assets/" + desc["rival"]["controller"]) as f:
            slots = json.load(f)["clips"]
        with open("assets/" + slots[0]["clip"]) as f:
            return json.load(f)["tracks"][0]
    except (OSError, KeyError, IndexError, ValueError):
        return {}


def rival_path(desc):
    """The rival's recorded drive as ground points, where its clip has been recorded already
    (tools/record_rivals drives the built level; fences change nothing it meets)."""
    base = desc["rival"].get("position", [0, 0, 0])
    return [(base[0] + k[1], base[2] + k[3]) for k in rival_track(desc).get("position", [])]


def autopilot_path(desc, lane=3.0):
    """The autopilot's own drive, which the rival's clip is: tools/record_rivals moved it `lane`
    units to the right of the car's heading at every key, so this moves it back."""
    track = rival_track(desc)
    base = desc["rival"].get("position", [0, 0, 0])
    turns = {round(k[0], 4): k[1:] for k in track.get("rotation", [])}
    out = []
    for k in track.get("position", []):
        q = turns.get(round(k[0], 4))
        if q is None or len(q) != 4:
            continue
        x, y, z, w = q
        rx, rz = 1 - 2 * (y * y + z * z), 2 * (x * z - y * w)
        n = math.hypot(rx, rz)
        if n > 1e-6:
            out.append((base[0] + k[1] - lane * rx / n, base[2] + k[3] - lane * rz / n))
    return out


def segment_distance(px, pz, x0, z0, x1, z1):
    sx, sz = x1 - x0, z1 - z0
    ll = sx * sx + sz * sz
    t = 0.0 if ll == 0 else max(0.0, min(1.0, ((px - x0) * sx + (pz - z0) * sz) / ll))
    return math.hypot(px - (x0 + sx * t), pz - (z0 + sz * t))


def fences(t, course, road_desc, desc):
    """Rail fences along both sides of the road after the start and before the finish, as looks
    only: no colliders, beyond the road's edge, and left out where the ground falls away into a
    drop, a course object or coin stands near, or the rival's recorded drive passes."""
    f = dict(FENCE_DEFAULTS, **desc.get("fences", {}))
    if not f["runs"]:
        return []
    offset = road_desc["width"] / 2 + f["margin"]
    runs = [[a if a >= 0 else course.length + a for a in run] for run in f["runs"]]
    taken = []
    for item in desc.get("place", []) + [{"at": c} if isinstance(c, (int, float)) else {"at": c[0], "offset": c[1]}
                                         for c in desc.get("coins", [])]:
        x, z, _ = course.place(item["at"], item.get("offset", 0.0))
        taken.append((x, z))
    rival = rival_path(desc)
    out = []
    for k, (a, b) in enumerate(runs):
        a, b = max(0.0, a), min(course.length, b)
        panels = int((b - a) // FENCE_PANEL)
        for sign in (-1, 1):
            for j in range(panels):
                s0, s1 = a + j * FENCE_PANEL, a + (j + 1) * FENCE_PANEL
                ends = [course.place(s, sign * offset) for s in (s0, s1)]
                if any(drop_depth(t, s, sign * offset) > 0 for s in (s0, (s0 + s1) / 2, s1)):
                    continue
                (x0, z0, _), (x1, z1, _) = ends
                mx, mz = (x0 + x1) / 2, (z0 + z1) / 2
                if any((px - mx) ** 2 + (pz - mz) ** 2 < FENCE_CLEAR ** 2 for px, pz in taken):
                    continue
                # The rival has no colliders and would drive through a fence in its way.
                if any(segment_distance(px, pz, x0, z0, x1, z1) < RIVAL_CLEAR for px, pz in rival):
                    continue
                h0, h1 = ground_height(t, course, x0, z0), ground_height(t, course, x1, z1)
                length = math.hypot(x1 - x0, z1 - z0)
                yaw = math.degrees(math.atan2(x1 - x0, z1 - z0))
                pitch = -math.degrees(math.atan2(h1 - h0, length))
                o = {"name": f"Fence{k + 1}{'L' if sign < 0 else 'R'}{j + 1}", "template": FENCE_TEMPLATE,
                     "position": [rnd(mx, 2), rnd((h0 + h1) / 2, 2), rnd(mz, 2)],
                     "rotation": [rnd(pitch, 2), rnd(yaw, 2), 0]}
                if abs(length - FENCE_PANEL) > 0.01:
                    o["scale"] = [1, 1, rnd(length / FENCE_PANEL)]
                out.append(o)
    return out


def placed(t, course, name, template, s, offset, extra_yaw=0.0, scale=None):
    x, z, yaw = course.place(s, offset)
    y = ground_height(t, course, x, z)
    o = {"name": name, "template": template, "position": [rnd(x, 2), rnd(y, 2), rnd(z, 2)]}
    if rnd(yaw + extra_yaw, 2):
        o["rotation"] = [0, rnd(yaw + extra_yaw, 2), 0]
    if scale:
        o["scale"] = scale
    return o


def fail_volumes(t, course):
    out = []
    for k, (start, end, side, depth) in enumerate(t["drops"]):
        sides = [-1, 1] if side == "both" else [-1 if side == "left" else 1]
        width = DROP_FAIL_WIDTH
        pieces = max(1, int(math.ceil((end - start) / FAIL_PIECE)))
        piece = (end - start) / pieces
        for sign in sides:
            for j in range(pieces):
                s = start + piece * (j + 0.5)
                offset = sign * (t["dropEdge"] + depth / DROP_WALL + width / 2)
                o = placed(t, course, f"DropFail{k + 1}{'L' if sign < 0 else 'R'}{j + 1}", FAIL_TEMPLATE, s,
                           offset, scale=[rnd(width / FAIL_TEMPLATE_SIZE), 1,
                                          rnd((piece + 1) / FAIL_TEMPLATE_SIZE)])
                o["position"][1] = rnd(line_height(t, s) - depth + 0.6, 2)
                out.append(o)
    return out


# A pit's looks: its walls in bands of earth over rock, and a floor of mud and fallen stones, in
# pieces of this length. Looks only: no colliders, so the ground and the fail volumes stay as they are.
PIT_PIECE = 8.0
# Tints over the dirt texture (itself a mid brown): topsoil, clay, rock, top down.
PIT_BANDS = [("#e0c8a8", 0.3), ("#ffe6c8", 0.35), ("#b8c0c8", 0.35)]
# The far wall faces the road and is drawn unlit, darker with depth, so the pit reads as deep even
# in the shadow of its near wall.
PIT_FAR_BANDS = [("#ffffff", 0.25), ("#d8ccc0", 0.3), ("#a8a0a0", 0.45)]
PIT_FLOOR = "#948474"
PIT_STONE = "#e8e8e8"
PIT_FLOOR_WIDTH = 14.0


def box(name, center, size, rotation, color, unlit=False):
    material = {"color": color, "texture": "textures/dirt.png"}
    if unlit:
        material["unlit"] = True
    return {"name": name, "position": [rnd(v, 2) for v in center], "rotation": [rnd(v, 2) for v in rotation],
            "scale": [rnd(v, 2) for v in size], "components": [{"type": "MeshRenderer", "primitive": "box",
                                                                "material": material}]}


def pit_looks(t, course):
    out = []
    for k, (start, end, side, depth) in enumerate(t["drops"]):
        sides = [-1, 1] if side == "both" else [-1 if side == "left" else 1]
        pieces = max(1, int(math.ceil((end - start) / PIT_PIECE)))
        piece = (end - start) / pieces
        run = depth / DROP_WALL
        slant = math.hypot(run, depth)
        for sign in sides:
            # The wall falls outwards: its face leans by this much from level, about the line's axis.
            roll = -sign * math.degrees(math.atan2(depth, run))
            tag = f"{k + 1}{'L' if sign < 0 else 'R'}"
            for j in range(pieces):
                s = start + piece * (j + 0.5)
                top = line_height(t, s)
                along = 0.0
                for b, (color, share) in enumerate(PIT_BANDS):
                    # The middle of this band down the slant, a little out from the ground's face.
                    mid = (along + share / 2) * slant
                    along += share
                    off = t["dropEdge"] + mid / slant * run + 0.25 * depth / slant
                    x, z, yaw = course.place(s, sign * off)
                    y = top - mid / slant * depth + 0.25 * run / slant
                    out.append(box(f"PitWall{tag}{j + 1}{'abc'[b]}", [x, y, z], [share * slant + 0.3, 0.2, piece + 0.4],
                                   [0, yaw, roll], color))
                foot = t["dropEdge"] + run
                x, z, yaw = course.place(s, sign * (foot + PIT_FLOOR_WIDTH / 2))
                out.append(box(f"PitFloor{tag}{j + 1}", [x, top - depth + 0.08, z], [PIT_FLOOR_WIDTH, 0.1, piece + 0.4],
                               [0, yaw, 0], PIT_FLOOR, unlit=True))
                # The far wall rises from the floor's outer edge back to the road's height, mirrored.
                along = 0.0
                for b, (color, share) in enumerate(PIT_FAR_BANDS):
                    mid = (along + share / 2) * slant
                    along += share
                    x, z, yaw = course.place(s, sign * (foot + PIT_FLOOR_WIDTH + run - mid / slant * run))
                    out.append(box(f"PitFarWall{tag}{j + 1}{'abc'[b]}", [x, top - mid / slant * depth, z],
                                   [share * slant + 0.3, 0.3, piece + 0.4], [0, yaw, -roll], color, unlit=True))
                # A fallen stone or two at the foot of the wall, placed by the piece's number.
                for n in range(1 + j % 2):
                    size = 0.8 + 0.5 * ((j * 7 + n * 3) % 4) / 3
                    x, z, yaw = course.place(s + (n - 0.5) * piece * 0.45, sign * (t["dropEdge"] + run + 1.2 + 2.5 * n))
                    out.append(box(f"PitStone{tag}{j + 1}{'ab'[n]}", [x, top - depth + size * 0.35, z],
                                   [size, size * 0.7, size * 1.2], [8 * n, yaw + 25 * (j % 3), 6], PIT_STONE))
    return out


def crest_room(hills, s):
    """How much further out the banks' fail volumes stand at s: over a high hill and for a stretch
    past it, where a truck landing from the crest runs wide before it finds the line again."""
    room = 0.0
    for at, half, height in hills:
        if height >= CREST_HEIGHT and at - half <= s <= at + half + CREST_RUN:
            room = max(room, CREST_ROOM + CREST_ROOM_PER_METRE * (height - CREST_HEIGHT))
    return room


def bend_room(course, s):
    """How much further out the banks' fail volumes stand at s: coming out of a sharp bend, where a
    truck swings wide of the line."""
    turned = abs((course.at(s)[2] - course.at(s - BEND_RUN)[2] + 180) % 360 - 180)
    return min(BEND_ROOM_MAX, max(0.0, turned - BEND_FREE) * BEND_ROOM_PER_DEGREE)


def bank_fail_volumes(t, course, desc):
    """Fail volumes along the banks either side of the line, so a truck that leaves the road ends
    its run within a few metres; each piece keeps clear of the line itself and of both recorded
    drives."""
    b = dict(BANK_FAIL_DEFAULTS, **desc.get("bankFail", {}))
    if b["offset"] <= 0:
        return []
    drives = autopilot_path(desc) + rival_path(desc)
    # The line's own samples guard the inside of bends; the drives, the piece's inner face.
    line = [p for p, d in zip(course.xz, course.dist) if -b["before"] <= d <= course.length + b["after"]]
    s0, s1 = -b["before"], course.length + b["after"]
    pieces = max(1, int(math.ceil((s1 - s0) / b["piece"])))
    piece = (s1 - s0) / pieces
    lo = min(line_height(t, s0 + piece * j) for j in range(pieces + 1)) - BANK_FAIL_BELOW - \
        max([d[3] for d in t["drops"]] + [0.0])
    hi = max(line_height(t, s0 + piece * j) for j in range(pieces + 1)) + t["bankMax"] + BANK_FAIL_ABOVE
    out = []
    for sign in (-1, 1):
        for j in range(pieces):
            a, e = s0 + piece * j, s0 + piece * (j + 1)
            mid = (a + e) / 2
            cx, cz, yaw = course.at(mid)
            ya = math.radians(yaw)
            # Along and right of this piece's own frame.
            fx, fz, rx, rz = math.sin(ya), math.cos(ya), math.cos(ya), -math.sin(ya)

            def local(px, pz):
                dx, dz = px - cx, pz - cz
                return dx * fx + dz * fz, (dx * rx + dz * rz) * sign

            inner = b["offset"] + max(crest_room(t["hills"], mid), bend_room(course, mid))
            half = piece / 2 + 0.5  # pieces overlap a little, so no gap opens on a bend's outside
            for px, pz in drives:
                u, v = local(px, pz)
                if abs(u) <= half + b["clear"] and v > 0:
                    inner = max(inner, v + b["clear"])
            thickness = b["thickness"]
            while thickness >= 1.0:
                if not any(abs(u) <= half + b["clear"] and inner - b["clear"] < v < inner + thickness + b["clear"]
                           for u, v in (local(px, pz) for px, pz in line + drives)):
                    break
                thickness /= 2
            if thickness < 1.0:
                continue
            off = sign * (inner + thickness / 2)
            x, z = cx + rx * off, cz + rz * off
            o = fail_box(f"BankFail{'L' if sign < 0 else 'R'}{j + 1}", [x, (lo + hi) / 2, z],
                         [thickness, hi - lo, 2 * half])
            if rnd(yaw, 2):
                o["rotation"] = [0, rnd(yaw, 2), 0]
            out.append(o)
    return [{"name": "BankFails", "components": [], "children": out}] if out else []


def build(desc):
    for key in ("scene", "course", "fuel", "rival"):
        if key not in desc:
            raise BuildError(f'missing "{key}"')
    t = dict(TERRAIN_DEFAULTS, **desc.get("terrain", {}))
    road_desc = dict(ROAD_DEFAULTS, **desc.get("road", {}))
    course = Course(desc["course"])
    for k, drop in enumerate(t["drops"]):
        if len(drop) != 4 or drop[2] not in ("left", "right", "both") or not drop[0] < drop[1] or drop[3] <= 0:
            raise BuildError(f'drop {k + 1}: expected [from, to, "left" | "right" | "both", depth], got {drop}')
    rival = desc["rival"]
    ground, grid = terrain(t, course)
    objects = [
        {"name": "Level", "components": [{"type": "Level", "startPos": "StartPoint", "finalPos": "Finish",
                                          "aiCarTransform": "RivalCar", "fuelTimeMax": desc["fuel"],
                                          "animatorOverrideController": rival["controller"]}]},
        spline(desc),
        start(t, course),
        finish(t, course),
        {"name": "me", "position": [0, 0, 11], "components": [{"type": "SplineProjector", "spline": "RaceSpline"}]},
        {"name": "RivalCar", "position": rival.get("position", [0, 0, 0]), "components": [],
         "children": [{"name": "RivalTruck", "template": rival["template"]}]},
        ground,
        far_ground(t, grid),
        world_edges(grid),
        road(road_desc, t, course),
        {"name": "FollowCamera", "template": "templates/cameras/FollowCamera.json"},
    ]
    for k, c in enumerate(desc.get("coins", [])):
        s, offset = (c, 0.0) if isinstance(c, (int, float)) else c
        if not 0 <= s <= course.length:
            raise BuildError(f"coin {k + 1} at {s} is off the course (0 to {course.length:.1f})")
        objects.append(placed(t, course, f"Coin{k + 1}", "templates/course/Coin.json", s, offset))
    counts = {}
    for k, item in enumerate(desc.get("place", [])):
        kind = item.get("kind")
        if kind not in KINDS:
            raise BuildError(f"place {k + 1}: unknown kind {kind!r} (one of {', '.join(sorted(KINDS))})")
        s = item["at"]
        if not 0 <= s <= course.length:
            raise BuildError(f"place {k + 1} ({kind}) at {s} is off the course (0 to {course.length:.1f})")
        counts[kind] = counts.get(kind, 0) + 1
        name = item.get("name", kind.capitalize() + str(counts[kind]))
        objects.append(placed(t, course, name, KINDS[kind], s, item.get("offset", 0.0), item.get("yaw", 0.0)))
    objects += fences(t, course, road_desc, desc)
    objects += fail_volumes(t, course)
    objects += bank_fail_volumes(t, course, desc)
    objects += pit_looks(t, course)
    objects += desc.get("objects", [])
    return {"objects": objects}, course


def level_number(path):
    m = re.search(r"(\d+)", os.path.basename(path))
    return int(m.group(1)) if m else 0


class Output:
    """Writes files, or with `check` only compares them with what is on disk."""

    def __init__(self, check):
        self.check = check
        self.stale = []

    def write(self, path, text):
        if self.check:
            try:
                with open(path) as f:
                    same = f.read() == text
            except OSError:
                same = False
            if not same:
                self.stale.append(path)
            return
        tmp = path + ".tmp"
        with open(tmp, "w") as f:
            f.write(text)
        os.replace(tmp, path)


def write_order(out, descs):
    scenes = [d["scene"] for d in descs]
    out.write("assets/scenes/build.json", dump({"scenes": [HOME_SCENE] + scenes}))
    levels = [{"uniqueID": f"level-{i + 1}", "sceneAsset": {"m_ScenePath": s}} for i, s in enumerate(scenes)]
    out.write("assets/catalogues/levels.json", dump({"type": "LevelContainer", "levels": levels}))


def main(args):
    check = "--check" in args
    paths = [a for a in args if a != "--check"]
    out = Output(check)
    every = sorted(glob.glob("assets/levels/*.json"), key=level_number)
    descs = []
    for p in every:
        try:
            with open(p) as f:
                descs.append(json.load(f))
        except json.JSONDecodeError as e:
            sys.exit(f"{p}: {e}")
    for p, desc in zip(every, descs):
        if paths and os.path.normpath(p) not in map(os.path.normpath, paths):
            continue
        try:
            scene, course = build(desc)
        except (BuildError, ToolError, KeyError, ValueError, TypeError) as e:
            sys.exit(f"{p}: {e}")
        target = "assets/" + desc["scene"]
        out.write(target, dump(scene))
        if not check:
            print(f"wrote {target}: course {course.length:.0f} m, {len(desc.get('coins', []))} coins, "
                  f"{len(desc.get('place', []))} course objects, fuel {desc['fuel']} s")
    write_order(out, descs)
    if check:
        if out.stale:
            sys.exit("out of date (run tools/level_builder.py): " + ", ".join(out.stale))
        print(f"all {len(descs)} levels up to date")
    else:
        print(f"wrote assets/scenes/build.json and assets/catalogues/levels.json: {len(descs)} levels")


if __name__ == "__main__":
    main(sys.argv[1:])
