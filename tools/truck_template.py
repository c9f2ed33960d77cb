#!/usr/bin/env python3
"""Writes the monster-truck car template: a body on four suspension struts, each carrying a
steering knuckle on a hinge and a motorised wheel on an axle hinge; and the tyre template that
every wheel builds its look from, one wheel model per wheel of the wheel catalogue.

Run from the repository root: tools/truck_template.py [out.json [tire.json]]
"""
import json
import math
import re
import sys

OUT = sys.argv[1] if len(sys.argv) > 1 else "assets/templates/cars/MonsterTruck.json"
TIRE_OUT = sys.argv[2] if len(sys.argv) > 2 else "assets/templates/cars/Tire.json"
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
# Looks of the wheel models by catalogue name; a wheel not listed gets the last one.
TIRE_LOOKS = {"Stock": "#262626", "Dune": "#c9a23a"}
BODY_COLOR = "#d8452b"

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


def body():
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
            # Looks only: no colliders, so the rig's shape and mass stay the body box's.
            mesh("BodyShell", "box", BODY_COLOR, BODY_CENTER, BODY_SIZE),
            mesh("Cabin", "box", "#2f3a45", [0, 0.75, -0.35], [1.4, 0.6, 1.5]),
            mesh("Bumper", "box", "#3a3a3a", [0, -0.1, 1.7], [1.8, 0.25, 0.15]),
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


def tire(wheel_names):
    # The tread's points sit on a circle in the wheel's y-z plane, the axle being x.
    joints = [{"name": f"Joint{i}", "position": on_tread(i)} for i in range(TIRE_JOINTS)]
    looks = list(TIRE_LOOKS.values())
    # A cylinder stands along y: turned onto the axle, one unit across scaled to the wheel.
    models = [mesh(f"Model{i}", "cylinder", TIRE_LOOKS.get(n, looks[-1]), [0, 0, 0],
                   [2 * WHEEL_RADIUS, TIRE_WIDTH / 2, 2 * WHEEL_RADIUS], [0, 0, 90])
              for i, n in enumerate(wheel_names)]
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
    }
    steer = x if z > 0 else x
    knuckle = {
        "name": f"{name}Knuckle", "id": f"{name}Knuckle", "layer": CAR_LAYER, "position": [steer, y, z],
        "components": [
            {"type": "Rigidbody", "mass": KNUCKLE_MASS, "angularDrag": 0.05},
            {"type": "SphereCollider", "radius": 0.12},
            {"type": "HingeJoint", "connectedBody": f"{name}Strut", "axis": [0, 1, 0],
             "useLimits": True, "limits": {"min": -35 if z > 0 else -1, "max": 35 if z > 0 else 1},
             "useSpring": True, "spring": {"spring": 9000, "damper": 400, "targetPosition": 0}},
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


def template():
    children = [body()]
    for n, x, z in WHEELS:
        children += wheel_parts(n, x, z)
    return {
        "name": "MonsterTruck",
        "layer": CAR_LAYER,
        "components": [{"type": "Carcontroller", "carIndex": 0, "truck": "Body", "bodyObj": "Body",
                        "cameraTarget": "CameraTarget", "frenObj": "BrakeLight",
                        "camurParticle": "MudSpray", "desertParticle": "SandSpray"}],
        "children": children,
    }


def dump(d):
    # Objects indented, lists of numbers on one line, as the other content files are written.
    s = json.dumps(d, indent=1)
    return re.sub(r"\[\s*(-?[\d.eE+-]+(?:,\s*-?[\d.eE+-]+)*)\s*\]",
                  lambda m: "[" + ", ".join(x.strip() for x in m.group(1).split(",")) + "]", s) + "\n"


with open(WHEEL_CATALOGUE) as f:
    wheel_names = [w["wheelname"] for w in json.load(f)["wheellist"]]
with open(TIRE_OUT, "w") as f:
    f.write(dump(tire(wheel_names)))
print("wrote", TIRE_OUT)
with open(OUT, "w") as f:
    f.write(dump(template()))
print("wrote", OUT)
