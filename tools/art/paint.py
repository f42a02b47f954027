"""Small vector painter over Pillow: shapes become masks, masks are filled with colours or gradients.

Everything is drawn at `ss` times the final size and scaled down at the end, which gives clean
anti-aliased edges without a vector library. Masks cover only their shape's bounding box so that
hundreds of shapes on a full-screen background stay cheap.
"""
import math
import os

import numpy as np
from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont

FONT_DIR = os.path.join(os.path.dirname(__file__), "..", "..", "assets", "fonts")


def font(size, bold=False):
    name = "DejaVuSans-Bold.ttf" if bold else "DejaVuSans.ttf"
    return ImageFont.truetype(os.path.join(FONT_DIR, name), int(size))


def hexc(h, a=255):
    h = h.lstrip("#")
    return (int(h[0:2], 16), int(h[2:4], 16), int(h[4:6], 16), a)


def mix(c1, c2, t):
    c1 = c1 if len(c1) == 4 else tuple(c1) + (255,)
    c2 = c2 if len(c2) == 4 else tuple(c2) + (255,)
    return tuple(int(round(a + (b - a) * t)) for a, b in zip(c1, c2))


def shade(c, f):
    """f < 0 darkens towards black, f > 0 lightens towards white."""
    base = c if len(c) == 4 else tuple(c) + (255,)
    target = (0, 0, 0, base[3]) if f < 0 else (255, 255, 255, base[3])
    return mix(base, target, abs(f))


def alpha(c, a):
    return (c[0], c[1], c[2], int(a))


class Mask:
    def __init__(self, im, x, y):
        self.im, self.x, self.y = im, x, y

    @property
    def box(self):
        return (self.x, self.y, self.x + self.im.width, self.y + self.im.height)

    def blurred(self, r):
        if r <= 0:
            return self
        pad = int(r * 3) + 2
        im = Image.new("L", (self.im.width + 2 * pad, self.im.height + 2 * pad), 0)
        im.paste(self.im, (pad, pad))
        return Mask(im.filter(ImageFilter.GaussianBlur(r)), self.x - pad, self.y - pad)

    def shifted(self, dx, dy):
        return Mask(self.im, self.x + int(dx), self.y + int(dy))

    def _on(self, box):
        """This mask's values over `box` (canvas pixels), zero outside the mask."""
        out = Image.new("L", (box[2] - box[0], box[3] - box[1]), 0)
        out.paste(self.im, (self.x - box[0], self.y - box[1]))
        return out

    def __and__(self, other):
        b = (max(self.x, other.x), max(self.y, other.y),
             min(self.box[2], other.box[2]), min(self.box[3], other.box[3]))
        if b[2] <= b[0] or b[3] <= b[1]:
            return Mask(Image.new("L", (1, 1), 0), 0, 0)
        return Mask(ImageChops.multiply(self._on(b), other._on(b)), b[0], b[1])

    def __sub__(self, other):
        b = self.box
        return Mask(ImageChops.multiply(self.im, ImageChops.invert(other._on(b))), b[0], b[1])

    def __or__(self, other):
        b = (min(self.x, other.x), min(self.y, other.y),
             max(self.box[2], other.box[2]), max(self.box[3], other.box[3]))
        return Mask(ImageChops.lighter(self._on(b), other._on(b)), b[0], b[1])

    def scaled(self, f):
        return Mask(self.im.point(lambda v: int(v * f)), self.x, self.y)


class Lin:
    """Linear gradient between two points (logical units) over colour stops [(t, rgba), ...]."""

    def __init__(self, x0, y0, x1, y1, stops):
        self.p, self.stops = (x0, y0, x1, y1), stops

    def render(self, box, ss):
        x0, y0, x1, y1 = [v * ss for v in self.p]
        xs = np.arange(box[0], box[2], dtype=np.float32) + 0.5
        ys = np.arange(box[1], box[3], dtype=np.float32) + 0.5
        dx, dy = x1 - x0, y1 - y0
        L2 = dx * dx + dy * dy or 1.0
        t = ((xs[None, :] - x0) * dx + (ys[:, None] - y0) * dy) / L2
        return ramp(np.clip(t, 0, 1), self.stops)


