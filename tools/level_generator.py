#!/usr/bin/env python3
"""Makes course descriptions from a seed and a difficulty, and fits their fuel to the autopilot.

A generated description is a level like the hand-made ones (tools/level_builder.py turns it into a
scene): a race line that bends more and more often as the difficulty (0 to 1) grows, hills and
dips, drops beside the road, course objects of every kind each on its own curve (the difficulty at
which it first appears, and how many there are from there to the hardest), coins along the line
and, as a reward for risk, beside drops and rocks, breakables, and the rival. Everything comes from
the seed and the difficulty alone, except the fuel allowance: that is fitted in a second step, by
the release build's autopilot driving the built level, to leave a margin that narrows as the
difficulty grows, and is kept in the description. The same seed, difficulty and kept fuel give the
same description, byte for byte.

The generated levels, their seeds and difficulties are listed in tools/level_seeds.json.

Run from the repository root:
  tools/level_generator.py [--check]     write every listed level again (each keeps its fitted fuel);
                                         with --check write nothing and fail on any that differs
  tools/level_generator.py --fit [N ...] fit the fuel of the listed levels (all, or levels N ...)
                                         with the release build's autopilot (--binary PATH)
  tools/level_generator.py --search [N ...]  from each listed seed up, keep the first whose level the
                                         autopilot wins at three frame rates (rewrites the seeds file)
  tools/level_generator.py --show SEED DIFFICULTY   print one description, unfitted
"""
import argparse
import json
import math
import os
import random
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import level_builder as lb  # noqa: E402

SEEDS = "tools/level_seeds.json"
BINARY = "build/release/src/app/ruttrack"

# Each kind of course object: the difficulty at which it first appears, and how many a level has
# there and at the hardest. The slow ones (mud, water, sand) stay few, so no level drags.
KIND_CURVES = {
    "log": (0.0, 1, 3),
    "barrel": (0.0, 1, 3),
    "mud": (0.0, 1, 1.6),
    "water": (0.05, 1, 1.6),
    "ramp": (0.1, 1, 2),
    "slippery": (0.2, 1, 2),
    "bag": (0.25, 1, 2),
    "rock": (0.3, 1, 3),
    "desert": (0.4, 1, 1.6),
    "shaking": (0.45, 1, 2),
}
# Drops beside the road come in at this difficulty; from the second figure on they may fall away
# on both sides.
DROPS_FROM, BOTH_SIDES_FROM = 0.35, 0.65
# What a metre of course and each slow object costs the autopilot, in seconds, for the length a
# level can have within its time.
SECONDS_PER_METRE = 0.21
SLOW = {"mud": 5.0, "water": 4.0, "desert": 2.0, "slippery": 1.0, "shaking": 2.0, "ramp": 0.5}
TIME_BUDGET = 76.0
# The share of the fuel the autopilot's drive uses: the margin narrows with the difficulty.
SHARE_EASY, SHARE_HARD = 0.74, 0.89
# Where the line runs straight: a bend's heading change over this stretch stays under the figure.
STRAIGHT_STRETCH, STRAIGHT_DEGREES = 14.0, 16.0
# Course objects keep this far apart along the line (less on the harder levels), and from a
# drop's ends.
SPACING = 13.0
RAMP_CLEAR = 26.0  # a ramp's run-up and landing, free of every other object
DROP_EDGE = 6.0  # where a generated drop's ground starts to fall, from the line
GROUNDS = ["#74904a", "#86945a", "#9c8a6a", "#7f9a52", "#a48a5e", "#6f8a4e", "#94875f", "#8a9a58"]
ROADS = ["#d6bd85", "#8f7354", "#5a4330", "#b89868", "#7a5c3e", "#c4a574"]


class Rng:
    """Only random() of the standard generator, whose sequence for a seed is the same everywhere."""

    def __init__(self, seed):
        self.r = random.Random(seed)

    def uniform(self, a, b):
        return a + (b - a) * self.r.random()

    def chance(self, p):
        return self.r.random() < p

    def pick(self, items):
        return items[min(len(items) - 1, int(self.r.random() * len(items)))]

    def shuffle(self, items):
        for i in range(len(items) - 1, 0, -1):
            j = min(i, int(self.r.random() * (i + 1)))
            items[i], items[j] = items[j], items[i]


