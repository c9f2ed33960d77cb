#!/usr/bin/env python3
"""Writes the monster-truck car templates: a body on four suspension struts, each carrying a
steering knuckle on a hinge and a motorised wheel on an axle hinge; and the tyre template that
every wheel builds its look from, one wheel model per wheel of the wheel catalogue.

Every variant of every car in the catalogue shares the one physical rig: masses, joints, colliders
and their positions are the same in all of them. A variant differs only in looks (colours, cabin
and bumper shapes, roll bar, lights, stripe) and in the carIndex of its Carcontroller. The looks
are drawn by models that tools/make_models writes from the measures and looks below (the body per
variant, the suspension arms, a wheel per catalogue wheel); run it first after changing them.

Run from the repository root:
  tools/truck_template.py                      the tyre and every variant (see VARIANTS)
  tools/truck_template.py --variant NAME [out]  one variant, e.g. Rutter_Ridge
  tools/truck_template.py out.json [tire.json]  the first car's first variant and the tyre
"""
import argparse
import json
import math
import os
import re

CARS_DIR = "assets/templates/cars"
TIRE_OUT = CARS_DIR + "/Tire.json"
TIRE_TEMPLATE = "templates/cars/Tire.json"
WHEEL_CATALOGUE = "assets/catalogues/wheels.json"

CAR_LAYER = 9
WHEEL_RADIUS = 0.55
TRACK = 1.05       # half the distance between left and right wheels
AXLE = 1.35        # distance of each axle from the body centre
RIDE = 0.62        # wheel centre height above the ground at rest
BODY_Y = 1.25      # body centre height
BODY_MASS = 220
STRUT_MASS = 22
KNUCKLE_MASS = 22
WHEEL_MASS = 34

TIRE_WIDTH = 0.6
TIRE_JOINTS = 8    # points around the tread
BODY_SIZE = [1.7, 0.7, 3.3]
BODY_CENTER = [0, 0.1, 0]
# Looks of the wheel models by catalogue name; a wheel not listed gets the last one. tools/make_models
# draws each as a model: a treaded tyre with a rim, spokes and a hub of their own colours and shapes.
class WheelModel:
    def __init__(self, tyre, rim, hub, rim_radius, spokes, hub_radius, lugs=0, tread="knobs"):
        self.tyre, self.rim, self.hub = tyre, rim, hub
        self.rim_radius = rim_radius    # where the tyre's side wall ends and the rim starts
        self.spokes = spokes            # bars from the hub to the rim on each face
        self.hub_radius = hub_radius
        self.lugs = lugs                # tread blocks round the tyre in each row (0: twelve)
        self.tread = tread              # "knobs" in two staggered rows, or "paddles" right across


TIRE_LOOKS = {"Stock": WheelModel("#262626", "#9aa0a6", "#3a3a3a", 0.32, 6, 0.1),
              "Dune": WheelModel("#2e2822", "#c9a23a", "#5a4a2a", 0.3, 4, 0.12, lugs=10, tread="paddles"),
              "Gritter": WheelModel("#1e1e1e", "#b8bcc2", "#e23b2e", 0.34, 5, 0.1),
              "Clawmark": WheelModel("#3a2a1c", "#2a2a2a", "#f2c230", 0.28, 3, 0.13, lugs=14),
              "Sprocket": WheelModel("#202a36", "#3c8fe0", "#f4f4f4", 0.4, 8, 0.08),
              "Bramble": WheelModel("#2b3a22", "#7fae3c", "#2b2b2b", 0.3, 6, 0.12, lugs=10)}
MODELS_DIR = "models"
SUSPENSION_MODEL = MODELS_DIR + "/cars/suspension.gltf"


def wheel_names():
    with open(WHEEL_CATALOGUE) as f:
        return [w["wheelname"] for w in json.load(f)["wheellist"]]


def wheel_look(name):
    return TIRE_LOOKS.get(name, list(TIRE_LOOKS.values())[-1])


