#!/usr/bin/env python3
"""Writes the monster-truck car template: a body on four suspension struts, each carrying a
steering knuckle on a hinge and a motorised wheel on an axle hinge.

Run from the repository root: tools/truck_template.py [out.json]
"""
import json
import re
import sys

OUT = sys.argv[1] if len(sys.argv) > 1 else "assets/templates/cars/MonsterTruck.json"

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

# Index order used by every array of the truck: 0 front left, 1 front right, 2 rear left, 3 rear right.
WHEELS = [("FrontLeft", -TRACK, AXLE), ("FrontRight", TRACK, AXLE),
          ("RearLeft", -TRACK, -AXLE), ("RearRight", TRACK, -AXLE)]


def body():
    return {
        "name": "Body", "id": "Body", "layer": CAR_LAYER, "position": [0, BODY_Y, 0],
        "components": [
            {"type": "Rigidbody", "mass": BODY_MASS, "drag": 0.05, "angularDrag": 0.6},
            {"type": "BoxCollider", "center": [0, 0.1, 0], "size": [1.7, 0.7, 3.3]},
            {"type": "MonsterTruckController", "MaxTurnAngle": 30, "downForce": 1500, "Raydistance": 1.6,
             "drivable": [0, 8], "centerOfMass": "CenterOfMass",
             "steeringJoint": [f"{n}Knuckle" for n, _, _ in WHEELS],
             "wheelJoints": [f"{n}Wheel" for n, _, _ in WHEELS],
             "wheels": [f"{n}Wheel" for n, _, _ in WHEELS]},
            {"type": "SuspensionJoints", "suspensionForce": 26000, "damperForce": 1600, "anchorOffset": 0,
             "Suspension_Cj": [f"{n}Strut" for n, _, _ in WHEELS]},
        ],
        "children": [
            {"name": "CenterOfMass", "position": [0, -0.55, 0.05]},
            {"name": "BrakeLight", "position": [0, 0.2, -1.66]},
            {"name": "CameraTarget", "position": [0, 0.8, 0]},
        ],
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
        ],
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
                        "cameraTarget": "CameraTarget", "frenObj": "BrakeLight"}],
        "children": children,
    }


def dump(d):
    # Objects indented, lists of numbers on one line, as the other content files are written.
    s = json.dumps(d, indent=1)
    return re.sub(r"\[\s*(-?[\d.eE+-]+(?:,\s*-?[\d.eE+-]+)*)\s*\]",
                  lambda m: "[" + ", ".join(x.strip() for x in m.group(1).split(",")) + "]", s) + "\n"


with open(OUT, "w") as f:
    f.write(dump(template()))
print("wrote", OUT)