class Rad:
    """Radial gradient around a centre; radius in logical units; `sy` squashes it vertically."""

    def __init__(self, cx, cy, r, stops, sy=1.0):
        self.c, self.r, self.stops, self.sy = (cx, cy), r, stops, sy

    def render(self, box, ss):
        cx, cy = self.c[0] * ss, self.c[1] * ss
        xs = np.arange(box[0], box[2], dtype=np.float32) + 0.5
        ys = np.arange(box[1], box[3], dtype=np.float32) + 0.5
        d = np.sqrt((xs[None, :] - cx) ** 2 + ((ys[:, None] - cy) / self.sy) ** 2) / (self.r * ss)
        return ramp(np.clip(d, 0, 1), self.stops)


def ramp(t, stops):
    stops = [(s, c if len(c) == 4 else tuple(c) + (255,)) for s, c in stops]
    out = np.zeros(t.shape + (4,), dtype=np.float32)
    ts = [s for s, _ in stops]
    cs = np.array([c for _, c in stops], dtype=np.float32)
    for ch in range(4):
        out[..., ch] = np.interp(t, ts, cs[:, ch])
    return out


def catmull(points, closed=True, n=10):
    """Smooth curve through the given points."""
    pts = list(points)
    if len(pts) < 3:
        return pts
    out = []
    m = len(pts)
    rng = range(m) if closed else range(m - 1)
    for i in rng:
        p0 = pts[(i - 1) % m] if closed or i > 0 else pts[0]
        p1 = pts[i]
        p2 = pts[(i + 1) % m]
        p3 = pts[(i + 2) % m] if closed or i + 2 < m else pts[-1]
        for k in range(n):
            t = k / n
            t2, t3 = t * t, t * t * t
            x = 0.5 * ((2 * p1[0]) + (-p0[0] + p2[0]) * t + (2 * p0[0] - 5 * p1[0] + 4 * p2[0] - p3[0]) * t2
                       + (-p0[0] + 3 * p1[0] - 3 * p2[0] + p3[0]) * t3)
            y = 0.5 * ((2 * p1[1]) + (-p0[1] + p2[1]) * t + (2 * p0[1] - 5 * p1[1] + 4 * p2[1] - p3[1]) * t2
                       + (-p0[1] + 3 * p1[1] - 3 * p2[1] + p3[1]) * t3)
            out.append((x, y))
    if not closed:
        out.append(pts[-1])
    return out


def bezier(p0, p1, p2, p3, n=24):
    out = []
    for k in range(n + 1):
        t = k / n
        u = 1 - t
        out.append((u ** 3 * p0[0] + 3 * u * u * t * p1[0] + 3 * u * t * t * p2[0] + t ** 3 * p3[0],
                    u ** 3 * p0[1] + 3 * u * u * t * p1[1] + 3 * u * t * t * p2[1] + t ** 3 * p3[1]))
    return out


def arc_pts(cx, cy, rx, ry, a0, a1, n=32):
    return [(cx + rx * math.cos(math.radians(a0 + (a1 - a0) * k / n)),
             cy + ry * math.sin(math.radians(a0 + (a1 - a0) * k / n))) for k in range(n + 1)]


