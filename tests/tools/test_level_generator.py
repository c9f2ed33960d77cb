"""The level generator: the same seed gives the same level, the difficulty shapes it, and the levels
kept in assets are what their seeds give, with every kind of hazard on at least three levels."""
import glob
import json
import math
import os
import subprocess
import sys
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tools"))
os.chdir(ROOT)
import level_builder as lb  # noqa: E402
import level_generator as lg  # noqa: E402

# The hazards a player must meet on several levels, as the descriptions name them.
HAZARDS = ["mud", "water", "slippery", "desert", "shaking", "bag", "ramp", "log", "rock", "barrel", "drops"]


def sharpest_bend(desc):
    course = lb.Course(desc["course"])
    return max(abs((course.at(s + 20)[2] - course.at(s)[2] + 180) % 360 - 180)
               for s in range(0, int(course.length) - 20, 5))


class Generator(unittest.TestCase):
    def test_a_seed_and_difficulty_give_the_same_description_and_other_seeds_another(self):
        a = lb.dump(lg.generate(7, 0.5, 30, 80))
        self.assertEqual(a, lb.dump(lg.generate(7, 0.5, 30, 80)))
        self.assertNotEqual(a, lb.dump(lg.generate(8, 0.5, 30, 80)))
        self.assertNotEqual(a, lb.dump(lg.generate(7, 0.6, 30, 80)))
        self.assertEqual(json.loads(a)["fuel"], 80, "the fitted fuel is kept as given")

    def test_what_it_makes_builds_and_keeps_within_the_course(self):
        for seed in range(5):
            for d in (0.0, 0.5, 1.0):
                desc = lg.generate(seed, d, 30, 80)
                with self.subTest(seed=seed, difficulty=d):
                    scene, course = lb.build(desc)
                    self.assertTrue(scene["objects"])
                    for item in desc["place"]:
                        self.assertLess(abs(item.get("offset", 0)), lb.BANK_FAIL_DEFAULTS["offset"] - 2,
                                        "every object stands on ground the truck can reach")
                    off_line = [c for c in desc["coins"] if isinstance(c, list)]
                    if desc["terrain"]["drops"]:
                        self.assertTrue(off_line, "coins beside a drop, for the risk")

    def test_the_line_bends_more_and_each_kind_comes_in_at_its_own_difficulty(self):
        easy = [sharpest_bend(lg.generate(s, 0.0, 30, 80)) for s in range(8)]
        hard = [sharpest_bend(lg.generate(s, 1.0, 30, 80)) for s in range(8)]
        self.assertGreater(sum(hard) / len(hard), sum(easy) / len(easy) + 5)
        for kind, (first, _, _) in lg.KIND_CURVES.items():
            with self.subTest(kind):
                rng = lg.Rng(1)
                if first > 0:
                    self.assertEqual(lg.count_of(kind, first - 0.01, rng), 0)
                self.assertGreaterEqual(lg.count_of(kind, first, rng), 1)
                self.assertGreaterEqual(lg.count_of(kind, 1.0, rng), lg.count_of(kind, first, lg.Rng(1)))
        self.assertFalse(lg.generate(3, lg.DROPS_FROM - 0.01, 30, 80)["terrain"]["drops"])
        self.assertGreater(lg.target_share(1.0), lg.target_share(0.0), "the fuel's margin narrows")


class KeptLevels(unittest.TestCase):
    def test_the_generated_levels_are_what_their_seeds_and_kept_fuel_give_byte_for_byte(self):
        run = subprocess.run([sys.executable, "tools/level_generator.py", "--check"], capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, run.stderr + run.stdout)
        seeds = lg.read_seeds()
        self.assertEqual([e["level"] for e in seeds], list(range(9, 25)))
        difficulties = [e["difficulty"] for e in seeds]
        self.assertEqual(difficulties, sorted(difficulties), "the hardest last")

    def test_every_hazard_is_on_at_least_three_levels(self):
        on = {h: [] for h in HAZARDS}
        for path in glob.glob("assets/levels/*.json"):
            with open(path) as f:
                desc = json.load(f)
            kinds = {item["kind"] for item in desc.get("place", [])}
            if desc.get("terrain", {}).get("drops"):
                kinds.add("drops")
            for h in HAZARDS:
                if h in kinds:
                    on[h].append(lb.level_number(path))
        for h, levels in on.items():
            with self.subTest(h):
                self.assertGreaterEqual(len(levels), 3, sorted(levels))


if __name__ == "__main__":
    unittest.main()