def wheel_model_path(name):
    return f"{MODELS_DIR}/wheels/{name}.gltf"


def body_model(car, variant):
    return f"{MODELS_DIR}/cars/{car}_{variant}.gltf"


BODY_COLOR = "#d8452b"


# The looks of one variant. The defaults are the first car's first variant.
class Looks:
    def __init__(self, body=BODY_COLOR, cabin="#2f3a45", cabin_at=(0, 0.75, -0.35), cabin_size=(1.4, 0.6, 1.5),
                 bumper="#3a3a3a", bumper_at=(0, -0.1, 1.7), bumper_size=(1.8, 0.25, 0.15),
                 roll_bar=None, lights=None, stripe=None):
        self.body, self.cabin, self.bumper = body, cabin, bumper
        self.cabin_at, self.cabin_size = list(cabin_at), list(cabin_size)
        self.bumper_at, self.bumper_size = list(bumper_at), list(bumper_size)
        self.roll_bar = roll_bar   # colour of a roll bar behind the cabin, or None
        self.lights = lights       # colour of a light bar over the cabin, or None
        self.stripe = stripe       # colour of a stripe along the bonnet, or None


# (car index, car name, variant name, file name, looks). Car 0's first variant is the original truck.
VARIANTS = [
    (0, "Rutter", "Stock", "MonsterTruck.json", Looks()),
    (0, "Rutter", "Ridge", None, Looks(body="#2b6fd8", cabin="#1d2630", roll_bar="#d0d0d0",
                                        bumper_size=(1.9, 0.3, 0.18))),
    (1, "Bogstomper", "Mire", None, Looks(body="#4f7a2a", cabin="#2a331f", cabin_at=(0, 0.85, -0.25),
                                          cabin_size=(1.35, 0.8, 1.3), bumper="#5a4a2a",
                                          bumper_at=(0, -0.05, 1.72), bumper_size=(1.85, 0.4, 0.2),
                                          lights="#fff3b0")),
    (1, "Bogstomper", "Dusk", None, Looks(body="#6a2b8c", cabin="#201428", cabin_at=(0, 0.85, -0.25),
                                          cabin_size=(1.35, 0.8, 1.3), bumper="#202020",
                                          bumper_at=(0, -0.05, 1.72), bumper_size=(1.85, 0.4, 0.2),
                                          roll_bar="#ff8a1c", lights="#ffd0f0", stripe="#ff8a1c")),
    (2, "Gravelhound", "Flint", None, Looks(body="#8e9296", cabin="#33383d", cabin_at=(0, 0.65, -0.55),
                                            cabin_size=(1.5, 0.45, 1.7), bumper="#2a2a2a",
                                            bumper_at=(0, -0.15, 1.7), bumper_size=(1.95, 0.2, 0.3))),
    (2, "Gravelhound", "Amber", None, Looks(body="#e0a019", cabin="#2c2c2c", cabin_at=(0, 0.65, -0.55),
                                            cabin_size=(1.5, 0.45, 1.7), bumper="#2a2a2a",
                                            bumper_at=(0, -0.15, 1.7), bumper_size=(1.95, 0.2, 0.3),
                                            stripe="#1a1a1a")),
    (2, "Gravelhound", "Frost", None, Looks(body="#bfe6f2", cabin="#24465a", cabin_at=(0, 0.65, -0.55),
                                            cabin_size=(1.5, 0.45, 1.7), bumper="#e8f4f8",
                                            bumper_at=(0, -0.15, 1.7), bumper_size=(1.95, 0.2, 0.3),
                                            roll_bar="#24465a", lights="#d8f6ff")),
]


# The rival's truck (templates/course/RivalCar.json, looks only): hot pink like no variant, so it
# never reads as the player's own truck beside it, with a white stripe and a light bar, on Gritter
# wheels.
RIVAL_LOOKS = Looks(body="#ff3d9a", cabin="#263238", bumper="#2a2a2a", lights="#fff3b0", stripe="#f2f2f2")
RIVAL_MODEL = "models/cars/Rival.gltf"
RIVAL_WHEEL = "Gritter"


