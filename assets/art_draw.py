"""Drawing helpers shared by the artwork generator: supersampled shapes,
premultiplied downsampling, sheet placement in bottom-up texel coordinates,
and the edge bleed that keeps filtered sprite edges free of dark fringes."""
from PIL import Image, ImageDraw, ImageFilter, ImageFont

SS = 4  # supersampling of shapes

DEJAVU = "/usr/share/fonts/truetype/dejavu/"


def font(name, px):
    return ImageFont.truetype(DEJAVU + name, px)


def rgba(hexstr, a=255):
    h = hexstr.lstrip("#")
    return (int(h[0:2], 16), int(h[2:4], 16), int(h[4:6], 16), a)


def canvas(w, h):
    """A transparent supersampled canvas for a w x h sprite."""
    return Image.new("RGBA", (w * SS, h * SS), (0, 0, 0, 0))


def down(im, w, h):
    """Area-averages a supersampled canvas to w x h, premultiplied so that
    transparent texels do not darken the edges."""
    return im.convert("RGBa").resize((w, h), Image.BOX).convert("RGBA")


def box(x0, y0, x1, y1):
    """A box in sprite pixels (top-down) scaled to the canvas."""
    return [x0 * SS, y0 * SS, x1 * SS - 1, y1 * SS - 1]


def rrect(im, x0, y0, x1, y1, r, fill, outline=None, width=1.0):
    d = ImageDraw.Draw(im)
    if outline is not None:
        d.rounded_rectangle(box(x0, y0, x1, y1), radius=r * SS, fill=outline)
        x0, y0, x1, y1 = x0 + width, y0 + width, x1 - width, y1 - width
        r = max(0.0, r - width)
    d.rounded_rectangle(box(x0, y0, x1, y1), radius=r * SS, fill=fill)


def vgradient(w, h, top, bottom):
    """A w x h image fading from top to bottom (RGBA tuples)."""
    g = Image.new("RGBA", (1, h))
    for y in range(h):
        f = y / max(1, h - 1)
        g.putpixel((0, y), tuple(round(top[i] + (bottom[i] - top[i]) * f) for i in range(4)))
    return g.resize((w, h), Image.NEAREST)


def grad_rrect(im, x0, y0, x1, y1, r, top, bottom, outline=None, width=1.0):
    """A rounded rectangle with a vertical gradient fill."""
    mask = Image.new("L", im.size, 0)
    if outline is not None:
        rrect(im, x0, y0, x1, y1, r, outline)
        x0, y0, x1, y1 = x0 + width, y0 + width, x1 - width, y1 - width
        r = max(0.0, r - width)
    ImageDraw.Draw(mask).rounded_rectangle(box(x0, y0, x1, y1), radius=r * SS, fill=255)
    g = vgradient(im.width, int((y1 - y0) * SS), top, bottom)
    full = Image.new("RGBA", im.size, (0, 0, 0, 0))
    full.paste(g, (0, int(y0 * SS)))
    im.paste(full, (0, 0), mask)


def shadow(im, x0, y0, x1, y1, r, colour, blur):
    """A soft shadow of a rounded rectangle, composited under what follows."""
    sh = Image.new("RGBA", im.size, colour[:3] + (0,))
    ImageDraw.Draw(sh).rounded_rectangle(box(x0, y0, x1, y1), radius=r * SS, fill=colour)
    sh = sh.filter(ImageFilter.GaussianBlur(blur * SS))
    im.alpha_composite(sh)


def layer(im, draw_fn):
    """Draws into a fresh layer and composites it over im."""
    lay = Image.new("RGBA", im.size, (0, 0, 0, 0))
    draw_fn(lay)
    im.alpha_composite(lay)


def polyline(im, pts, colour, width):
    d = ImageDraw.Draw(im)
    d.line([(x * SS, y * SS) for x, y in pts], fill=colour, width=max(1, round(width * SS)),
           joint="curve")


def polygon(im, pts, colour):
    ImageDraw.Draw(im).polygon([(x * SS, y * SS) for x, y in pts], fill=colour)


def ellipse(im, cx, cy, rx, ry, fill=None, outline=None, width=1.0):
    d = ImageDraw.Draw(im)
    d.ellipse([(cx - rx) * SS, (cy - ry) * SS, (cx + rx) * SS - 1, (cy + ry) * SS - 1],
              fill=fill, outline=outline, width=max(1, round(width * SS)) if outline else 0)


def text_center(im, cx, cy, s, fnt, colour):
    """Text centred on (cx, cy) in sprite pixels, drawn at canvas scale with a
    font opened at SS times its pixel size."""
    ImageDraw.Draw(im).text((cx * SS, cy * SS), s, font=fnt, fill=colour, anchor="mm")


class Sheet:
    """An image addressed like the program addresses it: s to the right,
    t upward from the bottom row. Regions are recorded for the bleed pass."""

    def __init__(self, w, h):
        self.img = Image.new("RGBA", (w, h), (0, 0, 0, 0))
        self.regions = []

    def put(self, name, s, t, sprite):
        w, h = sprite.size
        self.img.paste(sprite, (s, self.img.height - t - h))
        self.regions.append((name, s, t, w, h))

    def region(self, name, s, t, w, h):
        self.regions.append((name, s, t, w, h))

    def bleed(self):
        """Gives every transparent texel in and around the sprites the mean
        colour of its visible neighbours, keeping its alpha at 0."""
        px = self.img.load()
        W, H = self.img.size
        updates = []
        for _, s, t, w, h in self.regions:
            for y in range(max(0, H - t - h - 1), min(H, H - t + 1)):
                for x in range(max(0, s - 1), min(W, s + w + 1)):
                    if px[x, y][3] == 0:
                        p = _neighbour_mean(px, x, y, W, H)
                        if p is not None:
                            updates.append((x, y, p))
        for x, y, p in updates:
            px[x, y] = p


def _neighbour_mean(px, x, y, W, H):
    acc, n = [0, 0, 0], 0
    for yy in range(max(0, y - 1), min(H, y + 2)):
        for xx in range(max(0, x - 1), min(W, x + 2)):
            p = px[xx, yy]
            if p[3] > 0:
                acc[0] += p[0]
                acc[1] += p[1]
                acc[2] += p[2]
                n += 1
    if n == 0:
        return None
    return (acc[0] // n, acc[1] // n, acc[2] // n, 0)
