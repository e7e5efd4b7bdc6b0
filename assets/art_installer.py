"""The installer's sprite sheet (1024 texels wide, addressed in 1/1024 of
the texture): its buttons in three looks, the logo, the globe animation
and the cell of its picture panel."""
import math
import random

from PIL import Image, ImageDraw

import art_draw as D
import art_palette as P

# name, s, t, w, h, label, icon
BUTTONS = [
    ("DESTINATION", 513, 166, 126, 22, "folder"),
    ("INSTALL", 640, 166, 83, 22, "download"),
    ("EXIT", 780, 166, 51, 22, None),
    ("DISAGREE", 832, 166, 85, 22, "cross"),
    ("AGREE", 918, 166, 59, 22, "check"),
    ("BUY ONLINE", 822, 235, 116, 22, "cart"),
]
LOOKS = {
    # look: (fill top, fill bottom, border, label)
    "normal": ("#FFFFFF", "#EAF0F7", P.FIELD_BORDER, P.INK),
    "hover": ("#EEF5FF", "#DCE9FB", P.ACCENT_LIGHT, P.ACCENT_DARK),
    "pressed": ("#CFE0F7", "#D9E6F8", P.ACCENT, "#1E3A8A"),
}
LOGO = (644, 33, 128, 86)
PANEL20 = (774, 78, 41)
GLOBE_CENTRE_IN_LOGO = (61, 41)  # where the screen draws the globe, top-down


# [SECTION] button icons (drawn in a 10 x 10 box at (x, y), canvas units)
def _icon(im, kind, x, y, colour):
    c = D.rgba(colour)
    if kind == "folder":
        D.rrect(im, x, y + 1, x + 4.5, y + 3.5, 0.8, c)
        D.rrect(im, x, y + 2.5, x + 10, y + 9.5, 1.2, c)
    elif kind == "download":
        D.polyline(im, [(x + 5, y), (x + 5, y + 6.5)], c, 1.6)
        D.polyline(im, [(x + 2, y + 4), (x + 5, y + 7), (x + 8, y + 4)], c, 1.6)
        D.polyline(im, [(x + 0.8, y + 7), (x + 0.8, y + 9.3), (x + 9.2, y + 9.3), (x + 9.2, y + 7)], c, 1.4)
    elif kind == "cross":
        D.polyline(im, [(x + 1.5, y + 1.5), (x + 8.5, y + 8.5)], c, 1.7)
        D.polyline(im, [(x + 8.5, y + 1.5), (x + 1.5, y + 8.5)], c, 1.7)
    elif kind == "check":
        D.polyline(im, [(x + 0.8, y + 5.2), (x + 3.8, y + 8.2), (x + 9.4, y + 1.8)], c, 1.8)
    elif kind == "cart":
        D.polyline(im, [(x, y + 1), (x + 2, y + 1), (x + 3.2, y + 6.5), (x + 9, y + 6.5), (x + 10, y + 2.6),
                        (x + 2.6, y + 2.6)], c, 1.3)
        D.ellipse(im, x + 3.8, y + 8.8, 1.1, 1.1, fill=c)
        D.ellipse(im, x + 8.2, y + 8.8, 1.1, 1.1, fill=c)


def _button(label, icon, w, h, look):
    top, bottom, border, ink = LOOKS[look]
    im = D.canvas(w, h)
    D.grad_rrect(im, 0.5, 0.5, w - 0.5, h - 0.5, 5, D.rgba(top), D.rgba(bottom), outline=D.rgba(border))
    fnt = D.font("DejaVuSans-Bold.ttf", 10 * D.SS)
    tw = ImageDraw.Draw(im).textlength(label, font=fnt) / D.SS
    icon_w = 15 if icon and tw + 15 + 10 <= w else 0
    x0 = (w - tw - icon_w) / 2
    dy = 1 if look == "pressed" else 0
    if icon_w:
        _icon(im, icon, x0, (h - 10) / 2 + dy, ink)
    D.text_center(im, x0 + icon_w + tw / 2, h / 2 + 0.5 + dy, label, fnt, D.rgba(ink))
    return D.down(im, w, h)


# [SECTION] globe
def _land_map(w=256, h=128, seed=11):
    """An equirectangular land mask made of overlapping soft blobs."""
    rnd = random.Random(seed)
    blobs = []
    for _ in range(26):
        lon = rnd.uniform(-math.pi, math.pi)
        lat = rnd.uniform(-1.0, 1.0)
        blobs.append((math.cos(lat) * math.cos(lon), math.cos(lat) * math.sin(lon), math.sin(lat),
                      rnd.uniform(0.18, 0.42)))
    land = []
    for j in range(h):
        lat = (0.5 - (j + 0.5) / h) * math.pi
        row = []
        for i in range(w):
            lon = ((i + 0.5) / w - 0.5) * 2 * math.pi
            x, y, z = math.cos(lat) * math.cos(lon), math.cos(lat) * math.sin(lon), math.sin(lat)
            v = sum(math.exp(-((x - bx) ** 2 + (y - by) ** 2 + (z - bz) ** 2) / (r * r))
                    for bx, by, bz, r in blobs)
            row.append(v > 0.85 or abs(lat) > 1.36)
        land.append(row)
    return land


def _mix(a, b, f):
    return tuple(a[i] + (b[i] - a[i]) * f for i in range(3))


