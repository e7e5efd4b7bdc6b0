"""The 512 x 512 interface sheet: the font, the bar and panel cells that
frames are stretched from, the widget sprites and the colour swatches.
Every position here is the one the widget code draws from (texels, t up)."""
import math

from PIL import Image

import art_draw as D
import art_font
import art_palette as P


# [SECTION] bars: (name, s0, t0, width, height)
def _bar(w, h, draw_fn):
    im = D.canvas(w, h)
    draw_fn(im, w, h)
    return D.down(im, w, h)


def _menu_bar(im, w, h):
    D.layer(im, lambda l: l.paste(D.vgradient(l.width, l.height, D.rgba("#FFFFFF"),
                                              D.rgba("#EEF2F7")), (0, 0)))
    D.rrect(im, 0, h - 1, w, h, 0, D.rgba("#C3CDD9"))


def _title_bar(im, w, h):
    D.rrect(im, 0, 0, w, h, 0, D.rgba("#E9EEF5"))
    D.rrect(im, 0, h - 1, w, h, 0, D.rgba("#C3CDD9"))


def _button(pressed):
    def draw(im, w, h):
        D.shadow(im, 1, 3, w - 1, h - 1, 5, D.rgba("#0F172A", 40), 0.8)
        if pressed:
            D.grad_rrect(im, 1, 2, w - 1, h - 2, 5, D.rgba("#D3E0F1"), D.rgba("#E3EBF5"),
                         outline=D.rgba("#7F95B2"))
        else:
            D.grad_rrect(im, 1, 2, w - 1, h - 2, 5, D.rgba("#FFFFFF"), D.rgba("#EDF2F8"),
                         outline=D.rgba(P.FIELD_BORDER))
    return draw


def _pill(colour_top, colour_bottom, border, thickness):
    def draw(im, w, h):
        y0 = (h - thickness) / 2
        D.grad_rrect(im, 1, y0, w - 1, y0 + thickness, thickness / 2,
                     D.rgba(colour_top), D.rgba(colour_bottom),
                     outline=D.rgba(border) if border else None)
    return draw


def _field(im, w, h):
    D.rrect(im, 1, 2, w - 1, h - 2, 4, D.rgba(P.CARD), outline=D.rgba(P.FIELD_BORDER))
    D.layer(im, lambda l: D.rrect(l, 2, 3, w - 2, 4, 0, D.rgba("#0F172A", 18)))


def _popup(im, w, h):
    _button(False)(im, w, h)
    cx, cy = w - 12, h / 2
    D.polyline(im, [(cx - 4, cy - 2), (cx, cy + 2), (cx + 4, cy - 2)], D.rgba(P.INK_MUTED), 1.6)
    D.rrect(im, w - 24, 6, w - 23, h - 6, 0, D.rgba("#D5DDE7"))


def _vbar(w, h):
    im = D.canvas(w, h)
    D.rrect(im, 6, 0, w - 6, h, 4, D.rgba(P.TRACK))
    return D.down(im, w, h)


BARS = [
    ("bar 0 menu bar", 1, 487, 100, 26, _menu_bar),
    ("bar 1 title bar", 102, 487, 100, 26, _title_bar),
    ("bar 2 button", 304, 486, 52, 26, _button(False)),
    ("bar 3 pressed button", 304, 459, 52, 26, _button(True)),
    ("bar 4 progress track", 112, 161, 28, 16, _pill(P.TRACK, "#E6EBF1", P.TRACK_BORDER, 12)),
    ("bar 5 progress fill", 83, 161, 28, 16, _pill(P.ACCENT_LIGHT, P.ACCENT, None, 12)),
    ("bar 7 slider rail", 240, 242, 65, 24, _pill(P.TRACK, P.TRACK, P.TRACK_BORDER, 8)),
    ("bar 8 slider fill", 289, 219, 16, 16, _pill("#FFFFFF", "#FFFFFF", None, 8)),
    ("bar 9 field box", 262, 133, 51, 26, _field),
    ("bar 10 pop-up box", 357, 488, 68, 24, _popup),
]


