"""The level builder: course geometry, the ground it shapes, its errors, and the files in assets."""
import copy
import glob
import json
import math
import os
import subprocess
import sys
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tools"))
import level_builder as lb  # noqa: E402

CURVED = [[0, 0], [0, 40], [20, 90], [20, 140]]
BASE = {
    "scene": "scenes/Test.json",
    "fuel": 40,
    "course": CURVED,
    "terrain": {"hills": [[60, 10, 2.0]], "drops": [[95, 125, "left", 6]]},
    "coins": [10, [30, 1.5]],
    "place": [{"kind": "mud", "at": 50}, {"kind": "tree", "at": 80, "offset": 7}],
    "rival": {"template": "templates/course/RivalCar_Level1.json", "controller": "clips/Level1_rival.json"},
}


def named(scene, name):
    return next(o for o in scene["objects"] if o["name"] == name)


class CourseGeometry(unittest.TestCase):
    def test_nearest_point_gives_the_distance_along_and_the_side(self):
        course = lb.Course(CURVED)
        for s in (5.0, 40.0, 70.0, 130.0):
            for offset in (-4.0, 0.0, 3.0):
                x, z, _ = course.place(s, offset)
                along, side = course.nearest(x, z)
                self.assertAlmostEqual(along, s, delta=0.3, msg=(s, offset))
                self.assertAlmostEqual(side, offset, delta=0.05, msg=(s, offset))

    def test_ends_lie_on_the_first_and_last_points_and_the_line_goes_on_straight(self):
        course = lb.Course(CURVED)
        x, z, _ = course.at(0)
        self.assertAlmostEqual(x, 0, places=4)
        self.assertAlmostEqual(z, 0, places=4)
        x, z, yaw = course.at(course.length)
        self.assertAlmostEqual(x, 20, places=3)
        self.assertAlmostEqual(z, 140, places=3)
        beyond = course.at(course.length + 10)
        self.assertAlmostEqual(math.hypot(beyond[0] - x, beyond[1] - z), 10, places=3)
        # Behind the start the ground keeps the first stretch's banks.
        self.assertAlmostEqual(course.nearest(6, -20)[1], 6, delta=0.05)


class Ground(unittest.TestCase):
    def setUp(self):
        self.t = dict(lb.TERRAIN_DEFAULTS, **BASE["terrain"])
        self.course = lb.Course(CURVED)

    def height(self, s, offset):
        x, z, _ = self.course.place(s, offset)
        return lb.ground_height(self.t, self.course, x, z)

    def test_the_road_is_level_across_and_banks_rise_beyond_it(self):
        for s in (20.0, 60.0, 80.0):
            middle = self.height(s, 0)
            self.assertAlmostEqual(middle, lb.hill_height(self.t["hills"], s), places=3)
            for offset in (-self.t["bankStart"] + 0.5, self.t["bankStart"] - 0.5):
                self.assertAlmostEqual(self.height(s, offset), middle, places=3)
            self.assertGreater(self.height(s, self.t["bankStart"] + 5), middle + 2)

    def test_a_drop_falls_on_its_own_side_only_and_its_fail_areas_lie_at_the_bottom(self):
        self.assertAlmostEqual(self.height(110, -15), -6, places=3)
        self.assertGreater(self.height(110, 15), 0)
        self.assertAlmostEqual(self.height(110, -4), 0, places=3)  # the road stays whole
        fails = lb.fail_volumes(self.t, self.course)
        self.assertTrue(fails)
        for f in fails:
            x, _, z = f["position"]
            s, side = self.course.nearest(x, z)
            self.assertTrue(95 <= s <= 125, f["name"])
            self.assertLess(side, -self.t["dropEdge"], f["name"])
            self.assertLess(f["position"][1], -6 + 1, f["name"])


def box_bounds(o):
    (x, y, z), (sx, sy, sz) = o["position"], o["components"][1]["size"]
    return (x - sx / 2, y - sy / 2, z - sz / 2), (x + sx / 2, y + sy / 2, z + sz / 2)


