// Bitmap-font text on a real context with a synthetic font sheet: every
// texel of a cell encodes the cell's column (red), row (green) and the
// texel's column within the cell (blue), so a row of screen pixels can be
// read back as the glyphs drawn and where each one starts.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <string>
#include <vector>

#include "../OGL/gl_test_context.h"
#include "bk_globals.h"
#include "oglp.h"
#include "test_support.h"

using gl_test::Pixel;

namespace {

const int W = 160, H = 96;

// Cell (col, row) of the 21 x 5 grid of 14 x 15 texels; cell 0 (the blank)
// is transparent.
void make_font_sheet()
{
    std::vector<unsigned char> sheet(512 * 512 * 4, 0);
    for (int row = 0; row < 5; ++row)
        for (int col = 0; col < 21; ++col)
            for (int j = 0; j < 15; ++j)
                for (int i = 0; i < 14; ++i) {
                    unsigned char* t = &sheet[(size_t((row * 15 + j) * 512 + col * 14 + i)) * 4];
                    t[0] = (unsigned char)(10 + col * 10);
                    t[1] = (unsigned char)(10 + row * 40);
                    t[2] = (unsigned char)(8 + i * 16);
                    t[3] = (row == 0 && col == 0) ? 0 : 255;
                }
    gl_test::make_texture(388, 512, 512, sheet);
}

struct Glyph {
    int x;         // first pixel column of the glyph
    int col, row;  // its cell
    bool operator==(const Glyph& o) const { return x == o.x && col == o.col && row == o.row; }
};

std::ostream& operator<<(std::ostream& os, const Glyph& g)
{
    return os << "{x " << g.x << " cell " << g.col << "," << g.row << "}";
}

// The glyphs whose first texel column shows on pixel row y.
std::vector<Glyph> glyphs_on_row(const gl_test::Context& gl, int y)
{
    std::vector<Glyph> out;
    const std::vector<Pixel> row = gl.area(0, y, W, 1);
    for (int x = 0; x < W; ++x) {
        const Pixel& p = row[size_t(x)];
        if (p.r == 0 || p.b != 8) continue;
        out.push_back({x, (p.r - 10) / 10, (p.g - 10) / 40});
    }
    return out;
}

// Cell of a byte by the glyph map's documented layout.
Glyph cell_of(int x, unsigned char c)
{
    int p = 0;
    if (c >= '0' && c <= '9') p = 1 + (c - '0');
    else if (c >= 'A' && c <= 'Z') p = 11 + 2 * (c - 'A');
    else if (c >= 'a' && c <= 'z') p = 12 + 2 * (c - 'a');
    else if (c == ',') p = 84 + 3;
    else if (c == '.') p = 84 + 1;
    else if (c == '-') p = 63 + 10;
    return {x, p % 21, p / 21};
}

// Glyphs expected for a text starting at x in the proportional font.
std::vector<Glyph> expected(int x, const std::string& text)
{
    std::vector<Glyph> out;
    for (unsigned char c : text) {
        if (c != ' ' && OGL_char_adv[c] > 0) out.push_back(cell_of(x, c));
        x += OGL_char_adv[c];
    }
    return out;
}

class oglp_text : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gl.ok()) << gl.error();
        make_font_sheet();
    }
    gl_test::Context gl{W, H};
};

}  // namespace

TEST_F(oglp_text, GlyphCellsFollowTheGlyphMap)
{
    // 'A' row 0 column 11, 'F' row 1 column 0, 'z' row 2 column 20, '!' row 3
    // column 0, e acute (0xE9) row 4 column 11.
    const struct { const char* text; int col, row; } rows[] = {
        {"A", 11, 0}, {"F", 0, 1}, {"z", 20, 2}, {"!", 0, 3}, {"\xE9", 11, 4}, {"9", 10, 0}, {"\xBF", 20, 4}};
    for (const auto& r : rows) {
        gl.clear(0, 0, 0);
        OGL_string(0, 20, 40, r.text, 9999, charset_UI_diff_space, 0);
        EXPECT_EQ(glyphs_on_row(gl, 40), (std::vector<Glyph>{{20, r.col, r.row}})) << r.text;
    }
}

TEST_F(oglp_text, EveryByteWithAnAdvanceHasAGlyphAndNoOther)
{
    int with_advance = 0;
    for (int c = 1; c < 256; ++c) {
        gl.clear(0, 0, 0);
        OGL_string(0, 20, 40, std::string(1, char(c)), 9999, charset_UI_diff_space, 0);
        const bool drawn = !glyphs_on_row(gl, 40).empty();
        const int adv = OGL_char_adv[c];
        if (adv) ++with_advance;
        EXPECT_EQ(drawn, adv > 0 && c != ' ') << "byte " << c;
        EXPECT_TRUE(adv == 0 || (adv >= 2 && adv <= 11)) << c;
    }
    EXPECT_EQ(with_advance, 105);
    EXPECT_EQ(OGL_char_adv[0], 0);
}

