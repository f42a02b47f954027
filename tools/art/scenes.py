"""The backgrounds of the demo story, one function per background key (1080 x 1920 portrait)."""
# Index of this file:
#   [SECTION] the founder's apartment, 3 a.m.
#   [SECTION] a street of listings
#   [SECTION] office: the Kiln Street garage
#   [SECTION] office: the Canal Loft
#   [SECTION] office: Meridian Tower, 31st floor
#   [SECTION] Larkspur Capital's lobby
#   [SECTION] the river at dawn
#   [SECTION] Vance Tower's lobby
#   [SECTION] Jordan Vance's penthouse office
#   [SECTION] gate 14
#   [SECTION] inside the plane
#   [SECTION] the Harbor Summit hall
#   [SECTION] backstage at the summit
#   [SECTION] the courtroom
#   [SECTION] the launch party on a rooftop
#   [SECTION] the office, packed up
#   [SECTION] on top of Vance Tower

import math
import random

from paint import Canvas, Lin, Rad, alpha, arc_pts, bezier, catmull, hexc, mix, shade
from scenery import (H, W, beams, bookshelf, box, brick_wall, chair, clouds, crowd, desk, laptop, mug, pendant_lamp,
                     plant, planks, sky, skyline, string_lights, tiles, vignette, window_bars)

SS = 2


def new():
    return Canvas(W, H, ss=SS, fill=(0, 0, 0, 255))


# [SECTION] the founder's apartment, 3 a.m.
def start_apartment():
    c = new()
    sky(c, [(0, hexc("#151a33")), (0.6, hexc("#232a4d")), (1, hexc("#1a1d33"))])
    # wallpaper stripes, faint
    for x in range(0, W, 90):
        c.fill(c.rect(x, 0, x + 40, 1400), hexc("#ffffff"), 0.025)
    # window with the city at night
    x0, y0, x1, y1 = 110, 250, 720, 1080
    glass = c.rect(x0, y0, x1, y1)
    sky(c, [(0, hexc("#070b22")), (0.55, hexc("#1b1f55")), (0.85, hexc("#4a2f6b")), (1, hexc("#7a4a7a"))], y0, y1,
        x0, x1, clip=glass)
    c.glow(600, 380, 90, hexc("#f5f1da"), 0.5, )
    c.fill(c.ellipse(600, 380, 34), hexc("#f6f2de"), clip=glass)
    r = random.Random(4)
    for _ in range(60):
        c.fill(c.ellipse(r.uniform(x0, x1), r.uniform(y0, y0 + 400), r.uniform(1, 2.4)), hexc("#ffffff"),
               r.uniform(0.3, 0.9), clip=glass)
    skyline(c, 7, y1, [dict(color=hexc("#2a2454"), hmin=180, hmax=420, wmin=60, wmax=120, win=True, lit=0.12,
                            winc=hexc("#ffd98a")),
                       dict(color=hexc("#151331"), hmin=90, hmax=300, wmin=70, wmax=150, win=True, lit=0.3,
                            winc=hexc("#ffcf6a"))], x0, x1, clip=glass)
    window_bars(c, x0, y0, x1, y1, hexc("#2c2236"), cols=2, rows=3, bar=12)
    c.glow(415, 700, 420, hexc("#6a5acd"), 0.12)
    # curtains
    for sx, d in ((x0 - 60, 1), (x1 + 60, -1)):
        m = c.smooth([(sx - 50 * d, 200), (sx + 60 * d, 200), (sx + 40 * d, 700), (sx + 70 * d, 1150), (sx - 60 * d, 1150)], 8)
        c.fill(m, Lin(0, 200, 0, 1150, [(0, hexc("#6b2f4a")), (1, hexc("#3b1a2c"))]))
        for k in range(4):
            c.fill(c.line([(sx - 30 * d + k * 22 * d, 210), (sx - 24 * d + k * 24 * d, 1140)], 4), hexc("#000000"), 0.2)
    c.fill(c.rect(x0 - 140, 186, x1 + 140, 204, 6), hexc("#2a2a30"))
    # shelf and plants on the right wall
    bookshelf(c, 790, 560, 1060, hexc("#6e4a32"), seed=5)
    bookshelf(c, 790, 780, 1060, hexc("#6e4a32"), seed=9)
    plant(c, 990, 760, 90, pot=hexc("#d9d3c7"), leaf=hexc("#3d7f4a"), seed=3)
    # floor lamp glow
    c.fill(c.line([(960, 900), (960, 1380)], 8), hexc("#1a1a1e"))
    lamp = c.poly([(900, 900), (1020, 900), (990, 820), (930, 820)])
    c.fill(lamp, hexc("#e8b76a"))
    c.glow(960, 880, 420, hexc("#ffb35c"), 0.35)
    # kitchen table in the foreground
    floor = c.rect(0, 1380, W, H)
    c.fill(floor, Lin(0, 1380, 0, H, [(0, hexc("#2a2130")), (1, hexc("#15111a"))]))
    top = c.poly([(60, 1250), (1020, 1250), (1080, 1360), (0, 1360)])
    c.shadow(top, 0, 40, 30, 0.5)
    c.fill(top, Lin(0, 1250, 0, 1360, [(0, hexc("#9a6a44")), (1, hexc("#6e4a2e"))]))
    for k in range(6):
        c.fill(c.line([(80 + k * 180, 1255), (40 + k * 200, 1358)], 2), hexc("#4a301c"), 0.4, clip=top)
    c.fill(c.rect(0, 1360, W, 1392), hexc("#4a301c"))
    for lx in (60, 1000):
        c.fill(c.rect(lx, 1392, lx + 26, H), hexc("#3a2616"))
    laptop(c, 380, 1290, 260, screen=hexc("#dfeeff"))
    c.glow(380, 1230, 360, hexc("#9cc8ff"), 0.25)
    mug(c, 640, 1300, hexc("#d9553b"))
    napkin = c.poly([(740, 1280), (900, 1270), (920, 1330), (760, 1342)])
    c.fill(napkin, hexc("#f4efe4"))
    c.text(830, 1306, "ORVANEL", 20, hexc("#3a3a6a"), bold=True)
    c.fill(c.line(arc_pts(830, 1306, 70, 20, 0, 360, 30), 2), hexc("#d9553b"), 0.7)
    vignette(c, 0.5)
    return c.result()


