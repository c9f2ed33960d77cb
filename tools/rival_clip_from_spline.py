#!/usr/bin/env python3
"""Writes a rival drive for a level from its race spline, for levels that have no recorded drive yet.

For each level scene given, it samples the scene's SplineComputer as the engine does (centripetal
Catmull-Rom, straight continuations at open ends) at even distances for an average speed, with
the yaw following the path, and writes:

  clips/<Level>_ai_1.json                  the AnimationClip, one track "Car" (position, yaw)
  clips/<Level>_rival.json                 the AnimatorOverrideController, slot "ai_1" -> that clip
  templates/course/RivalCar_<Level>.json   the rival for the level's aiCarTransform: an Animator
                                           playing that controller and an AiController, around
                                           templates/course/RivalCar.json as its child "Car"

Positions are relative to the level's aiCarTransform, as a recording made under it would be, so
the car drives the course wherever that object stands; --lane shifts it to the path's right.

Run from the repository root:
  tools/rival_clip_from_spline.py [--speed 4.5] [--frame-rate 10] [--lane 3] scenes/Level1.json ...
"""
import argparse
import bisect
import json
import math
import os
import sys

TINY = 1e-6
SAMPLES_PER_SEGMENT = 256
TRACK_PATH = "Car"


class ToolError(Exception):
    pass


def add(a, b):
    return [a[0] + b[0], a[1] + b[1], a[2] + b[2]]


def sub(a, b):
    return [a[0] - b[0], a[1] - b[1], a[2] - b[2]]


def mul(a, s):
    return [a[0] * s, a[1] * s, a[2] * s]


def dist(a, b):
    return math.sqrt(sum((x - y) ** 2 for x, y in zip(a, b)))


def segments(points, closed):
    """Cubic coefficients (a, b, c, d) of each segment, p(u) = a u^3 + b u^2 + c u + d."""
    n = len(points)
    loop = closed and n >= 3
    out = []
    for i in range(n if loop else n - 1):
        p1, p2 = points[i], points[(i + 1) % n]
        p0 = points[(i - 1) % n] if loop or i > 0 else sub(mul(p1, 2), p2)
        p3 = points[(i + 2) % n] if loop or i + 2 < n else sub(mul(p2, 2), p1)
        d12 = math.sqrt(dist(p1, p2))
        if d12 < TINY:
            out.append(([0, 0, 0], [0, 0, 0], [0, 0, 0], p1))
            continue
        if dist(p0, p1) < TINY:
            p0 = sub(mul(p1, 2), p2)
        if dist(p2, p3) < TINY:
            p3 = sub(mul(p2, 2), p1)
        d01 = math.sqrt(dist(p0, p1))
        d23 = math.sqrt(dist(p2, p3))
        m1 = add(sub(p2, p1), mul(sub(mul(sub(p1, p0), 1 / d01), mul(sub(p2, p0), 1 / (d01 + d12))), d12))
        m2 = add(sub(p2, p1), mul(sub(mul(sub(p3, p2), 1 / d23), mul(sub(p3, p1), 1 / (d12 + d23))), d12))
        a = add(add(mul(sub(p1, p2), 2), m1), m2)
        b = sub(sub(mul(sub(p2, p1), 3), mul(m1, 2)), m2)
        out.append((a, b, m1, p1))
    return out


def point_on(seg, u):
    a, b, c, d = seg
    return [((a[k] * u + b[k]) * u + c[k]) * u + d[k] for k in range(3)]


def slope_on(seg, u):
    a, b, c, _ = seg
    return [(3 * a[k] * u + 2 * b[k]) * u + c[k] for k in range(3)]


class Path:
    """A spline walked by distance along it."""

    def __init__(self, points, closed):
        if len(points) < 2:
            raise ToolError("the race spline needs at least two points")
        self.segs = segments(points, closed)
        self.params = [0.0]  # segment index + u
        self.dists = [0.0]
        prev = point_on(self.segs[0], 0)
        for s, seg in enumerate(self.segs):
            for j in range(1, SAMPLES_PER_SEGMENT + 1):
                u = j / SAMPLES_PER_SEGMENT
                p = point_on(seg, u)
                self.params.append(s + u)
                self.dists.append(self.dists[-1] + dist(prev, p))
                prev = p
        self.length = self.dists[-1]
        if self.length < TINY:
            raise ToolError("the race spline has no length")

    def at(self, distance):
        """Position and yaw in degrees at a distance from the start."""
        distance = min(max(distance, 0.0), self.length)
        i = max(1, bisect.bisect_left(self.dists, distance))
        d0, d1 = self.dists[i - 1], self.dists[i]
        t = 0.0 if d1 - d0 < TINY else (distance - d0) / (d1 - d0)
        param = self.params[i - 1] + (self.params[i] - self.params[i - 1]) * t
        s = min(int(param), len(self.segs) - 1)
        u = param - s
        tangent = slope_on(self.segs[s], u)
        # Positive yaw turns forward (+z) toward right (+x).
        yaw = math.degrees(math.atan2(tangent[0], tangent[2]))
        return point_on(self.segs[s], u), yaw


def load_json(path):
    try:
        with open(path) as f:
            return json.load(f)
    except (OSError, json.JSONDecodeError) as e:
        raise ToolError(f"{path}: {e}")


def walk(objects, parents=()):
    for o in objects:
        chain = parents + (o,)
        yield o, chain
        yield from walk(o.get("children", []), chain)