TEST_F(oglp_text, AlignmentStartsCentresAndEnds)
{
    const std::string hello = "Hello world";  // 60 px
    const struct { int align, start; } rows[] = {{0, 100}, {1, 70}, {2, 40}, {7, 100}};
    for (const auto& r : rows) {
        gl.clear(0, 0, 0);
        const float next = OGL_string(0, 100, 40, hello, 9999, charset_UI_diff_space, r.align);
        EXPECT_EQ(next, 40.0f);
        EXPECT_EQ(glyphs_on_row(gl, 40), expected(r.start, hello)) << "align " << r.align;
    }
}

TEST_F(oglp_text, PositionRoundsToWholePixelsAndAddsTheOrigin)
{
    mnw.origin_x = 10.25f;
    mnw.origin_y = 5;
    // x 20.3 + 10.25 rounds to 31; y 40.6 + 5 - 2 rounds to 44, glyphs start 4 lower.
    const float next = OGL_string(0, 20.3f, 40.6f, "ab", 0, charset_UI_diff_space, 0);
    EXPECT_FLOAT_EQ(next, 44 - 5 + 2);
    EXPECT_EQ(glyphs_on_row(gl, 40), expected(31, "ab"));
    EXPECT_TRUE(glyphs_on_row(gl, 39).empty());
    EXPECT_EQ(glyphs_on_row(gl, 54), expected(31, "ab"));
    EXPECT_TRUE(glyphs_on_row(gl, 55).empty());
}

TEST_F(oglp_text, BytesWithoutGlyphsAndControlCodesTakeNoRoom)
{
    OGL_string(0, 10, 40, "a\"{}~\x80\r\t\nb", 9999, charset_UI_diff_space, 0);
    EXPECT_EQ(glyphs_on_row(gl, 40), expected(10, "ab"));
}

TEST_F(oglp_text, WrapBreaksAfterTheSeparatorThatWouldOverflow)
{
    // After "aa " the pen is at 25 and 25 + 12 <= 50; after "bb " it is at 42
    // and 42 + 12 > 50, so the lines are "aa bb " and "cc". Lines are 10 px
    // apart and glyphs 15 px tall: rows y + 1 to y + 5 belong to one line only.
    const float next = OGL_string(0, 10, 60, "aa bb cc", 40, charset_UI_diff_space, 0);
    EXPECT_FLOAT_EQ(next, 40);
    EXPECT_EQ(glyphs_on_row(gl, 58 + 3), expected(10, "aa bb "));
    EXPECT_EQ(glyphs_on_row(gl, 48 + 3), expected(10, "cc"));
}

TEST_F(oglp_text, WrapCentresEachLineAndFlushesAtLineFeeds)
{
    // "one-two" breaks after the '-' (kept on the first line); the LF ends a
    // line of its own; each line is centred on x.
    const float next = OGL_string(0, 80, 80, "one-two\nsix", 20, charset_UI_diff_space, 1);
    EXPECT_FLOAT_EQ(next, 50);
    const std::vector<std::string> lines = {"one-", "two\n", "six"};
    for (size_t i = 0; i < lines.size(); ++i) {
        const int y = 78 - 10 * int(i);
        const int width = OGL_text_width(lines[i]);
        EXPECT_EQ(glyphs_on_row(gl, y + 3), expected(int(80 - 0.5 * width), lines[i])) << lines[i];
    }
}

TEST_F(oglp_text, LongWordIsNeverBrokenAndEmptyTextDrawsNothing)
{
    EXPECT_FLOAT_EQ(OGL_string(0, 10, 60, "Mmmmmmmmmmmm", 30, charset_UI_diff_space, 0), 50);
    EXPECT_EQ(glyphs_on_row(gl, 60), expected(10, "Mmmmmmmmmmmm"));
    gl.clear(0, 0, 0);
    EXPECT_FLOAT_EQ(OGL_string(0, 10, 60.4f, "", 30, charset_UI_diff_space, 0), 60);
    EXPECT_FLOAT_EQ(OGL_string(0, 10, 60.4f, "", 9999, charset_UI_diff_space, 0), 60);
    EXPECT_TRUE(glyphs_on_row(gl, 60).empty());
}