class WorldEdges(unittest.TestCase):
    """Every level in assets is closed: ground out to the far plane, and a car leaving the terrain
    on any side, or falling below its lowest ground, meets a fail volume first."""

    @classmethod
    def setUpClass(cls):
        cls.built = []
        for path in sorted(glob.glob(os.path.join(ROOT, "assets/levels/*.json"))):
            with open(path) as f:
                desc = json.load(f)
            scene, course = lb.build(desc)
            t = dict(lb.TERRAIN_DEFAULTS, **desc.get("terrain", {}))
            cls.built.append((os.path.basename(path), scene, course, lb.terrain(t, course)[1]))

    def levels(self):
        return self.built

    def test_the_edges_stand_just_inside_the_border_on_every_side_and_under_the_lowest_ground(self):
        for name, scene, course, g in self.levels():
            with self.subTest(name):
                edges = {o["name"]: o for o in named(scene, "WorldEdges")["children"]}
                for o in edges.values():
                    self.assertEqual([c["type"] for c in o["components"]], ["FailArea", "BoxCollider"], o["name"])
                    self.assertTrue(o["components"][1]["isTrigger"])
                    self.assertNotIn("children", o, "nothing to be seen")
                lo, hi = min(g.heights), max(g.heights)
                inset = lb.EDGE_INSET + 0.01
                (ax, ay, az), (bx, by, bz) = box_bounds(edges["EdgeSouth"])
                self.assertTrue(g.z0 < bz <= g.z0 + inset and az < g.z0)
                (ax, ay, az), (bx, by, bz) = box_bounds(edges["EdgeNorth"])
                self.assertTrue(g.z1 - inset <= az < g.z1 and bz > g.z1)
                (ax, ay, az), (bx, by, bz) = box_bounds(edges["EdgeWest"])
                self.assertTrue(g.x0 < bx <= g.x0 + inset and ax < g.x0)
                (ax, ay, az), (bx, by, bz) = box_bounds(edges["EdgeEast"])
                self.assertTrue(g.x1 - inset <= ax < g.x1 and bx > g.x1)
                for side in ("EdgeSouth", "EdgeNorth", "EdgeWest", "EdgeEast"):
                    (ax, ay, az), (bx, by, bz) = box_bounds(edges[side])
                    self.assertLess(ay, lo - 10, side)
                    self.assertGreater(by, hi + 10, side)
                    # Each side runs past both corners.
                    self.assertTrue(ax <= g.x0 and bx >= g.x1 or az <= g.z0 and bz >= g.z1, side)
                (ax, ay, az), (bx, by, bz) = box_bounds(edges["Floor"])
                self.assertLess(by, lo)
                self.assertTrue(ax < g.x0 and bx > g.x1 and az < g.z0 and bz > g.z1)
                # The course runs well inside the edges.
                x0, z0, x1, z1, floor = lb.playable_area(g)
                for s in (0, course.length / 2, course.length):
                    x, z, _ = course.at(s)
                    self.assertTrue(x0 + 20 < x < x1 - 20 and z0 + 20 < z < z1 - 20, (s, x, z))

    def test_ground_reaches_the_far_plane_on_every_side_and_meets_the_terrain_without_a_step(self):
        for name, scene, course, g in self.levels():
            with self.subTest(name):
                far = {o["name"]: o for o in named(scene, "FarGround")["children"]}
                self.assertEqual(len(far), 8)
                xs, zs = [], []
                for o in far.values():
                    x, _, z = o["position"]
                    collider = o["components"][0]
                    sx, sz = collider["size"]
                    xs += [x, x + sx]
                    zs += [z, z + sz]
                    self.assertEqual(collider["heights"], o["components"][1]["heights"])
                self.assertLessEqual(min(xs), g.x0 - lb.FAR_GROUND + 0.01)
                self.assertGreaterEqual(max(xs), g.x1 + lb.FAR_GROUND - 0.01)
                self.assertLessEqual(min(zs), g.z0 - lb.FAR_GROUND + 0.01)
                self.assertGreaterEqual(max(zs), g.z1 + lb.FAR_GROUND - 0.01)
                south = far["FarGroundSouth"]["components"][0]["heights"]
                self.assertEqual(south[g.cols:], [g.h(0, c) for c in range(g.cols)])
                east = far["FarGroundEast"]["components"][0]["heights"]
                self.assertEqual(east[0::2], [g.h(r, g.cols - 1) for r in range(g.rows)])