def r1(v):
    return lb.rnd(v, 1)


def count_of(kind, d, rng):
    first, at_first, at_hardest = KIND_CURVES[kind]
    if d < first:
        return 0
    share = (d - first) / (1 - first) if first < 1 else 1
    return int(math.floor(at_first + (at_hardest - at_first) * share + rng.uniform(0, 0.99)))


def race_line(d, rng, length):
    """Control points: a straight start, then bends and straights in turn, the bends swinging wider
    and shorter as the difficulty grows (the straights carry the hills, drops and jumps), and a
    straight run into the finish."""
    first = r1(rng.uniform(40, 50))
    swing = 16 + 12 * d
    bend = 52 - 14 * d
    straight = 46 - 14 * d
    pts = [[0.0, 0.0], [0.0, first]]
    z, x, side = first, 0.0, 1 if rng.chance(0.5) else -1
    while z + bend + straight + 20 < length:
        z += bend * rng.uniform(0.9, 1.1)
        target = side * swing * rng.uniform(0.8, 1.0)
        # The bend's sideways step stays within what the autopilot can take at its pace.
        x += max(-0.6 * bend, min(0.6 * bend, target - x))
        pts.append([r1(x), r1(z)])
        z += straight * rng.uniform(0.9, 1.1)
        pts.append([r1(x), r1(z)])
        side = -side
    pts[-1][1] = r1(max(z, length - 2))
    return pts


def frange(a, e, step):
    n = max(1, int(math.ceil((e - a) / step)))
    return [a + (e - a) * k / n for k in range(n + 1)]


def straight_at(course, s):
    a = course.at(max(0.0, s - STRAIGHT_STRETCH / 2))[2]
    b = course.at(min(course.length, s + STRAIGHT_STRETCH / 2))[2]
    return abs((b - a + 180) % 360 - 180) < STRAIGHT_DEGREES


