"""Info cards for the picker (960 x 540), the splash screen and the house ad (1080 x 1920)."""
import math
import random

from paint import Canvas, Lin, Rad, alpha, arc_pts, catmull, hexc, mix, shade
from scenery import clouds, sky, skyline, string_lights, vignette

CW, CH = 960, 540
ROLE_COLOURS = {
    "Developer": ("#1f4f8a", "#3d8bff"),
    "Designer": ("#7a1f5a", "#e8497a"),
    "Product manager": ("#1f6a4a", "#3fbf7f"),
    "Assistant": ("#8a4a12", "#f29b38"),
    "Lawyer": ("#5a1422", "#b8404f"),
    "Marketing agency": ("#6a4a10", "#e0b03a"),
    "Street team": ("#1d5a2a", "#5ad06a"),
}
TIERS = {"Budget": 1, "Mid-range": 2, "Premium": 3}


def _stars(c, x, y, n, size=34, col=hexc("#ffd54a")):
    for k in range(3):
        c.text(x + k * size * 1.1, y, "\u2605" if k < n else "\u2606", size, col if k < n else alpha(col, 160),
               bold=False, anchor="lm")


def _tag(c, x, y, text, bg, fg=hexc("#1a1a1e")):
    from paint import font
    f = font(30, True)
    w = f.getbbox(text)[2] + 44
    m = c.rect(x - w, y - 30, x, y + 30, 30)
    c.shadow(m, 0, 6, 8, 0.35)
    c.fill(m, bg)
    c.text(x - w / 2, y, text, 30, fg)


def hire_card(portrait, name, role, tier, price):
    c = Canvas(CW, CH, ss=2, fill=(0, 0, 0, 255))
    dark, light = (hexc(v) for v in ROLE_COLOURS[role])
    c.fill(c.rect(0, 0, CW, CH), Lin(0, 0, CW, CH, [(0, shade(light, -0.1)), (1, dark)]))
    r = random.Random(len(name))
    for _ in range(26):
        x, y = r.uniform(0, CW), r.uniform(0, CH)
        c.fill(c.ellipse(x, y, r.uniform(20, 70)), hexc("#ffffff"), 0.05)
    for k in range(-6, 16):
        c.fill(c.line([(k * 70, 0), (k * 70 + 300, CH)], 10), hexc("#ffffff"), 0.04)
    # the framed portrait
    cx, cy, rr = 250, 280, 215
    ring = c.ellipse(cx, cy, rr + 12)
    c.shadow(ring, 0, 12, 16, 0.45)
    c.fill(ring, hexc("#ffffff"))
    disc = c.ellipse(cx, cy, rr)
    c.fill(disc, Rad(cx - 60, cy - 80, rr * 1.4, [(0, shade(light, 0.45)), (1, shade(light, -0.05))]))
    bust = portrait.crop((60, 90, 640, 820)).resize((420, 528))
    c.paste(bust, cx - 210, cy - 210, mask=disc)
    # name, role, tier and price
    c.text(500, 150, name, 46 if len(name) < 15 else 40, hexc("#ffffff"), anchor="lm",
           shadow=(2, 3, hexc("#000000"), 0.35, 3))
    c.text(502, 214, role.upper(), 26, alpha(hexc("#ffffff"), 210), anchor="lm")
    _stars(c, 502, 282, TIERS[tier])
    c.text(620, 282, tier, 26, alpha(hexc("#ffffff"), 220), bold=False, anchor="lm")
    c.fill(c.line([(502, 340), (900, 340)], 2), hexc("#ffffff"), 0.35)
    _tag(c, 910, 440, price, hexc("#ffd54a"))
    c.text(502, 440, "HIRE", 30, alpha(hexc("#ffffff"), 160), anchor="lm")
    return c.result()