class Build(unittest.TestCase):
    def test_objects_stand_on_the_line_facing_along_it(self):
        scene, course = lb.build(copy.deepcopy(BASE))
        finish = named(scene, "Finish")
        self.assertAlmostEqual(finish["position"][0], 20, places=2)
        self.assertAlmostEqual(finish["position"][2], 140, places=2)
        coin = named(scene, "Coin2")
        x, z, yaw = course.place(30, 1.5)
        self.assertAlmostEqual(coin["position"][0], x, places=1)
        self.assertAlmostEqual(coin["position"][2], z, places=1)
        mud = named(scene, "Mud1")
        self.assertEqual(mud["template"], lb.KINDS["mud"])
        self.assertAlmostEqual(mud["rotation"][1], course.at(50)[2], places=1)
        level = named(scene, "Level")["components"][0]
        self.assertEqual(level["fuelTimeMax"], 40)

    def test_fences_stand_off_the_road_without_colliders_and_keep_clear_of_drops_and_objects(self):
        desc = copy.deepcopy(BASE)
        desc["fences"] = {"runs": [[0, 150]]}
        desc["place"].append({"kind": "rock", "at": 20, "offset": 6})
        scene, course = lb.build(desc)
        t = dict(lb.TERRAIN_DEFAULTS, **desc["terrain"])
        fences = [o for o in scene["objects"] if o.get("template") == lb.FENCE_TEMPLATE]
        self.assertGreater(len(fences), 20)
        rival = lb.rival_path(desc)
        self.assertTrue(rival, "the rival's recorded drive is read")
        with open(os.path.join(ROOT, "assets", lb.FENCE_TEMPLATE)) as f:
            self.assertNotIn("Collider", json.dumps(json.load(f)), "looks only")
        half_road = lb.ROAD_DEFAULTS["width"] / 2
        for o in fences:
            x, _, z = o["position"]
            s, offset = course.nearest(x, z)
            self.assertGreater(abs(offset), half_road + 1, o["name"])
            self.assertEqual(lb.drop_depth(t, s, offset), 0, o["name"])
            rock_x, rock_z, _ = course.place(20, 6)
            self.assertGreater(math.hypot(x - rock_x, z - rock_z), lb.FENCE_CLEAR - 0.01, o["name"])
            for px, pz in rival:
                self.assertGreater(math.hypot(x - px, z - pz), lb.RIVAL_CLEAR - 0.01, o["name"])
        self.assertEqual(lb.build(dict(desc, fences={"runs": []}))[0]["objects"].count(fences[0]), 0)

    def test_bank_fail_volumes_line_both_sides_clear_of_the_line_and_both_drives(self):
        desc = copy.deepcopy(BASE)
        scene, course = lb.build(desc)
        banks = named(scene, "BankFails")["children"]
        b = lb.BANK_FAIL_DEFAULTS
        drives = lb.autopilot_path(desc) + lb.rival_path(desc)
        self.assertTrue(lb.autopilot_path(desc), "the autopilot's drive is read back from the rival's")
        line = [p for p, d in zip(course.xz, course.dist) if 0 <= d <= course.length]
        sides = {-1: [], 1: []}
        for o in banks:
            self.assertEqual([c["type"] for c in o["components"]], ["FailArea", "BoxCollider"])
            self.assertTrue(o["components"][1]["isTrigger"])
            x, _, z = o["position"]
            sx, _, sz = o["components"][1]["size"]
            yaw = math.radians(o.get("rotation", [0, 0, 0])[1])
            s, offset = course.nearest(x, z)
            sides[1 if offset > 0 else -1].append(s)
            self.assertGreaterEqual(abs(offset) - sx / 2, b["offset"] - 0.01, o["name"])
            for px, pz in line + drives:
                # In the box's own frame, no point of the line or of a drive comes within `clear`.
                dx, dz = px - x, pz - z
                u = dx * math.sin(yaw) + dz * math.cos(yaw)
                v = dx * math.cos(yaw) - dz * math.sin(yaw)
                inside = abs(u) < sz / 2 + b["clear"] - 0.01 and abs(v) < sx / 2 + b["clear"] - 0.01
                self.assertFalse(inside, f"{o['name']} near {px:.1f}, {pz:.1f}")
        for side, at in sides.items():
            at.sort()
            self.assertLess(at[0], 0, "from behind the start")
            self.assertGreater(at[-1], course.length, "to past the finish")
            self.assertLess(max(b2 - a2 for a2, b2 in zip(at, at[1:])), b["piece"] * 1.5, "no gaps")
        self.assertNotIn("BankFails", [o["name"] for o in lb.build(dict(desc, bankFail={"offset": 0}))[0]["objects"]])

    def test_the_finish_is_an_arch_over_the_road_whose_banner_is_the_marker(self):
        scene, _ = lb.build(copy.deepcopy(BASE))
        finish = named(scene, "Finish")
        target = finish["components"][0]
        self.assertEqual(target["rendererObj"], "FinishMarker")
        looks = {c["name"]: c["components"][0].get("model") for c in finish["children"]}
        self.assertEqual(looks["FinishArch"], "models/finish_arch.gltf")
        self.assertEqual(looks["FinishMarker"], "models/finish_banner.gltf")
        self.assertEqual(finish["components"][1]["size"], [30, 6, 2], "the trigger keeps its size")

    def test_bad_entries_are_refused_with_a_message_that_names_them(self):
        cases = [
            (lambda d: d["place"].append({"kind": "lava", "at": 10}), "unknown kind 'lava'"),
            (lambda d: d["place"].append({"kind": "mud", "at": 500}), "mud) at 500 is off the course"),
            (lambda d: d["coins"].append(-3), "coin 3 at -3 is off the course"),
            (lambda d: d["terrain"]["drops"].append([10, 5, "left", 3]), "drop 2"),
            (lambda d: d["terrain"]["drops"].append([10, 20, "up", 3]), "drop 2"),
            (lambda d: d.update(course=[[0, 0]]), "at least two"),
            (lambda d: d.pop("fuel"), 'missing "fuel"'),
        ]
        for spoil, message in cases:
            desc = copy.deepcopy(BASE)
            spoil(desc)
            with self.subTest(message):
                with self.assertRaises(lb.BuildError) as e:
                    lb.build(desc)
                self.assertIn(message, str(e.exception))

    def test_the_level_files_in_assets_are_what_their_descriptions_build(self):
        run = subprocess.run([sys.executable, "tools/level_builder.py", "--check"], cwd=ROOT,
                             capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, run.stderr + run.stdout)


if __name__ == "__main__":
    unittest.main()
