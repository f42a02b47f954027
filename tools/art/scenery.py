"""Reusable pieces of scenery: skies, skylines, windows, floors, furniture, lights and crowds."""
import math
import random

from paint import Lin, Rad, alpha, arc_pts, bezier, catmull, hexc, mix, shade

W, H = 1080, 1920


def sky(c, stops, y0=0, y1=H, x0=0, x1=W, clip=None):
    c.fill(c.rect(x0, y0, x1, y1), Lin(0, y0, 0, y1, stops), clip=clip)


def clouds(c, seed, n, y0, y1, color, a=0.8, clip=None, scale=1.0):
    r = random.Random(seed)
    for _ in range(n):
        x = r.uniform(-100, W + 100)
        y = r.uniform(y0, y1)
        w = r.uniform(160, 340) * scale
        m = None
        for k in range(5):
            e = c.ellipse(x + (k - 2) * w * 0.22, y - (22 if k in (1, 2, 3) else 0) * scale - (14 if k == 2 else 0) * scale,
                          w * 0.2, w * 0.14)
            m = e if m is None else m | e
        m = m | c.ellipse(x, y + 6 * scale, w * 0.55, w * 0.08)
        c.fill(m, color, a, clip=clip, blur=3)
        c.fill(m.shifted(0, 10 * c.ss), shade(color, -0.12), a * 0.4, clip=(m if clip is None else (m & clip)), blur=6)


def skyline(c, seed, base, layers, x0=-20, x1=W + 20, clip=None, antennas=True):
    """layers: list of dicts(color, hmin, hmax, wmin, wmax, win, lit, winc)."""
    r = random.Random(seed)
    for L in layers:
        x = x0 + r.uniform(-40, 0)
        while x < x1:
            w = r.uniform(L["wmin"], L["wmax"])
            h = r.uniform(L["hmin"], L["hmax"])
            top = base - h
            col = L["color"]
            kind = r.random()
            body = c.rect(x, top, x + w - 4, base + 4)
            if kind < 0.15:
                body = body | c.poly([(x, top), (x + w / 2 - 2, top - w * 0.35), (x + w - 4, top)])
            elif kind < 0.3:
                body = body | c.rect(x + w * 0.2, top - h * 0.12, x + w * 0.8 - 4, top + 2)
            c.fill(body, col, clip=clip)
            c.fill(c.rect(x + w * 0.65, top, x + w - 4, base + 4), shade(col, -0.18), 0.6, clip=clip)
            if antennas and kind > 0.85:
                c.fill(c.line([(x + w / 2, top), (x + w / 2, top - 60)], 3), col, clip=clip)
                c.glow(x + w / 2, top - 62, 10, hexc("#ff5a4a"), 0.8)
            if L.get("win"):
                wc = L.get("winc", hexc("#ffd98a"))
                cols = max(1, int((w - 16) / 18))
                rows = int((h - 20) / 26)
                for i in range(cols):
                    for j in range(rows):
                        if r.random() < L.get("lit", 0.3):
                            wx = x + 10 + i * 18
                            wy = top + 14 + j * 26
                            c.fill(c.rect(wx, wy, wx + 9, wy + 13), wc, r.uniform(0.55, 1.0), clip=clip)
            x += w + r.uniform(-6, 10)


def window_frame(c, x0, y0, x1, y1, frame, cols=2, rows=2, bar=14, arch=False, inner=None):
    """Draws the frame bars of a window and returns the glass mask so that the view can be painted first."""
    if arch:
        rr = (x1 - x0) / 2
        glass = c.rect(x0, y0 + rr, x1, y1) | c.ellipse((x0 + x1) / 2, y0 + rr, rr, rr)
    else:
        glass = c.rect(x0, y0, x1, y1)
    return glass