def office_card(scene, title, tier, price, top=330):
    c = Canvas(CW, CH, ss=2, fill=(0, 0, 0, 255))
    view = scene.crop((0, top, 1080, top + 608)).resize((CW, CH))
    c.paste(view, 0, 0)
    c.fill(c.rect(0, 300, CW, CH), Lin(0, 300, 0, CH, [(0, alpha(hexc("#000000"), 0)), (1, alpha(hexc("#000000"), 220))]))
    c.text(40, 430, title, 46, hexc("#ffffff"), anchor="lm", shadow=(2, 3, hexc("#000000"), 0.5, 3))
    _stars(c, 42, 492, TIERS[tier])
    c.text(162, 492, tier, 26, alpha(hexc("#ffffff"), 220), bold=False, anchor="lm")
    _tag(c, 920, 470, price, hexc("#ffd54a"))
    m = c.rect(0, 0, CW, CH) - c.rect(10, 10, CW - 10, CH - 10)
    c.fill(m, hexc("#ffffff"), 0.8)
    return c.result()


def _logo(c, x, y, r, col=hexc("#ffd27a")):
    """The studio mark: a ring with a play wedge, like a lens that is also a button."""
    c.glow(x, y, r * 2.2, col, 0.35)
    c.fill(c.line(arc_pts(x, y, r, r, -60, 250, 48), r * 0.22), col)
    c.fill(c.poly([(x - r * 0.28, y - r * 0.42), (x + r * 0.5, y), (x - r * 0.28, y + r * 0.42)]), col)


def splash():
    c = Canvas(1080, 1920, ss=2, fill=(0, 0, 0, 255))
    sky(c, [(0, hexc("#070a1e")), (0.45, hexc("#241a4e")), (0.62, hexc("#7a3a6a")), (0.72, hexc("#e27a5a")),
            (0.8, hexc("#f6b06a"))], 0, 1920)
    r = random.Random(1)
    for _ in range(120):
        c.fill(c.ellipse(r.uniform(0, 1080), r.uniform(0, 900), r.uniform(1, 2.6)), hexc("#ffffff"), r.uniform(0.2, 0.9))
    c.glow(540, 1480, 520, hexc("#ffb35c"), 0.5, sy=0.6)
    skyline(c, 91, 1560, [dict(color=hexc("#3a2454"), hmin=200, hmax=520, wmin=60, wmax=130, win=True, lit=0.18,
                               winc=hexc("#ffd9a0")),
                          dict(color=hexc("#1a1030"), hmin=120, hmax=360, wmin=70, wmax=150, win=True, lit=0.35,
                               winc=hexc("#ffcf6a"))])
    c.fill(c.rect(0, 1560, 1080, 1920), Lin(0, 1560, 0, 1920, [(0, hexc("#120a20")), (1, hexc("#05030a"))]))
    # one window still lit in a tall building: the founder at work
    b = c.rect(470, 900, 610, 1570)
    c.fill(b, hexc("#140c24"))
    for j in range(13):
        for i in range(3):
            if (i, j) != (1, 6):
                c.fill(c.rect(486 + i * 42, 930 + j * 48, 510 + i * 42, 960 + j * 48), hexc("#ffd98a"), 0.12)
    c.glow(540, 1233, 120, hexc("#ffd98a"), 0.8)
    c.fill(c.rect(526, 1218, 554, 1250), hexc("#fff0c0"))
    _logo(c, 540, 470, 120)
    c.text(540, 720, "Orvanel", 170, hexc("#ffffff"), shadow=(0, 8, hexc("#000000"), 0.45, 10))
    c.text(540, 840, "Build the studio. Keep your soul.", 40, alpha(hexc("#ffe6c8"), 235), bold=False)
    c.text(540, 1800, "A STORY IN PASSAGES", 28, alpha(hexc("#ffffff"), 150))
    vignette(c, 0.35)
    return c.result()


