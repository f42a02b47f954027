"""Stylised bust portraits (700 x 1000, transparent background) built from a description of a person.

A person is a dict: skin, hair (style, colour), eyes, brows, mouth, facial hair, glasses, outfit and
accessories. The figure stands on a fixed skeleton (head centre, neck, shoulders) so that every
portrait sits the same way on the stage; faces differ by shape, features, hair and clothes.
"""
# Index of this file:
#   [SECTION] geometry
#   [SECTION] drawing entry
#   [SECTION] body
#   [SECTION] face features
#   [SECTION] hair
#   [SECTION] outfits
#   [SECTION] accessories

import math
import random

from paint import Canvas, Lin, Rad, alpha, arc_pts, bezier, catmull, hexc, mix, shade

W, H = 700, 1000
CX = 350          # vertical axis of the figure
HEAD_Y = 318      # cranium centre
EYE_Y = 350
MOUTH_Y = 440

SKIN = {
    "pale": "#f7dccb", "fair": "#f0c6a8", "light": "#e6b08c", "tan": "#cf956a", "olive": "#c08a5c",
    "brown": "#a5683f", "dark": "#7c4a2b", "deep": "#5a3320",
}


def C(v):
    return hexc(v) if isinstance(v, str) else v


class Person:
    def __init__(self, look):
        self.s = look
        self.c = Canvas(W, H, ss=2)
        rnd = random.Random(look.get("seed", 7))
        self.rnd = rnd
        self.skin = C(SKIN.get(look.get("skin", "light"), look.get("skin", "#e6b08c")))
        self.skin_dark = shade(self.skin, -0.22)
        self.skin_deep = shade(self.skin, -0.38)
        self.hair = C(look.get("hair_color", "#3b2a20"))
        self.w = look.get("face_w", 1.0)        # face width factor
        self.jw = look.get("jaw", 1.0)          # jaw width factor
        self.chin = look.get("chin", 0)         # chin drop in px
        self.build = look.get("build", 1.0) * 0.9     # shoulder width factor

    # [SECTION] geometry
    def face_points(self):
        w, jw, ch = self.w, self.jw, self.chin
        half = [(0, 166), (80 * w, 180), (112 * w, 236), (118 * w, 305), (113 * w, 372),
                (100 * jw, 425), (68 * jw, 468 + ch * 0.6), (30 * jw, 488 + ch)]
        right = [(CX + x, y) for x, y in half]
        left = [(CX - x, y) for x, y in reversed(half[1:])]
        return right + [(CX, 492 + ch)] + left

    def face_mask(self):
        pts = self.face_points()
        return self.c.smooth(pts[:-1] if pts[0] == pts[-1] else pts, 8)

    def cranium(self, a_deg, e=0.0, rx=None, ry=None):
        rx = (118 * self.w if rx is None else rx) + e
        ry = (152 if ry is None else ry) + e
        a = math.radians(a_deg)
        return (CX + rx * math.cos(a), HEAD_Y + ry * math.sin(a))

    def torso_points(self):
        b = self.build
        half = [(64, 548), (160 * b, 584), (245 * b, 628), (290 * b, 700), (304 * b, 820), (312 * b, 1040)]
        right = [(CX + x, y) for x, y in half]
        left = [(CX - x, y) for x, y in reversed(half)]
        return left + right

    # [SECTION] drawing entry
    def draw(self):
        s = self.s
        c = self.c
        self.torso = c.poly(catmull(self.torso_points(), True, 10))
        self.hair_back()
        self.outfit_back()
        self.body()
        self.neck()
        self.outfit_front()
        self.accessories_chest()
        self.ears()
        self.hair_locks()
        self.face()
        self.features()
        self.hair_front()
        self.headwear()
        self.glasses()
        self.accessories_head()
        return c.result()

    # [SECTION] body
    def body(self):
        c, s = self.c, self.s
        top = C(s.get("top", "#44556f"))
        self.top = top
        c.fill(self.torso, Lin(0, 560, 0, 1000, [(0, shade(top, 0.06)), (1, shade(top, -0.25))]))
        # a little form: darker flanks and a soft light on the chest
        flank = self.torso - self.torso.shifted(-40 * c.ss, 0)
        c.fill(flank, shade(top, -0.35), 0.35, clip=self.torso, blur=14)
        c.fill(c.ellipse(CX - 60, 720, 170, 140), shade(top, 0.2), 0.18, clip=self.torso, blur=30)
        # arm seams suggest the sleeves
        b = self.build
        for sgn in (-1, 1):
            pts = bezier((CX + sgn * 232 * b, 640), (CX + sgn * 214 * b, 740), (CX + sgn * 222 * b, 880),
                         (CX + sgn * 232 * b, 1000))
            c.fill(c.line(pts, 5), shade(top, -0.4), 0.45, clip=self.torso, blur=2)
        pattern = s.get("pattern")
        if pattern == "plaid":
            pc = C(s.get("pattern_color", "#1f3b2c"))
            for x in range(-20, 720, 46):
                c.fill(c.rect(x, 540, x + 16, 1000), pc, 0.28, clip=self.torso)
            for y in range(560, 1000, 46):
                c.fill(c.rect(0, y, 700, y + 16), pc, 0.28, clip=self.torso)
            for x in range(3, 720, 46):
                c.fill(c.rect(x, 540, x + 3, 1000), shade(top, 0.5), 0.25, clip=self.torso)
        elif pattern == "stripes":
            pc = C(s.get("pattern_color", "#ffffff"))
            for y in range(560, 1000, 38):
                c.fill(c.rect(0, y, 700, y + 13), pc, 0.55, clip=self.torso)
        elif pattern == "pinstripe":
            pc = C(s.get("pattern_color", "#c8c8d0"))
            for x in range(0, 720, 26):
                c.fill(c.rect(x, 540, x + 2, 1000), pc, 0.35, clip=self.torso)

    def neckline_depth(self):
        o = self.s.get("outfit", "tee")
        return {"tee": 596, "vneck": 650, "shirt": 640, "blazer": 640, "suit": 612, "turtleneck": 560,
                "hoodie": 600, "sport": 590, "security": 610, "hostess": 610, "robe": 612, "coat": 560,
                "cardigan": 596, "waistcoat": 612, "blouse": 600}.get(o, 596)

    def neck(self):
        c = self.c
        d = self.neckline_depth()
        nw = self.s.get("neck_w", 1.0)
        pts = [(CX - 50 * nw, 420), (CX + 50 * nw, 420), (CX + 56 * nw, 540), (CX + 70, 556),
               (CX + 24, d - 6), (CX, d), (CX - 24, d - 6), (CX - 70, 556), (CX - 56 * nw, 540)]
        if self.s.get("outfit") in ("vneck", "shirt", "blazer", "cardigan"):
            pts = [(CX - 50 * nw, 420), (CX + 50 * nw, 420), (CX + 56 * nw, 540), (CX + 66, 556),
                   (CX + 8, d - 4), (CX, d), (CX - 8, d - 4), (CX - 66, 556), (CX - 56 * nw, 540)]
        self.neck_mask = c.poly(catmull(pts, True, 6))
        c.fill(self.neck_mask, self.skin)
        # chin shadow and collarbone hint
        c.fill(c.ellipse(CX, 448, 100, 60), self.skin_deep, 0.55, clip=self.neck_mask, blur=10)
        c.fill(c.line(bezier((CX - 60, 578), (CX - 30, 570), (CX - 12, 576), (CX - 4, 584)), 3),
               self.skin_dark, 0.3, clip=self.neck_mask, blur=2)
        c.fill(c.line(bezier((CX + 60, 578), (CX + 30, 570), (CX + 12, 576), (CX + 4, 584)), 3),
               self.skin_dark, 0.3, clip=self.neck_mask, blur=2)

    def ears(self):
        c = self.c
        for sgn in (-1, 1):
            x = CX + sgn * 113 * self.w
            m = c.ellipse(x, 352, 20, 34)
            c.fill(m, self.skin_dark)
            c.fill(c.ellipse(x + sgn * 3, 352, 11, 22), self.skin_deep, 0.45, blur=2)
        self.ear_pos = [(CX - 113 * self.w, 352), (CX + 113 * self.w, 352)]

    def face(self):
        c = self.c
        fm = self.face_mask()
        self.fm = fm
        c.fill(fm, Lin(0, 170, 0, 490, [(0, shade(self.skin, 0.05)), (1, shade(self.skin, -0.04))]))
        # side shadow (light comes from the upper left) and a soft rim light
        c.fill(fm - fm.shifted(-30 * c.ss, -8 * c.ss), self.skin_deep, 0.45, clip=fm, blur=10)
        c.fill(fm - fm.shifted(14 * c.ss, 0), shade(self.skin, 0.25), 0.35, clip=fm, blur=5)
        # cheekbones and chin
        c.fill(c.ellipse(CX, 480 + self.chin, 40, 16), shade(self.skin, 0.12), 0.3, clip=fm, blur=8)

    # [SECTION] face features
    def features(self):
        s, c = self.s, self.c
        age = s.get("age", "adult")
        # blush
        if s.get("blush", True):
            for sgn in (-1, 1):
                c.fill(c.ellipse(CX + sgn * 62 * self.w, 408, 30, 16), hexc("#e0707a"), s.get("blush_a", 0.16),
                       clip=self.fm, blur=10)
        if s.get("freckles"):
            r = random.Random(3)
            for _ in range(38):
                x = CX + r.choice((-1, 1)) * r.uniform(20, 86)
                y = r.uniform(372, 412)
                c.fill(c.ellipse(x, y, 2.2), shade(self.skin, -0.35), 0.55)
        if age in ("older", "old"):
            a = 0.28 if age == "older" else 0.42
            for sgn in (-1, 1):
                c.fill(c.line(bezier((CX + sgn * 30, 392), (CX + sgn * 46, 410), (CX + sgn * 50, 430),
                                     (CX + sgn * 48, 448)), 3), self.skin_deep, a, blur=1.5)
                for k in range(3):
                    c.fill(c.line([(CX + sgn * 82, EYE_Y - 4 + k * 8), (CX + sgn * 96, EYE_Y - 8 + k * 11)], 2),
                           self.skin_deep, a * 0.9, blur=1)
            for k in range(2 if age == "older" else 3):
                y = 250 + k * 16
                c.fill(c.line(bezier((CX - 55, y), (CX - 20, y - 6), (CX + 20, y - 6), (CX + 55, y)), 2.5),
                       self.skin_deep, a * 0.8, blur=1)
        self.facial_hair()
        self.nose()
        self.eyes()
        self.brows()
        self.mouth()
        if s.get("mole"):
            c.fill(c.ellipse(CX + 58, 450, 3.5), shade(self.skin, -0.55))

    def eyes(self):
        s, c = self.s, self.c
        iris = C(s.get("eye_color", "#5a3b24"))
        shape = s.get("eye_shape", "almond")
        gap = s.get("eye_gap", 50)
        h_up, h_lo = {"almond": (16, 9), "round": (18, 14), "narrow": (10, 6), "heavy": (12, 8)}[shape]
        lid = C(s.get("lid_color", "#2a1a14"))
        self.eye_centres = []
        for sgn in (-1, 1):
            x, y = CX + sgn * gap, EYE_Y
            inner, outer = (x - sgn * 25, y + 2), (x + sgn * 26, y - 2 - s.get("tilt", 0))
            up = bezier(inner, (x - sgn * 12, y - h_up - 2), (x + sgn * 12, y - h_up - 2), outer, 16)
            lo = bezier(outer, (x + sgn * 10, y + h_lo), (x - sgn * 10, y + h_lo), inner, 16)
            m = c.poly(up + lo)
            c.fill(m, hexc("#fbf7f2"))
            c.fill(c.ellipse(x, y - h_up * 0.3, 30, 12), self.skin_deep, 0.25, clip=m, blur=3)
            c.fill(c.ellipse(x + sgn * 1, y, 11.5), Rad(x, y, 11.5, [(0, shade(iris, 0.15)), (1, shade(iris, -0.3))]),
                   clip=m)
            c.fill(c.ellipse(x + sgn * 1, y, 5.5), hexc("#0d0a09"), clip=m)
            c.fill(c.ellipse(x + sgn * 1 + 4, y - 4, 2.8), hexc("#ffffff"), 0.95, clip=m)
            c.fill(c.line(up, 4.2), lid)
            if s.get("lashes"):
                for k, t in enumerate((0.72, 0.86, 1.0)):
                    p = up[int(t * (len(up) - 1))]
                    c.fill(c.line([p, (p[0] + sgn * (6 + k * 2), p[1] - 7 + k * 2)], 2.6), lid)
            c.fill(c.line(lo[3:-3], 1.6), self.skin_deep, 0.5)
            if shape == "heavy" or s.get("age") in ("older", "old"):
                c.fill(c.line(bezier((inner[0], inner[1] - 10), (x - sgn * 8, y - h_up - 12),
                                     (x + sgn * 10, y - h_up - 11), (outer[0], outer[1] - 6)), 2.2),
                       self.skin_deep, 0.45, blur=1)
            if s.get("eye_bags"):
                c.fill(c.line(bezier((x - sgn * 16, y + 16), (x - sgn * 4, y + 22), (x + sgn * 8, y + 22),
                                     (x + sgn * 18, y + 15)), 2.5), self.skin_deep, 0.35, blur=1.5)
            self.eye_centres.append((x, y))

    def brows(self):
        s, c = self.s, self.c
        col = C(s.get("brow_color", shade(self.hair, -0.25) if not s.get("hair_light") else shade(self.hair, -0.5)))
        th = s.get("brow_w", 7)
        mood = s.get("brow", "calm")
        gap = s.get("eye_gap", 50)
        for sgn in (-1, 1):
            x, y = CX + sgn * gap, EYE_Y - 40
            di, do, peak = {"calm": (0, 0, 8), "stern": (8, -4, 4), "worried": (-8, 4, 6), "raised": (-4, -6, 12),
                            "arched": (2, 2, 14)}[mood]
            if mood == "raised" and sgn < 0:
                di, do, peak = 2, 2, 8
            pts = bezier((x - sgn * 30, y + 6 + di), (x - sgn * 10, y - peak + di * 0.5),
                         (x + sgn * 12, y - peak), (x + sgn * 32, y + 6 + do), 18)
            for k, p in enumerate(pts[:-1]):
                t = k / len(pts)
                w = th * (1.15 - 0.6 * t)
                c.fill(c.line([p, pts[k + 1]], w), col)

    def nose(self):
        s, c = self.s, self.c
        kind = s.get("nose", "soft")
        ln = {"soft": 0, "long": 10, "button": -8, "broad": 2}[kind]
        wd = {"soft": 1.0, "long": 0.95, "button": 0.85, "broad": 1.3}[kind]
        tip = 402 + ln
        c.fill(c.line(bezier((CX + 10, 352), (CX + 14, 375), (CX + 22, tip - 10), (CX + 12, tip + 2)), 4),
               self.skin_deep, 0.35, blur=3)
        c.fill(c.ellipse(CX - 2, tip - 6, 16 * wd, 12), shade(self.skin, 0.2), 0.35, blur=4)
        for sgn in (-1, 1):
            c.fill(c.ellipse(CX + sgn * 12 * wd, tip + 4, 6 * wd, 3.6), self.skin_deep, 0.7, blur=1)
        c.fill(c.line(bezier((CX - 20 * wd, tip), (CX - 22 * wd, tip + 8), (CX - 10, tip + 10), (CX - 4, tip + 8)), 2.4),
               self.skin_deep, 0.45, blur=1)
        if s.get("nose_ring"):
            c.fill(c.line(arc_pts(CX + 14 * wd, tip + 8, 6, 6, -60, 200, 12), 2.2), hexc("#d9c26a"))

    def mouth(self):
        s, c = self.s, self.c
        kind = s.get("mouth", "smile")
        lip = C(s.get("lip_color", mix(self.skin, hexc("#b0505a"), 0.45)))
        dark = shade(lip, -0.55)
        y = MOUTH_Y + s.get("mouth_y", 0)
        mw = s.get("mouth_w", 1.0)
        if kind == "grin":
            up = bezier((CX - 38 * mw, y - 4), (CX - 14, y + 2), (CX + 14, y + 2), (CX + 38 * mw, y - 4), 16)
            lo = bezier((CX + 38 * mw, y - 4), (CX + 22, y + 26), (CX - 22, y + 26), (CX - 38 * mw, y - 4), 16)
            m = c.poly(up + lo)
            c.fill(m, hexc("#5b1f22"))
            c.fill(c.rect(CX - 40, y - 8, CX + 40, y + 8), hexc("#fbf8f4"), clip=m)
            c.fill(c.ellipse(CX, y + 24, 22, 10), hexc("#c65a5f"), 0.9, clip=m)
            c.fill(c.line(up, 3), dark, 0.8)
            c.fill(c.line(lo[4:-4], 3), lip, 0.8)
            for sgn in (-1, 1):
                c.fill(c.line(bezier((CX + sgn * 38 * mw, y - 4), (CX + sgn * 46 * mw, y - 10), (CX + sgn * 48 * mw, y - 12),
                                     (CX + sgn * 48 * mw, y - 14)), 2.4), self.skin_deep, 0.4)
            return
        curve = {"smile": 10, "neutral": 2, "serious": -2, "smirk": 5, "soft": 6}[kind]
        if s.get("lipstick"):
            lc = C(s["lipstick"])
            top = bezier((CX - 30 * mw, y), (CX - 14, y - 12), (CX + 14, y - 12), (CX + 30 * mw, y), 14)
            mid = bezier((CX + 30 * mw, y), (CX + 10, y + curve * 0.3 + 2), (CX - 10, y + curve * 0.3 + 2),
                         (CX - 30 * mw, y), 14)
            bot = bezier((CX - 30 * mw, y), (CX - 14, y + 20), (CX + 14, y + 20), (CX + 30 * mw, y), 14)
            c.fill(c.poly(top + mid), shade(lc, -0.1))
            c.fill(c.poly(bot + list(reversed(mid))), lc)
            c.fill(c.ellipse(CX - 6, y + 9, 10, 4), hexc("#ffffff"), 0.35, blur=2)
            c.fill(c.line(mid, 2.2), shade(lc, -0.5))
            return
        left = (CX - 32 * mw, y - curve * 0.4)
        right = (CX + 32 * mw, y - curve * 0.4 - (8 if kind == "smirk" else 0))
        mid = bezier(left, (CX - 12, y + curve), (CX + 12, y + curve), right, 18)
        c.fill(c.line(mid, 4), dark, 0.9)
        # lower lip
        c.fill(c.ellipse(CX, y + curve * 0.6 + 13, 20 * mw, 7), lip, 0.55, blur=3)
        c.fill(c.ellipse(CX - 4, y + curve * 0.6 + 11, 9, 3), shade(lip, 0.5), 0.3, blur=2)
        if kind in ("smile", "smirk", "soft"):
            for sgn in ((1,) if kind == "smirk" else (-1, 1)):
                p = right if sgn > 0 else left
                c.fill(c.line([p, (p[0] + sgn * 6, p[1] - 5)], 2.6), dark, 0.6)

    def facial_hair(self):
        s, c = self.s, self.c
        kind = s.get("facial_hair")
        if not kind:
            return
        col = C(s.get("beard_color", self.hair))
        fm = self.fm
        if kind == "stubble":
            m = c.smooth([(CX - 108 * self.w, 372), (CX - 96, 430), (CX - 60, 478), (CX, 496 + self.chin),
                          (CX + 60, 478), (CX + 96, 430), (CX + 108 * self.w, 372), (CX + 70, 455), (CX, 412),
                          (CX - 70, 455)], 6)
            c.fill(m, col, 0.22, clip=fm, blur=3)
            return
        if kind in ("beard", "full_beard"):
            drop = 28 if kind == "full_beard" else 10
            outer = [(CX - 112 * self.w, 350), (CX - 108 * self.jw, 420), (CX - 80, 480 + drop * 0.5),
                     (CX, 508 + self.chin + drop), (CX + 80, 480 + drop * 0.5), (CX + 108 * self.jw, 420),
                     (CX + 112 * self.w, 350), (CX + 96, 372), (CX + 70, 420), (CX + 40, 418), (CX, 414),
                     (CX - 40, 418), (CX - 70, 420), (CX - 96, 372)]
            m = c.smooth(outer, 6)
            c.fill(m, Lin(0, 380, 0, 520, [(0, shade(col, 0.08)), (1, shade(col, -0.2))]))
            c.fill(m - m.shifted(-18 * c.ss, 0), shade(col, -0.35), 0.5, clip=m, blur=6)
            # clear the lips
            c.fill(c.ellipse(CX, MOUTH_Y + 6, 30, 13), self.skin, 1.0, blur=2)
            c.fill(c.ellipse(CX, MOUTH_Y + 6, 30, 13), mix(self.skin, hexc("#b0505a"), 0.3), 0.5, blur=2)
            for k in range(26):
                x = CX + self.rnd.uniform(-90, 90)
                y = self.rnd.uniform(440, 500 + drop)
                c.fill(c.line([(x, y), (x + self.rnd.uniform(-3, 3), y + 10)], 1.6), shade(col, 0.3), 0.35, clip=m)
        if kind in ("beard", "full_beard", "moustache", "goatee"):
            mus = bezier((CX - 44, MOUTH_Y - 2), (CX - 30, MOUTH_Y - 26), (CX + 30, MOUTH_Y - 26), (CX + 44, MOUTH_Y - 2), 16)
            back = bezier((CX + 44, MOUTH_Y - 2), (CX + 20, MOUTH_Y - 10), (CX - 20, MOUTH_Y - 10), (CX - 44, MOUTH_Y - 2), 16)
            c.fill(c.poly(mus + back), shade(col, -0.05))
        if kind == "goatee":
            m = c.smooth([(CX - 26, MOUTH_Y + 22), (CX + 26, MOUTH_Y + 22), (CX + 22, 490 + self.chin),
                          (CX, 504 + self.chin), (CX - 22, 490 + self.chin)], 6)
            c.fill(m, col)

    # [SECTION] hair
    def hair_paint(self, y0=150, y1=480):
        h = self.hair
        return Lin(0, y0, 0, y1, [(0, shade(h, 0.12)), (0.5, h), (1, shade(h, -0.22))])

    def _cap(self, vol, hairline, part=None):
        """The hair mass over the cranium: outline expanded by `vol`, closed by a hairline curve."""
        outline = [self.cranium(a, vol + (8 if 200 < a < 340 else 0)) for a in range(172, 369, 8)]
        return outline + list(reversed(hairline))

    def hairline(self, kind):
        w = self.w
        L, R = CX - 118 * w, CX + 118 * w
        if kind == "fringe":
            pts = [(R + 4, 330)]
            n = 9
            for k in range(n + 1):
                x = R - (R - L) * k / n
                pts.append((x, 262 + (8 if k % 2 else 0) + abs(k - n / 2) * 2))
            pts.append((L - 4, 330))
            return list(reversed(pts))
        if kind == "side":
            return catmull([(L - 4, 330), (L + 10, 280), (CX - 50, 236), (CX + 10, 242), (CX + 70, 262),
                            (R - 6, 286), (R + 4, 330)], False, 6)
        if kind == "middle":
            return catmull([(L - 4, 340), (L + 16, 290), (CX - 50, 240), (CX, 214), (CX + 50, 240),
                            (R - 16, 290), (R + 4, 340)], False, 6)
        if kind == "high":
            return catmull([(L - 2, 312), (L + 14, 262), (CX - 46, 222), (CX, 226), (CX + 46, 222),
                            (R - 14, 262), (R + 2, 312)], False, 6)
        if kind == "receding":
            return catmull([(L - 2, 310), (L + 20, 250), (CX - 50, 214), (CX - 16, 230), (CX, 222),
                            (CX + 16, 230), (CX + 50, 214), (R - 20, 250), (R + 2, 310)], False, 6)
        # "slick": smooth arc from temple to temple
        return catmull([(L - 2, 318), (L + 12, 268), (CX - 40, 234), (CX + 40, 234), (R - 12, 268),
                        (R + 2, 318)], False, 6)

    def hair_back(self):
        s, c = self.s, self.c
        st = s.get("hair", "short")
        p = self.hair_paint(140, 700)
        self.back_mask = None
        if st in ("long", "waves", "long_fringe"):
            ln = s.get("hair_len", 660)
            pts = [self.cranium(a, 22) for a in range(180, 361, 10)]
            wave = 10 if st == "waves" else 3
            right = [(CX + 150 + wave * math.sin(y / 30), y) for y in range(330, int(ln), 30)]
            left = [(CX - 150 - wave * math.sin(y / 30 + 1), y) for y in range(330, int(ln), 30)]
            pts = pts + right + [(CX + 110, ln + 10), (CX - 110, ln + 10)] + list(reversed(left))
            m = c.smooth(pts, 6)
            self.back_mask = m
            c.fill(m, p)
            c.fill(m - m.shifted(-30 * c.ss, 0), shade(self.hair, -0.3), 0.5, clip=m, blur=10)
        elif st == "bob":
            pts = [self.cranium(a, 24) for a in range(180, 361, 10)]
            pts += [(CX + 150, 400), (CX + 138, 478), (CX + 90, 486), (CX - 90, 486), (CX - 138, 478), (CX - 150, 400)]
            m = c.smooth(pts, 6)
            self.back_mask = m
            c.fill(m, p)
        elif st in ("afro", "curly_long"):
            r = random.Random(11)
            big = 196 if st == "afro" else 176
            for k in range(70):
                a = r.uniform(150, 390)
                d = r.uniform(0.6, 1.0) * big
                x = CX + math.cos(math.radians(a)) * d * 1.05
                y = HEAD_Y - 10 + math.sin(math.radians(a)) * d * (0.92 if st == "afro" else 1.25)
                rr = r.uniform(36, 58)
                c.fill(c.ellipse(x, y, rr), shade(self.hair, r.uniform(-0.2, 0.12)))
        elif st == "ponytail":
            tail = c.smooth([(CX + 90, 230), (CX + 160, 240), (CX + 196, 330), (CX + 186, 470), (CX + 150, 560),
                             (CX + 130, 470), (CX + 132, 360), (CX + 104, 290)], 8)
            c.fill(tail, p)
            c.fill(tail - tail.shifted(-14 * c.ss, 0), shade(self.hair, -0.3), 0.5, clip=tail, blur=5)
        elif st in ("bun_low", "chignon"):
            c.fill(c.ellipse(CX + 74, 452, 58, 46), p)
            c.fill(c.ellipse(CX + 74, 452, 58, 46).shifted(0, 0) - c.ellipse(CX + 60, 440, 58, 46),
                   shade(self.hair, -0.3), 0.5, blur=4)

    def hair_locks(self):
        s, c = self.s, self.c
        st = s.get("hair", "short")
        if st in ("long", "waves", "long_fringe", "curly_long"):
            ln = s.get("lock_len", s.get("hair_len", 660) - 30)
            for sgn in (-1, 1):
                x0 = CX + sgn * 104 * self.w
                wave = 12 if st in ("waves", "curly_long") else 4
                outer = [(x0 + sgn * 48, 300)] + [(x0 + sgn * (52 + wave * math.sin(y / 28)), y)
                                                  for y in range(340, int(ln), 30)]
                inner = [(x0 + sgn * (4 + wave * math.sin(y / 28 + 1)), y) for y in range(340, int(ln) - 40, 30)]
                pts = outer + [(x0 + sgn * 30, ln + 6)] + list(reversed(inner)) + [(x0 - sgn * 2, 300)]
                m = c.smooth(pts, 6)
                c.fill(m, self.hair_paint(280, ln))
                c.fill(m - m.shifted(sgn * 14 * c.ss, 0), shade(self.hair, -0.3), 0.4, clip=m, blur=5)
                for k in range(4):
                    xx = x0 + sgn * (14 + k * 10)
                    c.fill(c.line(catmull([(xx, 330), (xx + sgn * 4, 420), (xx - sgn * 2, 520), (xx + sgn * 3, ln - 40)],
                                          False, 6), 2.2), shade(self.hair, 0.25), 0.3, clip=m)

    def hair_front(self):
        s, c = self.s, self.c
        st = s.get("hair", "short")
        h = self.hair
        p = self.hair_paint(140, 360)
        front = None
        if st == "bald":
            c.fill(c.ellipse(CX - 36, 214, 44, 20), hexc("#ffffff"), 0.22, clip=self.fm, blur=8)
            if s.get("side_hair"):
                for sgn in (-1, 1):
                    m = c.smooth([(CX + sgn * 100, 270), (CX + sgn * 124, 290), (CX + sgn * 126, 340),
                                  (CX + sgn * 116, 352), (CX + sgn * 108, 320)], 6)
                    c.fill(m, h)
            return
        if st == "buzz":
            front = c.poly(self._cap(6, self.hairline(s.get("hairline", "slick"))))
            c.fill(front, h, 0.92)
            r = random.Random(5)
            for _ in range(240):
                a = r.uniform(185, 355)
                d = r.uniform(0.2, 1.0)
                x, y = self.cranium(a, -d * 40)
                c.fill(c.ellipse(x, y, 1.6), shade(h, 0.35), 0.35, clip=front)
        elif st in ("short", "side_part", "slick", "quiff", "messy", "undercut", "swept", "curly_short", "mop"):
            line = {"short": "fringe", "side_part": "side", "slick": "slick", "quiff": "high", "messy": "fringe",
                    "undercut": "side", "swept": "high", "curly_short": "slick", "mop": "fringe"}[st]
            line = s.get("hairline", line)
            vol = {"short": 16, "side_part": 16, "slick": 8, "quiff": 24, "messy": 20, "undercut": 10, "swept": 18,
                   "curly_short": 20, "mop": 30}[st]
            front = c.poly(self._cap(vol, self.hairline(line)))
            if st == "undercut":
                c.fill(front, shade(h, -0.3), 0.85)
                top = c.smooth([(CX - 96, 250), (CX - 60, 170), (CX + 10, 120), (CX + 110, 132), (CX + 150, 190),
                                (CX + 118, 232), (CX + 40, 214), (CX - 40, 246)], 8)
                c.fill(top, Lin(0, 110, 0, 260, [(0, shade(h, 0.3)), (1, h)]))
                c.fill(c.line(catmull([(CX - 40, 230), (CX + 20, 170), (CX + 110, 160)], False, 8), 4),
                       shade(h, 0.5), 0.5)
                front = front | top
            else:
                c.fill(front, p)
            if st == "quiff":
                q = c.smooth([(CX - 60, 236), (CX - 50, 170), (CX, 128), (CX + 70, 130), (CX + 100, 170),
                              (CX + 60, 206), (CX + 20, 222)], 8)
                c.fill(q, Lin(0, 120, 0, 240, [(0, shade(h, 0.25)), (1, h)]))
                front = front | q
            if st == "swept":
                for k in range(7):
                    x = CX - 70 + k * 24
                    c.fill(c.line(catmull([(x, 236), (x + 6, 196), (x + 20, 170), (x + 40, 162)], False, 6), 2.2),
                           shade(h, 0.3), 0.45, clip=front)
                if s.get("silver_temples"):
                    for sgn in (-1, 1):
                        c.fill(c.ellipse(CX + sgn * 116, 290, 24, 50), hexc("#c8c8cc"), 0.75, clip=front, blur=6)
            if st == "slick":
                for k in range(9):
                    x = CX - 96 + k * 24
                    c.fill(c.line(catmull([(x, 250), (x + 4, 210), (x + 14, 180), (x + 24, 168)], False, 6), 2),
                           shade(h, -0.25), 0.35, clip=front)
            if st == "side_part":
                c.fill(c.line(catmull([(CX - 44, 170), (CX - 40, 200), (CX - 48, 236)], False, 6), 3),
                       shade(h, -0.4), 0.6, clip=front)
                sw = c.smooth([(CX - 46, 196), (CX + 30, 160), (CX + 110, 178), (CX + 136, 236), (CX + 120, 290),
                               (CX + 84, 252), (CX + 10, 236), (CX - 40, 240)], 8)
                c.fill(sw, Lin(0, 160, 0, 290, [(0, shade(h, 0.2)), (1, shade(h, -0.05))]))
                for k in range(5):
                    c.fill(c.line(catmull([(CX - 30 + k * 10, 210), (CX + 30 + k * 14, 186 + k * 6),
                                           (CX + 100 + k * 6, 214 + k * 12)], False, 8), 2.2),
                           shade(h, 0.35), 0.4, clip=sw)
                front = front | sw
            if st in ("messy", "mop"):
                r = random.Random(s.get("seed", 2))
                spikes = 11 if st == "messy" else 14
                for k in range(spikes):
                    a = 190 + k * (160 / spikes) + r.uniform(-4, 4)
                    base1, base2 = self.cranium(a - 7, vol - 4), self.cranium(a + 7, vol - 4)
                    tip = self.cranium(a + r.uniform(-6, 6), vol + r.uniform(18, 40))
                    if st == "mop":
                        cx_, cy_ = self.cranium(a, vol + 6)
                        m = c.ellipse(cx_, cy_, r.uniform(24, 32))
                    else:
                        m = c.poly([base1, tip, base2])
                    c.fill(m, shade(h, r.uniform(-0.1, 0.15)))
                    front = front | m
                for k in range(6 if st == "messy" else 8):
                    x = CX - 100 + k * (200 / (5 if st == "messy" else 7))
                    m = c.poly([(x - 20, 250), (x + 22, 252), (x + r.uniform(-8, 8), 292 + r.uniform(-6, 14))]) \
                        if st == "messy" else c.ellipse(x, 262 + r.uniform(-6, 8), 22)
                    c.fill(m, shade(h, r.uniform(-0.05, 0.12)))
                    front = front | m
            if st == "curly_short":
                r = random.Random(9)
                for k in range(34):
                    a = r.uniform(178, 362)
                    x, y = self.cranium(a, vol - r.uniform(0, 26))
                    m = c.ellipse(x, y, r.uniform(14, 22))
                    c.fill(m, shade(h, r.uniform(-0.15, 0.18)))
                    front = front | m
        elif st in ("long", "waves", "long_fringe", "bob", "ponytail", "bun", "bun_low", "chignon", "space_buns"):
            line = {"long": "middle", "waves": "side", "long_fringe": "fringe", "bob": "fringe", "ponytail": "slick",
                    "bun": "slick", "bun_low": "slick", "chignon": "side", "space_buns": "middle"}[st]
            line = s.get("hairline", line)
            front = c.poly(self._cap(20 if st in ("long", "waves", "long_fringe", "bob") else 10, self.hairline(line)))
            c.fill(front, p)
            if line == "middle":
                for sgn in (-1, 1):
                    cur = c.smooth([(CX, 214), (CX + sgn * 60, 236), (CX + sgn * 112, 300), (CX + sgn * 124, 372),
                                    (CX + sgn * 108, 380), (CX + sgn * 86, 300), (CX + sgn * 30, 250)], 8)
                    c.fill(cur, p)
                    front = front | cur
            if line == "side" and st in ("waves", "chignon"):
                cur = c.smooth([(CX - 70, 232), (CX + 30, 226), (CX + 110, 268), (CX + 126, 350), (CX + 104, 372),
                                (CX + 84, 296), (CX + 10, 262), (CX - 80, 280)], 8)
                c.fill(cur, shade(h, 0.05))
                front = front | cur
            for k in range(6):
                x = CX - 80 + k * 32
                c.fill(c.line(catmull([(x, 180), (x + 4, 210), (x + 10, 240)], False, 6), 2.2), shade(h, 0.3), 0.4,
                       clip=front)
            if st == "bun":
                m = c.ellipse(CX, 150, 56, 48)
                c.fill(m, p)
                c.fill(c.line(arc_pts(CX, 150, 40, 32, 200, 330, 16), 3), shade(h, 0.3), 0.5)
                c.fill(c.rect(CX - 50, 186, CX + 50, 200, 6), shade(h, -0.3), 0.7)
                front = front | m
            if st == "space_buns":
                for sgn in (-1, 1):
                    m = c.ellipse(CX + sgn * 92, 172, 52)
                    c.fill(m, p)
                    c.fill(c.line(arc_pts(CX + sgn * 92, 172, 34, 34, 200, 320, 16), 3), shade(h, 0.3), 0.5)
                    front = front | m
        elif st == "curly_long":
            front = c.poly(self._cap(18, self.hairline("middle")))
            c.fill(front, p)
            r = random.Random(17)
            for k in range(30):
                a = r.uniform(180, 360)
                x, y = self.cranium(a, 14 - r.uniform(0, 22))
                m = c.ellipse(x, y, r.uniform(16, 24))
                c.fill(m, shade(h, r.uniform(-0.15, 0.15)))
                front = front | m
        elif st == "afro":
            r = random.Random(13)
            front = None
            for k in range(26):
                a = r.uniform(190, 350)
                x, y = self.cranium(a, r.uniform(-10, 14))
                y = max(y, 190)
                m = c.ellipse(x, y + 40, r.uniform(20, 30))
                c.fill(m, shade(h, r.uniform(-0.12, 0.15)))
                front = m if front is None else front | m
        elif st == "wrap":
            pass
        if front is not None:
            # the hair shades the forehead just below it
            c.fill(front.shifted(0, 12 * c.ss), self.skin_deep, 0.35, clip=self.fm - front, blur=8)
            c.fill(front - front.shifted(-22 * c.ss, 8 * c.ss), shade(h, -0.35), 0.45, clip=front, blur=6)
            c.fill(c.ellipse(CX - 40, 190, 60, 24), hexc("#ffffff"), 0.12, clip=front, blur=10)
        self.front_mask = front

    # [SECTION] outfits
    def outfit_back(self):
        s, c = self.s, self.c
        o = s.get("outfit", "tee")
        top = C(s.get("top", "#44556f"))
        if o == "hoodie":
            hood = c.smooth([(CX - 170, 600), (CX - 150, 520), (CX - 90, 480), (CX + 90, 480), (CX + 150, 520),
                             (CX + 170, 600), (CX + 60, 640), (CX - 60, 640)], 8)
            c.fill(hood, shade(top, -0.15))
        if "headphones" in s.get("acc", ()):
            c.fill(c.line(arc_pts(CX, 520, 118, 70, 190, 350, 24), 16), hexc("#2b2f3a"))

    def outfit_front(self):
        s, c = self.s, self.c
        o = s.get("outfit", "tee")
        top = C(s.get("top", "#44556f"))
        shirt = C(s.get("shirt", "#f4f4f2"))
        d = self.neckline_depth()
        if o in ("tee", "cardigan"):
            inner = C(s.get("shirt", "#f1efe9")) if o == "cardigan" else top
            if o == "cardigan":
                self._vpanel(shirt, CX - 150, CX + 150, 1000)
                self.neck()
            c.fill(c.line(catmull([(CX - 72, 552), (CX - 40, d - 6), (CX, d + 4), (CX + 40, d - 6), (CX + 72, 552)],
                                  False, 8), 12), shade(inner, -0.12))
            if o == "cardigan":
                for sgn in (-1, 1):
                    edge = [(CX + sgn * 84, 560), (CX + sgn * 42, 760), (CX + sgn * 36, 1000)]
                    pan = c.poly([(CX + sgn * 84, 556), (CX + sgn * 40, 760), (CX + sgn * 34, 1010), (CX + sgn * 320, 1010),
                                  (CX + sgn * 300, 600)])
                    c.fill(pan, Lin(0, 560, 0, 1000, [(0, top), (1, shade(top, -0.25))]), clip=self.torso)
                    c.fill(c.line(edge, 16), shade(top, -0.15))
                for k in range(4):
                    c.fill(c.ellipse(CX - 40, 790 + k * 60, 7), shade(top, 0.35))
            if s.get("print"):
                self.chest_print(s["print"])
        elif o == "vneck":
            c.fill(c.line([(CX - 66, 556), (CX, d), (CX + 66, 556)], 10), shade(top, -0.15))
        elif o in ("shirt", "security", "waistcoat"):
            self._shirt_collar(top if o != "waistcoat" else shirt, d)
            if o == "waistcoat":
                vest = C(s.get("vest", "#1d2a44"))
                for sgn in (-1, 1):
                    pan = c.poly([(CX + sgn * 70, 580), (CX + sgn * 6, 800), (CX + sgn * 4, 1010), (CX + sgn * 240, 1010),
                                  (CX + sgn * 230, 660), (CX + sgn * 170, 600)])
                    c.fill(pan, Lin(0, 580, 0, 1000, [(0, vest), (1, shade(vest, -0.25))]), clip=self.torso)
                c.fill(c.line([(CX, 800), (CX, 1000)], 3), shade(vest, -0.4))
                for k in range(3):
                    c.fill(c.ellipse(CX - 12, 840 + k * 55, 6), shade(vest, 0.4))
            else:
                for k in range(4):
                    c.fill(c.ellipse(CX, 680 + k * 80, 5.5), shade(top, -0.3))
                c.fill(c.line([(CX + 8, 640), (CX + 8, 1000)], 3), shade(top, -0.25), 0.6)
            if o == "security":
                b = self.build
                for sgn in (-1, 1):
                    ep = c.poly([(CX + sgn * 120 * b, 586), (CX + sgn * 232 * b, 622), (CX + sgn * 226 * b, 648),
                                 (CX + sgn * 116 * b, 610)])
                    c.fill(ep, shade(top, -0.35))
                    c.fill(c.ellipse(CX + sgn * 214 * b, 630, 6), hexc("#d8b54a"))
                self._shield(CX + 130, 730)
                c.text(CX - 130, 730, "SECURITY", 22, hexc("#e9e3cf"), bold=True)
        elif o in ("blazer", "suit", "hostess", "coat", "robe"):
            shirt_c = shirt
            if o in ("blazer", "suit", "hostess"):
                self._vpanel(shirt_c, CX - 110, CX + 110, 790 if o != "suit" else 800)
                self.neck()
                if o == "suit" or s.get("collar", True):
                    self._shirt_collar(shirt_c, d)
                if o == "suit":
                    self._tie(C(s.get("tie", "#1c3d7a")), s.get("tie_kind", "tie"))
                self._lapels(top, 790 if o != "suit" else 800, wide=False)
                for k in range(2):
                    c.fill(c.ellipse(CX - 18, (930 if o == "suit" else 850) + k * 60, 7), shade(top, -0.45))
                if s.get("pocket_square"):
                    c.fill(c.poly([(CX + 160, 752), (CX + 210, 748), (CX + 192, 722), (CX + 178, 736), (CX + 168, 718)]),
                           C(s["pocket_square"]))
                    c.fill(c.line([(CX + 150, 756), (CX + 220, 752)], 4), shade(top, -0.4))
            if o == "coat":
                inner = C(s.get("shirt", "#232329"))
                self._vpanel(inner, CX - 130, CX + 130, 1000)
                self.neck()
                # turtleneck under the coat
                tn = c.rect(CX - 62, 488, CX + 62, 574, 26)
                c.fill(tn, Lin(0, 488, 0, 574, [(0, shade(inner, 0.12)), (1, inner)]))
                for k in range(4):
                    c.fill(c.line([(CX - 58, 500 + k * 18), (CX + 58, 500 + k * 18)], 2), shade(inner, -0.3), 0.5, clip=tn)
                self._lapels(top, 1000, wide=True)
            if o == "robe":
                for sgn in (-1, 1):
                    c.fill(c.line(catmull([(CX + sgn * 70, 600), (CX + sgn * 100, 760), (CX + sgn * 90, 1000)], False, 8), 4),
                           shade(top, 0.18), 0.5)
                    c.fill(c.line(catmull([(CX + sgn * 170, 640), (CX + sgn * 190, 800), (CX + sgn * 200, 1000)], False, 8),
                                  3), shade(top, 0.18), 0.35)
                col = c.poly([(CX - 70, 552), (CX - 30, 600), (CX, 612), (CX + 30, 600), (CX + 70, 552), (CX + 86, 566),
                              (CX, 640), (CX - 86, 566)])
                c.fill(col, hexc("#f5f3ee"))
                for sgn in (-1, 1):
                    c.fill(c.rect(CX + (0 if sgn > 0 else -26), 612, CX + (26 if sgn > 0 else 0), 700, 4), hexc("#f5f3ee"))
                    c.fill(c.line([(CX + sgn * 13, 616), (CX + sgn * 13, 694)], 1.5), hexc("#c9c5bb"))
            if o == "hostess":
                sc = C(s.get("scarf", "#c8283a"))
                knot = c.smooth([(CX - 60, 560), (CX, 590), (CX + 60, 560), (CX + 30, 610), (CX, 620), (CX - 30, 610)], 6)
                c.fill(knot, sc)
                for sgn in (-1, 1):
                    tail = c.smooth([(CX, 606), (CX + sgn * 30, 640), (CX + sgn * 56, 700), (CX + sgn * 34, 708),
                                     (CX + sgn * 10, 650)], 6)
                    c.fill(tail, shade(sc, -0.1 if sgn > 0 else 0.05))
                c.fill(c.ellipse(CX, 606, 16, 13), shade(sc, -0.15))
                # wings pin
                for sgn in (-1, 1):
                    c.fill(c.poly([(CX + 150, 760), (CX + 150 + sgn * 46, 748), (CX + 150 + sgn * 36, 760),
                                   (CX + 150 + sgn * 26, 770)]), hexc("#e0bf5a"))
                c.fill(c.ellipse(CX + 150, 762, 9), hexc("#e0bf5a"))
        elif o == "turtleneck":
            tn = c.rect(CX - 64, 478, CX + 64, 580, 28)
            c.fill(tn, Lin(0, 478, 0, 580, [(0, shade(top, 0.1)), (1, shade(top, -0.08))]))
            for k in range(5):
                c.fill(c.line([(CX - 60, 492 + k * 18), (CX + 60, 492 + k * 18)], 2.2), shade(top, -0.3), 0.45, clip=tn)
            c.fill(c.ellipse(CX, 584, 90, 14), shade(top, -0.35), 0.4, blur=6)
        elif o == "hoodie":
            c.fill(c.line(catmull([(CX - 86, 560), (CX - 40, d - 2), (CX, d + 6), (CX + 40, d - 2), (CX + 86, 560)],
                                  False, 8), 18), shade(top, -0.08))
            for sgn in (-1, 1):
                c.fill(c.line([(CX + sgn * 30, d), (CX + sgn * 36, 760)], 5), hexc("#f2efe6"))
                c.fill(c.rect(CX + sgn * 36 - 5, 756, CX + sgn * 36 + 5, 782, 2), hexc("#bfbab0"))
            pocket = c.poly([(CX - 150, 1010), (CX - 120, 890), (CX + 120, 890), (CX + 150, 1010)])
            c.fill(pocket, shade(top, -0.1))
            c.fill(c.line([(CX - 120, 890), (CX + 120, 890)], 4), shade(top, -0.3))
            if s.get("print"):
                self.chest_print(s["print"])
        elif o == "sport":
            stripe = C(s.get("stripe", "#ffffff"))
            b = self.build
            for sgn in (-1, 1):
                for k in (0, 1):
                    pts = bezier((CX + sgn * (110 + k * 18), 575 + k * 6), (CX + sgn * 200 * b, 600 + k * 8),
                                 (CX + sgn * 262 * b, 660 + k * 10), (CX + sgn * (290 - k * 14) * b, 1000), 24)
                    c.fill(c.line(pts, 9), stripe, 0.95, clip=self.torso)
            col = c.poly([(CX - 78, 500), (CX - 10, 560), (CX - 4, 600), (CX - 86, 566)]) | \
                c.poly([(CX + 78, 500), (CX + 10, 560), (CX + 4, 600), (CX + 86, 566)])
            c.fill(col, shade(top, -0.1))
            c.fill(c.line([(CX, 600), (CX, 1000)], 4), shade(top, -0.45))
            c.fill(c.rect(CX - 6, 640, CX + 6, 676, 3), hexc("#d8d8d8"))
        elif o == "blouse":
            c.fill(c.line(catmull([(CX - 72, 552), (CX - 40, d - 6), (CX, d + 4), (CX + 40, d - 6), (CX + 72, 552)],
                                  False, 8), 10), shade(top, -0.12))
            bow = C(s.get("bow", shade(top, -0.2)))
            for sgn in (-1, 1):
                c.fill(c.smooth([(CX, d + 4), (CX + sgn * 40, d - 18), (CX + sgn * 48, d + 14), (CX + sgn * 12, d + 12)], 6), bow)
            c.fill(c.ellipse(CX, d + 6, 11), shade(bow, -0.15))

    def _vpanel(self, color, xl, xr, bottom):
        c = self.c
        m = c.poly([(CX - 64, 548), (CX + 64, 548), (xr, 600), (CX + 10, bottom), (CX - 10, bottom), (xl, 600)])
        c.fill(m, Lin(0, 560, 0, bottom, [(0, color), (1, shade(color, -0.15))]), clip=self.torso)

    def _shirt_collar(self, color, d):
        c = self.c
        for sgn in (-1, 1):
            flap = c.poly([(CX + sgn * 62, 540), (CX + sgn * 84, 556), (CX + sgn * 70, 630), (CX + sgn * 6, d - 2),
                           (CX + sgn * 40, 584)])
            c.fill(flap, shade(color, 0.05))
            c.fill(c.line([(CX + sgn * 70, 630), (CX + sgn * 6, d - 2)], 2.5), shade(color, -0.3), 0.7)
            c.shadow(flap, sgn * 2, 6, 6, 0.25, clip=self.torso | self.neck_mask)

    def _tie(self, color, kind="tie"):
        c = self.c
        if kind == "bow":
            for sgn in (-1, 1):
                c.fill(c.poly([(CX, 600), (CX + sgn * 46, 580), (CX + sgn * 46, 626)]), color)
            c.fill(c.rect(CX - 10, 590, CX + 10, 612, 4), shade(color, -0.2))
            return
        knot = c.poly([(CX - 18, 590), (CX + 18, 590), (CX + 12, 622), (CX - 12, 622)])
        blade = c.poly([(CX - 12, 622), (CX + 12, 622), (CX + 30, 860), (CX, 900), (CX - 30, 860)])
        c.fill(blade, Lin(0, 620, 0, 900, [(0, color), (1, shade(color, -0.2))]))
        c.fill(knot, shade(color, -0.12))
        for k in range(5):
            y = 660 + k * 44
            c.fill(c.line([(CX - 24, y + 10), (CX + 24, y - 10)], 4), shade(color, 0.25), 0.5, clip=blade)

    def _lapels(self, color, bottom, wide=False):
        c = self.c
        wv = 150 if wide else 118
        for sgn in (-1, 1):
            lap = c.poly([(CX + sgn * 66, 548), (CX + sgn * 100, 560), (CX + sgn * (wv + 4), 676),
                          (CX + sgn * (wv - 26), 700), (CX + sgn * 12, bottom), (CX + sgn * 4, bottom),
                          (CX + sgn * 56, 640)])
            c.fill(lap, Lin(0, 550, 0, bottom, [(0, shade(color, 0.08)), (1, shade(color, -0.12))]))
            c.fill(c.line([(CX + sgn * (wv + 4), 676), (CX + sgn * (wv - 26), 700), (CX + sgn * 12, bottom)], 3),
                   shade(color, -0.45), 0.7)
            c.shadow(lap, sgn * 4, 4, 8, 0.3, clip=self.torso | self.neck_mask)
            c.fill(lap, Lin(0, 550, 0, bottom, [(0, shade(color, 0.08)), (1, shade(color, -0.12))]))
            c.fill(c.line([(CX + sgn * 56, 640), (CX + sgn * 12, bottom)], 2.5), shade(color, -0.35), 0.6)

    def _shield(self, x, y):
        c = self.c
        m = c.poly([(x - 26, y - 30), (x + 26, y - 30), (x + 26, y), (x, y + 34), (x - 26, y)])
        c.fill(m, Lin(x - 26, y - 30, x + 26, y + 34, [(0, hexc("#f3d77a")), (1, hexc("#b98d2c"))]))
        c.fill(c.poly([(x, y - 18), (x + 6, y - 4), (x + 20, y - 4), (x + 9, y + 5), (x + 13, y + 19), (x, y + 10),
                       (x - 13, y + 19), (x - 9, y + 5), (x - 20, y - 4), (x - 6, y - 4)]), hexc("#8a6418"), 0.8)

    def chest_print(self, kind):
        c = self.c
        col = C(self.s.get("print_color", "#ffffff"))
        x, y = CX + 10, 760
        if kind == "bolt":
            c.fill(c.poly([(x + 10, y - 70), (x - 40, y + 10), (x - 2, y + 10), (x - 16, y + 80), (x + 40, y - 10),
                           (x + 2, y - 10)]), col)
        elif kind == "code":
            c.text(x, y, "</>", 60, col)
        elif kind == "circle":
            c.fill(c.line(arc_pts(x, y, 52, 52, 0, 360, 40), 10), col)
            c.fill(c.ellipse(x, y, 18), col)
        elif kind == "o":
            c.fill(c.line(arc_pts(x, y, 46, 46, 0, 360, 40), 14), col)

    # [SECTION] accessories
    def accessories_chest(self):
        s, c = self.s, self.c
        acc = s.get("acc", ())
        if "headphones" in acc:
            for sgn in (-1, 1):
                cup = c.rect(CX + sgn * 92 - 34, 520, CX + sgn * 92 + 34, 604, 26)
                c.shadow(cup, 0, 8, 8, 0.3, clip=self.torso | self.neck_mask)
                c.fill(cup, Lin(0, 520, 0, 604, [(0, hexc("#3a4050")), (1, hexc("#1d2029"))]))
                c.fill(c.rect(CX + sgn * 92 - 20, 534, CX + sgn * 92 + 20, 590, 18), C(s.get("phones_color", "#f0c23b")))
        if "lanyard" in acc:
            lc = C(s.get("lanyard_color", "#d9443a"))
            c.fill(c.line([(CX - 60, 556), (CX - 22, 760)], 7), lc)
            c.fill(c.line([(CX + 60, 556), (CX + 22, 760)], 7), lc)
            card = c.rect(CX - 46, 760, CX + 46, 880, 8)
            c.shadow(card, 0, 6, 6, 0.3)
            c.fill(card, hexc("#fbfbf7"))
            c.fill(c.rect(CX - 34, 774, CX + 2, 820, 4), hexc("#9fb4c8"))
            for k in range(3):
                c.fill(c.rect(CX - 34, 832 + k * 14, CX + 34 - k * 14, 840 + k * 14, 3), hexc("#c9ccd2"))
        if "camera_strap" in acc:
            strap = c.line([(CX - 180, 600), (CX + 20, 820), (CX + 240, 1010)], 22)
            c.shadow(strap, 4, 6, 6, 0.3, clip=self.torso)
            c.fill(strap, hexc("#3b2b22"))
            c.fill(c.line([(CX - 170, 604), (CX + 24, 812), (CX + 236, 998)], 3), hexc("#c49a5a"), 0.8)
        if "necklace" in acc:
            nc = C(s.get("necklace_color", "#e2c165"))
            c.fill(c.line(arc_pts(CX, 560, 70, 60, 10, 170, 24), 3), nc)
            c.fill(c.poly([(CX, 614), (CX + 12, 630), (CX, 650), (CX - 12, 630)]), nc)
        if "geo_necklace" in acc:
            nc = C(s.get("necklace_color", "#e2c165"))
            pts = arc_pts(CX, 560, 86, 70, 15, 165, 8)
            for k, p in enumerate(pts):
                m = c.poly([(p[0], p[1] - 12), (p[0] + 12, p[1]), (p[0], p[1] + 12), (p[0] - 12, p[1])]) if k % 2 else \
                    c.ellipse(p[0], p[1], 9)
                c.fill(m, nc if k % 2 else hexc("#1b1b1f"))
        if "pearls" in acc:
            for p in arc_pts(CX, 556, 74, 58, 12, 168, 18):
                c.fill(c.ellipse(p[0], p[1], 7), Rad(p[0] - 2, p[1] - 2, 8, [(0, hexc("#ffffff")), (1, hexc("#d8d2c4"))]))
        if "tape" in acc:
            for sgn in (-1, 1):
                band = c.line(catmull([(CX + sgn * 90, 540), (CX + sgn * 100, 600), (CX + sgn * 84, 760),
                                       (CX + sgn * 90, 900)], False, 8), 26)
                c.fill(band, hexc("#f4d03f"))
                for k in range(14):
                    y = 600 + k * 22
                    c.fill(c.line([(CX + sgn * 80, y), (CX + sgn * 90, y)], 2.2), hexc("#3a3320"))
            c.fill(c.line(arc_pts(CX, 526, 92, 34, 190, 350, 16), 24), hexc("#e5c235"))
        if "stickies" in acc:
            for (x, y, a, col) in [(CX + 150, 720, 0, "#f7e36a"), (CX + 120, 800, 0, "#f5a3c7"),
                                   (CX - 170, 760, 0, "#8fe0c0"), (CX + 190, 860, 0, "#f7e36a")]:
                m = c.rect(x - 30, y - 30, x + 30, y + 30, 2)
                c.shadow(m, 2, 4, 4, 0.3)
                c.fill(m, hexc(col))
                c.fill(c.line([(x - 20, y - 8), (x + 18, y - 8)], 2), hexc("#6b6b6b"), 0.5)
                c.fill(c.line([(x - 20, y + 4), (x + 10, y + 4)], 2), hexc("#6b6b6b"), 0.5)
        if "mic_headset" in acc:
            pass

    def headwear(self):
        s, c = self.s, self.c
        hw = s.get("hat")
        if not hw:
            return
        col = C(s.get("hat_color", "#c0392b"))
        if hw == "beanie":
            m = c.smooth([(CX - 132, 278), (CX - 128, 200), (CX - 80, 138), (CX, 118), (CX + 80, 138), (CX + 128, 200),
                          (CX + 132, 278), (CX, 266)], 8)
            c.fill(m, Lin(0, 118, 0, 280, [(0, shade(col, 0.12)), (1, shade(col, -0.1))]))
            for k in range(-5, 6):
                c.fill(c.line([(CX + k * 22, 150 + abs(k) * 6), (CX + k * 24, 250)], 3), shade(col, -0.25), 0.35, clip=m)
            cuff = c.smooth([(CX - 136, 290), (CX - 132, 240), (CX, 228), (CX + 132, 240), (CX + 136, 290), (CX, 280)], 8)
            c.fill(cuff, shade(col, -0.12))
            for k in range(-6, 7):
                c.fill(c.line([(CX + k * 20, 236), (CX + k * 20, 286)], 3), shade(col, -0.3), 0.4, clip=cuff)
            c.fill(c.ellipse(CX, 278, 140, 10), hexc("#000000"), 0.2, clip=self.fm, blur=6)
        elif hw == "cap_back":
            crown = c.smooth([(CX - 128, 262), (CX - 122, 190), (CX - 60, 140), (CX + 30, 134), (CX + 110, 170),
                              (CX + 130, 240), (CX + 128, 262), (CX, 246)], 8)
            c.fill(crown, Lin(0, 130, 0, 262, [(0, shade(col, 0.15)), (1, shade(col, -0.12))]))
            c.fill(c.line([(CX - 20, 140), (CX - 10, 250)], 3), shade(col, -0.35), 0.6)
            c.fill(c.ellipse(CX - 10, 138, 10, 7), shade(col, -0.2))
            strap = c.rect(CX - 60, 232, CX + 50, 258, 10)
            c.fill(strap, hexc("#f2f2f2"), 0.9, clip=crown)
            c.fill(c.rect(CX - 16, 236, CX + 6, 254, 3), hexc("#bcbcbc"))
            brim = c.smooth([(CX + 100, 190), (CX + 190, 182), (CX + 212, 204), (CX + 130, 230)], 6)
            c.fill(brim, shade(col, -0.22))
        elif hw == "pillbox":
            m = c.rect(CX - 70, 130, CX + 60, 192, 18)
            c.shadow(m, 0, 6, 6, 0.3)
            c.fill(m, Lin(0, 130, 0, 192, [(0, shade(col, 0.1)), (1, shade(col, -0.15))]))
            c.fill(c.rect(CX - 70, 170, CX + 60, 182), C(s.get("scarf", "#c8283a")))
            c.fill(c.poly([(CX - 12, 142), (CX + 4, 142), (CX + 12, 160), (CX - 4, 160)]), hexc("#e0bf5a"))
        elif hw == "wrap":
            wc2 = C(s.get("hat_color2", "#f2b134"))
            m = c.smooth([(CX - 138, 300), (CX - 150, 200), (CX - 110, 110), (CX - 20, 60), (CX + 80, 58), (CX + 150, 110),
                          (CX + 150, 210), (CX + 138, 300), (CX + 40, 262), (CX - 60, 262)], 8)
            c.shadow(m, 0, 8, 10, 0.3)
            c.fill(m, Lin(0, 60, 0, 300, [(0, shade(col, 0.12)), (1, shade(col, -0.12))]))
            for k in range(6):
                y = 90 + k * 36
                c.fill(c.line(catmull([(CX - 150, y + 50), (CX - 40, y - 10), (CX + 60, y + 10), (CX + 150, y - 30)],
                                      False, 8), 14), wc2, 0.85, clip=m)
                c.fill(c.line(catmull([(CX - 150, y + 62), (CX - 40, y + 2), (CX + 60, y + 22), (CX + 150, y - 18)],
                                      False, 8), 4), hexc("#2a1a3a"), 0.5, clip=m)
            knot = c.smooth([(CX + 20, 100), (CX + 70, 70), (CX + 110, 100), (CX + 80, 140), (CX + 40, 130)], 6)
            c.fill(knot, shade(col, -0.05))
            c.fill(c.line(catmull([(CX + 30, 110), (CX + 70, 90), (CX + 96, 112)], False, 6), 5), wc2, 0.8)
        elif hw == "sweatband":
            m = c.smooth([(CX - 124, 262), (CX - 60, 238), (CX + 60, 238), (CX + 124, 262), (CX + 124, 292),
                          (CX + 60, 270), (CX - 60, 270), (CX - 124, 292)], 6)
            c.fill(m, col)
            c.fill(c.line(catmull([(CX - 120, 276), (CX, 256), (CX + 120, 276)], False, 8), 4), hexc("#ffffff"), 0.8)

    def glasses(self):
        s, c = self.s, self.c
        g = s.get("glasses")
        if not g:
            return
        col = C(s.get("glasses_color", "#1f1f24"))
        gap = s.get("eye_gap", 50)
        for sgn in (-1, 1):
            x, y = CX + sgn * gap, EYE_Y
            if g == "round":
                pts = arc_pts(x, y, 34, 32, 0, 360, 40)
            elif g == "square":
                pts = [(x - 38, y - 26), (x + 38, y - 26), (x + 36, y + 24), (x - 36, y + 24), (x - 38, y - 26)]
            elif g == "cat":
                pts = [(x - sgn * 34, y - 18), (x + sgn * 20, y - 26), (x + sgn * 44, y - 34), (x + sgn * 38, y + 10),
                       (x + sgn * 10, y + 24), (x - sgn * 30, y + 16), (x - sgn * 34, y - 18)]
                pts = catmull(pts[:-1], True, 6) + [catmull(pts[:-1], True, 6)[0]]
            elif g == "half":
                pts = [(x - 34, y + 4), (x + 34, y + 4), (x + 30, y + 26), (x - 30, y + 26), (x - 34, y + 4)]
            else:
                pts = arc_pts(x, y, 36, 28, 0, 360, 40)
            lens = c.poly(pts)
            c.fill(lens, hexc("#dfeaf5"), 0.18)
            c.fill(c.line([(x - 20, y - 12), (x - 4, y - 20)], 4), hexc("#ffffff"), 0.4, clip=lens)
            c.fill(c.line(pts, 6 if g in ("square", "cat") else 4.5), col)
        yb = EYE_Y - (6 if g != "half" else -8)
        c.fill(c.line(bezier((CX - gap + 32, yb), (CX - 10, yb - 10), (CX + 10, yb - 10), (CX + gap - 32, yb)), 4), col)
        for sgn in (-1, 1):
            c.fill(c.line([(CX + sgn * (gap + 36), EYE_Y - 8), (CX + sgn * 114 * self.w, EYE_Y - 4)], 4), col)

    def accessories_head(self):
        s, c = self.s, self.c
        acc = s.get("acc", ())
        ear = s.get("earrings")
        if ear and s.get("hair") not in ("long", "waves", "curly_long"):
            ec = C(s.get("earring_color", "#e2c165"))
            for (x, y) in self.ear_pos:
                if ear == "hoop":
                    c.fill(c.line(arc_pts(x, y + 44, 16, 18, 0, 360, 30), 3.5), ec)
                elif ear == "big_hoop":
                    c.fill(c.line(arc_pts(x, y + 58, 26, 30, 0, 360, 30), 5), ec)
                elif ear == "pearl":
                    c.fill(c.ellipse(x, y + 32, 8), Rad(x - 2, y + 30, 8, [(0, hexc("#ffffff")), (1, hexc("#d8d2c4"))]))
                elif ear == "drop":
                    c.fill(c.line([(x, y + 30), (x, y + 52)], 2.5), ec)
                    c.fill(c.poly([(x, y + 50), (x + 9, y + 64), (x, y + 80), (x - 9, y + 64)]), ec)
                else:
                    c.fill(c.ellipse(x, y + 30, 6), ec)
        if "pen_ear" in acc:
            x, y = self.ear_pos[1]
            pen = c.line([(x - 30, y - 40), (x + 40, y + 10)], 10)
            c.fill(pen, hexc("#2f5fa8"))
            c.fill(c.line([(x + 34, y + 6), (x + 44, y + 13)], 6), hexc("#d8d8d8"))
        if "earpiece" in acc:
            x, y = self.ear_pos[0]
            c.fill(c.ellipse(x + 4, y + 4, 9), hexc("#20232b"))
            wire = [(x + 2, y + 10)] + [(x - 6 + 5 * math.sin(k), y + 20 + k * 10) for k in range(18)]
            c.fill(c.line(wire, 2.5), hexc("#20232b"), 0.9)
        if "headset" in acc:
            c.fill(c.line(arc_pts(CX, HEAD_Y - 6, 128 * self.w, 170, 190, 350, 30), 8), hexc("#2a2d35"))
            x, y = self.ear_pos[0]
            c.fill(c.ellipse(x - 2, y, 18, 26), hexc("#2a2d35"))
            c.fill(c.line(catmull([(x + 4, y + 16), (x + 30, 430), (CX - 50, 452), (CX - 34, 454)], False, 8), 4),
                   hexc("#2a2d35"))
            c.fill(c.ellipse(CX - 32, 454, 8, 6), hexc("#3a3e48"))
        if "sunglasses_head" in acc:
            for sgn in (-1, 1):
                c.fill(c.ellipse(CX + sgn * 46, 192, 36, 20), hexc("#1a1a1f"))
                c.fill(c.ellipse(CX + sgn * 46 - 8, 186, 12, 5), hexc("#ffffff"), 0.3)
            c.fill(c.line([(CX - 12, 190), (CX + 12, 190)], 5), hexc("#c8a850"))
            for sgn in (-1, 1):
                c.fill(c.line([(CX + sgn * 80, 190), (CX + sgn * 120, 206)], 5), hexc("#c8a850"))


def portrait(look):
    return Person(look).draw()
