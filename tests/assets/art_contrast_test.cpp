// Text stays readable: every text colour the program draws on a surface of
// the artwork reaches a contrast ratio of 4.5:1 against that surface.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "art_test_util.h"
#include "ins_art.h"

using art_test::contrast;
using art_test::luminance;
using art_test::rgba;
using art_test::texel;

namespace {

// A text colour: an interface colour read from the sheet's swatch, or one
// of the colour table's fixed colours (r, g, b 0..1).
struct text_colour {
    std::string name;
    double lum;
};

text_colour sheet_colour(int id)
{
    for (const art_test::swatch& s : art_test::swatches())
        if (s.id == id) return {"colour " + std::to_string(id), luminance(texel(art_interface, s.col, s.row))};
    ADD_FAILURE() << "no swatch for colour " << id;
    return {"", 0};
}

text_colour fixed_colour(int id, double r, double g, double b)
{
    return {"colour " + std::to_string(id), luminance(r, g, b)};
}

// A surface that texts are drawn on: a texel in the middle of its sprite.
struct surface {
    const char* name;
    int image, s, t;
    std::vector<text_colour> texts;
};

}  // namespace

TEST(ArtContrast, TextColoursOnEverySurface)
{
    const text_colour c38 = sheet_colour(38), c40 = sheet_colour(40), c41 = sheet_colour(41),
                      c42 = sheet_colour(42), c43 = sheet_colour(43), c45 = sheet_colour(45),
                      c46 = sheet_colour(46), c47 = sheet_colour(47);
    const text_colour white = fixed_colour(49, 1, 1, 1), grey = fixed_colour(61, 0.5, 0.5, 0.5),
                      success = fixed_colour(13, 0, 0.4, 0);
    const surface surfaces[] = {
        {"window body", art_interface, 51, 400, {c43, c45, c46}},
        {"window title band", art_interface, 51, 445, {c40}},
        {"plain window title band", art_interface, 152, 445, {c43}},
        {"sub-panel", art_interface, 253, 408, {c43, c45, c46}},
        {"tooltip", art_interface, 354, 408, {c47}},
        {"progress panel", art_interface, 455, 408, {c47, white, grey}},
        {"list panel", art_interface, 35, 323, {c43, c45, c46}},
        {"menu", art_interface, 91, 342, {c38}},
        {"menu bar", art_interface, 51, 499, {c38}},
        {"button", art_interface, 330, 499, {c43}},
        {"pressed button", art_interface, 330, 472, {c43}},
        {"field box", art_interface, 287, 146, {c45}},
        {"pop-up box", art_interface, 391, 500, {c38}},
        {"selected tab", art_interface, 253, 499, {c41}},
        {"tab", art_interface, 253, 472, {c42}},
        {"installer panel", art_installer, 794, 98, {c43, c46, success}},
    };
    for (const surface& sf : surfaces) {
        const rgba px = texel(sf.image, sf.s, sf.t);
        ASSERT_EQ(px.a, 255) << sf.name << " is not opaque where texts go";
        for (const text_colour& tc : sf.texts)
            EXPECT_GE(contrast(luminance(px), tc.lum), 4.5) << tc.name << " on " << sf.name;
    }
    // Window background (colour 34): labels and key hints.
    const double back = sheet_colour(34).lum;
    for (const text_colour& tc : {c43, c45}) EXPECT_GE(contrast(back, tc.lum), 4.5) << tc.name << " on colour 34";
}

TEST(ArtContrast, WarningRedsGetTheLightestInstallerPanel)
{
    // The fixed reds (warning 1 = (1, 0.2, 0.2), error 69 = (1, 0, 0)) share
    // the installer panels with the dark success green 13, so no panel can
    // give all three 4.5:1: the panel is white, which gives the reds their
    // best ratio (3.6:1 and 4.0:1) and the green 7.2:1.
    const rgba px = texel(art_installer, 794, 98);
    EXPECT_EQ(px.r + px.g + px.b, 3 * 255);
    EXPECT_GE(contrast(luminance(px), luminance(1, 0.2, 0.2)), 3.5);
    EXPECT_GE(contrast(luminance(px), luminance(1, 0, 0)), 3.95);
}

TEST(ArtContrast, MainScreenTextAreasOfTheBackground)
{
    // Texts drawn straight on background 1: the server list's labels
    // (colour 43) and the hint line above the destination box (colour 46).
    // Every pixel of each area must do.
    struct area {
        const char* name;
        int x0, y0, x1, y1, colour;
    };
    const area areas[] = {
        {"server list", 130, 390, 620, 592, 43},
        {"hint line", 130, 102, 1000, 124, 46},
    };
    for (const area& a : areas) {
        const double text = sheet_colour(a.colour).lum;
        double worst = 99;
        for (int y = a.y0; y < a.y1; ++y)
            for (int x = a.x0; x < a.x1; ++x) worst = std::min(worst, contrast(luminance(texel(art_back_1, x, y)), text));
        EXPECT_GE(worst, 4.5) << a.name;
    }
}