def generate(seed, difficulty, number, fuel=None):
    d = min(1.0, max(0.0, float(difficulty)))
    rng = Rng(seed * 1000003 + int(round(d * 1000)))
    kinds = {k: count_of(k, d, rng) for k in KIND_CURVES}
    slow = sum(SLOW.get(k, 0.0) * n for k, n in kinds.items())
    # Longer as the difficulty grows, within the time a level may take.
    length = min(220 + 110 * d, (TIME_BUDGET - slow) / SECONDS_PER_METRE) * rng.uniform(0.94, 1.0)
    course_pts = race_line(d, rng, length)
    course = lb.Course(course_pts)
    length = course.length

    def straight(a, e):
        return all(straight_at(course, x) for x in frange(a, e, 5.0))

    # Hills along the line, higher with the difficulty; a dip now and then on the harder ones. A
    # crest throws the truck up, so none stands on a bend.
    hills = []
    count = 1 + int(d * 2.2 + rng.uniform(0, 0.99))
    for k in range(count):
        for _ in range(12):
            at = length * (k + rng.uniform(0.2, 0.8)) / count
            half = rng.uniform(10, 14)
            if 25 < at < length - 25 and straight(at - half, at + half):
                height = rng.uniform(2.0, 3.0) + 1.5 * d
                if d > 0.5 and rng.chance(0.3):
                    height = -rng.uniform(1.0, 2.0)
                hills.append([r1(at), r1(half), r1(height)])
                break

    # Stretches of the line taken by drops, on straight ground away from the hills, then course
    # objects in slots between them.
    drops = []
    if d >= DROPS_FROM:
        for k in range(1 + (1 if d > 0.75 and rng.chance(0.6) else 0)):
            for _ in range(20):
                a = rng.uniform(40, length - 70)
                e = a + rng.uniform(26, 38)
                if all(e + SPACING < o[0] or a - SPACING > o[1] for o in drops) and straight(a, e) and \
                        all(h[0] + h[1] + 8 < a or h[0] - h[1] - 8 > e for h in hills):
                    side = "both" if d >= BOTH_SIDES_FROM and rng.chance(0.5) else rng.pick(["left", "right"])
                    drops.append([r1(a), r1(e), side, r1(rng.uniform(6, 6 + 3 * d))])
                    break
    drops.sort()

    def free(s, gap=SPACING):
        return all(s < a - gap or s > e + gap for a, e, _, _ in drops)

    spacing = SPACING - 4 * d
    slots = [s for s in [20.0 + k * spacing for k in range(int((length - 40) / spacing))] if free(s, 6.0)]
    wanted = [k for k, n in kinds.items() if k != "rock" for _ in range(n)]
    wanted.append("crate")
    rng.shuffle(wanted)
    place = []
    taken = []
    for kind in wanted:
        # A jump or a slide starts only where the line runs straight on; a jump lands clear of all.
        # Nor on a hill, where a wheel that cannot grip stops the truck.
        need_straight = kind in ("ramp", "slippery", "shaking", "water", "mud", "desert")
        choices = [x for x in slots if x not in taken and
                   (not need_straight or straight(x - 4, x + 10) and all(abs(x - h[0]) > h[1] + 6 for h in hills))
                   and all(abs(x - t) > RAMP_CLEAR for t, k in zip(taken, place) if k["kind"] == "ramp")]
        if kind == "ramp":
            choices = [x for x in choices if free(x, RAMP_CLEAR) and x + RAMP_CLEAR < length and
                       straight(x, x + RAMP_CLEAR) and all(abs(x - t) > RAMP_CLEAR for t in taken) and
                       all(abs(x - h[0]) > h[1] + 10 for h in hills)]
        if not choices:
            continue
        x = rng.pick(choices)
        taken.append(x)
        place.append({"kind": kind, "at": r1(x + rng.uniform(-2, 2))})
    # Rocks stand just off the road on the left (the rival runs on the right), where the line runs
    # straight and a truck that strays meets them.
    spots = [x for x in slots if x not in taken and straight(x - 6, x + 6) and
             all(abs(x - h[0]) > h[1] + 6 for h in hills) and free(x, 10.0)]
    rng.shuffle(spots)
    for x in spots[:kinds["rock"]]:
        taken.append(x)
        place.append({"kind": "rock", "at": r1(x), "offset": -r1(rng.uniform(7.5, 8.0))})
    # Breakables: trees beside the road, one now and then on it.
    for k in range(2 + int(rng.uniform(0, 2.99))):
        s = rng.uniform(15, length - 15)
        if free(s, 4.0):
            off = 0.0 if rng.chance(0.25) else rng.pick([-1, 1]) * rng.uniform(6, 8)
            place.append({"kind": "tree", "at": r1(s), "offset": r1(off)})

    # Coins: runs along the line, and beside drops and rocks, off the line, as a reward for risk.
    coins = []
    for k in range(4 + int(2 * d)):
        start = (length - 40) * (k + rng.uniform(0.1, 0.5)) / (4 + int(2 * d)) + 15
        for j in range(4):
            c = r1(start + 5 * j)
            if 0 < c < length - 3 and c not in coins:
                coins.append(c)
    for a, e, side, _ in drops:
        sign = 1 if side == "right" else -1
        for j in range(3):
            coins.append([r1(a + (e - a) * (j + 1) / 4), r1(sign * 3.5)])
    for item in place:
        if item["kind"] == "rock":
            coins.append([r1(max(1.0, item["at"] - 8)), r1(item["offset"] / 2)])
    coins.sort(key=lambda c: c if isinstance(c, float) else c[0])

    # The picture shows the newest kind of object on the level, as the autopilot comes up to it.
    newest = max((k for k, n in kinds.items() if n), key=lambda k: KIND_CURVES[k][0])
    shown = min([i["at"] for i in place if i["kind"] == newest], default=length / 3)
    desc = {
        "scene": f"scenes/Level{number}.json",
        "generated": {"seed": seed, "difficulty": lb.rnd(d, 3)},
        "fuel": fuel if fuel is not None else 0,
        "course": course_pts,
        "terrain": {"hills": sorted(hills), "drops": drops, "dropEdge": DROP_EDGE, "color": rng.pick(GROUNDS)},
        "road": {"color": rng.pick(ROADS)},
        "coins": coins,
        "place": sorted(place, key=lambda i: i["at"]),
        "screenshotAt": r1(max(5.0, shown * SECONDS_PER_METRE * 1.05 - 2)),
        "rival": {"template": f"templates/course/RivalCar_Level{number}.json",
                  "controller": f"clips/Level{number}_rival.json"},
    }
    return desc