def window_bars(c, x0, y0, x1, y1, frame, cols=2, rows=2, bar=14, arch=False, sill=True):
    if arch:
        rr = (x1 - x0) / 2
        c.fill(c.line(arc_pts((x0 + x1) / 2, y0 + rr, rr, rr, 180, 360, 40), bar * 1.6), frame)
        c.fill(c.line([(x0, y0 + rr), (x0, y1)], bar * 1.6), frame)
        c.fill(c.line([(x1, y0 + rr), (x1, y1)], bar * 1.6), frame)
    else:
        m = c.rect(x0 - bar, y0 - bar, x1 + bar, y1 + bar) - c.rect(x0, y0, x1, y1)
        c.fill(m, frame)
    for i in range(1, cols):
        x = x0 + (x1 - x0) * i / cols
        c.fill(c.rect(x - bar / 2, y0 + (0 if not arch else (x1 - x0) / 2 * 0.2), x + bar / 2, y1), frame)
    for j in range(1, rows):
        y = y0 + (y1 - y0) * j / rows
        c.fill(c.rect(x0, y - bar / 2, x1, y + bar / 2), frame)
    if sill:
        s = c.rect(x0 - bar * 2.4, y1 + bar * 0.6, x1 + bar * 2.4, y1 + bar * 2.6, 3)
        c.shadow(s, 0, 10, 10, 0.35)
        c.fill(s, shade(frame, 0.1))


def planks(c, y0, y1, col1, col2, vp=(540, 700), n=14, clip=None):
    m = c.rect(0, y0, W, y1)
    c.fill(m, Lin(0, y0, 0, y1, [(0, col1), (1, col2)]), clip=clip)
    for k in range(-n, n + 1):
        xb = W / 2 + k * (W / n) * 1.4
        top = (vp[0] + (xb - vp[0]) * (y0 - vp[1]) / (y1 - vp[1]), y0) if y1 != vp[1] else (xb, y0)
        c.fill(c.line([top, (xb, y1)], 2.2), shade(col2, -0.3), 0.35, clip=m if clip is None else m & clip)
    r = random.Random(int(y0))
    yy = y0
    step = 18
    while yy < y1:
        step *= 1.18
        yy += step
        for k in range(-n, n + 1):
            if r.random() < 0.35:
                xb = W / 2 + k * (W / n) * 1.4
                c.fill(c.line([(xb - 40, yy), (xb + 40, yy)], 1.8), shade(col2, -0.3), 0.25, clip=m)


def tiles(c, y0, y1, col1, col2, vp=(540, 600), n=10, line=None):
    m = c.rect(0, y0, W, y1)
    c.fill(m, Lin(0, y0, 0, y1, [(0, col1), (1, col2)]))
    lc = line or shade(col2, -0.15)
    for k in range(-n * 2, n * 2 + 1):
        xb = W / 2 + k * (W / n)
        t = (y0 - vp[1]) / (y1 - vp[1])
        c.fill(c.line([(vp[0] + (xb - vp[0]) * t, y0), (xb, y1)], 2), lc, 0.5, clip=m)
    yy, step = y0, 14
    while yy < y1:
        c.fill(c.line([(0, yy), (W, yy)], 2), lc, 0.5, clip=m)
        step *= 1.3
        yy += step


def reflection(c, mask_band, color, a=0.25):
    c.fill(mask_band, color, a)


def brick_wall(c, x0, y0, x1, y1, base, mortar, seed=1, bw=72, bh=30, clip=None):
    m = c.rect(x0, y0, x1, y1)
    cl = m if clip is None else m & clip
    c.fill(m, mortar, clip=clip)
    r = random.Random(seed)
    row = 0
    y = y0
    while y < y1:
        off = (bw / 2) if row % 2 else 0
        x = x0 - off
        while x < x1:
            col = shade(base, r.uniform(-0.14, 0.1))
            c.fill(c.rect(x + 3, y + 3, x + bw - 3, y + bh - 3, 2), col, clip=cl)
            x += bw
        y += bh
        row += 1


