"""The two 1024 x 768 backgrounds. The main screen draws its texts straight
onto background 1 in the header (y 690 up), the server list (x 130 to 620,
y 390 to 590) and the footer (y 0 to 128), so those stay plain; the
decoration lives in the open band on the right."""
import math

from PIL import Image, ImageDraw, ImageFilter

import art_draw as D
import art_palette as P

W, H = 1024, 768


def _row(y):
    """Image row of layout height y (layout y grows upward)."""
    return H - y


def _base(top, bottom):
    return D.vgradient(W, H, D.rgba(top), D.rgba(bottom))


def _band(im, y0, y1, colour):
    """A translucent band composited over the picture (drawing straight on
    the image would replace its pixels, alpha included)."""
    lay = Image.new("RGBA", (W, H), colour[:3] + (0,))
    ImageDraw.Draw(lay).rectangle([0, y0, W, y1], fill=colour)
    im.alpha_composite(lay)


def _header(im, title, subtitle):
    _band(im, 0, _row(692), D.rgba("#FFFFFF", 170))
    d = ImageDraw.Draw(im)
    d.line([0, _row(692), W, _row(692)], fill=D.rgba("#D3DCE7"))
    big = D.font("DejaVuSans-Bold.ttf", 22)
    small = D.font("DejaVuSans.ttf", 12)
    d.text((140, _row(728)), title, font=big, fill=D.rgba(P.INK), anchor="ls")
    d.text((142, _row(710)), subtitle, font=small, fill=D.rgba(P.INK_MUTED), anchor="ls")


def _footer(im):
    _band(im, _row(128), H, D.rgba("#FFFFFF", 200))
    d = ImageDraw.Draw(im)
    d.line([0, _row(128), W, _row(128)], fill=D.rgba("#D3DCE7"))


def _wire_globe(im, cx, cy, r, colour, width=1):
    """A wireframe globe (parallels and meridians), layout coordinates."""
    lay = Image.new("RGBA", (W * D.SS, H * D.SS), (0, 0, 0, 0))
    d = ImageDraw.Draw(lay)
    s = D.SS
    y0 = _row(cy)
    d.ellipse([(cx - r) * s, (y0 - r) * s, (cx + r) * s, (y0 + r) * s], outline=colour, width=2 * width * s)
    for k in range(-3, 4):
        lat = math.radians(k * 22.5)
        yy = y0 - r * math.sin(lat)
        rx = r * math.cos(lat)
        ry = rx * 0.22
        d.arc([(cx - rx) * s, (yy - ry) * s, (cx + rx) * s, (yy + ry) * s], 0, 180, fill=colour, width=width * s)
    for k in range(1, 6):
        rx = r * math.cos(math.radians(k * 30))
        d.ellipse([(cx - rx) * s, (y0 - r) * s, (cx + rx) * s, (y0 + r) * s], outline=colour, width=width * s)
    im.alpha_composite(lay.convert("RGBa").resize((W, H), Image.BOX).convert("RGBA"))


def _flight_path(im, pts, colour):
    """A dashed great-circle style arc through three points, with a small
    aircraft at its end."""
    lay = Image.new("RGBA", (W * D.SS, H * D.SS), (0, 0, 0, 0))
    d = ImageDraw.Draw(lay)
    s = D.SS
    (x0, y0), (x1, y1), (x2, y2) = [(x, _row(y)) for x, y in pts]
    prev = None
    n = 90
    for i in range(n + 1):
        t = i / n
        x = (1 - t) ** 2 * x0 + 2 * (1 - t) * t * x1 + t * t * x2
        y = (1 - t) ** 2 * y0 + 2 * (1 - t) * t * y1 + t * t * y2
        if prev and i % 3 != 0:
            d.line([prev[0] * s, prev[1] * s, x * s, y * s], fill=colour, width=2 * s)
        prev = (x, y)
    # the aircraft, pointing along the last segment
    ang = math.atan2(y2 - y1, x2 - x1)
    shape = [(9, 0), (2, 1.4), (-2, 7.5), (-4, 7.5), (-1, 1.4), (-6, 1.2), (-8, 3.6), (-9.5, 3.6),
             (-8, 0), (-9.5, -3.6), (-8, -3.6), (-6, -1.2), (-1, -1.4), (-4, -7.5), (-2, -7.5), (2, -1.4)]
    k = 1.8
    poly = [((x2 + k * (px * math.cos(ang) - py * math.sin(ang))) * s,
             (y2 + k * (px * math.sin(ang) + py * math.cos(ang))) * s) for px, py in shape]
    d.polygon(poly, fill=D.rgba(P.ACCENT, 150))
    im.alpha_composite(lay.convert("RGBa").resize((W, H), Image.BOX).convert("RGBA"))


def _clouds(im, blobs, colour):
    # White everywhere, only the alpha shaped, so the blur does not grey it.
    lay = Image.new("RGBA", (W, H), colour[:3] + (0,))
    d = ImageDraw.Draw(lay)
    for cx, cy, rx, ry in blobs:
        d.ellipse([cx - rx, _row(cy) - ry, cx + rx, _row(cy) + ry], fill=colour)
    im.alpha_composite(lay.filter(ImageFilter.GaussianBlur(18)))


def build_main():
    im = _base("#DCE8F6", "#F3F7FB")
    _clouds(im, [(820, 520, 160, 40), (900, 470, 120, 30), (700, 250, 140, 30)], D.rgba("#FFFFFF", 150))
    _wire_globe(im, 835, 360, 178, D.rgba("#9DB7D8", 120))
    _flight_path(im, [(650, 185), (760, 520), (975, 560)], D.rgba(P.ACCENT, 95))
    _header(im, "Skyrova Installer", "Install Skyrova, or bring your copy up to the latest release.")
    _footer(im)
    return im.convert("RGBA")


def build_alt():
    im = _base("#1B2A41", "#3A5378")
    _clouds(im, [(300, 520, 220, 40), (760, 420, 200, 36)], D.rgba("#FFFFFF", 40))
    _wire_globe(im, 512, 384, 250, D.rgba("#7FA3D1", 70))
    _flight_path(im, [(120, 160), (420, 620), (900, 600)], D.rgba("#93C5FD", 120))
    return im.convert("RGBA")