def _globe_frame(land, phase, size=64, radius=29.5, ss=3):
    n = size * ss
    im = Image.new("RGBA", (n, n), (0, 0, 0, 0))
    px = im.load()
    lw, lh = len(land[0]), len(land)
    tilt = math.radians(18)
    light = (-0.45, 0.55, 0.70)
    ll = math.sqrt(sum(c * c for c in light))
    light = tuple(c / ll for c in light)
    ocean_dark, ocean_light = (10, 62, 150), (46, 140, 238)
    land_dark, land_light = (22, 128, 86), (74, 206, 140)
    ice = (236, 244, 252)
    for j in range(n):
        for i in range(n):
            x = ((i + 0.5) / ss - size / 2) / radius
            y = (size / 2 - (j + 0.5) / ss) / radius
            r2 = x * x + y * y
            if r2 > 1.0:
                continue
            z = math.sqrt(1.0 - r2)
            # the spin axis leans toward the viewer
            wy = y * math.cos(tilt) + z * math.sin(tilt)
            wz = -y * math.sin(tilt) + z * math.cos(tilt)
            lat = math.asin(max(-1.0, min(1.0, wy)))
            lon = math.atan2(x, wz) + phase
            u = int(((lon / (2 * math.pi)) % 1.0) * lw) % lw
            v = min(lh - 1, int((0.5 - lat / math.pi) * lh))
            lit = max(0.0, x * light[0] + y * light[1] + z * light[2])
            shade = 0.30 + 0.70 * lit
            if abs(lat) > 1.36:
                base = _mix(ice, (150, 170, 200), 1 - shade)
            elif land[v][u]:
                base = _mix(land_dark, land_light, shade)
            else:
                base = _mix(ocean_dark, ocean_light, shade)
            rim = (1.0 - z) ** 3
            col = _mix(base, (150, 205, 255), 0.65 * rim)
            spec = max(0.0, lit) ** 24 * 0.45
            col = _mix(col, (255, 255, 255), spec)
            px[i, j] = tuple(int(c + 0.5) for c in col) + (255,)
    return im.convert("RGBa").resize((size, size), Image.BOX).convert("RGBA")


# [SECTION] logo and panel
def _logo():
    w, h = LOGO[2], LOGO[3]
    cx, cy = GLOBE_CENTRE_IN_LOGO
    im = D.canvas(w, h)
    # A radial glow that fades out well inside the logo's region.
    glow = Image.new("RGBA", im.size, D.rgba("#93C5FD", 0))
    gp = glow.load()
    for y in range(glow.height):
        for x in range(glow.width):
            r = math.hypot(x / D.SS - cx, y / D.SS - cy)
            f = min(1.0, max(0.0, (38.0 - r) / 20.0))
            gp[x, y] = (147, 197, 253, int(140 * f * f * (3 - 2 * f)))
    im.alpha_composite(glow)
    ring = Image.new("RGBA", im.size, (0, 0, 0, 0))
    D.ellipse(ring, cx, cy, 60, 15, outline=D.rgba(P.ACCENT), width=2.4)
    ring = ring.rotate(14, resample=Image.BICUBIC, center=(cx * D.SS, cy * D.SS))
    im.alpha_composite(ring)
    # a small craft riding the orbit
    a = math.radians(-30)
    sx, sy = cx + 60 * math.cos(a), cy + 15 * math.sin(a)
    rot = math.radians(-14)
    px_ = cx + (sx - cx) * math.cos(rot) - (sy - cy) * math.sin(rot)
    py_ = cy + (sx - cx) * math.sin(rot) + (sy - cy) * math.cos(rot)
    D.ellipse(im, px_, py_, 3.6, 3.6, fill=D.rgba("#FFFFFF"))
    D.ellipse(im, px_, py_, 2.4, 2.4, fill=D.rgba("#0EA5E9"))
    return D.down(im, w, h)


def _panel20():
    C = PANEL20[2]
    im = D.canvas(C, C)
    D.rrect(im, 0, 0, C, C, 6, D.rgba(P.CARD_BORDER))
    inner = Image.new("L", im.size, 0)
    ImageDraw.Draw(inner).rounded_rectangle(D.box(1, 1, C - 1, C - 1), radius=5 * D.SS, fill=255)
    card = Image.new("RGBA", im.size, D.rgba(P.CARD))
    ImageDraw.Draw(card).rectangle(D.box(1, 0, 4, C), fill=D.rgba(P.ACCENT))
    im.paste(card, (0, 0), inner)
    return D.down(im, C, C)


# [SECTION] the sheet
def build():
    sheet = D.Sheet(1024, 1024)
    for label, s, t, w, h, icon in BUTTONS:
        for k, look in enumerate(("normal", "hover", "pressed")):
            sheet.put("%s %s" % (label, look), s, t - k * (h + 1), _button(label, icon, w, h, look))
    sheet.put("logo", LOGO[0], LOGO[1], _logo())
    sheet.put("panel 20", PANEL20[0], PANEL20[1], _panel20())
    land = _land_map()
    for i in range(8, 24):
        phase = (i - 8) * 2 * math.pi / 16
        sheet.put("icon %d" % i, 64 * (i % 8), 66 + 64 * (i // 8), _globe_frame(land, phase))
    sheet.bleed()
    return sheet