def pendant_lamp(c, x, y, cord_top, shade_col, light=True, glow_col=hexc("#ffd68a")):
    c.fill(c.line([(x, cord_top), (x, y)], 3), hexc("#222222"))
    m = c.poly([(x - 16, y), (x + 16, y), (x + 56, y + 60), (x - 56, y + 60)])
    c.fill(m, Lin(0, y, 0, y + 60, [(0, shade(shade_col, 0.15)), (1, shade_col)]))
    if light:
        c.glow(x, y + 68, 140, glow_col, 0.45, sy=0.8)
        c.fill(c.ellipse(x, y + 60, 52, 8), hexc("#fff4d6"))


def string_lights(c, x0, y0, x1, y1, sag, n, colors, a=1.0, wire="#2a2a2a"):
    pts = []
    for k in range(n + 1):
        t = k / n
        x = x0 + (x1 - x0) * t
        y = y0 + (y1 - y0) * t + sag * 4 * t * (1 - t)
        pts.append((x, y))
    c.fill(c.line(pts, 2.5), hexc(wire), 0.8)
    for k, (x, y) in enumerate(pts[1:-1]):
        col = colors[k % len(colors)]
        c.glow(x, y + 10, 34, col, 0.5 * a)
        c.fill(c.ellipse(x, y + 10, 7, 9), mix(col, hexc("#ffffff"), 0.5), a)


def desk(c, x0, x1, y, col, leg=hexc("#2a2a2e"), depth=36, legs=True, h=190):
    top = c.poly([(x0 + 20, y), (x1 - 20, y), (x1, y + depth), (x0, y + depth)])
    c.shadow(top, 0, 30, 24, 0.35)
    if legs:
        for lx in (x0 + 24, x1 - 34):
            c.fill(c.rect(lx, y + depth, lx + 12, y + depth + h), leg)
    c.fill(top, Lin(0, y, 0, y + depth, [(0, shade(col, 0.12)), (1, col)]))
    c.fill(c.rect(x0, y + depth, x1, y + depth + 12), shade(col, -0.3))


def laptop(c, x, y, w=150, screen=hexc("#cfe6ff"), body=hexc("#b9bec8"), facing="front", content="lines"):
    h = w * 0.62
    lid = c.poly([(x - w / 2, y - h), (x + w / 2, y - h), (x + w / 2 - 4, y), (x - w / 2 + 4, y)])
    c.fill(lid, shade(body, -0.35))
    if facing == "front":
        scr = c.rect(x - w / 2 + 8, y - h + 8, x + w / 2 - 8, y - 8)
        c.fill(scr, Lin(0, y - h, 0, y, [(0, shade(screen, 0.2)), (1, screen)]))
        if content == "lines":
            for k in range(5):
                c.fill(c.rect(x - w / 2 + 20, y - h + 22 + k * 14, x + w / 2 - 30 - (k % 2) * 24, y - h + 28 + k * 14),
                           hexc("#7b8aa3"), 0.8)
        elif content == "graph":
            pts = [(x - w / 2 + 16 + k * (w - 32) / 6, y - 18 - [10, 22, 18, 40, 34, 62, 70][k]) for k in range(7)]
            c.fill(c.line(pts, 4), hexc("#2ecc71"))
        c.glow(x, y - h / 2, w * 0.9, screen, 0.25)
    else:
        c.fill(c.ellipse(x, y - h / 2, 10), hexc("#e8e8ea"), 0.9)
    base = c.poly([(x - w / 2 - 14, y), (x + w / 2 + 14, y), (x + w / 2 + 4, y + 10), (x - w / 2 - 4, y + 10)])
    c.fill(base, body)


def mug(c, x, y, col, steam=True):
    m = c.rect(x - 20, y - 46, x + 20, y, 6)
    c.fill(c.line(arc_pts(x + 22, y - 24, 12, 12, -90, 90, 12), 6), col)
    c.fill(m, Lin(x - 20, 0, x + 20, 0, [(0, shade(col, 0.15)), (1, shade(col, -0.2))]))
    c.fill(c.ellipse(x, y - 46, 20, 5), shade(col, -0.4))
    if steam:
        for k in (-8, 8):
            pts = [(x + k + 8 * math.sin(t / 3), y - 56 - t * 6) for t in range(10)]
            c.fill(c.line(pts, 3), hexc("#ffffff"), 0.25, blur=2)