def variant_file(car, variant, file):
    return file or f"{car}_{variant}.json"

# Index order used by every array of the truck: 0 front left, 1 front right, 2 rear left, 3 rear right.
WHEELS = [("FrontLeft", -TRACK, AXLE), ("FrontRight", TRACK, AXLE),
          ("RearLeft", -TRACK, -AXLE), ("RearRight", TRACK, -AXLE)]


def mesh(name, primitive, color, position, scale, rotation=None):
    node = {"name": name, "layer": CAR_LAYER, "position": position, "scale": scale,
            "components": [{"type": "MeshRenderer", "primitive": primitive, "material": {"color": color}}]}
    if rotation:
        node["rotation"] = rotation
    return node


def spray(name, position, rotation, color, **looks):
    # Particles leave along the object's forward.
    ps = {"type": "ParticleSystem", "looping": False, "duration": 0.6, "emissionRate": 40,
          "startColor": color, "endColor": color[:7] + "00", "startSize": 0.35, "endSize": 0.8,
          "startSpeed": 3, "startLifetime": 0.7, "coneAngle": 30, "gravityModifier": 0.6, "maxParticles": 60}
    ps.update(looks)
    return {"name": name, "id": name, "layer": CAR_LAYER, "position": position, "rotation": rotation,
            "components": [ps]}


def body(looks, model):
    return {
        "name": "Body", "id": "Body", "layer": CAR_LAYER, "position": [0, BODY_Y, 0],
        "components": [
            {"type": "Rigidbody", "mass": BODY_MASS, "drag": 0.05, "angularDrag": 0.6},
            {"type": "BoxCollider", "center": BODY_CENTER, "size": BODY_SIZE},
            {"type": "MonsterTruckController", "MaxTurnAngle": 30, "downForce": 1500, "Raydistance": 1.6,
             "drivable": [0, 8], "centerOfMass": "CenterOfMass",
             "steeringJoint": [f"{n}Knuckle" for n, _, _ in WHEELS],
             "wheelJoints": [f"{n}Wheel" for n, _, _ in WHEELS],
             "wheels": [f"{n}Wheel" for n, _, _ in WHEELS]},
            {"type": "SuspensionJoints", "suspensionForce": 26000, "damperForce": 1600, "anchorOffset": 0,
             "Suspension_Cj": [f"{n}Strut" for n, _, _ in WHEELS]},
            {"type": "CarBody"},
            {"type": "BlobShadow", "size": 3.6},
        ],
        "children": [
            {"name": "CenterOfMass", "position": [0, -0.55, 0.05]},
            {"name": "BrakeLight", "position": [0, 0.2, -1.66],
             "components": [{"type": "MeshRenderer", "primitive": "box",
                             "material": {"color": "#ff2a1a", "unlit": True}}],
             "scale": [1.3, 0.12, 0.04]},
            {"name": "CameraTarget", "position": [0, 0.8, 0]},
            # Looks only: no colliders, so the rig's shape and mass stay the body box's. The model
            # (tools/make_models) is in the body's own axes: shell, cab, bumpers, lights, chassis.
            {"name": "BodyShell", "layer": CAR_LAYER,
             "components": [{"type": "MeshRenderer", "model": model, "material": {"color": "#ffffff"}}]},
        ] + [
            spray("MudSpray", [0, -0.45, -1.7], [-35, 180, 0], "#5a3d22ff"),
            spray("SandSpray", [0, -0.45, -1.7], [-35, 180, 0], "#d9bf7aff"),
        ] + [mud_piece(i, x, z) for i, (x, z) in enumerate([(-0.8, 0.9), (0.8, 0.9), (-0.8, -0.9), (0.8, -0.9)])],
    }


