"""The interface font: 105 glyphs rasterised from DejaVu Sans into the
14 x 15 cells of the interface sheet, each squeezed and nudged so that its
ink stays inside its fixed advance and lands on whole pixels where it can.

Cell rows are counted top-down here (PIL); the baseline is the boundary
between rows 10 and 11, so four rows stay below it for descenders, the cell
bottom being drawn 4 pixels under the text's baseline.
"""
from PIL import Image, ImageDraw, ImageFont

FONT_PATH = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
CELL_W, CELL_H = 14, 15
COLS, ROWS = 21, 5
BASELINE = 11          # pixel rows above the baseline, counted from the top
SS = 16                # supersampling factor
EM_PX = 11             # em size: caps 8 px, x-height 6 px for DejaVu

ADVANCES = [
    (2, ",."),
    (3, " '/:;I\\`ijl|\xfb"),
    (4, "!()-J[]frst"),
    (5, "c"),
    (6, "#$*0123456789?EFLPSTZ^_aekvxyz"
        "\xbf\xc1\xc9\xcd\xd1\xd3\xda\xe1\xe9\xed\xf1\xf3\xfa"),
    (7, "+<=>BCKRVXYbdghnopqu"),
    (8, "&ADGHNU"),
    (9, "@OQw"),
    (10, "Mm"),
    (11, "%W"),
]
ROW3 = "!@#$%^&*()-_+=[]|\\':;"
ROW4 = "<.>,?/`\xfb\xc1\xe1\xc9\xe9\xcd\xed\xd3\xf3\xda\xfa\xd1\xf1\xbf"


def advance_table():
    table = {}
    for adv, chars in ADVANCES:
        for c in chars:
            table[c] = adv
    return table


def glyph_position(c):
    """The cell number of a character in the 21 x 5 grid, 0 for none."""
    if "0" <= c <= "9":
        return 1 + ord(c) - ord("0")
    if "A" <= c <= "Z":
        return 11 + 2 * (ord(c) - ord("A"))
    if "a" <= c <= "z":
        return 12 + 2 * (ord(c) - ord("a"))
    if c in ROW3:
        return 63 + ROW3.index(c)
    if c in ROW4:
        return 84 + ROW4.index(c)
    return 0


def _ink_limit(c, adv):
    # One free column after the ink keeps neighbours apart; the circumflex
    # u has an advance of 3 and needs all of it to stay readable.
    if c == "\xfb" or adv <= 1:
        return adv
    return adv - 1


def _render_hires(font, c):
    """The glyph at SS times the cell size, baseline placed, left-aligned at
    a margin; returns the image and the horizontal ink span."""
    w, h = CELL_W * SS * 3, CELL_H * SS
    im = Image.new("L", (w, h), 0)
    ImageDraw.Draw(im).text((CELL_W * SS, BASELINE * SS), c, font=font,
                            fill=255, anchor="ls")
    box = im.getbbox()
    return im, box


def _sharpness(cell):
    px = list(cell.getdata())
    tot = sum(px)
    if tot == 0:
        return 0.0
    return sum(p * p for p in px) / (255.0 * tot)


def _place(hi, box, limit):
    """Squeezes the ink to the limit when needed and picks the horizontal
    offset (in 1/8 px) that puts the most ink on whole pixels."""
    x0, _, x1, _ = box
    ink = hi.crop((x0, 0, x1, hi.height))
    natural = (x1 - x0) / SS
    width = min(natural, float(limit))
    if width < natural:
        ink = ink.resize((max(1, round(width * SS)), hi.height), Image.LANCZOS)
    best, best_score = None, -1.0
    slack = limit - ink.width / SS
    steps = max(0, int(slack * 8 + 1e-6))
    for k in range(steps + 1):
        off = k / 8.0
        canvas = Image.new("L", (CELL_W * SS, CELL_H * SS), 0)
        canvas.paste(ink, (round(off * SS), 0))
        cell = canvas.resize((CELL_W, CELL_H), Image.BOX)
        # Prefer crisp stems, then a centred glyph.
        score = _sharpness(cell) - 0.02 * abs(off - slack / 2)
        if score > best_score:
            best, best_score = cell, score
    return best


def _contrast(cell):
    # Thin anti-aliased strokes read grey at this size; a gentle curve
    # brings stems close to full coverage without hardening the edges.
    return cell.point(lambda a: min(255, int(255 * (a / 255.0) ** 0.75 * 1.12 + 0.5)))


def render_font():
    """The 294 x 75 glyph block as an RGBA image (white ink, alpha coverage),
    top-down, with cell row 0 of the grid at the bottom."""
    font = ImageFont.truetype(FONT_PATH, EM_PX * SS)
    table = advance_table()
    block = Image.new("RGBA", (COLS * CELL_W, ROWS * CELL_H), (255, 255, 255, 0))
    for c, adv in table.items():
        p = glyph_position(c)
        if p == 0:
            continue  # the space is the blank cell
        hi, box = _render_hires(font, c)
        cell = _contrast(_place(hi, box, _ink_limit(c, adv)))
        # Nothing may reach the advance column, whatever the filter did.
        cell.paste(0, (adv, 0, CELL_W, CELL_H))
        col, row = p % COLS, p // COLS
        x, y = col * CELL_W, (ROWS - 1 - row) * CELL_H
        glyph = Image.new("RGBA", (CELL_W, CELL_H), (255, 255, 255, 0))
        glyph.putalpha(cell)
        block.paste(glyph, (x, y))
    return block


def text_width(s):
    table = advance_table()
    return sum(table.get(c, 0) for c in s)
