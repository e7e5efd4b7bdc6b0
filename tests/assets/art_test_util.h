// Helpers of the artwork tests: texel access to the embedded images in the
// way the drawing code addresses them (s right, t up from the bottom row),
// the sprite regions the drawing code cuts from them, and contrast ratios.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ins_art.h"

namespace art_test {

struct rgba {
    int r, g, b, a;
};

// Texel (s, t) of an embedded image; texels beyond the stored bytes (the
// sprite sheet's top rows) read as transparent black.
inline rgba texel(int id, int s, int t)
{
    const ins_art_image& im = ins_art_get(id);
    const size_t at = (size_t(t) * size_t(im.row_pixels) + size_t(s)) * 4;
    if (at + 4 > im.bytes) return {0, 0, 0, 0};
    const unsigned char* p = im.data + at;
    return {p[0], p[1], p[2], p[3]};
}

struct region {
    const char* name;
    int s, t, w, h;
};

// Where widgets, frames and panels cut their pieces from the interface sheet.
inline std::vector<region> interface_regions()
{
    return {
        {"font", 0, 0, 294, 75},
        {"menu bar", 1, 487, 100, 25},  // reaches one texel past the top
        {"title bar", 102, 487, 100, 25},
        {"button", 304, 486, 52, 26},
        {"pressed button", 304, 459, 52, 26},
        {"progress track", 112, 161, 28, 16},
        {"progress fill", 83, 161, 28, 16},
        {"vertical bar", 102, 248, 20, 40},
        {"slider rail", 240, 242, 65, 24},
        {"slider fill", 289, 219, 16, 16},
        {"field box", 262, 133, 51, 26},
        {"pop-up box", 357, 488, 68, 24},
        {"panel 11", 1, 358, 100, 100},
        {"panel 12", 102, 358, 100, 100},
        {"panel 13", 203, 358, 100, 100},
        {"panel 14", 304, 358, 100, 100},
        {"panel 15", 405, 358, 100, 100},
        {"panel 16", 1, 289, 68, 68},
        {"panel 17", 70, 315, 42, 42},
        {"panel 18", 113, 315, 42, 42},
        {"panel 19", 440, 12, 44, 44},
        {"check box", 139, 178, 18, 18},
        {"check mark", 139, 197, 18, 18},
        {"radio box", 83, 123, 18, 18},
        {"radio mark", 83, 142, 18, 18},
        {"close box", 120, 178, 18, 18},
        {"close box pressed", 120, 197, 18, 18},
        {"number arrow down", 83, 178, 14, 18},
        {"number arrow up", 83, 197, 14, 18},
        {"submenu mark", 158, 178, 18, 18},
        {"slider arrow up", 83, 266, 18, 22},
        {"slider thumb", 83, 240, 18, 24},
        {"slider arrow down", 83, 216, 18, 22},
        {"slider knob", 262, 267, 20, 22},
        {"tab selected", 204, 486, 98, 26},
        {"tab", 204, 459, 98, 26},
        {"dial needle", 156, 315, 10, 42},
        {"dial needle other", 156, 272, 10, 42},
        {"dial face", 178, 160, 56, 58},
        {"icon folder", 34, 82, 12, 12},
        {"icon 3", 48, 82, 12, 12},
        {"icon 4", 62, 82, 12, 12},
        {"icon 5", 90, 82, 12, 12},
        {"icon 9", 104, 82, 12, 12},
        {"icon 10", 118, 82, 12, 12},
        {"icon 11", 132, 82, 12, 12},
        {"icon 7", 146, 82, 12, 12},
        {"folder button", 208, 133, 26, 26},
    };
}

// The colour swatches: colour id, column, stored row. The art paints a 5 x 5
// block around each so a half-texel error still reads the right colour.
struct swatch {
    int id, col, row;
};
inline std::vector<swatch> swatches()
{
    return {{34, 319, 155}, {35, 319, 147}, {36, 319, 139}, {37, 319, 131}, {38, 319, 123},
            {40, 319, 115}, {41, 319, 107}, {42, 319, 99},  {43, 319, 91},  {45, 319, 83},
            {46, 319, 75},  {47, 319, 67},  {44, 395, 115}};
}

// Where the installer's screens cut their pieces from the sprite sheet.
inline std::vector<region> installer_regions()
{
    std::vector<region> out = {{"logo", 644, 33, 128, 86}, {"panel 20", 774, 78, 41, 41}};
    const region buttons[] = {{"DESTINATION", 513, 166, 126, 22}, {"INSTALL", 640, 166, 83, 22},
                              {"EXIT", 780, 166, 51, 22},         {"DISAGREE", 832, 166, 85, 22},
                              {"AGREE", 918, 166, 59, 22},        {"BUY ONLINE", 822, 235, 116, 22}};
    for (const region& b : buttons) {
        for (int look = 0; look < 3; ++look) out.push_back({b.name, b.s, b.t - look * (b.h + 1), b.w, b.h});
    }
    for (int i = 8; i <= 23; ++i) out.push_back({"globe icon", 64 * (i % 8), 66 + 64 * (i / 8), 64, 64});
    return out;
}

// Relative luminance of an sRGB colour with components 0..1.
inline double luminance(double r, double g, double b)
{
    auto lin = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
}

inline double contrast(double l1, double l2)
{
    return (std::max(l1, l2) + 0.05) / (std::min(l1, l2) + 0.05);
}

inline double luminance(const rgba& c)
{
    return luminance(c.r / 255.0, c.g / 255.0, c.b / 255.0);
}

}  // namespace art_test
