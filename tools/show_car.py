#!/usr/bin/env python3
"""Writes the remote show car's source files: a looks-only copy of a car variant's template (its
body parts, without physics, driving or effects logic), standing on a plinth with a label, with a
wheel model and a livery texture of its own. tools/make_bundle packs the result into a bundle.

Usage: tools/show_car.py [--car templates/cars/Gravelhound_Frost.json] [--wheel Bramble]
                         [--out assets/bundles/ladav1_1] [--position X Y Z] [--turn DEGREES]
"""
import argparse
import json
import os
import shutil
import struct
import sys
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")
LOOKS = {"MeshRenderer", "BlobShadow"}  # what a show car keeps of a driving car
LIVERY = [""]


def png(path, width, height, pixel):
    """A PNG of width x height whose pixel (x, y) is pixel(x, y) -> (r, g, b)."""
    rows = b"".join(b"\x00" + bytes(c for x in range(width) for c in pixel(x, y)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(rows, 9)))
        f.write(chunk(b"IEND", b""))


def livery(x, y):
    # Diagonal racing stripes over a pale body colour.
    band = ((x + y) // 12) % 4
    return [(236, 240, 244), (236, 240, 244), (30, 110, 200), (220, 60, 40)][band]


def strip(node, wheel_model):
    """The node with its look components only; None when nothing of it shows."""
    if "template" in node:
        return None  # the tyre: the show car gets a wheel of its own below
    out = {k: node[k] for k in ("name", "position", "rotation", "scale") if k in node}
    comps = []
    for c in node.get("components", []):
        if c["type"] not in LOOKS or c.get("enabled", True) is False:
            continue
        c = dict(c)
        c.pop("enabled", None)
        if c["type"] == "MeshRenderer" and "primitive" in c and node.get("name") == "BodyShell":
            c["material"] = dict(c["material"], texture=LIVERY[0], color="#ffffff")
        comps.append(c)
    kids = [k for k in (strip(ch, wheel_model) for ch in node.get("children", [])) if k]
    if node.get("name", "").endswith("Wheel"):
        kids.append({"name": "WheelModel",
                     "components": [{"type": "MeshRenderer", "model": wheel_model, "material": {"color": "#ffffff"}}]})
    if comps:
        out["components"] = comps
    if kids:
        out["children"] = kids
    return out if comps or kids else None


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--car", default="templates/cars/Gravelhound_Frost.json")
    ap.add_argument("--wheel", default="Bramble")
    ap.add_argument("--out", default=os.path.join(ROOT, "bundles", "ladav1_1"))
    ap.add_argument("--position", nargs=3, type=float, default=[-1.5, 0, -6.5])
    ap.add_argument("--turn", type=float, default=70)
    a = ap.parse_args()

    car_file = os.path.join(ROOT, a.car)
    wheel_file = os.path.join(ROOT, "models", "wheels", a.wheel + ".gltf")
    for f in (car_file, wheel_file):
        if not os.path.exists(f):
            sys.exit("show_car: no such file: " + f)
    car = json.load(open(car_file))
    os.makedirs(a.out, exist_ok=True)
    shutil.copyfile(wheel_file, os.path.join(a.out, "wheel.gltf"))
    png(os.path.join(a.out, "livery.png"), 64, 64, livery)
    LIVERY[0] = os.path.relpath(a.out, ROOT).replace(os.sep, "/") + "/livery.png"

    # References are paths under the assets folder, so the source previews in a scene as it is, and
    # the bundle (packed with the assets folder as its root) holds the same paths.
    rel = os.path.relpath(a.out, ROOT).replace(os.sep, "/")
    body = strip(car, rel + "/wheel.gltf") or {}
    body["name"] = "ShowCarBody"
    body["position"] = [0, 0.35, 0]
    show = {
        "name": "RemoteShowCar",
        "position": a.position,
        "rotation": [0, a.turn, 0],
        "children": [
            {"name": "Plinth", "position": [0, 0.15, 0], "scale": [3.4, 0.3, 4.8],
             "components": [{"type": "MeshRenderer", "primitive": "box",
                             "material": {"color": "#2e3440", "texture": rel + "/livery.png", "textureScale": [6, 8]}}]},
            body,
            {"name": "ShowCarLabel", "position": [0, 2.7, 0],
             "components": [{"type": "TextMesh", "text": "SHOW CAR", "characterSize": 0.45,
                             "color": "#ffd54a", "faceCamera": True}]},
        ],
    }
    with open(os.path.join(a.out, "ShowCar.json"), "w") as f:
        json.dump(show, f, indent=1)
        f.write("\n")
    print("wrote " + os.path.relpath(a.out) + ": ShowCar.json, wheel.gltf, livery.png")


if __name__ == "__main__":
    main()
