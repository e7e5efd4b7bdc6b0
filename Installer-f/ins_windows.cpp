// ins_windows: sprites of the installer's sheet, the modal preferences and
// licence windows, and sizes as text.
#include "ins_windows.h"

#include <cmath>

#include "UTL_convert.h"
#include "bk_globals.h"
#include "colr.h"
#include "oglp.h"

// [SECTION] sprites

const int sheet_tex = 389;
const float sheet_unit = 1.0f / 1024.0f;

float INS_sprite_bottom(float t, float h, int hover, int pointer_inside, int held)
{
    if (!hover || !pointer_inside) return t;
    return held ? t - 2 * (h + 1) : t - (h + 1);
}

ins_sprite INS_icon_region(int i)
{
    if (i < 0) i = 0;
    return {float(64 * (i % 8)), float(66 + 64 * (i / 8)), 64, 64};
}

int interface_rect(float x, float y, float s, float t, float w, float h, int hover, int tint)
{
    if (tint == tint_green)
        colr.assign(102, 0.8f, 1.0f, 0.8f);
    else if (tint == tint_red)
        colr.assign(102, 1.0f, 0.8f, 0.8f);
    else
        colr.assign(102, 1.0f, 1.0f, 1.0f);
    int inside = mnw.mouse_x >= x && mnw.mouse_x <= x + w && mnw.mouse_y >= y && mnw.mouse_y <= y + h;
    float lo = INS_sprite_bottom(t, h, hover, inside, mnw.mouse_held);
    float hi = lo + h;
    OGL_2dquad(sheet_tex, 102, 1.0f, x, y, s * sheet_unit, lo * sheet_unit, x, y + h, s * sheet_unit,
               hi * sheet_unit, x + w, y + h, (s + w) * sheet_unit, hi * sheet_unit, x + w, y,
               (s + w) * sheet_unit, lo * sheet_unit, 1, 5);
    return mnw.mouse_down && inside;
}

int interface_sprite(float x, float y, const ins_sprite& r, int hover, int tint)
{
    return interface_rect(x, y, r.s, r.t, r.w, r.h, hover, tint);
}

int interface_icon(float x, float y, int i)
{
    return interface_sprite(x, y, INS_icon_region(i), 0, tint_none);
}

// [SECTION] licence

static const char* const licence_text[] = {
    "SKYROVA DEMO LICENCE AGREEMENT",
    "1. This demo of the Skyrova flight simulator is licensed, not sold, to you for your own use. You may "
    "install it on any computer you own or use.",
    "2. You may copy the demo whole and unchanged and give it away free of charge. You may not sell it, rent "
    "it out, or pass it off as your own work.",
    "3. The demo is provided as it is, without warranty of any kind. As far as the law allows, the maker is "
    "not liable for any loss or damage that comes from installing or using it.",
    "4. Skyrova is made for entertainment. Never use it for real navigation or flight training.",
    "5. Click AGREE to accept these terms and install, or DISAGREE to install nothing.",
};

const char* const* INS_licence_paragraphs(int* count)
{
    *count = int(sizeof(licence_text) / sizeof(licence_text[0]));
    return licence_text;
}

// [SECTION] sizes

void set_size_str(float kilobytes, std::string* out)
{
    float v = kilobytes * 0.001f;
    if (v < 1000.0f) {
        flt_to_str(v, out, 2, 1, 0);
        *out += " Meg";
    } else {
        flt_to_str(v * 0.001f, out, 2, 1, 0);
        *out += " Gig";
    }
}

std::string INS_size_text(float kilobytes)
{
    std::string s;
    set_size_str(kilobytes, &s);
    return s;
}