def rival_files(number):
    """The rival's template and override set of a generated level, as the hand-made ones have."""
    template = {"name": "RivalTruck", "components": [
        {"type": "Animator", "controller": f"clips/Level{number}_rival.json", "slot": "ai_1"},
        {"type": "AiController", "mAnimator": "RivalTruck"}],
        "children": [{"name": "Car", "template": "templates/course/RivalCar.json"}]}
    override = {"type": "AnimatorOverrideController",
                "clips": [{"slot": "ai_1", "clip": f"clips/Level{number}_ai_1.json"}]}
    return {f"assets/templates/course/RivalCar_Level{number}.json": lb.dump(template),
            f"assets/clips/Level{number}_rival.json": lb.dump(override)}


def read_seeds():
    with open(SEEDS) as f:
        return json.load(f)["levels"]


def kept_fuel(number):
    try:
        with open(f"assets/levels/Level{number}.json") as f:
            return json.load(f).get("fuel")
    except (OSError, ValueError):
        return None


def regenerate(check, fuels=None):
    out = lb.Output(check)
    for entry in read_seeds():
        n = entry["level"]
        fuel = (fuels or {}).get(n, kept_fuel(n))
        desc = generate(entry["seed"], entry["difficulty"], n, fuel)
        out.write(f"assets/levels/Level{n}.json", lb.dump(desc))
        for path, text in rival_files(n).items():
            out.write(path, text)
        clip = f"assets/clips/Level{n}_ai_1.json"
        if not check and not os.path.exists(clip):
            # Until tools/record_rivals has recorded the rival, it stands at the start.
            out.write(clip, lb.dump({"type": "AnimationClip", "frameRate": 10, "length": 0.1, "tracks": [
                {"path": "Car", "position": [[0, 3.0, 0.5, 0.0]], "rotation": [[0, 0, 0, 0, 1]]}]}))
    return out


def autopilot_run(binary, number, fps=None):
    """The first run line of the autopilot on the level at its play position, as a dict."""
    with tempfile.TemporaryDirectory(prefix="level-fit-") as data:
        cmd = [binary, "--headless", "--autopilot", "--data-dir", data, "--seconds", "200",
               "--pref", f"scene=int:{number - 1}", "--pref", f"gamelevel=int:{number}"]
        if fps:
            cmd += ["--fps", str(fps)]
        run = subprocess.run(cmd, capture_output=True, text=True, timeout=600)
    m = re.search(r"run 1\s+(\S+)\s+(won|lost)\s+time ([\d.]+) s\s+fuel (\d+)%\s+coins (\d+)(?:\s+rival (\d+)/(\d+) m)?",
                  run.stdout)
    if not m:
        return None
    return {"scene": m.group(1), "won": m.group(2) == "won", "time": float(m.group(3)),
            "share": int(m.group(4)) / 100, "coins": int(m.group(5)),
            "rival": float(m.group(6) or 0), "course": float(m.group(7) or 0)}


def target_share(d):
    return SHARE_EASY + (SHARE_HARD - SHARE_EASY) * d


def build_levels():
    subprocess.run([sys.executable, "tools/level_builder.py"], check=True, stdout=subprocess.DEVNULL)