TEST_F(oglp_text, ClippedTextStaysInsideTheScissorBox)
{
    OGL_scissors(30, 0, 40, H);
    OGL_string(0, 5, 40, "WWWWWWWWWWWW", 9999, charset_UI_diff_space, 0);
    OGL_scissors_end();
    const std::vector<Pixel> all = gl.area(0, 0, W, H);
    int inside = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const Pixel& p = all[size_t(y * W + x)];
            if (p.r == 0) continue;
            ASSERT_TRUE(x >= 30 && x < 70) << x << "," << y;
            ++inside;
        }
    EXPECT_EQ(inside, 40 * 15);  // glyph cells of 14 px every 11 px cover the box
    // The glyph that straddles the left edge keeps its own texels: the first
    // visible column is texel 3 of the W starting at 27.
    EXPECT_EQ(gl.at(30, 40).b, 8 + 3 * 16);
}

TEST_F(oglp_text, FixedSpaceCharsetAndGlyphScale)
{
    OGL_string(0, 10, 40, "il", 9999, charset_UI_fixed_space, 0);
    EXPECT_EQ(glyphs_on_row(gl, 40), (std::vector<Glyph>{cell_of(10, 'i'), cell_of(20, 'l')}));
    gl.clear(0, 0, 0);
    oglp.glyph_scale = 2;
    OGL_string(0, 10, 40, "i", 9999, charset_UI_diff_space, 0);
    EXPECT_EQ(gl.at(10, 34).b, 8);
    EXPECT_EQ(gl.at(11, 34).b, 8);    // each texel covers two pixels
    EXPECT_EQ(gl.at(12, 34).b, 24);
    EXPECT_GT(gl.at(37, 63).r, 0);    // 28 x 30 quad
    EXPECT_EQ(gl.at(38, 40).r, 0);
}

TEST_F(oglp_text, BadCharsetIsFatal)
{
    sky_test::AlertRecorder alerts;
    EXPECT_THROW(OGL_string(0, 10, 40, "x", 9999, 101, 0), sky_test::FatalAlert);
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.alerts()[0].lines[0], "String proc with bad charset!");
    EXPECT_EQ(alerts.alerts()[0].lines[1], "");
    EXPECT_TRUE(glyphs_on_row(gl, 40).empty());
}

TEST(oglp_number, TextOfNumbers)
{
    const struct { float value; int digits, decimals; const char* text; } rows[] = {
        {1234567, 7, 0, "1,234,567"}, {3.5f, 4, 2, "03.50"},    {-2.04f, 3, 1, "-02.0"},
        {0.04f, 3, 1, "00.0"},        {-0.04f, 3, 1, "-00.0"},  {-0.004f, 3, 1, "00.0"},
        {1234.5f, 4, 1, "1.23x3"},    {123456, 3, 0, "1.23x5"}, {500, 2, 0, "5.00x2"},
        {42, 0, 0, "0.42x2"},         {0, 0, 0, "0.00x2"},      {-7, 0, 0, "-0.07x2"},
        {1234, 4, 0, "1,234"},        {999, 3, 0, "999"},       {1e30f, 3, 0, "1.00x0"},
        {12.345f, 5, 3, "12.345"},    {5, 10, 0, "0,000,000,005"}};
    for (const auto& r : rows)
        EXPECT_EQ(OGL_number_text(r.value, r.digits, r.decimals), r.text) << r.value << " " << r.digits;
}

TEST_F(oglp_text, NumbersInFixedCells)
{
    // 12345 in 3 places shows its low places. The point and commas go down
    // first, between cells, so the digits drawn after them cover their first
    // columns; only the sign and the digits show where they start.
    OGL_number(0, 30, 40, 12345, 3, 0, charset_UI_fixed_space);
    EXPECT_EQ(glyphs_on_row(gl, 40 - 2 - 4 + 7),
              (std::vector<Glyph>{cell_of(30, '3'), cell_of(40, '4'), cell_of(50, '5')}));
    gl.clear(0, 0, 0);
    OGL_number(0, 30, 40, -3.5f, 3, 1, charset_UI_fixed_space);
    EXPECT_EQ(glyphs_on_row(gl, 40 - 2 - 4 + 7),
              (std::vector<Glyph>{cell_of(21, '-'), cell_of(30, '0'), cell_of(40, '3'), cell_of(50, '5')}));
    gl.clear(0, 0, 0);
    OGL_number(0, 10, 40, 1, 12, 0, charset_UI_fixed_space);
    std::vector<Glyph> digits;
    for (int i = 0; i < 11; ++i) digits.push_back(cell_of(10 + 10 * i, i == 10 ? '1' : '0'));
    EXPECT_EQ(glyphs_on_row(gl, 40 - 2 - 4 + 7), digits);  // 12 places draw 11
}