def plant(c, x, y, size, pot=hexc("#c46a3f"), leaf=hexc("#3f8f4f"), seed=1, kind="round"):
    r = random.Random(seed)
    if kind == "monstera":
        for k in range(11):
            a = math.radians(-160 + k * 14 + r.uniform(-6, 6))
            L = size * r.uniform(0.9, 1.35)
            ex, ey = x + math.cos(a) * L, y - size * 0.2 + math.sin(a) * L * 0.9
            c.fill(c.line(bezier((x, y), (x + (ex - x) * 0.3, y - size * 0.5), (ex, ey + 30), (ex, ey), 12), 5),
                   shade(leaf, -0.3))
            m = c.ellipse(ex, ey, size * 0.34, size * 0.24)
            col = shade(leaf, r.uniform(-0.15, 0.15))
            c.fill(m, col)
            for j in range(3):
                c.fill(c.line([(ex - size * 0.3 + j * size * 0.2, ey - size * 0.1), (ex - size * 0.22 + j * size * 0.2,
                                                                                       ey + size * 0.2)], 5),
                       shade(col, -0.35), 0.8, clip=m)
    elif kind == "orchid":
        c.fill(c.line(bezier((x, y), (x - 10, y - size), (x + 40, y - size * 1.4), (x + 80, y - size * 1.2)), 4),
               hexc("#4a6b3a"))
        for k in range(6):
            t = 0.45 + k * 0.1
            px = x - 10 + 90 * t
            py = y - size * 1.4 + abs(t - 0.8) * size * 0.9
            for j in range(5):
                a = math.radians(j * 72)
                c.fill(c.ellipse(px + math.cos(a) * 12, py + math.sin(a) * 12, 11, 9), leaf)
            c.fill(c.ellipse(px, py, 6), hexc("#c94f7c"))
        for k in (-1, 1):
            c.fill(c.ellipse(x + k * 30, y - 14, 44, 14), hexc("#3f6b36"))
    else:
        for k in range(26):
            a = r.uniform(0, 2 * math.pi)
            d = r.uniform(0, size * 0.55)
            c.fill(c.ellipse(x + math.cos(a) * d, y - size * 0.6 + math.sin(a) * d * 0.8, size * 0.28),
                   shade(leaf, r.uniform(-0.2, 0.15)))
    pm = c.poly([(x - size * 0.32, y), (x + size * 0.32, y), (x + size * 0.24, y + size * 0.5),
                 (x - size * 0.24, y + size * 0.5)])
    c.shadow(pm, 0, 16, 14, 0.35)
    c.fill(pm, Lin(x - size * 0.3, 0, x + size * 0.3, 0, [(0, shade(pot, 0.12)), (1, shade(pot, -0.2))]))
    c.fill(c.rect(x - size * 0.35, y - 8, x + size * 0.35, y + 12, 3), shade(pot, -0.1))


def bookshelf(c, x0, y, x1, col, seed=3, books=True):
    board = c.rect(x0, y, x1, y + 16, 2)
    c.shadow(board, 0, 10, 10, 0.35)
    c.fill(board, col)
    if not books:
        return
    r = random.Random(seed)
    x = x0 + 10
    pal = ["#c0392b", "#2e86c1", "#f4d03f", "#27ae60", "#8e44ad", "#e67e22", "#ecf0f1", "#34495e"]
    while x < x1 - 30:
        w = r.uniform(16, 30)
        h = r.uniform(70, 110)
        if r.random() < 0.12:
            x += 20
            continue
        bc = hexc(r.choice(pal))
        c.fill(c.rect(x, y - h, x + w, y), Lin(x, 0, x + w, 0, [(0, shade(bc, 0.1)), (1, shade(bc, -0.2))]))
        c.fill(c.rect(x + 3, y - h + 12, x + w - 3, y - h + 18), shade(bc, 0.4), 0.6)
        x += w + 2