# [SECTION] a street of listings
def city_street():
    c = new()
    sky(c, [(0, hexc("#5fa8e8")), (0.45, hexc("#a8d4f5")), (1, hexc("#e8f3fb"))], 0, 900)
    clouds(c, 3, 6, 120, 520, hexc("#ffffff"), 0.85)
    r = random.Random(6)
    pal = ["#d98f6a", "#e8c9a0", "#9fb7a8", "#c96f5a", "#e2d5c0", "#8fa6c4"]
    x = -30
    fronts = []
    while x < W:
        w = r.uniform(200, 300)
        top = r.uniform(260, 520)
        col = hexc(r.choice(pal))
        b = c.rect(x, top, x + w, 1380)
        c.fill(b, Lin(0, top, 0, 1380, [(0, shade(col, 0.05)), (1, shade(col, -0.15))]))
        c.fill(c.rect(x - 6, top - 18, x + w + 6, top + 4), shade(col, -0.25))
        for j in range(int((1000 - top) / 150)):
            for i in range(int((w - 40) / 80)):
                wx, wy = x + 30 + i * 80, top + 50 + j * 150
                wm = c.rect(wx, wy, wx + 50, wy + 90)
                c.fill(wm, Lin(0, wy, 0, wy + 90, [(0, hexc("#cfe6f7")), (1, hexc("#6d8fb0"))]))
                c.fill(c.rect(wx - 6, wy + 90, wx + 56, wy + 100), shade(col, -0.3))
                c.fill(c.line([(wx + 25, wy), (wx + 25, wy + 90)], 4), hexc("#f4f4f0"))
        fronts.append((x, w, col))
        x += w
    # shop fronts and awnings
    for i, (x, w, col) in enumerate(fronts):
        sf = c.rect(x + 20, 1080, x + w - 20, 1380)
        c.fill(sf, Lin(0, 1080, 0, 1380, [(0, hexc("#2a3a4a")), (1, hexc("#4a6a80"))]))
        c.fill(c.line([(x + 40, 1100), (x + 90, 1240)], 8), hexc("#ffffff"), 0.15, clip=sf)
        stripes = [hexc("#c0392b"), hexc("#f4f1ea")] if i % 2 == 0 else [hexc("#1f6f5c"), hexc("#f4f1ea")]
        aw = c.poly([(x + 10, 1040), (x + w - 10, 1040), (x + w + 10, 1120), (x - 10, 1120)])
        for k in range(0, int(w) + 40, 40):
            c.fill(c.rect(x - 10 + k, 1030, x + 10 + k, 1130), stripes[(k // 40) % 2], clip=aw)
        c.shadow(aw, 0, 18, 10, 0.3)
        for k in range(0, int(w) + 40, 40):
            c.fill(c.rect(x - 10 + k, 1030, x + 10 + k, 1130), stripes[(k // 40) % 2], clip=aw)
    # letting agent sign
    sign = c.rect(440, 780, 660, 900, 8)
    c.shadow(sign, 0, 10, 10, 0.35)
    c.fill(sign, hexc("#fbfbf6"))
    c.fill(c.rect(440, 780, 660, 820, 8), hexc("#d9443a"))
    c.text(550, 800, "TO LET", 28, hexc("#ffffff"))
    c.text(550, 860, "Studio space", 22, hexc("#333333"), bold=False)
    # pavement and road
    c.fill(c.rect(0, 1380, W, 1560), Lin(0, 1380, 0, 1560, [(0, hexc("#c9c4bb")), (1, hexc("#a9a49b"))]))
    for k in range(0, W, 120):
        c.fill(c.line([(k, 1380), (k - 60, 1560)], 3), hexc("#8f8a82"), 0.6)
    c.fill(c.rect(0, 1560, W, 1590), hexc("#7d7870"))
    c.fill(c.rect(0, 1590, W, H), Lin(0, 1590, 0, H, [(0, hexc("#4a4c52")), (1, hexc("#2e3036"))]))
    for k in range(0, W, 220):
        c.fill(c.rect(k, 1740, k + 120, 1760), hexc("#f2f2f2"), 0.85)
    # trees and lamps
    for tx in (140, 880):
        c.fill(c.rect(tx - 10, 1150, tx + 10, 1400), hexc("#5a4030"))
        for k in range(16):
            a = k * 0.39
            c.fill(c.ellipse(tx + math.cos(a) * 70, 1080 + math.sin(a) * 60, 80), shade(hexc("#4f9a55"), (k % 5 - 2) * 0.06))
    for lx in (360, 740):
        c.fill(c.rect(lx - 6, 1000, lx + 6, 1400), hexc("#2e3238"))
        c.fill(c.rect(lx - 26, 984, lx + 26, 1004, 6), hexc("#2e3238"))
    # a bicycle leaning on the lamp
    for wx in (660, 770):
        c.fill(c.line(arc_pts(wx, 1340, 46, 46, 0, 360, 40), 6), hexc("#222222"))
    c.fill(c.line([(660, 1340), (710, 1270), (770, 1340), (700, 1340), (660, 1340)], 6), hexc("#d9443a"))
    c.fill(c.line([(710, 1270), (700, 1250), (680, 1250)], 6), hexc("#222222"))
    vignette(c, 0.3)
    return c.result()


# [SECTION] office: the Kiln Street garage
def office_cheap():
    c = new()
    sky(c, [(0, hexc("#6b6f78")), (1, hexc("#4a4d55"))], 0, 1400)
    # concrete walls with block lines
    for y in range(0, 1400, 80):
        c.fill(c.line([(0, y), (W, y)], 2), hexc("#3a3d44"), 0.5)
        for x in range((y // 80 % 2) * 80, W, 160):
            c.fill(c.line([(x, y), (x, y + 80)], 2), hexc("#3a3d44"), 0.35)
    # roll-up door, half open onto a sunny street
    dx0, dy0, dx1, dy1 = 230, 300, 850, 1180
    opening = c.rect(dx0, 880, dx1, dy1)
    sky(c, [(0, hexc("#ffe7b0")), (1, hexc("#f6c177"))], 880, dy1, dx0, dx1, clip=opening)
    skyline(c, 2, 1060, [dict(color=hexc("#d99a62"), hmin=60, hmax=170, wmin=60, wmax=120, win=False)], dx0, dx1,
            clip=opening, antennas=False)
    c.fill(c.rect(dx0, 1060, dx1, dy1), hexc("#cfa06a"), clip=opening)
    door = c.rect(dx0, dy0, dx1, 880)
    c.fill(door, Lin(0, dy0, 0, 880, [(0, hexc("#b9bcc2")), (1, hexc("#8d9097"))]))
    for y in range(dy0, 880, 26):
        c.fill(c.rect(dx0, y, dx1, y + 8), hexc("#6e7178"), 0.6, clip=door)
        c.fill(c.rect(dx0, y + 8, dx1, y + 11), hexc("#e0e2e6"), 0.5, clip=door)
    c.fill(c.rect(dx0 - 24, dy0 - 30, dx1 + 24, dy0), hexc("#2f3136"))
    for xx in (dx0 - 24, dx1):
        c.fill(c.rect(xx, dy0, xx + 24, dy1), hexc("#2f3136"))
    c.text(540, 600, "ORVANEL", 96, hexc("#ffffff"), bold=True, shadow=(3, 4, hexc("#000000"), 0.3, 2))
    c.fill(c.rect(dx0, 866, dx1, 884), hexc("#3d4046"))
    beams(c, 540, 880, 14, 900, hexc("#ffd79a"), a=0.14, n=3, angle=90)
    # string lights
    string_lights(c, 0, 140, W, 170, 90, 14, [hexc("#ffd27a"), hexc("#ffe9b8")])
    # pegboard with tools on the left wall
    pb = c.rect(20, 420, 200, 820, 6)
    c.fill(pb, hexc("#b98b5a"))
    for y in range(440, 820, 28):
        for x in range(40, 200, 28):
            c.fill(c.ellipse(x, y, 3), hexc("#6e4e30"), 0.8)
    c.fill(c.line([(70, 480), (70, 640)], 10), hexc("#c0392b"))
    c.fill(c.rect(52, 460, 88, 490, 4), hexc("#555a60"))
    c.fill(c.line(arc_pts(140, 560, 30, 30, 0, 360, 20), 8), hexc("#f1c40f"))
    # whiteboard on the right wall
    wb = c.rect(880, 430, 1070, 760, 6)
    c.fill(wb, hexc("#f4f6f6"))
    c.fill(c.line([(900, 480), (1040, 480)], 4), hexc("#2e86c1"))
    c.fill(c.line([(900, 520), (1000, 520)], 4), hexc("#2e86c1"))
    c.fill(c.line(catmull([(910, 700), (950, 640), (990, 670), (1040, 580)], False, 8), 5), hexc("#27ae60"))
    c.fill(c.line([(1030, 580), (1046, 576), (1040, 594)], 4), hexc("#27ae60"))
    c.text(975, 740, "BETA?", 22, hexc("#c0392b"))
    # concrete floor
    floor = c.rect(0, 1180, W, H)
    c.fill(floor, Lin(0, 1180, 0, H, [(0, hexc("#8a8780")), (1, hexc("#5e5b55"))]))
    c.fill(c.ellipse(540, 1300, 300, 60), hexc("#ffdca0"), 0.25, blur=30)
    for (ox, oy, rr) in ((300, 1500, 60), (780, 1650, 90)):
        c.fill(c.ellipse(ox, oy, rr, rr * 0.3), hexc("#3a3833"), 0.3, blur=6)
    # desks
    desk(c, 20, 360, 1240, hexc("#c9a477"))
    laptop(c, 190, 1236, 160)
    mug(c, 300, 1240, hexc("#2e86c1"), steam=False)
    desk(c, 720, 1060, 1240, hexc("#c9a477"))
    laptop(c, 880, 1236, 160, content="graph")
    chair(c, 190, 1420, hexc("#3b4a6b"))
    box(c, 420, 1320, 160, 110, label="CABLES")
    box(c, 460, 1210, 110, 80)
    plant(c, 660, 1280, 80, pot=hexc("#8d9097"), leaf=hexc("#4f9a55"), seed=8)
    vignette(c, 0.35)
    return c.result()


# [SECTION] office: the Canal Loft
def office_medium():
    c = new()
    brick_wall(c, 0, 0, W, 1300, hexc("#a4553a"), hexc("#d9c8b4"), seed=2)
    c.fill(c.rect(0, 0, W, 1300), Lin(0, 0, 0, 1300, [(0, hexc("#000000")), (1, alpha(hexc("#000000"), 0))]), 0.35)
    # two tall arched windows onto the canal
    for (x0, x1) in ((110, 470), (610, 970)):
        y0, y1 = 240, 1060
        rr = (x1 - x0) / 2
        glass = c.rect(x0, y0 + rr, x1, y1) | c.ellipse((x0 + x1) / 2, y0 + rr, rr, rr)
        sky(c, [(0, hexc("#8ec5ea")), (0.6, hexc("#d8ecf6")), (1, hexc("#f6e9cf"))], y0, y1, x0, x1, clip=glass)
        clouds(c, x0, 3, y0 + 80, y0 + 300, hexc("#ffffff"), 0.9, clip=glass, scale=0.6)
        skyline(c, x0 + 1, 900, [dict(color=hexc("#b78a6a"), hmin=120, hmax=260, wmin=50, wmax=90, win=True, lit=0.5,
                                      winc=hexc("#e8d7b8"))], x0, x1, clip=glass, antennas=False)
        water = c.rect(x0, 900, x1, y1)
        c.fill(water, Lin(0, 900, 0, y1, [(0, hexc("#4f8fa6")), (1, hexc("#2f6f86"))]), clip=glass)
        r = random.Random(x0)
        for _ in range(14):
            wx, wy = r.uniform(x0, x1), r.uniform(910, y1)
            c.fill(c.line([(wx, wy), (wx + r.uniform(20, 60), wy)], 3), hexc("#cfe9f2"), 0.6, clip=glass)
        # ducks
        for dxx in ((x0 + x1) / 2 - 40, (x0 + x1) / 2 + 50):
            c.fill(c.ellipse(dxx, 985, 20, 10), hexc("#f4f0e0"), clip=glass)
            c.fill(c.ellipse(dxx + 16, 972, 8), hexc("#2f6b3a"), clip=glass)
            c.fill(c.poly([(dxx + 22, 972), (dxx + 34, 975), (dxx + 22, 978)]), hexc("#f39c12"), clip=glass)
        window_bars(c, x0, y0, x1, y1, hexc("#2b2d31"), cols=3, rows=4, bar=10, arch=True)
        beams(c, (x0 + x1) / 2, 700, 10, 1200, hexc("#fff1cf"), a=0.1, n=2, angle=100)
    # pendant lamps
    for lx in (290, 790):
        pendant_lamp(c, lx, 160, 0, hexc("#1f1f22"))
    # wooden floor
    planks(c, 1300, H, hexc("#b98a5c"), hexc("#7a5534"), vp=(540, 900))
    c.fill(c.ellipse(540, 1450, 520, 120), hexc("#fff1cf"), 0.15, blur=40)
    # ping-pong table
    pt = c.poly([(90, 1380), (620, 1380), (700, 1540), (20, 1540)])
    c.shadow(pt, 0, 30, 20, 0.45)
    c.fill(pt, Lin(0, 1380, 0, 1540, [(0, hexc("#2c8f5a")), (1, hexc("#1f6f44"))]))
    c.fill(c.line([(90, 1382), (620, 1382), (700, 1538), (20, 1538), (90, 1382)], 6), hexc("#f4f4f4"))
    c.fill(c.line([(355, 1382), (360, 1538)], 4), hexc("#f4f4f4"))
    c.fill(c.rect(20, 1540, 700, 1560), hexc("#163f28"))
    net = c.poly([(352, 1350), (368, 1350), (368, 1545), (352, 1545)])
    c.fill(net, hexc("#e8e8e8"), 0.7)
    for lx in (40, 660):
        c.fill(c.rect(lx, 1560, lx + 16, 1760), hexc("#222222"))
    c.fill(c.ellipse(480, 1450, 10), hexc("#ff8a2a"))
    # enormous plant, and a sofa
    plant(c, 900, 1440, 260, pot=hexc("#e8e2d6"), leaf=hexc("#2f7d45"), seed=4, kind="monstera")
    sofa = c.rect(620, 1180, 1080, 1330, 30)
    c.shadow(sofa, 0, 20, 20, 0.4)
    c.fill(sofa, Lin(0, 1180, 0, 1330, [(0, hexc("#d7b56d")), (1, hexc("#a8873f"))]))
    for k in range(3):
        c.fill(c.rect(650 + k * 140, 1200, 770 + k * 140, 1290, 20), hexc("#e4c47c"))
    vignette(c, 0.35)
    return c.result()


# [SECTION] office: Meridian Tower, 31st floor
def office_expensive():
    c = new()
    sky(c, [(0, hexc("#1e2a5a")), (0.35, hexc("#6a4a8a")), (0.6, hexc("#e27a6a")), (0.75, hexc("#f6b06a")),
            (1, hexc("#f6d29a"))], 0, 1250)
    c.glow(720, 1040, 260, hexc("#ffd27a"), 0.5)
    skyline(c, 21, 1250, [dict(color=hexc("#5a3a6a"), hmin=260, hmax=640, wmin=60, wmax=130, win=True, lit=0.15,
                               winc=hexc("#ffd9a0")),
                          dict(color=hexc("#2e2146"), hmin=160, hmax=420, wmin=70, wmax=150, win=True, lit=0.35,
                               winc=hexc("#ffc870"))])
    # the glass wall: thin mullions and reflections
    for x in range(0, W + 1, 270):
        c.fill(c.rect(x - 7, 0, x + 7, 1250), hexc("#1a1c24"))
    c.fill(c.rect(0, 1236, W, 1262), hexc("#1a1c24"))
    for x in (60, 340, 620, 900):
        c.fill(c.poly([(x, 0), (x + 90, 0), (x - 60, 1250), (x - 150, 1250)]), hexc("#ffffff"), 0.05)
    # glossy floor with the city reflected
    floor = c.rect(0, 1262, W, H)
    c.fill(floor, Lin(0, 1262, 0, H, [(0, hexc("#3a3346")), (1, hexc("#15131c"))]))
    c.fill(c.rect(0, 1262, W, 1700), Lin(0, 1262, 0, 1700, [(0, alpha(hexc("#f6b06a"), 120)),
                                                            (1, alpha(hexc("#f6b06a"), 0))]))
    for x in range(0, W + 1, 270):
        c.fill(c.poly([(x - 7, 1262), (x + 7, 1262), (x + 40, H), (x - 40, H)]), hexc("#000000"), 0.25)
    # reception desk: a white slab with a warm wood band
    front = c.rect(150, 1430, 930, 1660, 18)
    c.shadow(front, 0, 40, 30, 0.55)
    c.fill(front, Lin(0, 1430, 0, 1660, [(0, hexc("#f2f2f5")), (1, hexc("#b9bcc6"))]))
    c.fill(c.rect(150, 1560, 930, 1600), Lin(150, 0, 930, 0, [(0, hexc("#8a5a34")), (0.5, hexc("#c98a54")),
                                                              (1, hexc("#8a5a34"))]), clip=front)
    slab = c.rect(120, 1396, 960, 1440, 12)
    c.fill(slab, Lin(0, 1396, 0, 1440, [(0, hexc("#ffffff")), (1, hexc("#d9dbe2"))]))
    c.fill(c.rect(130, 1398, 950, 1404, 3), hexc("#f6b06a"), 0.6)
    c.text(540, 1500, "ORVANEL", 58, hexc("#2a2d3a"), bold=True)
    laptop(c, 760, 1398, 130, body=hexc("#d0d3da"), facing="back")
    # designer chairs and a tall plant
    for x in (90, 990):
        c.fill(c.rect(x - 5, 1330, x + 5, 1420), hexc("#c9a24a"))
        c.fill(c.rect(x - 50, 1416, x + 50, 1424, 4), hexc("#c9a24a"))
        seat = c.rect(x - 80, 1290, x + 80, 1336, 20)
        c.fill(c.rect(x - 80, 1200, x + 80, 1300, 30), shade(hexc("#c0392b"), -0.1))
        c.fill(seat, hexc("#c0392b"))
    plant(c, 990, 1200, 150, pot=hexc("#1c1c22"), leaf=hexc("#2f7d45"), seed=6)
    # espresso machine on a sideboard
    sb = c.rect(40, 1130, 300, 1240, 6)
    c.fill(sb, hexc("#2a2430"))
    em = c.rect(90, 1020, 200, 1130, 10)
    c.fill(em, Lin(90, 0, 200, 0, [(0, hexc("#e6e8ec")), (1, hexc("#8d9097"))]))
    c.fill(c.rect(110, 1040, 180, 1070, 4), hexc("#1a1a1e"))
    c.glow(145, 1055, 20, hexc("#4ae08a"), 0.7)
    vignette(c, 0.35)
    return c.result()


# [SECTION] Larkspur Capital's lobby
def fund_lobby():
    c = new()
    sky(c, [(0, hexc("#e9e4dc")), (1, hexc("#c9c2b6"))], 0, 1350)
    r = random.Random(8)
    for _ in range(30):
        x, y = r.uniform(0, W), r.uniform(0, 1350)
        pts = [(x + k * 40, y + math.sin(k * 0.8 + x) * 30 + k * 12) for k in range(8)]
        c.fill(c.line(catmull(pts, False, 6), r.uniform(1.5, 3)), hexc("#a39a8a"), r.uniform(0.15, 0.35))
    for k in range(0, W, 270):
        c.fill(c.line([(k, 0), (k, 1350)], 3), hexc("#b3ab9c"), 0.6)
    # ceiling light strips
    for x in (180, 540, 900):
        c.fill(c.rect(x - 140, 40, x + 140, 56, 8), hexc("#ffffff"))
        c.glow(x, 60, 260, hexc("#ffffff"), 0.35, sy=0.5)
    # columns
    for x in (80, 1000):
        col = c.rect(x - 70, 0, x + 70, 1350)
        c.fill(col, Lin(x - 70, 0, x + 70, 0, [(0, hexc("#d8d2c6")), (0.4, hexc("#f5f2ec")), (1, hexc("#b8b0a2"))]))
        c.fill(c.rect(x - 86, 1310, x + 86, 1350), hexc("#a39a8a"))
    # brass logo
    c.text(540, 420, "LARKSPUR", 92, hexc("#b48a3c"), shadow=(4, 6, hexc("#000000"), 0.25, 4))
    c.text(540, 520, "C A P I T A L", 40, hexc("#8a6a2c"))
    c.fill(c.line([(340, 580), (740, 580)], 3), hexc("#b48a3c"))
    # sculpture on a plinth
    pl = c.rect(440, 900, 640, 1340, 4)
    c.shadow(pl, 10, 20, 20, 0.3)
    c.fill(pl, Lin(440, 0, 640, 0, [(0, hexc("#f7f5f0")), (1, hexc("#cfc8bb"))]))
    pts = []
    for k in range(60):
        t = k / 59
        pts.append((540 + math.sin(t * 7) * 70 * (1 - t * 0.4), 880 - t * 260))
    c.fill(c.line(pts, 26), Lin(470, 0, 610, 0, [(0, hexc("#3a4a6a")), (1, hexc("#8da2c8"))]))
    c.fill(c.ellipse(540, 600, 34), Rad(530, 590, 34, [(0, hexc("#e8c97a")), (1, hexc("#a67c2e"))]))
    # orchids
    for x in (250, 830):
        vase = c.rect(x - 40, 1160, x + 40, 1340, 10)
        c.fill(vase, Lin(x - 40, 0, x + 40, 0, [(0, hexc("#ffffff")), (1, hexc("#c9cfd8"))]))
        plant(c, x, 1160, 140, pot=hexc("#ffffff"), leaf=hexc("#f4c6d7"), kind="orchid", seed=x)
    # polished floor with reflections
    floor = c.rect(0, 1350, W, H)
    c.fill(floor, Lin(0, 1350, 0, H, [(0, hexc("#d9d3c8")), (1, hexc("#a8a092"))]))
    tiles(c, 1350, H, hexc("#dcd6cb"), hexc("#aaa294"), vp=(540, 900), n=6, line=hexc("#8e8678"))
    for x in (80, 1000, 540):
        c.fill(c.rect(x - 70, 1350, x + 70, 1650), Lin(0, 1350, 0, 1650, [(0, alpha(hexc("#ffffff"), 110)),
                                                                           (1, alpha(hexc("#ffffff"), 0))]))
    # the guard's desk
    gd = c.rect(700, 1420, 1080, 1640, 10)
    c.shadow(gd, 0, 30, 24, 0.35)
    c.fill(gd, Lin(0, 1420, 0, 1640, [(0, hexc("#3a3f4a")), (1, hexc("#23262e"))]))
    c.fill(c.rect(700, 1420, 1080, 1440, 6), hexc("#b48a3c"))
    vignette(c, 0.25)
    return c.result()


# [SECTION] the river at dawn
def riverside_park():
    c = new()
    sky(c, [(0, hexc("#6f8fc9")), (0.35, hexc("#c9a9c8")), (0.6, hexc("#f6c29a")), (0.72, hexc("#ffd9a6"))], 0, 1000)
    c.glow(700, 760, 420, hexc("#ffe2a8"), 0.8)
    c.fill(c.ellipse(700, 760, 70), hexc("#fff3d6"))
    clouds(c, 12, 5, 140, 600, hexc("#ffe9e0"), 0.7)
    # far bank and a bridge
    skyline(c, 31, 1000, [dict(color=hexc("#9a84a8"), hmin=80, hmax=300, wmin=50, wmax=110, win=False)],
            antennas=False)
    br = c.line(arc_pts(260, 1020, 320, 160, 180, 360, 40), 22)
    c.fill(br, hexc("#6d5a7d"))
    c.fill(c.rect(-80, 860, 620, 880), hexc("#6d5a7d"))
    for k in range(0, 700, 70):
        c.fill(c.rect(k - 60, 880, k - 52, 1000), hexc("#6d5a7d"), 0.9)
    # river
    river = c.rect(0, 1000, W, 1360)
    c.fill(river, Lin(0, 1000, 0, 1360, [(0, hexc("#f3c9a0")), (0.4, hexc("#9fa9c9")), (1, hexc("#5a6f9a"))]))
    r = random.Random(3)
    for _ in range(60):
        x, y = r.uniform(0, W), r.uniform(1010, 1350)
        ln = r.uniform(20, 90) * (1 + (y - 1000) / 300)
        near = abs(x - 700) < 160
        c.fill(c.line([(x, y), (x + ln, y)], 3), hexc("#fff1d6") if near else hexc("#dfe6f5"),
               0.8 if near else 0.35)
    c.fill(c.rect(0, 1000, W, 1120), hexc("#ffffff"), 0.12, blur=20)
    # near bank: grass, a running path, trees and lamps
    grass = c.smooth([(-50, 1360), (400, 1330), (1130, 1370), (1130, H + 50), (-50, H + 50)], 8)
    c.fill(grass, Lin(0, 1330, 0, H, [(0, hexc("#7fa86a")), (1, hexc("#3f6b3a"))]))
    path = c.poly([(380, 1350), (520, 1350), (1130, H), (160, H)])
    c.fill(path, Lin(0, 1350, 0, H, [(0, hexc("#d9c7a8")), (1, hexc("#b39a78"))]), clip=grass)
    c.fill(c.line([(450, 1352), (640, H)], 4), hexc("#ffffff"), 0.6, clip=path)
    for (tx, ty, s) in ((80, 1250, 1.2), (980, 1220, 1.4), (200, 1120, 0.7)):
        c.fill(c.rect(tx - 12 * s, ty, tx + 12 * s, ty + 260 * s), hexc("#4a3a30"))
        for k in range(18):
            a = k * 0.35
            c.fill(c.ellipse(tx + math.cos(a) * 110 * s, ty - 40 * s + math.sin(a) * 80 * s, 100 * s),
                   shade(hexc("#3f7a4a"), (k % 5 - 2) * 0.07))
        c.fill(c.ellipse(tx - 60 * s, ty - 110 * s, 70 * s), hexc("#ffd9a6"), 0.2, blur=10)
    for lx in (760, 300):
        c.fill(c.rect(lx - 5, 1120, lx + 5, 1360), hexc("#2f2f36"))
        c.fill(c.ellipse(lx, 1116, 16), hexc("#fff4d6"))
        c.glow(lx, 1116, 60, hexc("#ffe2a8"), 0.5)
    # low mist
    c.fill(c.rect(0, 1280, W, 1420), hexc("#ffffff"), 0.18, blur=30)
    vignette(c, 0.25)
    return c.result()


# [SECTION] Vance Tower's lobby
def vance_lobby():
    c = new()
    sky(c, [(0, hexc("#0c0f16")), (1, hexc("#1b202b"))], 0, 1380)
    for x in range(0, W, 120):
        c.fill(c.rect(x, 0, x + 2, 1380), hexc("#2b3140"), 0.8)
    # waterfall wall
    wf = c.rect(300, 180, 780, 1300)
    c.fill(wf, Lin(0, 180, 0, 1300, [(0, hexc("#2a5a8a")), (1, hexc("#5fa8d8"))]))
    r = random.Random(2)
    for _ in range(140):
        x = r.uniform(300, 780)
        y = r.uniform(180, 1200)
        c.fill(c.line([(x, y), (x, y + r.uniform(80, 260))], r.uniform(2, 6)), hexc("#dff2ff"), r.uniform(0.15, 0.5),
               clip=wf)
    c.glow(540, 1300, 420, hexc("#5fb8ff"), 0.45, sy=0.4)
    pool = c.rect(260, 1290, 820, 1340, 6)
    c.fill(pool, Lin(0, 1290, 0, 1340, [(0, hexc("#9fd8ff")), (1, hexc("#2a6a9a"))]))
    c.fill(c.rect(240, 1340, 840, 1380), hexc("#3a414f"))
    # steel letters
    c.text(540, 110, "V A N C E", 92, Lin(0, 60, 0, 160, [(0, hexc("#f2f5f8")), (1, hexc("#8a96a8"))]))
    # blue light strips
    for y in (20, 1370):
        c.fill(c.rect(0, y, W, y + 8), hexc("#3d8bff"))
        c.glow(540, y, 600, hexc("#3d8bff"), 0.25, sy=0.06)
    for x in (150, 930):
        c.fill(c.rect(x - 3, 180, x + 3, 1300), hexc("#3d8bff"))
        c.glow(x, 740, 200, hexc("#3d8bff"), 0.25, sy=3)
    # black mirror floor
    floor = c.rect(0, 1380, W, H)
    c.fill(floor, Lin(0, 1380, 0, H, [(0, hexc("#141821")), (1, hexc("#07090d"))]))
    c.fill(c.rect(300, 1380, 780, 1800), Lin(0, 1380, 0, 1800, [(0, alpha(hexc("#5fa8d8"), 120)),
                                                                (1, alpha(hexc("#5fa8d8"), 0))]))
    tiles(c, 1380, H, hexc("#141821"), hexc("#07090d"), vp=(540, 1000), n=5, line=hexc("#2b3140"))
    c.fill(c.rect(300, 1380, 780, 1800), Lin(0, 1380, 0, 1800, [(0, alpha(hexc("#5fa8d8"), 90)),
                                                                (1, alpha(hexc("#5fa8d8"), 0))]))
    # the security gate
    for x in (120, 960):
        g = c.rect(x - 40, 1300, x + 40, 1560, 10)
        c.fill(g, Lin(x - 40, 0, x + 40, 0, [(0, hexc("#9aa4b4")), (1, hexc("#4a5262"))]))
        c.fill(c.rect(x - 30, 1330, x + 30, 1350, 4), hexc("#3d8bff"))
    vignette(c, 0.4)
    return c.result()


# [SECTION] Jordan Vance's penthouse office
def vance_penthouse():
    c = new()
    sky(c, [(0, hexc("#050814")), (0.6, hexc("#101a3a")), (1, hexc("#22305a"))], 0, 1300)
    r = random.Random(9)
    for _ in range(80):
        c.fill(c.ellipse(r.uniform(0, W), r.uniform(0, 500), r.uniform(1, 2.2)), hexc("#ffffff"), r.uniform(0.2, 0.7))
    skyline(c, 44, 1300, [dict(color=hexc("#1a2448"), hmin=300, hmax=760, wmin=60, wmax=130, win=True, lit=0.2,
                               winc=hexc("#9fc4ff")),
                          dict(color=hexc("#0d1228"), hmin=160, hmax=480, wmin=70, wmax=160, win=True, lit=0.35,
                               winc=hexc("#ffd98a"))])
    c.fill(c.rect(0, 1100, W, 1300), hexc("#ffb35c"), 0.08, blur=40)
    for x in range(0, W + 1, 360):
        c.fill(c.rect(x - 9, 0, x + 9, 1300), hexc("#05060a"))
    c.fill(c.rect(0, 0, W, 60), hexc("#05060a"))
    c.fill(c.rect(0, 52, W, 58), hexc("#3d8bff"))
    # floor
    floor = c.rect(0, 1300, W, H)
    c.fill(floor, Lin(0, 1300, 0, H, [(0, hexc("#1a1620")), (1, hexc("#0a080d"))]))
    c.fill(c.rect(0, 1300, W, 1600), Lin(0, 1300, 0, 1600, [(0, alpha(hexc("#9fc4ff"), 60)),
                                                            (1, alpha(hexc("#9fc4ff"), 0))]))
    # a dark desk with one sheet of paper and a lamp
    top = c.poly([(120, 1420), (960, 1420), (1040, 1500), (40, 1500)])
    c.shadow(top, 0, 40, 30, 0.6)
    c.fill(top, Lin(0, 1420, 0, 1500, [(0, hexc("#3a2a22")), (1, hexc("#22170f"))]))
    c.fill(c.rect(40, 1500, 1040, 1700), Lin(0, 1500, 0, 1700, [(0, hexc("#2a1d15")), (1, hexc("#120c08"))]))
    c.fill(c.line([(40, 1500), (1040, 1500)], 4), hexc("#c9a24a"), 0.8)
    paper = c.poly([(470, 1440), (610, 1436), (626, 1484), (456, 1488)])
    c.fill(paper, hexc("#f6f4ee"))
    for k in range(4):
        c.fill(c.line([(480, 1450 + k * 9), (600, 1448 + k * 9)], 2), hexc("#7a7a7a"), 0.6)
    c.fill(c.line([(640, 1476), (720, 1462)], 5), hexc("#c9a24a"))
    c.fill(c.line([(860, 1440), (860, 1340), (920, 1300)], 6), hexc("#c9a24a"))
    c.fill(c.poly([(890, 1300), (960, 1280), (970, 1320), (920, 1330)]), hexc("#1a1a1e"))
    c.glow(920, 1340, 240, hexc("#ffcf7a"), 0.35)
    # a glass globe on the desk, lit from the lamp
    c.fill(c.rect(236, 1400, 284, 1424, 4), hexc("#c9a24a"))
    c.fill(c.ellipse(260, 1350, 56), Rad(244, 1330, 56, [(0, hexc("#9fc4ff")), (1, hexc("#1d4fa0"))]))
    c.fill(c.line(arc_pts(260, 1350, 56, 20, 0, 360, 30), 2), hexc("#e0ecff"), 0.5)
    vignette(c, 0.5)
    return c.result()


# [SECTION] gate 14
def airport():
    c = new()
    sky(c, [(0, hexc("#8cc4ee")), (0.7, hexc("#d8ecfa")), (1, hexc("#f6efe2"))], 0, 1150)
    clouds(c, 51, 5, 150, 600, hexc("#ffffff"), 0.9)
    # tarmac and a plane
    c.fill(c.rect(0, 930, W, 1150), Lin(0, 930, 0, 1150, [(0, hexc("#8a8d92")), (1, hexc("#5a5d62"))]))
    for k in range(0, W, 160):
        c.fill(c.rect(k, 1040, k + 80, 1050), hexc("#f2d14a"), 0.8)
    body = c.smooth([(120, 880), (760, 860), (900, 880), (960, 910), (900, 940), (160, 950), (100, 920)], 8)
    c.fill(body, Lin(0, 860, 0, 950, [(0, hexc("#ffffff")), (1, hexc("#cfd6de"))]))
    c.fill(c.poly([(180, 880), (260, 880), (200, 740), (150, 740)]), hexc("#d9443a"))
    c.fill(c.poly([(480, 920), (640, 920), (520, 1010), (430, 1010)]), hexc("#bfc7d1"))
    for k in range(14):
        c.fill(c.ellipse(330 + k * 36, 895, 7, 9), hexc("#3a4a5a"))
    c.fill(c.rect(120, 906, 920, 914), hexc("#d9443a"))
    c.fill(c.ellipse(560, 990, 40, 22), hexc("#8d96a3"))
    # window grid
    for x in range(0, W + 1, 180):
        c.fill(c.rect(x - 8, 0, x + 8, 1150), hexc("#39414d"))
    for y in (380, 760):
        c.fill(c.rect(0, y - 6, W, y + 6), hexc("#39414d"))
    c.fill(c.rect(0, 1140, W, 1180), hexc("#39414d"))
    # departures board
    board = c.rect(100, 90, 980, 330, 10)
    c.shadow(board, 0, 16, 16, 0.4)
    c.fill(board, hexc("#111318"))
    rows = [("PORT CALDER", "14", "BOARDING"), ("NORTHWICK", "9", "ON TIME"), ("ALDER BAY", "21", "DELAYED")]
    for k, (dst, gate, st) in enumerate(rows):
        y = 140 + k * 66
        c.text(130, y, dst, 34, hexc("#ffb347"), anchor="lm")
        c.text(620, y, gate, 34, hexc("#ffb347"), anchor="lm")
        c.text(950, y, st, 30, hexc("#4ae08a") if k == 0 else hexc("#ffb347"), anchor="rm")
    # gate sign
    gs = c.rect(820, 420, 1000, 540, 10)
    c.fill(gs, hexc("#f2d14a"))
    c.text(910, 480, "14", 70, hexc("#1a1a1e"))
    # terminal floor and seats
    floor = c.rect(0, 1180, W, H)
    c.fill(floor, Lin(0, 1180, 0, H, [(0, hexc("#d8d4cc")), (1, hexc("#a8a49c"))]))
    tiles(c, 1180, H, hexc("#d8d4cc"), hexc("#a8a49c"), vp=(540, 800), n=7, line=hexc("#9a968e"))
    for row, y in enumerate((1330, 1560)):
        for k in range(6 if row == 0 else 5):
            x = 60 + k * 170 + (row * 80)
            back = c.rect(x, y - 150, x + 140, y - 40, 16)
            c.shadow(back, 0, 14, 12, 0.3)
            c.fill(back, Lin(0, y - 150, 0, y - 40, [(0, hexc("#2f6fb8")), (1, hexc("#1f4f8a"))]))
            c.fill(c.rect(x, y - 40, x + 140, y - 10, 8), hexc("#1f4f8a"))
        c.fill(c.rect(40, y - 10, 40 + (6 if row == 0 else 5) * 170 + row * 80, y + 6), hexc("#6a6e76"))
    vignette(c, 0.25)
    return c.result()


# [SECTION] inside the plane
def plane_cabin():
    c = new()
    F, VX, VY = 620, 540, 700

    def P(X, Y, z):
        return (VX + X * F / z, VY + Y * F / z)

    def quad(a, b, cc, d):
        return c.poly([a, b, cc, d])

    near, far = 0.42, 16
    sky(c, [(0, hexc("#d9d2c4")), (1, hexc("#b9b1a2"))])
    # ceiling, bins, walls and floor of the corridor
    c.fill(quad(P(-1.1, -1.1, near), P(1.1, -1.1, near), P(1.1, -1.1, far), P(-1.1, -1.1, far)),
           Lin(0, 0, 0, VY, [(0, hexc("#f6f3ec")), (1, hexc("#ddd6c8"))]))
    c.fill(c.line([P(0, -1.1, near), P(0, -1.1, far)], 14), hexc("#fff6dd"))
    c.glow(VX, 250, 260, hexc("#fff6dd"), 0.35, sy=2)
    for sgn in (-1, 1):
        c.fill(quad(P(sgn * 1.8, -0.5, near), P(sgn * 1.8, 1.0, near), P(sgn * 1.8, 1.0, far), P(sgn * 1.8, -0.5, far)),
               Lin(0, 300, 0, 1900, [(0, hexc("#ebe5d9")), (1, hexc("#b9b1a2"))]))
        for z in (1.3, 1.9, 2.7, 3.8, 5.3, 7.5, 10.5):
            dz = 0.22 * z
            pts = [P(sgn * 1.8, -0.42, z), P(sgn * 1.8, -0.42, z + dz), P(sgn * 1.8, 0.12, z + dz), P(sgn * 1.8, 0.12, z)]
            win = c.poly(catmull(pts, True, 6))
            ys = [p[1] for p in pts]
            c.fill(win, Lin(0, min(ys), 0, max(ys), [(0, hexc("#ff9f5a")), (0.55, hexc("#ffd79a")),
                                                    (1, hexc("#6f8fd0"))]))
            c.fill(c.line(catmull(pts, True, 6) + [catmull(pts, True, 6)[0]], max(2, 30 / z)), hexc("#d2c9b8"))
        # bins: underside and front face
        c.fill(quad(P(sgn * 1.8, -0.5, near), P(sgn * 1.1, -0.5, near), P(sgn * 1.1, -0.5, far), P(sgn * 1.8, -0.5, far)),
               hexc("#cfc7b8"))
        c.fill(quad(P(sgn * 1.1, -1.1, near), P(sgn * 1.1, -0.5, near), P(sgn * 1.1, -0.5, far), P(sgn * 1.1, -1.1, far)),
               Lin(0, 0, 0, 900, [(0, hexc("#f8f5ef")), (1, hexc("#d8d0c2"))]))
        for z in (1.0, 1.5, 2.2, 3.2, 4.6, 6.6, 9.4):
            c.fill(c.line([P(sgn * 1.1, -1.1, z), P(sgn * 1.1, -0.5, z)], max(1.5, 12 / z)), hexc("#b8ae9c"))
            c.fill(c.ellipse(*P(sgn * 1.1, -0.62, z + 0.25), max(2, 14 / z)), hexc("#fff6dd"), 0.9)
    floor = quad(P(-1.8, 1.0, near), P(1.8, 1.0, near), P(1.8, 1.0, far), P(-1.8, 1.0, far))
    c.fill(floor, hexc("#5a4a52"))
    aisle = quad(P(-0.36, 1.0, near), P(0.36, 1.0, near), P(0.36, 1.0, far), P(-0.36, 1.0, far))
    c.fill(aisle, Lin(0, VY, 0, H, [(0, hexc("#7a4a5a")), (1, hexc("#3a2030"))]))
    c.fill(c.line([P(0, 1.0, near), P(0, 1.0, far)], 4), hexc("#f2d14a"), 0.5)
    # rows of seats, from the back of the plane to the front
    for z in (12.0, 8.5, 6.0, 4.3, 3.1, 2.25, 1.65, 1.2):
        for sgn in (-1, 1):
            x0, y0 = P(sgn * 0.42, 0.05, z)
            x1, y1 = P(sgn * 1.75, 1.0, z)
            back = c.rect(min(x0, x1), y0, max(x0, x1), y1, 40 / z)
            c.shadow(back, 0, 30 / z, 12 / z + 2, 0.35)
            c.fill(back, Lin(0, y0, 0, y1, [(0, hexc("#30467a")), (1, hexc("#17213d"))]))
            wseat = abs(x1 - x0) / 3
            for j in range(3):
                xx = min(x0, x1) + wseat * (j + 0.5)
                c.fill(c.rect(xx - wseat * 0.36, y0 + 14 / z, xx + wseat * 0.36, y0 + 110 / z, 16 / z),
                       hexc("#ece6da"))
                if j:
                    c.fill(c.line([(xx - wseat * 0.5, y0 + 130 / z), (xx - wseat * 0.5, y1)], max(1.5, 8 / z)),
                           hexc("#0e1528"), 0.6)
            c.fill(c.rect(min(x0, x1) + 20 / z, y0 + 260 / z, max(x0, x1) - 20 / z, y0 + 300 / z, 8 / z),
                   hexc("#0e1528"), 0.5)
    vignette(c, 0.3)
    return c.result()


# [SECTION] the Harbor Summit hall
def summit_hall():
    c = new()
    sky(c, [(0, hexc("#0a0a1e")), (0.5, hexc("#1a1440")), (1, hexc("#0e0a22"))])
    # rigging and spotlights
    c.fill(c.rect(0, 60, W, 84), hexc("#2a2a3a"))
    for k in range(7):
        x = 80 + k * 153
        c.fill(c.rect(x - 16, 84, x + 16, 120, 4), hexc("#3a3a4a"))
        col = [hexc("#7fd8ff"), hexc("#ff7ac8"), hexc("#ffe07a")][k % 3]
        beams(c, x, 120, 0, 1400, col, a=0.12, n=1, angle=90 + (k - 3) * 6)
        c.glow(x, 120, 30, col, 0.8)
    # giant screen
    scr = c.rect(130, 250, 950, 760, 12)
    c.glow(540, 505, 600, hexc("#3fb8c8"), 0.25)
    c.fill(scr, Lin(0, 250, 0, 760, [(0, hexc("#12365a")), (1, hexc("#1f6f8a"))]))
    for k in range(3):
        pts = [(130 + x, 620 + k * 30 + math.sin(x / 70 + k) * 20) for x in range(0, 821, 20)]
        c.fill(c.line(pts, 6), hexc("#7fe0e8"), 0.6 - k * 0.15, clip=scr)
    c.text(540, 430, "HARBOR", 110, hexc("#ffffff"))
    c.text(540, 540, "S U M M I T", 54, hexc("#9fe8ef"))
    c.fill(c.line([(130, 250), (950, 250), (950, 760), (130, 760), (130, 250)], 6), hexc("#0a0a14"))
    # the stage
    stage = c.poly([(0, 1000), (W, 1000), (W, 1130), (0, 1130)])
    c.fill(stage, Lin(0, 1000, 0, 1130, [(0, hexc("#3a2f5a")), (1, hexc("#1a1430"))]))
    c.fill(c.rect(0, 996, W, 1004), hexc("#7fd8ff"))
    c.glow(540, 990, 420, hexc("#ffffff"), 0.25, sy=0.25)
    lect = c.poly([(470, 860), (610, 860), (590, 1000), (490, 1000)])
    c.fill(lect, Lin(0, 860, 0, 1000, [(0, hexc("#e8e8f0")), (1, hexc("#9a9ab0"))]))
    c.fill(c.line([(540, 860), (560, 820)], 4), hexc("#222222"))
    # audience
    c.fill(c.rect(0, 1130, W, H), Lin(0, 1130, 0, H, [(0, hexc("#15102c")), (1, hexc("#05040c"))]))
    crowd(c, 1230, 7, hexc("#0b0818"), seed=3, scale=1.0, glow=hexc("#7fd8ff"))
    vignette(c, 0.4)
    return c.result()


# [SECTION] backstage at the summit
def summit_backstage():
    c = new()
    sky(c, [(0, hexc("#3a2430")), (1, hexc("#24161e"))], 0, 1350)
    # heavy red curtains on the left
    for k in range(7):
        x = k * 60 - 40
        m = c.rect(x, 0, x + 70, 1350)
        c.fill(m, Lin(x, 0, x + 70, 0, [(0, hexc("#5a0f1c")), (0.5, hexc("#a3243a")), (1, hexc("#5a0f1c"))]))
    c.fill(c.rect(-40, 0, 400, 1350), Lin(0, 0, 400, 0, [(0, alpha(hexc("#000000"), 0)),
                                                        (1, alpha(hexc("#000000"), 150))]))
    # dressing mirror with bulbs
    mx0, my0, mx1, my1 = 520, 220, 1000, 820
    frame = c.rect(mx0 - 40, my0 - 40, mx1 + 40, my1 + 40, 14)
    c.shadow(frame, 0, 16, 16, 0.4)
    c.fill(frame, hexc("#2a2226"))
    mir = c.rect(mx0, my0, mx1, my1, 6)
    c.fill(mir, Lin(mx0, my0, mx1, my1, [(0, hexc("#b9c6cf")), (0.5, hexc("#e6edf1")), (1, hexc("#9aa8b2"))]))
    c.fill(c.poly([(mx0 + 60, my0), (mx0 + 160, my0), (mx0 + 40, my1), (mx0 - 60, my1)]), hexc("#ffffff"), 0.25,
           clip=mir)
    for k in range(9):
        for (x, y) in ((mx0 - 20 + k * (mx1 - mx0 + 40) / 8, my0 - 20), (mx0 - 20 + k * (mx1 - mx0 + 40) / 8, my1 + 20)):
            c.glow(x, y, 60, hexc("#ffe2a8"), 0.45)
            c.fill(c.ellipse(x, y, 14), hexc("#fff6dd"))
    for k in range(1, 6):
        for x in (mx0 - 20, mx1 + 20):
            y = my0 - 20 + k * (my1 - my0 + 40) / 6
            c.glow(x, y, 60, hexc("#ffe2a8"), 0.45)
            c.fill(c.ellipse(x, y, 14), hexc("#fff6dd"))
    # make-up table
    desk(c, 460, 1060, 880, hexc("#6e4a3a"), h=320)
    for k, col in enumerate(("#d63a6a", "#f2b134", "#4a90d9", "#ffffff")):
        c.fill(c.rect(560 + k * 70, 830, 590 + k * 70, 884, 6), hexc(col))
    # a rail of clothes: the black suit, the red jacket, the old hoodie
    c.fill(c.line([(60, 560), (440, 560)], 8), hexc("#c0c0c8"))
    c.fill(c.line([(70, 560), (70, 1340)], 8), hexc("#c0c0c8"))
    c.fill(c.line([(430, 560), (430, 1340)], 8), hexc("#c0c0c8"))
    for k, (col, kind) in enumerate((("#15151a", "suit"), ("#c8283a", "jacket"), ("#6d737d", "hoodie"),
                                     ("#e9dfcd", "shirt"))):
        x = 120 + k * 90
        c.fill(c.line(arc_pts(x, 580, 14, 14, 180, 360, 10), 3), hexc("#c0c0c8"))
        g = c.poly([(x - 60, 610), (x + 60, 610), (x + 76, 980), (x - 76, 980)])
        c.shadow(g, 6, 10, 10, 0.4)
        c.fill(g, Lin(x - 70, 0, x + 70, 0, [(0, shade(hexc(col), 0.12)), (1, shade(hexc(col), -0.25))]))
        c.fill(c.poly([(x - 20, 600), (x + 20, 600), (x, 680)]), shade(hexc(col), -0.35))
    # floor
    planks(c, 1350, H, hexc("#5a4034"), hexc("#2e2018"), vp=(540, 900))
    c.glow(760, 520, 500, hexc("#ffe2a8"), 0.15)
    vignette(c, 0.45)
    return c.result()


# [SECTION] the courtroom
def courtroom():
    c = new()
    sky(c, [(0, hexc("#5a3a24")), (1, hexc("#3a2416"))], 0, 1400)
    for x in range(0, W, 180):
        for y in (140, 620):
            p = c.rect(x + 20, y, x + 160, y + 420, 6)
            c.fill(p, Lin(0, y, 0, y + 420, [(0, hexc("#7a5234")), (1, hexc("#5a3a22"))]))
            c.fill(p - p.shifted(-6 * c.ss, -6 * c.ss), hexc("#2a1a0e"), 0.5)
    # tall windows with blinds
    for x0 in (40, 860):
        w = c.rect(x0, 160, x0 + 180, 860, 4)
        c.fill(w, Lin(0, 160, 0, 860, [(0, hexc("#dfe9f2")), (1, hexc("#b9c9d8"))]))
        for y in range(170, 860, 22):
            c.fill(c.rect(x0, y, x0 + 180, y + 12), hexc("#efe6d4"), 0.9, clip=w)
        beams(c, x0 + 90, 500, 0, 900, hexc("#fff1cf"), a=0.08, n=1, angle=70 if x0 < 500 else 110)
    # the seal
    c.glow(540, 380, 200, hexc("#ffd98a"), 0.2)
    seal = c.ellipse(540, 380, 150)
    c.fill(seal, Rad(520, 360, 150, [(0, hexc("#f2d27a")), (1, hexc("#a67c2e"))]))
    c.fill(c.line(arc_pts(540, 380, 128, 128, 0, 360, 48), 5), hexc("#7a5a1e"))
    c.fill(c.line([(540, 290), (540, 460)], 8), hexc("#5a3e12"))
    c.fill(c.line([(460, 320), (620, 320)], 6), hexc("#5a3e12"))
    for sgn in (-1, 1):
        c.fill(c.line([(540 + sgn * 80, 320), (540 + sgn * 110, 400), (540 + sgn * 50, 400), (540 + sgn * 80, 320)], 4),
               hexc("#5a3e12"))
        c.fill(c.line(arc_pts(540 + sgn * 80, 400, 30, 14, 0, 180, 12), 5), hexc("#5a3e12"))
    c.fill(c.rect(500, 460, 580, 476, 4), hexc("#5a3e12"))
    # the bench
    bench = c.rect(140, 760, 940, 1220, 10)
    c.shadow(bench, 0, 30, 30, 0.5)
    c.fill(bench, Lin(0, 760, 0, 1220, [(0, hexc("#8a5a34")), (1, hexc("#5a3618"))]))
    c.fill(c.rect(120, 740, 960, 790, 8), hexc("#a06a3e"))
    for k in range(4):
        p = c.rect(180 + k * 190, 830, 330 + k * 190, 1180, 6)
        c.fill(p - p.shifted(-6 * c.ss, -6 * c.ss), hexc("#2a1a0e"), 0.45)
    c.fill(c.line([(620, 720), (700, 740)], 10), hexc("#4a2a14"))
    c.fill(c.ellipse(710, 742, 26, 14), hexc("#4a2a14"))
    # floor and benches for the public
    floor = c.rect(0, 1220, W, H)
    c.fill(floor, Lin(0, 1220, 0, H, [(0, hexc("#6a2a2a")), (1, hexc("#3a1414"))]))
    for y in (1480, 1760):
        b = c.rect(-20, y - 120, 460, y, 8)
        c.fill(b, Lin(0, y - 120, 0, y, [(0, hexc("#7a4a2a")), (1, hexc("#4a2a14"))]))
        b2 = c.rect(620, y - 120, 1100, y, 8)
        c.fill(b2, Lin(0, y - 120, 0, y, [(0, hexc("#7a4a2a")), (1, hexc("#4a2a14"))]))
    c.glow(540, 200, 700, hexc("#fff1cf"), 0.08)
    vignette(c, 0.45)
    return c.result()


# [SECTION] the launch party on a rooftop
def launch_party():
    c = new()
    sky(c, [(0, hexc("#0a0c24")), (0.6, hexc("#2a1a4a")), (1, hexc("#5a2a5a"))], 0, 1200)
    r = random.Random(5)
    for _ in range(70):
        c.fill(c.ellipse(r.uniform(0, W), r.uniform(0, 600), r.uniform(1, 2.2)), hexc("#ffffff"), r.uniform(0.2, 0.8))
    skyline(c, 61, 1200, [dict(color=hexc("#2a1f4a"), hmin=240, hmax=620, wmin=60, wmax=130, win=True, lit=0.25,
                               winc=hexc("#ffd98a")),
                          dict(color=hexc("#140f2a"), hmin=140, hmax=380, wmin=70, wmax=150, win=True, lit=0.4,
                               winc=hexc("#ffcf6a"))])
    # fireworks
    for (fx, fy, col) in ((240, 300, "#ff7ac8"), (820, 220, "#7fd8ff"), (600, 420, "#ffe07a")):
        for k in range(18):
            a = k * math.pi * 2 / 18
            c.fill(c.line([(fx + math.cos(a) * 20, fy + math.sin(a) * 20), (fx + math.cos(a) * 90, fy + math.sin(a) * 90)],
                          4), hexc(col), 0.8)
        c.glow(fx, fy, 120, hexc(col), 0.3)
    # banner
    ban = c.rect(200, 640, 880, 780, 10)
    c.shadow(ban, 0, 14, 12, 0.5)
    c.fill(ban, Lin(0, 640, 0, 780, [(0, hexc("#f2b134")), (1, hexc("#d9883a"))]))
    c.text(540, 710, "ORVANEL 1.0", 76, hexc("#2a1440"))
    for x in (200, 880):
        c.fill(c.line([(x, 640), (x + (0 if x < 500 else 0), 560)], 4), hexc("#2a2a2a"))
    # fairy lights
    cols = [hexc("#ffd27a"), hexc("#ff9ad2"), hexc("#9ae0ff"), hexc("#fff2b8")]
    string_lights(c, -20, 430, 1100, 470, 130, 16, cols)
    string_lights(c, -20, 880, 1100, 840, 110, 16, cols)
    # rooftop deck and bar
    deck = c.rect(0, 1200, W, H)
    c.fill(deck, Lin(0, 1200, 0, H, [(0, hexc("#4a3040")), (1, hexc("#1a1018"))]))
    planks(c, 1200, H, hexc("#4a3040"), hexc("#1a1018"), vp=(540, 900), n=10)
    c.fill(c.rect(0, 1150, W, 1210), hexc("#2a1f2e"))
    for x in range(0, W, 60):
        c.fill(c.rect(x, 1060, x + 6, 1160), hexc("#6a5a7a"))
    c.fill(c.rect(0, 1056, W, 1066), hexc("#8a7a9a"))
    bar = c.rect(640, 1250, 1080, 1460, 10)
    c.shadow(bar, 0, 30, 20, 0.5)
    c.fill(bar, Lin(0, 1250, 0, 1460, [(0, hexc("#3a2a4a")), (1, hexc("#1a1226"))]))
    c.fill(c.rect(640, 1250, 1080, 1270, 6), hexc("#f2b134"))
    for k in range(5):
        x = 700 + k * 70
        c.fill(c.rect(x, 1180, x + 24, 1250, 6), hexc(["#6ac27a", "#d9443a", "#f2d14a", "#9ae0ff", "#ffffff"][k]), 0.85)
    # party silhouettes with glasses
    crowd(c, 1280, 2, hexc("#120a18"), seed=9, scale=1.4, spacing=130, glow=hexc("#ffb35c"))
    r = random.Random(2)
    for k in range(20):
        c.glow(r.uniform(0, W), r.uniform(900, 1300), r.uniform(20, 50), cols[k % 4], 0.25)
    vignette(c, 0.4)
    return c.result()


# [SECTION] the office, packed up
def empty_office():
    c = new()
    sky(c, [(0, hexc("#1c2230")), (1, hexc("#121620"))], 0, 1350)
    # window with blinds, moonlight slanting through
    w = c.rect(250, 200, 830, 900, 6)
    c.fill(w, Lin(0, 200, 0, 900, [(0, hexc("#3a4a6a")), (1, hexc("#5a6a8a"))]))
    skyline(c, 71, 900, [dict(color=hexc("#1a2238"), hmin=100, hmax=360, wmin=60, wmax=120, win=True, lit=0.08,
                              winc=hexc("#ffd98a"))], 250, 830, clip=w)
    for y in range(210, 900, 30):
        c.fill(c.rect(250, y, 830, y + 16), hexc("#c9d2e2"), 0.85, clip=w)
    c.fill(c.line([(250, 200), (830, 200), (830, 900), (250, 900), (250, 200)], 12), hexc("#2a3040"))
    for k in range(12):
        y = 1000 + k * 60
        m = c.poly([(150 + k * 10, y), (900 + k * 20, y - 60), (920 + k * 20, y - 44), (170 + k * 10, y + 16)])
        c.fill(m, hexc("#a9c0e8"), 0.12, blur=3)
    # floor
    floor = c.rect(0, 1350, W, H)
    c.fill(floor, Lin(0, 1350, 0, H, [(0, hexc("#2a2f3a")), (1, hexc("#14171e"))]))
    for k in range(10):
        y = 1400 + k * 50
        m = c.poly([(100, y), (1000, y - 80), (1010, y - 62), (110, y + 18)])
        c.fill(m, hexc("#a9c0e8"), 0.1, blur=3)
    # boxes stacked
    box(c, 60, 1500, 260, 200, hexc("#9a7a52"), "ORVANEL")
    box(c, 100, 1300, 200, 170, hexc("#8a6a46"), "CABLES")
    box(c, 760, 1560, 240, 220, hexc("#9a7a52"), "FILMS")
    box(c, 800, 1340, 170, 150, hexc("#8a6a46"))
    # a lone chair and a switched-off desk lamp
    chair(c, 540, 1480, hexc("#3a4058"))
    c.fill(c.line([(420, 1160), (440, 1060), (500, 1020)], 6), hexc("#3a3e48"))
    c.fill(c.poly([(480, 1010), (540, 990), (550, 1030), (500, 1040)]), hexc("#3a3e48"))
    c.fill(c.rect(380, 1160, 470, 1176, 4), hexc("#3a3e48"))
    c.fill(c.rect(320, 1176, 760, 1196, 4), hexc("#4a3a2e"))
    for lx in (340, 730):
        c.fill(c.rect(lx, 1196, lx + 12, 1420), hexc("#3a2e26"))
    vignette(c, 0.55)
    return c.result()


# [SECTION] on top of Vance Tower
def rooftop():
    c = new()
    sky(c, [(0, hexc("#2f7fd0")), (0.6, hexc("#8cc4ee")), (1, hexc("#e2f1fb"))], 0, 1300)
    clouds(c, 81, 8, 100, 700, hexc("#ffffff"), 0.9, scale=1.2)
    skyline(c, 82, 1300, [dict(color=hexc("#9fb7d0"), hmin=100, hmax=300, wmin=50, wmax=110, win=True, lit=0.5,
                               winc=hexc("#d8e8f6")),
                          dict(color=hexc("#7f97b4"), hmin=60, hmax=200, wmin=70, wmax=140, win=True, lit=0.5,
                               winc=hexc("#c8dcef"))], antennas=False)
    c.fill(c.rect(0, 1100, W, 1300), hexc("#ffffff"), 0.2, blur=30)
    # a second tower across the way
    t2 = c.poly([(740, 200), (920, 160), (920, 1300), (740, 1300)])
    c.fill(t2, Lin(740, 0, 920, 0, [(0, hexc("#6a8fb8")), (1, hexc("#3f5f88"))]))
    for y in range(220, 1300, 40):
        c.fill(c.line([(740, y + 6), (920, y - 30)], 3), hexc("#d8e8f6"), 0.4, clip=t2)
    # deck, glass railing, a helipad
    deck = c.rect(0, 1300, W, H)
    c.fill(deck, Lin(0, 1300, 0, H, [(0, hexc("#c9b49a")), (1, hexc("#8a7458"))]))
    planks(c, 1300, H, hexc("#c9b49a"), hexc("#8a7458"), vp=(540, 1000), n=10)
    hp = c.ellipse(540, 1640, 380, 150)
    c.fill(hp, hexc("#3a3d44"), 0.9)
    c.fill(c.line(arc_pts(540, 1640, 340, 130, 0, 360, 60), 10), hexc("#f2d14a"))
    c.text(540, 1640, "H", 120, hexc("#f4f4f4"))
    rail = c.rect(0, 1160, W, 1310)
    c.fill(rail, hexc("#cfe6f5"), 0.35)
    c.fill(c.rect(0, 1150, W, 1166, 4), hexc("#b8bec8"))
    for x in range(0, W + 1, 180):
        c.fill(c.rect(x - 6, 1150, x + 6, 1310), hexc("#8d96a3"))
    plant(c, 120, 1360, 200, pot=hexc("#3a3d44"), leaf=hexc("#3f8f4f"), seed=12)
    plant(c, 960, 1380, 170, pot=hexc("#3a3d44"), leaf=hexc("#4f9a55"), seed=13)
    vignette(c, 0.2)
    return c.result()


SCENES = {
    "start_apartment": start_apartment,
    "city_street": city_street,
    "info_start_office_cheap": office_cheap,
    "info_start_office_medium": office_medium,
    "info_start_office_expensive": office_expensive,
    "fund_lobby": fund_lobby,
    "riverside_park": riverside_park,
    "vance_lobby": vance_lobby,
    "vance_penthouse": vance_penthouse,
    "airport": airport,
    "plane_cabin": plane_cabin,
    "summit_hall": summit_hall,
    "summit_backstage": summit_backstage,
    "courtroom": courtroom,
    "launch_party": launch_party,
    "empty_office": empty_office,
    "rooftop": rooftop,
}