def mud_piece(i, x, z):
    # A spatter on the body's side, hidden until mud shows it. Its trigger only lets the mud find
    # it by name; as a trigger it adds nothing to the body's shape or mass.
    return {"name": "MudPiece", "id": f"MudPiece{i}", "position": [x, -0.1, z], "scale": [0.5, 0.5, 0.5],
            "components": [{"type": "SphereCollider", "isTrigger": True, "radius": 0.3},
                           {"type": "MeshRenderer", "enabled": False, "primitive": "box",
                            "material": {"color": "#4a321c"}},
                           {"type": "MudPieces"}]}


def smoke(name):
    node = spray(f"{name}Smoke", [0, -WHEEL_RADIUS + 0.1, -0.3], [-20, 180, 0], "#e6e6e6c0",
                 looping=True, emissionRate=30, startSize=0.5, endSize=1.6, startSpeed=1.5,
                 startLifetime=1.2, gravityModifier=-0.05)
    node["components"].append({"type": "TireSmoke"})
    return node


def on_tread(i):
    a = 2 * math.pi * i / TIRE_JOINTS
    # "or 0.0" keeps -0.0 out of the file.
    return [0, round(WHEEL_RADIUS * math.cos(a), 4) or 0.0, round(WHEEL_RADIUS * math.sin(a), 4) or 0.0]


def tire(names):
    # The tread's points sit on a circle in the wheel's y-z plane, the axle being x.
    joints = [{"name": f"Joint{i}", "position": on_tread(i)} for i in range(TIRE_JOINTS)]
    # One renderer per model, so the wheel shows and hides all of it at once; each model is already
    # in the wheel's axes (the axle along x).
    models = [{"name": f"Model{i}", "layer": CAR_LAYER,
               "components": [{"type": "MeshRenderer", "model": wheel_model_path(n),
                               "material": {"color": "#ffffff"}}]} for i, n in enumerate(names)]
    return {
        "name": "Tire", "layer": CAR_LAYER,
        "components": [{"type": "TireItem", "joints": [j["name"] for j in joints],
                        "meshList": [m["name"] for m in models], "center": "Center"}],
        "children": [{"name": "Center"}] + joints + models,
    }


def wheel_parts(name, x, z):
    y = RIDE
    strut = {
        "name": f"{name}Strut", "id": f"{name}Strut", "layer": CAR_LAYER, "position": [x, y, z],
        "components": [
            {"type": "Rigidbody", "mass": STRUT_MASS, "angularDrag": 0.05},
            {"type": "SphereCollider", "radius": 0.12},
            {"type": "ConfigurableJoint", "connectedBody": "Body", "axis": [1, 0, 0], "secondaryAxis": [0, 1, 0],
             "xMotion": "limited", "yMotion": "limited", "zMotion": "locked",
             "angularXMotion": "locked", "angularYMotion": "locked", "angularZMotion": "locked",
             "linearLimit": {"limit": 0.28}, "yDrive": {"positionSpring": 0, "positionDamper": 0},
             "angularXDrive": {"positionSpring": 0, "positionDamper": 0}},
        ],
        # The arms and coil-over, on the strut so they follow the wheel up and down; the model is
        # a right wheel's, turned half round on the left.
        "children": [{"name": f"{name}Arms", "layer": CAR_LAYER, **({"rotation": [0, 180, 0]} if x < 0 else {}),
                      "components": [{"type": "MeshRenderer", "model": SUSPENSION_MODEL,
                                      "material": {"color": "#ffffff"}}]}],
    }
    steer = x if z > 0 else x
    knuckle = {
        "name": f"{name}Knuckle", "id": f"{name}Knuckle", "layer": CAR_LAYER, "position": [steer, y, z],
        "components": [
            {"type": "Rigidbody", "mass": KNUCKLE_MASS, "angularDrag": 0.05},
            {"type": "SphereCollider", "radius": 0.12},
            # Stiff enough that a centred wheel keeps the knuckles straight against the tyres' pull;
            # at a quarter of this the truck wandered a metre to the side over 50 m.
            {"type": "HingeJoint", "connectedBody": f"{name}Strut", "axis": [0, 1, 0],
             "useLimits": True, "limits": {"min": -35 if z > 0 else -1, "max": 35 if z > 0 else 1},
             "useSpring": True, "spring": {"spring": 40000, "damper": 2000, "targetPosition": 0}},
        ],
        # On the knuckle, which steers but does not spin, so the smoke blows backwards off the tread.
        "children": [smoke(name)],
    }
    wheel = {
        "name": f"{name}Wheel", "id": f"{name}Wheel", "layer": CAR_LAYER, "position": [x, y, z],
        "components": [
            {"type": "Rigidbody", "mass": WHEEL_MASS, "angularDrag": 0.05, "maxAngularVelocity": 50,
             "collisionDetectionMode": "continuous"},
            {"type": "SphereCollider", "radius": WHEEL_RADIUS,
             "material": {"friction": 1.4, "bounciness": 0}},
            {"type": "HingeJoint", "connectedBody": f"{name}Knuckle", "axis": [1, 0, 0],
             "useMotor": True, "motor": {"targetVelocity": 0, "force": 0, "freeSpin": False}},
            {"type": "WheelSkid", "rb": "Body", "smoke": f"{name}Smoke"},
            {"type": "JointedWheel"},
        ],
        # The placeholder tyre: the wheel replaces it with the game's tyre template when it starts.
        "children": [{"template": TIRE_TEMPLATE, "name": "Tire"}],
    }
    return [strut, knuckle, wheel]