def chair(c, x, y, col, kind="office"):
    if kind == "office":
        back = c.rect(x - 60, y - 200, x + 60, y - 40, 30)
        c.shadow(back, 0, 12, 12, 0.3)
        c.fill(back, Lin(0, y - 200, 0, y - 40, [(0, shade(col, 0.1)), (1, shade(col, -0.2))]))
        c.fill(c.rect(x - 70, y - 40, x + 70, y - 10, 12), shade(col, -0.1))
        c.fill(c.rect(x - 6, y - 10, x + 6, y + 50), hexc("#2b2b30"))
        c.fill(c.line([(x - 60, y + 70), (x + 60, y + 70)], 8), hexc("#2b2b30"))
    else:
        seat = c.rect(x - 70, y - 40, x + 70, y - 10, 10)
        c.fill(seat, col)
        c.fill(c.rect(x - 70, y - 150, x + 70, y - 40, 20), shade(col, -0.1))
        for lx in (x - 60, x + 50):
            c.fill(c.rect(lx, y - 10, lx + 10, y + 60), shade(col, -0.4))


def box(c, x, y, w, h, col=hexc("#c89a5f"), label=None):
    m = c.rect(x, y - h, x + w, y)
    c.shadow(m, 6, 12, 12, 0.4)
    c.fill(m, Lin(x, 0, x + w, 0, [(0, shade(col, 0.1)), (1, shade(col, -0.15))]))
    c.fill(c.rect(x, y - h, x + w, y - h + 14), shade(col, -0.2))
    c.fill(c.rect(x + w / 2 - 14, y - h, x + w / 2 + 14, y - h * 0.5), hexc("#e9d8b8"), 0.7)
    if label:
        c.text(x + w / 2, y - h * 0.3, label, 18, hexc("#3a2a1a"), bold=True)


def crowd(c, y, rows, color, seed=5, scale=1.0, spacing=70, glow=None):
    r = random.Random(seed)
    for j in range(rows):
        yy = y + j * 60 * scale
        s = scale * (1 + j * 0.25)
        x = -40 + r.uniform(0, spacing * s)
        col = shade(color, -0.05 * j)
        while x < W + 40:
            hr = r.uniform(20, 27) * s
            body = c.ellipse(x, yy + hr * 2.6, hr * 2.1, hr * 1.6)
            head = c.ellipse(x, yy, hr, hr * 1.15)
            c.fill(body | head, col)
            if glow is not None:
                c.fill(head - head.shifted(0, 6 * c.ss), glow, 0.35)
            x += spacing * s * r.uniform(0.8, 1.15)


def beams(c, x, y, spread, length, color, a=0.18, n=3, angle=90):
    for k in range(n):
        ang = math.radians(angle + (k - (n - 1) / 2) * spread)
        ex, ey = x + math.cos(ang) * length, y + math.sin(ang) * length
        w = length * 0.22
        px, py = -math.sin(ang) * w, math.cos(ang) * w
        m = c.poly([(x - 6, y), (x + 6, y), (ex + px, ey + py), (ex - px, ey - py)])
        c.fill(m, Lin(x, y, ex, ey, [(0, alpha(color, 255)), (1, alpha(color, 0))]), a, blur=12)


def vignette(c, a=0.45, color=hexc("#000000")):
    m = c.rect(0, 0, W, H)
    c.fill(m, Rad(W / 2, H * 0.45, H * 0.75, [(0, alpha(color, 0)), (0.6, alpha(color, 0)), (1, alpha(color, 255))],
                  sy=1.0), a)


def grain_light(c, x, y, r, color, a=0.3):
    c.glow(x, y, r, color, a)
