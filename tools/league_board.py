#!/usr/bin/env python3
"""Writes the league board: the three cup icons, the multiplier bar's arrow and the board screen.

    tools/league_board.py [--assets DIR] [--rows N]

Outputs (under the assets folder):
  textures/league/cup0.png, cup1.png, cup2.png   bronze, silver and gold cups
  textures/league/arrow.png                      the multiplier bar's pointer
  templates/league/LeagueBoard.json              the board screen (the home scene holds one instance)

The same arguments give the same files. Only the standard library is used.
"""
import argparse
import json
import math
import os
import struct
import zlib

ROW_PITCH = 210
FIRST_ROW_Y = -240
ROW_HEIGHT = 196

LEAGUES = [
    # title, metal colour (light, dark), title colour, stars on the bowl
    ("BRONZE LEAGUE", (0xE0, 0x9A, 0x5A), (0x8A, 0x4E, 0x1E), "#e0a060", 0),
    ("SILVER LEAGUE", (0xEE, 0xF2, 0xF6), (0x82, 0x8C, 0x98), "#d8e0ea", 1),
    ("GOLD LEAGUE", (0xFF, 0xE0, 0x5A), (0xB8, 0x82, 0x10), "#ffd24a", 2),
]


# --- pictures ---------------------------------------------------------------------------------

def write_png(path, width, height, pixels):
    """pixels: rows of (r, g, b, a) tuples, 0..255."""
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for r, g, b, a in row:
            raw += bytes((r, g, b, a))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(png)


def render(width, height, shade, samples=4):
    """Supersampled picture: shade(x, y) gives (r, g, b, a) or None at a point in 0..1 (y down)."""
    rows = []
    n = samples * samples
    for py in range(height):
        row = []
        for px in range(width):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(samples):
                for sx in range(samples):
                    c = shade((px + (sx + 0.5) / samples) / width, (py + (sy + 0.5) / samples) / height)
                    if c is None:
                        continue
                    a = c[3] / 255.0
                    acc[0] += c[0] * a
                    acc[1] += c[1] * a
                    acc[2] += c[2] * a
                    acc[3] += a
            if acc[3] <= 0:
                row.append((0, 0, 0, 0))
            else:
                row.append((round(acc[0] / acc[3]), round(acc[1] / acc[3]), round(acc[2] / acc[3]),
                            round(255 * acc[3] / n)))
        rows.append(row)
    return rows


def star(x, y, cx, cy, r):
    """Inside a five-pointed star of outer radius r."""
    dx, dy = x - cx, y - cy
    d = math.hypot(dx, dy)
    if d > r:
        return False
    a = math.atan2(dx, -dy) % (2 * math.pi / 5) - math.pi / 5
    inner = r * 0.45
    # The star's edge between an outer point and the inner corner, as a radius at this angle.
    t = abs(a) / (math.pi / 5)
    return d <= inner + (r - inner) * (1 - t) ** 1.6


