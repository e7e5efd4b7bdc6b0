"""The interface palette. Light surfaces carry dark text; the progress and
tooltip panels are dark and carry light text. Colours 34 to 47 are stored
as swatches on the interface sheet, from which the program reads them."""

# Surfaces
WINDOW_BG = "#EEF2F7"      # behind dialog windows and the start-up screen
WINDOW_BODY = "#F6F8FB"
TITLE_BAND = "#1B2A41"
CARD = "#FFFFFF"
CARD_BORDER = "#CDD6E1"
FIELD_BORDER = "#A9B7C9"
DARK_CARD = "#0D1424"
DARK_BORDER = "#2A3852"
ACCENT = "#2563EB"
ACCENT_LIGHT = "#3B82F6"
ACCENT_DARK = "#1D4ED8"
TRACK = "#DCE3EC"
TRACK_BORDER = "#C3CEDB"
INK = "#1E293B"
INK_MUTED = "#475569"

# Colour ids read from the sheet: id -> (hex, swatch column, swatch row)
SWATCHES = {
    34: (WINDOW_BG, 319, 155),  # window background
    35: ("#C3CDD9", 319, 147),  # menu divider, dark half
    36: (ACCENT_LIGHT, 319, 139),  # menu highlight (drawn at quarter alpha)
    37: ("#FFFFFF", 319, 131),  # menu divider, light half
    38: (INK, 319, 123),        # pop-up and menu texts
    40: ("#F8FAFC", 319, 115),  # title on the dark window title band
    41: (ACCENT_DARK, 319, 107),  # selected tab label
    42: (INK_MUTED, 319, 99),   # unselected tab label
    43: (INK, 319, 91),         # labels, alert and dialog texts
    45: (ACCENT_DARK, 319, 83),  # paths, field texts, hints, caret
    46: (INK, 319, 75),         # normal text
    47: ("#E8EEF6", 319, 67),   # tooltip text, titles of dark panels
    44: ("#64748B", 395, 115),  # muted text
}