# [SECTION] panels: nine-slice cells
def _card(C, inset_lr, inset_b, inset_t, radius, fill, border, shade=True):
    im = D.canvas(C, C)
    x0, x1, y0, y1 = inset_lr, C - inset_lr, inset_t, C - inset_b
    if shade:
        D.shadow(im, x0, y0 + 1.5, x1, y1 + 1.5, radius, D.rgba("#0F172A", 46), 2.0)
    D.rrect(im, x0, y0, x1, y1, radius, D.rgba(fill), outline=D.rgba(border) if border else None)
    return im


def _window(title_band):
    """Frames of whole windows: the window edge is the cell's outset line
    (9 left and right, 14 below, 4 above); beyond it is off screen."""
    C = 100
    im = D.canvas(C, C)
    D.rrect(im, 9, 4, C - 9, C - 14, 0, D.rgba(P.WINDOW_BODY), outline=D.rgba("#B6C2D1"))
    if title_band:
        D.rrect(im, 9, 4, C - 9, 26, 0, D.rgba(P.TITLE_BAND))
    else:
        D.rrect(im, 10, 5, C - 10, 26, 0, D.rgba("#E6ECF3"))
        D.rrect(im, 10, 26, C - 10, 27, 0, D.rgba("#C9D3DF"))
    return D.down(im, C, C)


def _panel(C, lr, b, t, r, fill, border, shade=True):
    return D.down(_card(C, lr, b, t, r, fill, border, shade), C, C)


PANELS = [
    ("panel 11 window frame", 1, 358, lambda: _window(True)),
    ("panel 12 window frame", 102, 358, lambda: _window(False)),
    ("panel 13 sub-panel", 203, 358, lambda: _panel(100, 6, 11, 1, 6, P.CARD, P.CARD_BORDER)),
    ("panel 14 tooltip", 304, 358, lambda: _panel(100, 7, 12, 2, 6, P.DARK_CARD, P.DARK_BORDER)),
    ("panel 15 progress", 405, 358, lambda: _panel(100, 6, 11, 1, 8, P.DARK_CARD, P.DARK_BORDER)),
    ("panel 16 list", 1, 289, lambda: _panel(68, 1, 1, 1, 4, P.CARD, P.CARD_BORDER, False)),
    ("panel 17 menu", 70, 315, lambda: _panel(42, 5, 10, 1, 4, P.CARD, P.CARD_BORDER)),
    ("panel 18 card", 113, 315, lambda: _panel(42, 5, 10, 1, 4, P.CARD, P.CARD_BORDER)),
    ("panel 19 card", 440, 12, lambda: _panel(44, 4, 7, 2, 4, P.CARD, P.CARD_BORDER)),
]


# [SECTION] sprites
def _sprite(w, h, fn):
    im = D.canvas(w, h)
    fn(im, w, h)
    return D.down(im, w, h)


def _check_box(im, w, h):
    D.rrect(im, 2, 2, w - 2, h - 2, 3.5, D.rgba(P.CARD), outline=D.rgba(P.FIELD_BORDER), width=1.2)


def _check_mark(im, w, h):
    D.rrect(im, 2, 2, w - 2, h - 2, 3.5, D.rgba(P.ACCENT))
    D.polyline(im, [(5.2, 9.3), (7.8, 11.9), (12.8, 6.3)], D.rgba("#FFFFFF"), 2.0)


def _radio_box(im, w, h):
    D.ellipse(im, w / 2, h / 2, 7, 7, fill=D.rgba(P.FIELD_BORDER))
    D.ellipse(im, w / 2, h / 2, 5.8, 5.8, fill=D.rgba(P.CARD))


def _radio_mark(im, w, h):
    D.ellipse(im, w / 2, h / 2, 7, 7, fill=D.rgba(P.ACCENT))
    D.ellipse(im, w / 2, h / 2, 2.8, 2.8, fill=D.rgba("#FFFFFF"))


