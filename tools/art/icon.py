#!/usr/bin/python3
"""Draws the game's desktop icon into packaging/icons/hicolor/.

    /usr/bin/python3 tools/art/icon.py [--out DIR]

The splash's studio mark (a ring with a play wedge) over its night sky and skyline, with the one
lit window of the founder at work: PNGs at the hicolor theme's sizes, and a scalable SVG drawn
from the same list of shapes. Deterministic, like the pictures (generate.py).
"""
import argparse
import math
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from paint import Canvas, Lin, arc_pts, hexc, save_png  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
APP_ID = "org.orvanel.orvanel"
SIZES = (48, 64, 128, 256, 512)
UNIT = 512  # the shapes are laid out on a 512 x 512 tile

SKY = [(0, "#070a1e"), (0.5, "#241a4e"), (0.72, "#7a3a6a"), (0.86, "#e27a5a"), (1, "#f6b06a")]
TILE = (24, 24, 488, 488, 96)  # x0, y0, x1, y1, corner radius
MARK = "#ffd27a"
RING = (256, 212, 112, 26)  # centre x, centre y, radius, stroke width
RING_ARC = (-60, 250)  # degrees, clockwise on screen
WEDGE = [(256 - 112 * 0.28, 212 - 112 * 0.42), (256 + 112 * 0.5, 212), (256 - 112 * 0.28, 212 + 112 * 0.42)]
WINDOW = (244, 392, 268, 414, "#fff0c0")  # the founder's lit window


def stars():
    r = random.Random(1)
    return [(r.uniform(60, 452), r.uniform(50, 300), r.uniform(1.6, 3.2), r.uniform(0.3, 0.9)) for _ in range(18)]


def buildings():
    """(x0, top, x1, colour): two rows of towers standing on the tile's bottom edge."""
    r = random.Random(91)
    out = []
    for colour, hmin, hmax in (("#3a2454", 90, 170), ("#1a1030", 50, 120)):
        x = 20
        while x < 492:
            w = r.uniform(34, 70)
            out.append((x, 488 - r.uniform(hmin, hmax), x + w, colour))
            x += w + r.uniform(0, 8)
    out.append((226, 356, 286, "#140c24"))  # the tall one with the lit window
    return out


def png(size):
    k = size / UNIT
    c = Canvas(size, size, ss=max(2, 1024 // size))
    x0, y0, x1, y1, rad = TILE
    tile = c.rect(x0 * k, y0 * k, x1 * k, y1 * k, rad * k)
    c.fill(tile, Lin(0, y0 * k, 0, y1 * k, [(t, hexc(h)) for t, h in SKY]))
    for x, y, r, a in stars():
        c.fill(c.ellipse(x * k, y * k, max(r * k, 0.6)), hexc("#ffffff"), a, clip=tile)
    for bx0, top, bx1, colour in buildings():
        c.fill(c.rect(bx0 * k, top * k, bx1 * k, y1 * k), hexc(colour), clip=tile)
    wx0, wy0, wx1, wy1, wc = WINDOW
    c.glow((wx0 + wx1) / 2 * k, (wy0 + wy1) / 2 * k, 40 * k, hexc("#ffd98a"), 0.8)
    c.fill(c.rect(wx0 * k, wy0 * k, wx1 * k, wy1 * k), hexc(wc))
    cx, cy, r, width = RING
    c.glow(cx * k, cy * k, r * 1.9 * k, hexc(MARK), 0.35)
    c.fill(c.line(arc_pts(cx * k, cy * k, r * k, r * k, *RING_ARC, 64), width * k), hexc(MARK))
    c.fill(c.poly([(x * k, y * k) for x, y in WEDGE]), hexc(MARK))
    return c.result()


def svg():
    x0, y0, x1, y1, rad = TILE
    cx, cy, r, width = RING
    a0, a1 = (math.radians(a) for a in RING_ARC)
    start = (cx + r * math.cos(a0), cy + r * math.sin(a0))
    end = (cx + r * math.cos(a1), cy + r * math.sin(a1))
    wx0, wy0, wx1, wy1, wc = WINDOW
    out = [
        '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">' % ((UNIT,) * 4),
        "<defs>",
        '<linearGradient id="sky" x1="0" y1="%d" x2="0" y2="%d" gradientUnits="userSpaceOnUse">' % (y0, y1),
    ]
    out += ['<stop offset="%g" stop-color="%s"/>' % (t, h) for t, h in SKY]
    out += [
        "</linearGradient>",
        '<radialGradient id="glow"><stop offset="0" stop-color="%s" stop-opacity="0.35"/>'
        '<stop offset="0.35" stop-color="%s" stop-opacity="0.2"/>'
        '<stop offset="1" stop-color="%s" stop-opacity="0"/></radialGradient>' % (MARK, MARK, MARK),
        '<radialGradient id="lamp"><stop offset="0" stop-color="#ffd98a" stop-opacity="0.8"/>'
        '<stop offset="1" stop-color="#ffd98a" stop-opacity="0"/></radialGradient>',
        '<clipPath id="tile"><rect x="%d" y="%d" width="%d" height="%d" rx="%d"/></clipPath>'
        % (x0, y0, x1 - x0, y1 - y0, rad),
        "</defs>",
        '<rect x="%d" y="%d" width="%d" height="%d" rx="%d" fill="url(#sky)"/>' % (x0, y0, x1 - x0, y1 - y0, rad),
        '<g clip-path="url(#tile)">',
    ]
    out += ['<circle cx="%.1f" cy="%.1f" r="%.2f" fill="#ffffff" opacity="%.2f"/>' % s for s in stars()]
    out += ['<rect x="%.1f" y="%.1f" width="%.1f" height="%.1f" fill="%s"/>' % (bx0, top, bx1 - bx0, y1 - top, colour)
            for bx0, top, bx1, colour in buildings()]
    out += [
        "</g>",
        '<circle cx="%g" cy="%g" r="40" fill="url(#lamp)"/>' % ((wx0 + wx1) / 2, (wy0 + wy1) / 2),
        '<rect x="%d" y="%d" width="%d" height="%d" fill="%s"/>' % (wx0, wy0, wx1 - wx0, wy1 - wy0, wc),
        '<circle cx="%d" cy="%d" r="%.1f" fill="url(#glow)"/>' % (cx, cy, r * 1.9),
        '<path d="M %.2f %.2f A %d %d 0 1 1 %.2f %.2f" fill="none" stroke="%s" stroke-width="%d" '
        'stroke-linecap="round"/>' % (start[0], start[1], r, r, end[0], end[1], MARK, width),
        '<polygon points="%s" fill="%s"/>' % (" ".join("%.2f,%.2f" % p for p in WEDGE), MARK),
        "</svg>",
    ]
    return "\n".join(out) + "\n"


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--out", default=os.path.join(ROOT, "packaging", "icons", "hicolor"))
    args = ap.parse_args()
    for size in SIZES:
        folder = os.path.join(args.out, "%dx%d" % (size, size), "apps")
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, APP_ID + ".png")
        save_png(png(size), path)
        print("%-60s %5.1f KB" % (os.path.relpath(path, ROOT), os.path.getsize(path) / 1024))
    folder = os.path.join(args.out, "scalable", "apps")
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, APP_ID + ".svg")
    with open(path, "w", encoding="utf-8") as f:
        f.write(svg())
    print("%-60s %5.1f KB" % (os.path.relpath(path, ROOT), os.path.getsize(path) / 1024))


if __name__ == "__main__":
    main()