class Canvas:
    def __init__(self, w, h, ss=2, fill=(0, 0, 0, 0)):
        self.w, self.h, self.ss = w, h, ss
        self.img = Image.new("RGBA", (w * ss, h * ss), fill)

    # ---- masks -------------------------------------------------------------------------------
    def _new(self, pts, pad=2):
        s = self.ss
        xs = [p[0] * s for p in pts]
        ys = [p[1] * s for p in pts]
        x0, y0 = int(math.floor(min(xs))) - pad, int(math.floor(min(ys))) - pad
        x1, y1 = int(math.ceil(max(xs))) + pad, int(math.ceil(max(ys))) + pad
        im = Image.new("L", (max(1, x1 - x0), max(1, y1 - y0)), 0)
        return im, ImageDraw.Draw(im), x0, y0

    def poly(self, pts):
        im, d, x0, y0 = self._new(pts)
        d.polygon([(p[0] * self.ss - x0, p[1] * self.ss - y0) for p in pts], fill=255)
        return Mask(im, x0, y0)

    def smooth(self, pts, n=10):
        return self.poly(catmull(pts, True, n))

    def ellipse(self, cx, cy, rx, ry=None):
        ry = rx if ry is None else ry
        im, d, x0, y0 = self._new([(cx - rx, cy - ry), (cx + rx, cy + ry)])
        s = self.ss
        d.ellipse([(cx - rx) * s - x0, (cy - ry) * s - y0, (cx + rx) * s - x0, (cy + ry) * s - y0], fill=255)
        return Mask(im, x0, y0)

    def rect(self, x0, y0, x1, y1, r=0):
        im, d, ox, oy = self._new([(x0, y0), (x1, y1)])
        s = self.ss
        box = [x0 * s - ox, y0 * s - oy, x1 * s - ox, y1 * s - oy]
        if r > 0:
            d.rounded_rectangle(box, radius=r * s, fill=255)
        else:
            d.rectangle(box, fill=255)
        return Mask(im, ox, oy)

    def line(self, pts, width):
        pad = int(width * self.ss) + 2
        im, d, x0, y0 = self._new(pts, pad)
        P = [(p[0] * self.ss - x0, p[1] * self.ss - y0) for p in pts]
        w = max(1, int(round(width * self.ss)))
        d.line(P, fill=255, width=w, joint="curve")
        r = w / 2.0
        for (x, y) in (P[0], P[-1]):
            d.ellipse([x - r, y - r, x + r, y + r], fill=255)
        return Mask(im, x0, y0)

    def text_mask(self, x, y, s, size, bold=True, anchor="mm"):
        f = font(size * self.ss, bold)
        l, t, r, b = f.getbbox(s, anchor=anchor)
        im = Image.new("L", (r - l + 8, b - t + 8), 0)
        ImageDraw.Draw(im).text((4 - l, 4 - t), s, font=f, fill=255, anchor=anchor)
        return Mask(im, int(x * self.ss) + l - 4, int(y * self.ss) + t - 4)

    def full(self):
        return Mask(Image.new("L", self.img.size, 255), 0, 0)

    # ---- painting ----------------------------------------------------------------------------
    def fill(self, mask, paint, a=1.0, clip=None, blur=0):
        if blur:
            mask = mask.blurred(blur * self.ss)
        if clip is not None:
            mask = mask & clip
        x0, y0 = max(0, mask.x), max(0, mask.y)
        x1, y1 = min(self.img.width, mask.box[2]), min(self.img.height, mask.box[3])
        if x1 <= x0 or y1 <= y0:
            return
        m = mask.im.crop((x0 - mask.x, y0 - mask.y, x1 - mask.x, y1 - mask.y))
        box = (x0, y0, x1, y1)
        if isinstance(paint, (Lin, Rad)):
            arr = paint.render(box, self.ss)
        else:
            c = paint if len(paint) == 4 else tuple(paint) + (255,)
            arr = np.empty((y1 - y0, x1 - x0, 4), dtype=np.float32)
            arr[...] = c
        ma = np.asarray(m, dtype=np.float32) / 255.0
        arr[..., 3] = arr[..., 3] * ma * a
        layer = Image.fromarray(np.clip(arr + 0.5, 0, 255).astype(np.uint8), "RGBA")
        self.img.alpha_composite(layer, dest=(x0, y0))

    def glow(self, cx, cy, r, color, a=1.0, sy=1.0):
        m = self.ellipse(cx, cy, r, r * sy)
        self.fill(m, Rad(cx, cy, r, [(0, alpha(color, 255)), (0.35, alpha(color, 150)), (1, alpha(color, 0))], sy), a)

    def shadow(self, mask, dx=0, dy=6, blur=10, a=0.35, color=(0, 0, 0, 255), clip=None):
        self.fill(mask.shifted(dx * self.ss, dy * self.ss), color, a, clip=clip, blur=blur)

    def text(self, x, y, s, size, color, bold=True, anchor="mm", shadow=None):
        m = self.text_mask(x, y, s, size, bold, anchor)
        if shadow:
            self.fill(m.shifted(shadow[0] * self.ss, shadow[1] * self.ss), shadow[2], shadow[3] if len(shadow) > 3 else 0.5,
                      blur=shadow[4] if len(shadow) > 4 else 2)
        self.fill(m, color)
        return m

    def paste(self, im, x, y, mask=None):
        """Paste an RGBA image given at final resolution, scaled up to the working resolution."""
        big = im.resize((im.width * self.ss, im.height * self.ss), Image.LANCZOS)
        if mask is not None:
            a = big.getchannel("A")
            full = Image.new("L", big.size, 0)
            full.paste(mask.im, (mask.x - int(x * self.ss), mask.y - int(y * self.ss)))
            big.putalpha(ImageChops.multiply(a, full))
        self.img.alpha_composite(big, dest=(int(x * self.ss), int(y * self.ss)))

    def result(self):
        im = self.img.convert("RGBa").resize((self.w, self.h), Image.LANCZOS).convert("RGBA")
        return im


def save_png(im, path, opaque=False):
    if opaque:
        im = im.convert("RGB")
    im.save(path, optimize=True)