def template(car_index=0, looks=None, name="MonsterTruck", model=None):
    children = [body(looks or Looks(), model or body_model("Rutter", "Stock"))]
    for n, x, z in WHEELS:
        children += wheel_parts(n, x, z)
    return {
        "name": name,
        "layer": CAR_LAYER,
        "components": [{"type": "Carcontroller", "carIndex": car_index, "truck": "Body", "bodyObj": "Body",
                        "cameraTarget": "CameraTarget", "frenObj": "BrakeLight",
                        "camurParticle": "MudSpray", "desertParticle": "SandSpray"}],
        "children": children,
    }


def dump(d):
    # Objects indented, lists of numbers on one line, as the other content files are written.
    s = json.dumps(d, indent=1)
    return re.sub(r"\[\s*(-?[\d.eE+-]+(?:,\s*-?[\d.eE+-]+)*)\s*\]",
                  lambda m: "[" + ", ".join(x.strip() for x in m.group(1).split(",")) + "]", s) + "\n"


def write(path, d):
    with open(path, "w") as f:
        f.write(dump(d))
    print("wrote", path)


def variant_template(car_index, car, variant, looks):
    # The first car's first variant keeps the truck's original name.
    name = "MonsterTruck" if (car_index, variant) == (0, "Stock") else f"{car}{variant}"
    return template(car_index, looks, name, body_model(car, variant))


def main():
    ap = argparse.ArgumentParser(description="Writes the truck variants' templates and the tyre template.")
    ap.add_argument("--variant", help="write only this variant, named Car_Variant (e.g. Rutter_Ridge)")
    ap.add_argument("out", nargs="?", help="where the truck goes (default: its file under " + CARS_DIR + ")")
    ap.add_argument("tire", nargs="?", default=TIRE_OUT, help="where the tyre goes")
    args = ap.parse_args()
    write(args.tire, tire(wheel_names()))
    if args.variant or args.out:
        key = args.variant or "Rutter_Stock"
        match = [v for v in VARIANTS if f"{v[1]}_{v[2]}" == key]
        if not match:
            ap.error(f"no variant {key}; there are " + ", ".join(f"{v[1]}_{v[2]}" for v in VARIANTS))
        ci, car, variant, file, looks = match[0]
        write(args.out or f"{CARS_DIR}/{variant_file(car, variant, file)}", variant_template(ci, car, variant, looks))
        return
    for ci, car, variant, file, looks in VARIANTS:
        write(f"{CARS_DIR}/{variant_file(car, variant, file)}", variant_template(ci, car, variant, looks))


if __name__ == "__main__":
    main()
