// What the embedded images hold: opaque backgrounds, a font whose glyphs
// fit their advances, sprites that fill their regions and stay inside them
// with bled edges, and readable text on every surface texts are drawn on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "art_test_util.h"
#include "ins_art.h"

using art_test::rgba;
using art_test::texel;

namespace {

// The font's advance table: advance in pixels and the bytes that have it.
const std::pair<int, const char*> advances[] = {
    {2, ",."},
    {3, " '/:;I\\`ijl|\xfb"},
    {4, "!()-J[]frst"},
    {5, "c"},
    {6, "#$*0123456789?EFLPSTZ^_aekvxyz\xbf\xc1\xc9\xcd\xd1\xd3\xda\xe1\xe9\xed\xf1\xf3\xfa"},
    {7, "+<=>BCKRVXYbdghnopqu"},
    {8, "&ADGHNU"},
    {9, "@OQw"},
    {10, "Mm"},
    {11, "%W"},
};

// The glyph map: the cell number of a byte in the 21-column grid, 0 none.
int glyph_cell(unsigned char c)
{
    static const std::string row3 = "!@#$%^&*()-_+=[]|\\':;";
    static const std::string row4 = "<.>,?/`\xfb\xc1\xe1\xc9\xe9\xcd\xed\xd3\xf3\xda\xfa\xd1\xf1\xbf";
    if (c >= '0' && c <= '9') return 1 + (c - '0');
    if (c >= 'A' && c <= 'Z') return 11 + 2 * (c - 'A');
    if (c >= 'a' && c <= 'z') return 12 + 2 * (c - 'a');
    size_t k = row3.find(char(c));
    if (k != std::string::npos) return 63 + int(k);
    k = row4.find(char(c));
    if (k != std::string::npos) return 84 + int(k);
    return 0;
}

const int cell_w = 14, cell_h = 15;

bool inside_any(const std::vector<art_test::region>& regions, int s, int t)
{
    for (const art_test::region& r : regions)
        if (s >= r.s && s < r.s + r.w && t >= r.t && t < r.t + r.h) return true;
    return false;
}

std::vector<art_test::region> with_swatches(std::vector<art_test::region> regions)
{
    for (const art_test::swatch& w : art_test::swatches()) regions.push_back({"swatch", w.col - 2, w.row - 2, 5, 5});
    return regions;
}

struct sheet_case {
    int id;
    int width, rows;
    std::vector<art_test::region> regions;
};

std::vector<sheet_case> sheets()
{
    return {{art_interface, 512, 512, with_swatches(art_test::interface_regions())},
            {art_installer, 1024, 755, art_test::installer_regions()}};
}

}  // namespace

TEST(ArtContent, BackgroundsAreFullyOpaque)
{
    for (int id : {art_back_1, art_back_2}) {
        const ins_art_image& im = ins_art_get(id);
        size_t see_through = 0;
        for (size_t i = 3; i < im.bytes; i += 4) see_through += im.data[i] != 255;
        EXPECT_EQ(see_through, 0u) << "image " << id;
    }
}

TEST(ArtContent, BlankCellIsTransparent)
{
    for (int t = 0; t < cell_h; ++t)
        for (int s = 0; s < cell_w; ++s) ASSERT_EQ(texel(art_interface, s, t).a, 0) << s << "," << t;
}

TEST(ArtContent, EveryGlyphHasWhiteInkInsideItsAdvance)
{
    int glyphs = 0;
    for (const auto& [adv, bytes] : advances) {
        for (const char* b = bytes; *b; ++b) {
            const unsigned char c = (unsigned char)*b;
            const int p = glyph_cell(c);
            if (c == ' ') {
                EXPECT_EQ(p, 0);
                continue;
            }
            ASSERT_NE(p, 0) << "byte " << int(c);
            ++glyphs;
            const int s0 = (p % 21) * cell_w, t0 = (p / 21) * cell_h;
            int ink = 0;
            for (int t = t0; t < t0 + cell_h; ++t) {
                for (int s = s0; s < s0 + cell_w; ++s) {
                    const rgba px = texel(art_interface, s, t);
                    if (px.a == 0) continue;
                    ++ink;
                    EXPECT_LT(s - s0, adv) << "byte " << int(c) << " inks column " << s - s0;
                    // White ink: the text colour is applied unchanged.
                    EXPECT_TRUE(px.r == 255 && px.g == 255 && px.b == 255) << "byte " << int(c);
                }
            }
            EXPECT_GT(ink, 0) << "byte " << int(c) << " has no glyph";
        }
    }
    EXPECT_EQ(glyphs, 104);
}

TEST(ArtContent, BarsReachingPastTheTopWrapOntoEmptyTexels)
{
    // The menu and title bars are cut from t 487 to 513 of a 512-texel
    // sheet; a repeating texture then samples row 0 for their top pixel row,
    // so row 0 under them must hold no glyph ink.
    for (int s = 1; s < 202; ++s) EXPECT_EQ(texel(art_interface, s, 0).a, 0) << "column " << s;
}

TEST(ArtContent, EveryRegionHasContentAndNothingLiesOutside)
{
    for (const sheet_case& sc : sheets()) {
        for (const art_test::region& r : sc.regions) {
            int visible = 0;
            for (int t = r.t; t < r.t + r.h; ++t)
                for (int s = r.s; s < r.s + r.w; ++s) visible += texel(sc.id, s, t).a > 0;
            EXPECT_GT(visible, 0) << r.name << " at " << r.s << "," << r.t << " is empty";
        }
        int stray = 0;
        for (int t = 0; t < sc.rows; ++t)
            for (int s = 0; s < sc.width; ++s)
                if (texel(sc.id, s, t).a > 0 && !inside_any(sc.regions, s, t) && ++stray <= 5)
                    ADD_FAILURE() << "image " << sc.id << ": ink outside every region at " << s << "," << t;
        EXPECT_EQ(stray, 0);
    }
}

TEST(ArtContent, TransparentEdgesCarryTheSpriteColour)
{
    // A filtered edge mixes in the colour of its transparent neighbours; a
    // black there would draw a dark fringe around light sprites.
    for (const sheet_case& sc : sheets()) {
        int fringes = 0;
        for (int t = 1; t + 1 < sc.rows; ++t) {
            for (int s = 1; s + 1 < sc.width; ++s) {
                const rgba px = texel(sc.id, s, t);
                if (px.a != 0) continue;
                int darkest = 255 * 3, found = 0;
                for (int dt = -1; dt <= 1; ++dt)
                    for (int ds = -1; ds <= 1; ++ds) {
                        const rgba n = texel(sc.id, s + ds, t + dt);
                        if (n.a > 0) {
                            darkest = std::min(darkest, n.r + n.g + n.b);
                            ++found;
                        }
                    }
                if (found && px.r + px.g + px.b + 6 < darkest && ++fringes <= 5)
                    ADD_FAILURE() << "image " << sc.id << ": dark transparent texel at " << s << "," << t;
            }
        }
        EXPECT_EQ(fringes, 0);
    }
}