def _close(pressed):
    def draw(im, w, h):
        fill = D.rgba("#EF4444") if pressed else D.rgba("#FFFFFF", 46)
        D.ellipse(im, w / 2, h / 2, 7, 7, fill=fill)
        c = D.rgba("#FFFFFF") if pressed else D.rgba("#E2E8F0")
        D.polyline(im, [(6.2, 6.2), (11.8, 11.8)], c, 1.5)
        D.polyline(im, [(11.8, 6.2), (6.2, 11.8)], c, 1.5)
    return draw


def _arrow_button(up, h_pad=1):
    def draw(im, w, h):
        D.rrect(im, 1, h_pad, w - 1, h - h_pad, 3, D.rgba("#F1F5F9"), outline=D.rgba(P.CARD_BORDER))
        cx, cy = w / 2, h / 2
        d = -2 if up else 2
        D.polyline(im, [(cx - 3.5, cy - d), (cx, cy + d), (cx + 3.5, cy - d)], D.rgba(P.INK_MUTED), 1.6)
    return draw


def _submenu_mark(im, w, h):
    cx, cy = w / 2, h / 2
    D.polyline(im, [(cx - 2, cy - 4), (cx + 2, cy), (cx - 2, cy + 4)], D.rgba(P.INK_MUTED), 1.7)


def _vthumb(im, w, h):
    D.rrect(im, 4, 1, w - 4, h - 1, 5, D.rgba("#94A3B8"))


def _hthumb(im, w, h):
    D.shadow(im, 2, 3, w - 2, h - 1, 8, D.rgba("#0F172A", 60), 1.0)
    D.ellipse(im, w / 2, h / 2, 8, 8, fill=D.rgba(P.FIELD_BORDER))
    D.ellipse(im, w / 2, h / 2, 7, 7, fill=D.rgba("#FFFFFF"))


def _tab(selected):
    def draw(im, w, h):
        if selected:
            D.rrect(im, 1, 2, w - 1, h, 5, D.rgba(P.CARD), outline=D.rgba(P.CARD_BORDER))
            D.rrect(im, 2, h - 3, w - 2, h, 0, D.rgba(P.CARD))
            D.rrect(im, 8, h - 3, w - 8, h - 1, 1, D.rgba(P.ACCENT))
        else:
            D.rrect(im, 1, 3, w - 1, h - 1, 5, D.rgba("#E4EAF1"), outline=D.rgba("#D2DAE4"))
    return draw


def _needle(colour):
    def draw(im, w, h):
        cx = w / 2
        D.polygon(im, [(cx, 1), (cx + 3, h / 2), (cx, h - 1), (cx - 3, h / 2)], D.rgba(colour))
        D.ellipse(im, cx, h / 2, 2.5, 2.5, fill=D.rgba(P.INK))
    return draw


def _dial(im, w, h):
    cx, cy = w / 2, h / 2
    D.ellipse(im, cx, cy, 27, 27, fill=D.rgba(P.CARD_BORDER))
    D.ellipse(im, cx, cy, 26, 26, fill=D.rgba("#FFFFFF"))
    for k in range(12):
        a = math.radians(k * 30)
        r0 = 20 if k % 3 else 18
        D.polyline(im, [(cx + r0 * math.sin(a), cy - r0 * math.cos(a)),
                        (cx + 24 * math.sin(a), cy - 24 * math.cos(a))],
                   D.rgba("#94A3B8" if k % 3 else P.INK_MUTED), 1.2)


def _file_icon(band):
    def draw(im, w, h):
        D.polygon(im, [(2, 0.5), (8, 0.5), (10.5, 3), (10.5, 11.5), (2, 11.5)], D.rgba("#94A3B8"))
        D.polygon(im, [(2.8, 1.3), (7.6, 1.3), (9.7, 3.4), (9.7, 10.7), (2.8, 10.7)], D.rgba("#FFFFFF"))
        D.rrect(im, 2.8, 7, 9.7, 10.7, 0, D.rgba(band))
    return draw