def find_ref(objects, ref):
    """A scene reference as the loader resolves it: an id, a path of names from a root, a name."""
    all_objs = list(walk(objects))
    for o, chain in all_objs:
        if o.get("id") == ref:
            return chain
    if "/" in ref:
        names = ref.split("/")
        for o, chain in all_objs:
            if [c.get("name") for c in chain] == names:
                return chain
        raise ToolError(f"no object at path '{ref}'")
    hits = [chain for o, chain in all_objs if o.get("name") == ref]
    if len(hits) != 1:
        raise ToolError(f"'{ref}' names {len(hits)} objects")
    return hits[0]


def world_position(chain, what):
    pos = [0.0, 0.0, 0.0]
    for o in chain:
        if any(abs(v) > 1e-9 for v in o.get("rotation", [0, 0, 0])) or \
                any(abs(v - 1) > 1e-9 for v in o.get("scale", [1, 1, 1])):
            raise ToolError(f"{what}: '{o.get('name')}' is turned or scaled; only moved objects are supported")
        pos = add(pos, o.get("position", [0, 0, 0]))
    return pos


def component(chain, type_name):
    for c in chain[-1].get("components", []):
        if c.get("type") == type_name:
            return c
    return None


def level_parts(scene):
    objects = scene.get("objects", [])
    level = next((c for o, chain in walk(objects) for c in o.get("components", []) if c.get("type") == "Level"),
                 None)
    if level is None:
        raise ToolError("no Level component")
    splines = [chain for o, chain in walk(objects) if component(chain, "SplineComputer")]
    if not splines:
        raise ToolError("no SplineComputer")
    spline_chain = splines[0]
    spline = component(spline_chain, "SplineComputer")
    points = [list(map(float, p)) for p in spline.get("points", [])]
    if spline.get("space", "world") == "local":
        origin = world_position(spline_chain, "the race spline")
        points = [add(p, origin) for p in points]
    rival_root = [0.0, 0.0, 0.0]
    if level.get("aiCarTransform"):
        rival_root = world_position(find_ref(objects, level["aiCarTransform"]), "aiCarTransform")
    return Path(points, bool(spline.get("closed", False))), rival_root


def r(v, places):
    v = round(v, places)
    return 0 if v == 0 else v  # no "-0.0" in the files


def make_clip(path, rival_root, speed, frame_rate, lane):
    duration = path.length / speed
    frames = math.ceil(duration * frame_rate - 1e-9)
    position, rotation = [], []
    for i in range(frames + 1):
        t = min(i / frame_rate, duration)
        p, yaw = path.at(t * speed)
        right = [math.cos(math.radians(yaw)), 0.0, -math.sin(math.radians(yaw))]
        p = sub(add(p, mul(right, lane)), rival_root)
        position.append([r(t, 4), r(p[0], 3), r(p[1], 3), r(p[2], 3)])
        rotation.append([r(t, 4), 0, r(yaw, 2), 0])
    return {
        "type": "AnimationClip",
        "frameRate": frame_rate,
        "length": r(duration, 4),
        "tracks": [{"path": TRACK_PATH, "position": position, "rotation": rotation}],
    }


def encode(value, indent=0):
    """JSON with one key or point a line, so a regenerated drive diffs readably."""
    pad, inner = " " * indent, " " * (indent + 1)
    if isinstance(value, dict):
        items = [f"{inner}{json.dumps(k)}: {encode(v, indent + 1)}" for k, v in value.items()]
        return "{\n" + ",\n".join(items) + "\n" + pad + "}"
    if isinstance(value, list) and value and not all(isinstance(v, (int, float)) for v in value):
        return "[\n" + ",\n".join(inner + encode(v, indent + 1) for v in value) + "\n" + pad + "]"
    return json.dumps(value)


def dump(value, out_path):
    os.makedirs(os.path.dirname(out_path), exist_ok=True)
    with open(out_path, "w") as f:
        f.write(encode(value) + "\n")


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("scenes", nargs="+", help="level scenes, as asset paths (scenes/Level1.json)")
    ap.add_argument("--assets", default="assets", help="the assets folder (default: assets)")
    ap.add_argument("--speed", type=float, default=4.5, help="average speed in units a second (default 4.5)")
    ap.add_argument("--frame-rate", type=float, default=10, help="keys a second (default 10)")
    ap.add_argument("--lane", type=float, default=3, help="units to the right of the path (default 3)")
    args = ap.parse_args()
    if args.speed <= 0 or args.frame_rate <= 0:
        ap.error("--speed and --frame-rate must be above 0")

    failed = False
    for scene_path in args.scenes:
        level = os.path.splitext(os.path.basename(scene_path))[0]
        try:
            path, rival_root = level_parts(load_json(os.path.join(args.assets, scene_path)))
        except ToolError as e:
            print(f"{scene_path}: {e}", file=sys.stderr)
            failed = True
            continue
        clip_path = f"clips/{level}_ai_1.json"
        controller_path = f"clips/{level}_rival.json"
        template_path = f"templates/course/RivalCar_{level}.json"
        clip = make_clip(path, rival_root, args.speed, args.frame_rate, args.lane)
        dump(clip, os.path.join(args.assets, clip_path))
        dump({"type": "AnimatorOverrideController", "clips": [{"slot": "ai_1", "clip": clip_path}]},
             os.path.join(args.assets, controller_path))
        dump({
            "name": "RivalTruck",
            "components": [
                {"type": "Animator", "controller": controller_path, "slot": "ai_1"},
                {"type": "AiController", "mAnimator": "RivalTruck"},
            ],
            "children": [{"name": TRACK_PATH, "template": "templates/course/RivalCar.json"}],
        }, os.path.join(args.assets, template_path))
        print(f"{scene_path}: {path.length:.1f} units in {clip['length']:.1f} s -> {clip_path}, "
              f"{controller_path}, {template_path}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