def cup_shader(light, dark, stars):
    def mix(t):
        t = max(0.0, min(1.0, t))
        return tuple(round(dark[i] + (light[i] - dark[i]) * t) for i in range(3))

    outline = tuple(max(0, c // 3) for c in dark)

    def metal(x):
        # A bright band left of centre, darker toward both sides: a round cup lit from the left.
        return mix(0.35 + 0.65 * math.cos((x - 0.42) * 3.2))

    def inside(x, y):
        # Bowl: a rounded cup from y 0.12 to 0.58, wide at the top.
        if 0.12 <= y <= 0.58:
            t = (y - 0.12) / 0.46
            half = 0.30 * math.sqrt(max(0.0, 1 - t ** 2.2)) + 0.02
            if abs(x - 0.5) <= half:
                return "bowl"
        # Handles: rings either side of the bowl.
        for hx in (0.19, 0.81):
            d = math.hypot((x - hx) / 0.13, (y - 0.30) / 0.15)
            if 0.62 <= d <= 1.0 and abs(x - 0.5) > 0.24:
                return "handle"
        if 0.56 <= y <= 0.74 and abs(x - 0.5) <= 0.045 + 0.06 * max(0.0, (y - 0.68) / 0.06):
            return "stem"
        if 0.74 <= y <= 0.80 and abs(x - 0.5) <= 0.17:
            return "base"
        if 0.80 <= y <= 0.90 and abs(x - 0.5) <= 0.24:
            return "plinth"
        return None

    def shade(x, y):
        part = inside(x, y)
        if part is None:
            # A dark rim around the shape, so the cup reads on any background.
            for ox, oy in ((0.018, 0), (-0.018, 0), (0, 0.018), (0, -0.018)):
                if inside(x + ox, y + oy):
                    return outline + (255,)
            return None
        if part == "plinth":
            return (0x3A, 0x2A, 0x22, 255)
        c = metal(x)
        if part == "bowl":
            if y < 0.15:
                c = mix(0.15)  # the rim's inner shadow
            for i in range(stars):
                sx = 0.5 + (i - (stars - 1) / 2) * 0.17
                if star(x, y, sx, 0.33, 0.085):
                    return (0xFF, 0xFF, 0xFF, 255)
        return c + (255,)

    return shade


def arrow_shader(x, y):
    """A pointer: a triangle head at the top pointing down, on a thin needle."""
    body = (0xFF, 0xFF, 0xFF, 255)
    rim = (0x10, 0x10, 0x10, 255)

    def inside(px, py):
        if 0.05 <= py <= 0.40 and abs(px - 0.5) <= 0.45 * (0.40 - py) / 0.35:
            return True
        return 0.38 <= py <= 0.97 and abs(px - 0.5) <= 0.09

    if inside(x, y):
        return body
    for ox, oy in ((0.06, 0), (-0.06, 0), (0, 0.03), (0, -0.03)):
        if inside(x + ox, y + oy):
            return rim
    return None


# --- the board screen -------------------------------------------------------------------------

def rt(anchor_min, anchor_max, pos, size, pivot=(0.5, 0.5)):
    return {"type": "RectTransform", "anchorMin": list(anchor_min), "anchorMax": list(anchor_max),
            "anchoredPosition": list(pos), "sizeDelta": list(size), "pivot": list(pivot)}


def stretch():
    return rt((0, 0), (1, 1), (0, 0), (0, 0))


def text(value, size, color="#ffffff", align="center"):
    return {"type": "Text", "text": value, "fontSize": size, "color": color, "alignment": align}


def image(color, sprite=None, raycast=True):
    c = {"type": "Image", "color": color}
    if sprite:
        c["sprite"] = sprite
        c["preserveAspect"] = True
    if not raycast:
        c["raycastTarget"] = False
    return c


def cups_group(name, size, active_league=0):
    return {"name": name, "components": [rt((1, 0.5), (1, 0.5), (-70, 0), (size, size))],
            "children": [{"name": name[:-1] if name.endswith("s") else name + "Icon",
                          "active": i == active_league,
                          "components": [stretch(), image("#ffffff", "textures/league/cup%d.png" % i, False)]}
                         for i in range(len(LEAGUES))]}


def sim_row(i):
    y = FIRST_ROW_Y + ROW_PITCH * i
    return {
        "name": "LeagueRow%d" % i,
        "components": [rt((0, 0), (1, 0), (0, y), (-20, ROW_HEIGHT)),
                       image("#22302a" if i % 2 == 0 else "#1c2822")],
        "children": [
            {"name": "LeagueRowContent", "components": [stretch()], "children": [
                {"name": "LeagueRowName",
                 "components": [rt((0.2, 0), (0.66, 1), (0, 0), (0, 0)), text("NAME", 60, "#ffffff", "left")]},
                {"name": "LeagueRowScoreBox", "components": [rt((0.66, 0), (0.84, 1), (0, 0), (0, 0))],
                 "children": [{"name": "LeagueRowScore",
                               "components": [stretch(), text("0", 60, "#f4c542", "right")]}]},
                cups_group("LeagueRowCups", 120),
            ]},
            {"name": "LeagueRowPlace",
             "components": [rt((0, 0), (0.2, 1), (0, 0), (0, 0)), text("#0", 56, "#9fb3a4")]},
        ],
    }


def my_row():
    return {
        "name": "LeagueMyRow",
        "components": [rt((0, 0), (1, 0), (0, FIRST_ROW_Y), (-20, ROW_HEIGHT)), image("#0d1410")],
        "children": [
            {"name": "MyRowContent", "components": [stretch(), image("#3f8f4f")], "children": [
                {"name": "MyNameField",
                 "components": [rt((0.2, 0.12), (0.62, 0.88), (0, 0), (0, 0)), image("#2f6f3c"),
                                {"type": "InputField", "textComponent": "MyNameText",
                                 "placeholder": "MyNamePlaceholder", "characterLimit": 12}],
                 "children": [
                     {"name": "MyNamePlaceholder",
                      "components": [rt((0, 0), (1, 1), (20, 0), (-40, 0)), text("YOUR NAME", 56, "#9fd0a8", "left")]},
                     {"name": "MyNameText",
                      "components": [rt((0, 0), (1, 1), (20, 0), (-40, 0)), text("YOU", 60, "#ffffff", "left")]},
                 ]},
                {"name": "MyCups",
                 "components": [rt((0.66, 0), (0.84, 1), (0, 0), (0, 0)), text("50", 64, "#ffe37a", "right")]},
                {"name": "MyRowEditHint",
                 "components": [rt((0.2, 0), (0.62, 0.2), (0, 0), (0, 0)), text("tap to rename", 26, "#cfe8d4")]},
                {"name": "MyRowAccent", "components": [rt((0, 0), (0, 1), (6, 0), (12, 0)), image("#ffe37a", None, False)]},
                cups_group("MyRowCups", 130),
            ]},
            {"name": "MyPlace", "components": [rt((0, 0), (0.2, 1), (0, 0), (0, 0)), text("#101", 60, "#ffffff")]},
        ],
    }


def board(rows):
    header_h, footer_h = 450, 270
    return {
        "name": "LeaguePanel",
        "active": False,
        "components": [
            stretch(), image("#15201a"),
            {"type": "GG_Leaderboard", "TempParent": "LeagueLift", "Content": "LeagueContent",
             "nameField": "MyNameField", "cupIconsParent": "LeagueCups", "LeagueTitlePArent": "LeagueTitles",
             "aislots": ["LeagueRow%d" % i for i in range(rows)], "myslot": "LeagueMyRow", "myScore": "MyCups"},
            {"type": "LeagueScreen", "board": "LeaguePanel", "joinHint": "LeagueJoinHint"},
            {"type": "GG_LeagueAreaOpener", "id": "league_area_silver", "requiredLeagueIndex": 1},
            # The board covers the home screen and takes every tap while open; Escape is BACK.
            {"type": "ModalPanel", "closeButton": "LeagueCloseButton"},
        ],
        "children": [
            {"name": "LeagueViewport",
             "components": [rt((0.5, 0), (0.5, 1), (0, footer_h), (1000, -(header_h + footer_h)), (0.5, 0)),
                            image("#101812"),
                            {"type": "LeagueList", "content": "LeagueContent", "rowPitch": ROW_PITCH,
                             "firstRowY": FIRST_ROW_Y}],
             "children": [
                 # Fills the empty window below a player not yet placed; the rows cover it when dragged.
                 {"name": "LeagueJoinHint",
                  "components": [rt((0, 0), (1, 0), (0, 250), (-80, 260)),
                                 text("Win a level, then come back here to take your place", 44, "#9fb3a4")]},
                 {"name": "LeagueContent",
                           "components": [rt((0, 0), (1, 0), (0, 840), (0, 0), (0.5, 0))],
                           "children": [my_row()] + [sim_row(i) for i in range(rows)]}]},
            {"name": "LeagueHeader",
             "components": [rt((0, 1), (1, 1), (0, 0), (0, header_h), (0.5, 1)), image("#15201a")],
             "children": [
                 {"name": "LeagueCups", "components": [rt((0.5, 1), (0.5, 1), (0, -150), (220, 220))],
                  "children": [{"name": "LeagueCup", "active": i == 0,
                                "components": [stretch(), image("#ffffff", "textures/league/cup%d.png" % i, False)]}
                               for i in range(len(LEAGUES))]},
                 {"name": "LeagueTitles", "components": [rt((0.5, 1), (0.5, 1), (0, -305), (1000, 100))],
                  "children": [{"name": "LeagueTitle", "active": i == 0,
                                "components": [stretch(), text(title, 76, color)]}
                               for i, (title, _, _, color, _) in enumerate(LEAGUES)]},
                 {"name": "LeagueHint", "components": [rt((0.5, 1), (0.5, 1), (0, -395), (1000, 60)),
                                                      text("Win levels to earn cups: 1500 cups move you up a league",
                                                           32, "#9fb3a4")]},
             ]},
            {"name": "LeagueFooter",
             "components": [rt((0, 0), (1, 0), (0, 0), (0, footer_h), (0.5, 0)), image("#15201a")],
             "children": [
                 {"name": "LeagueCloseButton",
                  "components": [rt((0.5, 0.5), (0.5, 0.5), (0, 0), (560, 160)), image("#3fa34d"),
                                 {"type": "Button", "onClick": [{"target": "LeaguePanel",
                                                                 "method": "LeagueScreen.Close"}]}],
                  "children": [{"name": "LeagueCloseLabel", "components": [stretch(), text("BACK", 64)]}]},
             ]},
            # Holds the player's row while it is lifted out of the list; drawn over everything.
            {"name": "LeagueLift",
             "components": [rt((0.5, 0.5), (0.5, 0.5), (0, 0), (980, ROW_HEIGHT))]},
        ],
    }


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--assets", default=os.path.join(here, "..", "assets"))
    ap.add_argument("--rows", type=int, default=100, help="simulated rows (at most 200, the score table)")
    args = ap.parse_args()
    if not 1 <= args.rows <= 200:
        ap.error("--rows must be 1 to 200 (the score table holds 200 scores)")

    for i, (_, light, dark, _, stars) in enumerate(LEAGUES):
        path = os.path.join(args.assets, "textures", "league", "cup%d.png" % i)
        write_png(path, 128, 128, render(128, 128, cup_shader(light, dark, stars)))
        print("wrote", os.path.relpath(path, args.assets))
    path = os.path.join(args.assets, "textures", "league", "arrow.png")
    write_png(path, 32, 64, render(32, 64, arrow_shader))
    print("wrote", os.path.relpath(path, args.assets))

    path = os.path.join(args.assets, "templates", "league", "LeagueBoard.json")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump(board(args.rows), f, separators=(",", ":"))
        f.write("\n")
    print("wrote", os.path.relpath(path, args.assets), "with", args.rows, "rows")


if __name__ == "__main__":
    main()