def _folder_icon(im, w, h):
    D.rrect(im, 0.5, 2, 6, 5, 1, D.rgba("#D99A1E"))
    D.rrect(im, 0.5, 3.5, 11.5, 11, 1.2, D.rgba("#F5B83D"))


def _folder_button(im, w, h):
    D.rrect(im, 1, 1, w - 1, h - 1, 5, D.rgba("#F1F5F9"), outline=D.rgba(P.CARD_BORDER))
    D.rrect(im, 6, 7, 12, 10.5, 1, D.rgba("#D99A1E"))
    D.rrect(im, 6, 8.5, 20, 18, 1.5, D.rgba("#F5B83D"))


SPRITES = [
    # name, s, t, w, h, draw
    ("check box", 139, 178, 18, 18, _check_box),
    ("check mark", 139, 197, 18, 18, _check_mark),
    ("radio box", 83, 123, 18, 18, _radio_box),
    ("radio mark", 83, 142, 18, 18, _radio_mark),
    ("close box", 120, 178, 18, 18, _close(False)),
    ("close box pressed", 120, 197, 18, 18, _close(True)),
    ("number arrow down", 83, 178, 14, 18, _arrow_button(False)),
    ("number arrow up", 83, 197, 14, 18, _arrow_button(True)),
    ("submenu mark", 158, 178, 18, 18, _submenu_mark),
    ("slider arrow up", 83, 266, 18, 22, _arrow_button(True, 2)),
    ("slider thumb", 83, 240, 18, 24, _vthumb),
    ("slider arrow down", 83, 216, 18, 22, _arrow_button(False, 2)),
    ("slider knob", 262, 267, 20, 22, _hthumb),
    ("tab selected", 204, 486, 98, 26, _tab(True)),
    ("tab", 204, 459, 98, 26, _tab(False)),
    ("dial needle", 156, 315, 10, 42, _needle("#EF4444")),
    ("dial needle other", 156, 272, 10, 42, _needle(P.ACCENT)),
    ("dial face", 178, 160, 56, 58, _dial),
    ("icon folder", 34, 82, 12, 12, _folder_icon),
    ("icon aircraft", 48, 82, 12, 12, _file_icon("#3B82F6")),
    ("icon airfoil", 62, 82, 12, 12, _file_icon("#14B8A6")),
    ("icon weapon", 90, 82, 12, 12, _file_icon("#EF4444")),
    ("icon situation", 104, 82, 12, 12, _file_icon("#F59E0B")),
    ("icon movie", 118, 82, 12, 12, _file_icon("#8B5CF6")),
    ("icon flight model", 132, 82, 12, 12, _file_icon("#10B981")),
    ("icon object", 146, 82, 12, 12, _file_icon("#64748B")),
    ("folder button", 208, 133, 26, 26, _folder_button),
]


# [SECTION] the sheet
def build():
    sheet = D.Sheet(512, 512)
    font = art_font.render_font()
    sheet.put("font", 0, 0, font)
    for name, s, t, w, h, fn in BARS:
        sprite = _bar(w, h, fn)
        if t + h > 512:  # bars 0 and 1 reach one texel past the top
            sprite = sprite.crop((0, t + h - 512, w, h))
        sheet.put(name, s, t, sprite)
    sheet.put("bar 6 vertical bar", 102, 248, _vbar(20, 40))
    for name, s, t, fn in PANELS:
        sheet.put(name, s, t, fn())
    for name, s, t, w, h, fn in SPRITES:
        sheet.put(name, s, t, _sprite(w, h, fn))
    for cid, (hexstr, col, row) in P.SWATCHES.items():
        sheet.put("colour %d" % cid, col - 2, row - 2, Image.new("RGBA", (5, 5), D.rgba(hexstr)))
    sheet.bleed()
    return sheet
