#!/usr/bin/env python3
"""Draws the desktop icon: the red truck on its big wheels over a dirt hill.

Writes dist/icons/ruttrack.svg and dist/icons/ruttrack-SIZE.png for the hicolor sizes. The shapes are
described once and drawn twice, as SVG and by a small rasteriser here (4 x 4 samples a pixel), so the
tool needs nothing beyond Python. The same run gives the same files.

    tools/make_icon.py [OUT_DIR]
"""
import math
import os
import struct
import sys
import zlib

SIZES = (16, 32, 48, 64, 128, 256)
SAMPLES = 4

# Colours of the game's own truck and ground.
SKY = (0x6f, 0xa8, 0xdc)
DIRT = (0x8a, 0x5a, 0x2e)
DIRT_DARK = (0x6b, 0x43, 0x20)
BODY = (0xe8, 0x4a, 0x2c)
BODY_DARK = (0xb8, 0x33, 0x1d)
CAB = (0x2b, 0x3a, 0x4c)
TYRE = (0x1c, 0x1c, 0x1c)
HUB = (0xb0, 0xb4, 0xb8)


def _rrect(x, y, w, h, r):
    return ("rrect", (x, y, w, h, r))


def _circle(cx, cy, r):
    return ("circle", (cx, cy, r))


def _poly(*pts):
    return ("poly", pts)


# Shapes on a 256 x 256 canvas, back to front: (shape, colour).
SHAPES = [
    (_rrect(8, 8, 240, 240, 44), SKY),
    (("hill", (8, 8, 240, 240, 44)), DIRT),
    (("hillshade", (8, 8, 240, 240, 44)), DIRT_DARK),
    (_rrect(52, 112, 156, 46, 12), BODY),
    (_rrect(52, 142, 156, 16, 6), BODY_DARK),
    (_poly((92, 114), (108, 74), (168, 74), (182, 114)), BODY),
    (_poly((104, 110), (116, 84), (160, 84), (170, 110)), CAB),
    (_circle(84, 170, 38), TYRE),
    (_circle(176, 170, 38), TYRE),
    (_circle(84, 170, 15), HUB),
    (_circle(176, 170, 15), HUB),
]


def _hill_y(x):
    return 196 - 22 * math.sin((x - 8) / 240 * math.pi)


def _inside_rrect(px, py, x, y, w, h, r):
    if px < x or py < y or px > x + w or py > y + h:
        return False
    cx = min(max(px, x + r), x + w - r)
    cy = min(max(py, y + r), y + h - r)
    return (px - cx) ** 2 + (py - cy) ** 2 <= r * r


def _inside_poly(px, py, pts):
    inside = False
    j = len(pts) - 1
    for i in range(len(pts)):
        xi, yi = pts[i]
        xj, yj = pts[j]
        if (yi > py) != (yj > py) and px < (xj - xi) * (py - yi) / (yj - yi) + xi:
            inside = not inside
        j = i
    return inside


def _inside(shape, px, py):
    kind, a = shape
    if kind == "rrect":
        return _inside_rrect(px, py, *a)
    if kind == "circle":
        cx, cy, r = a
        return (px - cx) ** 2 + (py - cy) ** 2 <= r * r
    if kind == "poly":
        return _inside_poly(px, py, a)
    if kind == "hill":
        return py >= _hill_y(px) and _inside_rrect(px, py, *a)
    if kind == "hillshade":
        return py >= _hill_y(px) + 26 and _inside_rrect(px, py, *a)
    raise ValueError(kind)


def _bounds(shape):
    kind, a = shape
    if kind in ("rrect", "hill", "hillshade"):
        x, y, w, h, _ = a
        return x, y, x + w, y + h
    if kind == "circle":
        cx, cy, r = a
        return cx - r, cy - r, cx + r, cy + r
    xs = [p[0] for p in a]
    ys = [p[1] for p in a]
    return min(xs), min(ys), max(xs), max(ys)


def render(size):
    """RGBA rows of the icon at size x size pixels."""
    scale = 256 / size
    n = SAMPLES
    acc = [[0.0, 0.0, 0.0, 0.0] for _ in range(size * size)]  # premultiplied
    offsets = [((i + 0.5) / n, (j + 0.5) / n) for j in range(n) for i in range(n)]
    for shape, colour in SHAPES:
        x0, y0, x1, y1 = _bounds(shape)
        px0, py0 = max(0, int(x0 / scale)), max(0, int(y0 / scale))
        px1, py1 = min(size, int(math.ceil(x1 / scale)) + 1), min(size, int(math.ceil(y1 / scale)) + 1)
        for py in range(py0, py1):
            for px in range(px0, px1):
                hits = sum(1 for ox, oy in offsets if _inside(shape, (px + ox) * scale, (py + oy) * scale))
                if not hits:
                    continue
                cov = hits / len(offsets)
                p = acc[py * size + px]
                for c in range(3):
                    p[c] = colour[c] * cov + p[c] * (1 - cov)
                p[3] = cov + p[3] * (1 - cov)
    rows = []
    for py in range(size):
        row = bytearray()
        for px in range(size):
            r, g, b, a = acc[py * size + px]
            if a > 0:
                row += bytes((round(r / a), round(g / a), round(b / a), round(a * 255)))
            else:
                row += b"\0\0\0\0"
        rows.append(bytes(row))
    return rows


def png(rows, size):
    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\0" + r for r in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def svg():
    def fill(c):
        return "#%02x%02x%02x" % c

    out = ['<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">',
           '<defs><clipPath id="tile"><rect x="8" y="8" width="240" height="240" rx="44"/></clipPath></defs>']
    for (kind, a), colour in SHAPES:
        if kind == "rrect":
            x, y, w, h, r = a
            out.append(f'<rect x="{x}" y="{y}" width="{w}" height="{h}" rx="{r}" fill="{fill(colour)}"/>')
        elif kind == "circle":
            out.append(f'<circle cx="{a[0]}" cy="{a[1]}" r="{a[2]}" fill="{fill(colour)}"/>')
        elif kind == "poly":
            pts = " ".join(f"{x},{y}" for x, y in a)
            out.append(f'<polygon points="{pts}" fill="{fill(colour)}"/>')
        else:
            drop = 26 if kind == "hillshade" else 0
            pts = [(x, round(_hill_y(x) + drop, 2)) for x in range(8, 249, 8)]
            d = "M8,248 " + " ".join(f"L{x},{y}" for x, y in pts) + " L248,248 Z"
            out.append(f'<path d="{d}" fill="{fill(colour)}" clip-path="url(#tile)"/>')
    out.append("</svg>")
    return "\n".join(out) + "\n"


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "dist", "icons")
    os.makedirs(out_dir, exist_ok=True)
    with open(os.path.join(out_dir, "ruttrack.svg"), "w") as f:
        f.write(svg())
    for size in SIZES:
        path = os.path.join(out_dir, f"ruttrack-{size}.png")
        with open(path, "wb") as f:
            f.write(png(render(size), size))
        print(f"icon  {size} x {size}  {path}")


if __name__ == "__main__":
    main()