def house_ad():
    c = Canvas(1080, 1920, ss=2, fill=(0, 0, 0, 255))
    sky(c, [(0, hexc("#0d1a3a")), (0.5, hexc("#2a3a7a")), (0.78, hexc("#8a5a9a")), (1, hexc("#f29b6a"))], 0, 1240)
    clouds(c, 5, 4, 500, 900, hexc("#b9a2d8"), 0.35)
    # harbour town on the far shore
    skyline(c, 17, 1240, [dict(color=hexc("#2a2450"), hmin=80, hmax=220, wmin=60, wmax=110, win=True, lit=0.35,
                               winc=hexc("#ffcf6a"))], antennas=False)
    # lighthouse
    lh = c.poly([(820, 1240), (900, 1240), (884, 860), (836, 860)])
    c.fill(lh, Lin(820, 0, 900, 0, [(0, hexc("#f4efe6")), (1, hexc("#bfb6a6"))]))
    for y in (940, 1040, 1140):
        c.fill(c.rect(800, y, 920, y + 40), hexc("#c8283a"), clip=lh)
    c.fill(c.rect(826, 810, 894, 862, 6), hexc("#2a2a3a"))
    c.glow(860, 836, 140, hexc("#ffe9a8"), 0.8)
    c.fill(c.poly([(860, 836), (120, 700), (120, 860)]), hexc("#ffe9a8"), 0.12, blur=8)
    c.fill(c.poly([(820, 800), (900, 800), (860, 770)]), hexc("#2a2a3a"))
    # water with reflections
    water = c.rect(0, 1240, 1080, 1920)
    c.fill(water, Lin(0, 1240, 0, 1920, [(0, hexc("#3a3a7a")), (1, hexc("#0d1230"))]))
    r = random.Random(8)
    for _ in range(90):
        x, y = r.uniform(0, 1080), r.uniform(1250, 1760)
        c.fill(c.line([(x, y), (x + r.uniform(20, 80), y)], 3), hexc("#ffcf6a"), r.uniform(0.1, 0.45))
    # floating lanterns
    placed = 0
    while placed < 22:
        x = r.uniform(40, 1040)
        y = r.uniform(180, 1500)
        if y < 760:
            continue
        placed += 1
        s = 0.5 + (y / 1500) * 0.9
        c.glow(x, y, 70 * s, hexc("#ffb35c"), 0.45)
        lm = c.smooth([(x - 22 * s, y - 30 * s), (x + 22 * s, y - 30 * s), (x + 28 * s, y + 10 * s),
                       (x + 16 * s, y + 34 * s), (x - 16 * s, y + 34 * s), (x - 28 * s, y + 10 * s)], 6)
        c.fill(lm, Lin(0, y - 30 * s, 0, y + 34 * s, [(0, hexc("#ffe9a8")), (1, hexc("#f26a3a"))]))
        if y > 1250:
            c.fill(c.ellipse(x, y + 60 * s, 20 * s, 6 * s), hexc("#ffcf6a"), 0.4, blur=4)
    # title block
    panel = c.rect(90, 190, 990, 700, 40)
    c.fill(panel, hexc("#0b0f26"), 0.55, blur=2)
    c.text(540, 330, "LANTERNFALL", 104, hexc("#ffe2a0"), shadow=(0, 6, hexc("#000000"), 0.5, 8))
    c.text(540, 450, "Light up the harbour, one lantern at a time.", 34, hexc("#ffffff"), bold=False)
    c.text(540, 510, "A cosy puzzle game with 200 hand-made levels.", 30, alpha(hexc("#ffffff"), 200), bold=False)
    btn = c.rect(340, 580, 740, 670, 45)
    c.shadow(btn, 0, 10, 12, 0.5)
    c.fill(btn, Lin(0, 580, 0, 670, [(0, hexc("#ffd54a")), (1, hexc("#f29b38"))]))
    c.text(540, 625, "COMING SOON", 38, hexc("#2a1a0a"))
    c.text(540, 1820, "FROM THE MAKERS OF ORVANEL", 30, alpha(hexc("#ffffff"), 190))
    c.text(540, 1866, "An ad for our own game. No tracking.", 24, alpha(hexc("#ffffff"), 130), bold=False)
    return c.result()