def fit(binary, numbers):
    """Fuel from the autopilot's own drive: a first drive on an allowance of 100 s reads the fuel it
    uses to the second, the allowance is set for the level's share, and a second drive checks it."""
    entries = {e["level"]: e for e in read_seeds()}
    numbers = numbers or sorted(entries)
    fuels = {n: 100 for n in numbers}
    regenerate(False, fuels)
    build_levels()
    report, bad = [], []
    for n in numbers:
        r = autopilot_run(binary, n)
        if not r or not r["won"]:
            bad.append(f"Level{n}: the autopilot did not win on a full tank ({r})")
            continue
        fuels[n] = int(math.ceil(r["share"] * 100 / target_share(entries[n]["difficulty"])))
    regenerate(False, fuels)
    build_levels()
    for n in numbers:
        r = autopilot_run(binary, n)
        line = f"Level{n}: fuel {fuels[n]} s, " + (
            f"{'won' if r['won'] else 'lost'} in {r['time']} s on {round(r['share'] * 100)}% of it" if r else "no run")
        report.append(line)
        if not r or not r["won"] or not 0.70 <= r["share"] <= 0.92:
            bad.append(line)
    print("\n".join(report))
    if bad:
        sys.exit("level_generator: not fitted:\n  " + "\n  ".join(bad))


# The frame rates a seed's level is tried at: the game's own, and two that step the physics
# differently against the input, so a level kept is won by more than one exact drive.
SEARCH_FPS = [None, 50, 30]
SEARCH_TRIES = 20
SEARCH_MAX_TIME = 84.0


def search(binary, numbers):
    """For each level, the first seed from the listed one up whose level the autopilot wins at every
    frame rate of SEARCH_FPS within SEARCH_MAX_TIME; the seeds file is rewritten with them."""
    entries = read_seeds()
    for entry in entries:
        n = entry["level"]
        if numbers and n not in numbers:
            continue
        for seed in range(entry["seed"], entry["seed"] + SEARCH_TRIES):
            desc = generate(seed, entry["difficulty"], n, 100)
            path = f"assets/levels/Level{n}.json"
            lb.Output(False).write(path, lb.dump(desc))
            subprocess.run([sys.executable, "tools/level_builder.py", path], check=True, stdout=subprocess.DEVNULL)
            runs = [autopilot_run(binary, n, fps) for fps in SEARCH_FPS]
            ok = all(r and r["won"] and r["time"] <= SEARCH_MAX_TIME for r in runs)
            print(f"Level{n} seed {seed}: " + ", ".join(
                f"{'won' if r['won'] else 'lost'} {r['time']} s" if r else "no run" for r in runs), flush=True)
            if ok:
                entry["seed"] = seed
                break
        else:
            print(f"Level{n}: no seed from {entry['seed']} on is won at every frame rate; kept {entry['seed']}")
        with open(SEEDS + ".tmp", "w") as f:
            f.write(seeds_text(entries))
        os.replace(SEEDS + ".tmp", SEEDS)


def seeds_text(entries):
    rows = [json.dumps(e) for e in entries]
    return '{\n "levels": [\n  ' + ",\n  ".join(rows) + "\n ]\n}\n"


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--check", action="store_true")
    ap.add_argument("--fit", nargs="*", type=int, metavar="N")
    ap.add_argument("--show", nargs=2, metavar=("SEED", "DIFFICULTY"))
    ap.add_argument("--search", nargs="*", type=int, metavar="N")
    ap.add_argument("--binary", default=BINARY)
    args = ap.parse_args()
    if args.show:
        sys.stdout.write(lb.dump(generate(int(args.show[0]), float(args.show[1]), 0)))
    elif args.search is not None:
        search(args.binary, args.search)
    elif args.fit is not None:
        fit(args.binary, args.fit)
    else:
        out = regenerate(args.check)
        if args.check:
            if out.stale:
                sys.exit("out of date (run tools/level_generator.py): " + ", ".join(out.stale))
            print(f"all {len(read_seeds())} generated levels up to date")
        else:
            print(f"wrote {len(read_seeds())} generated levels")


if __name__ == "__main__":
    main()
