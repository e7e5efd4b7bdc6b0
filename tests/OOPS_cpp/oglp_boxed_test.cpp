// Texts with a box behind them, drawn with the real interface sheet and
// read back: where the gray box and the text-field box lie, how wide each
// charset makes the box, and the 8 px gaps to the labels.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <string>
#include <vector>

#include "butn_fixture.h"
#include "oglp.h"

using gl_test::Pixel;

namespace {

class BoxedGL : public butn_test::WidgetGL {};

bool is_gray(const Pixel& p) { return gl_test::near(p, 127, 127, 127, 2); }
bool is_red(const Pixel& p) { return p.r > 100 && p.g < 60 && p.b < 60; }
// Anything drawn over the blue background (labels may draw dark).
bool is_lit(const Pixel& p) { return !gl_test::near(p, 0, 0, 255, 2); }

// First and last column of a pixel row (x0 .. x0 + n - 1) that pass a test;
// -1 when none does.
template <class Test> std::pair<int, int> span(const gl_test::Context& gl, int x0, int n, int y, Test test)
{
    int lo = -1, hi = -1;
    const std::vector<Pixel> row = gl.area(x0, y, n, 1);
    for (int i = 0; i < n; ++i)
        if (test(row[size_t(i)])) {
            if (lo < 0) lo = x0 + i;
            hi = x0 + i;
        }
    return {lo, hi};
}

// Columns of a rectangle holding at least one pixel that passes the test.
template <class Test> std::pair<int, int> columns(const gl_test::Context& gl, int x0, int y0, int w, int h, Test test)
{
    int lo = -1, hi = -1;
    for (int y = y0; y < y0 + h; ++y) {
        const auto s = span(gl, x0, w, y, test);
        if (s.first < 0) continue;
        if (lo < 0 || s.first < lo) lo = s.first;
        if (s.second > hi) hi = s.second;
    }
    return {lo, hi};
}

}  // namespace

TEST_F(BoxedGL, GrayStringCentresItsBoxAndText)
{
    struct Case {
        const char* text;
        int box_left, box_right;  // pixel columns of the box
    };
    // "OK": O 9 + K 7 = 16 px, so the box runs from 100 - 8 - 2 to 100 + 8 + 2.
    const std::vector<Case> rows = {{"", 98, 101}, {"OK", 90, 109}};
    for (const Case& c : rows) {
        SCOPED_TRACE(c.text);
        gl().clear(1, 1, 1);
        OGL_gray_string(69, 100, 50, c.text);
        const auto bottom = span(gl(), 60, 80, 48, is_gray);
        EXPECT_EQ(bottom.first, c.box_left);
        EXPECT_EQ(bottom.second, c.box_right);
        const auto top = span(gl(), 60, 80, 57, is_gray);
        EXPECT_EQ(top.first, c.box_left);
        EXPECT_EQ(span(gl(), 60, 80, 47, is_gray).first, -1) << "2 px below y";
        EXPECT_EQ(span(gl(), 60, 80, 58, is_gray).first, -1) << "8 px above y";
        const auto text = columns(gl(), 60, 40, 80, 30, is_red);
        if (c.text[0] == 0) {
            EXPECT_EQ(text.first, -1);
        } else {
            EXPECT_GE(text.first, 92) << "the text starts at x - 8";
            EXPECT_LE(text.second, 107);
            EXPECT_GT(text.second, text.first + 8);
        }
    }
}

TEST_F(BoxedGL, BoxedStringWidthFollowsTheCharsetAndLabelsKeepTheirGaps)
{
    struct Case {
        const char* name;
        std::string text;
        int charset;
        float width;  // the box
    };
    const std::vector<Case> rows = {
        {"fixed spacing: 10 px a byte + 7", "ABCDE", charset_UI_fixed_space, 57},
        {"proportional: the advances + 7", "OK", charset_UI_diff_space, 23},
        {"other charsets: 100 px", "", charset_UI_menus_KOR, 100},
    };
    const float x = 400, y = 300;
    gl_test::make_texture(392, 4, 4, std::vector<unsigned char>(64, 255));  // the charset-103 font
    for (const Case& c : rows) {
        SCOPED_TRACE(c.name);
        gl().clear(0, 0, 1);
        OGL_boxed_string(x, y, "Left|Right{?help", c.text, c.charset, 69);
        // The box, on its centre row, spans the width around x (bars round
        // their width to even pixels).
        const int from = int(x - c.width / 2 - 6);
        const auto box = span(gl(), from, int(c.width) + 12, int(y + 3), is_lit);
        EXPECT_NEAR(box.first, x - c.width / 2, 2.0);
        EXPECT_NEAR(box.second, x + c.width / 2 - 1, 2.0);
        // The labels end and start 8 px away from the box.
        const auto left = columns(gl(), int(x - c.width / 2 - 100), int(y - 6), 96, 14, is_lit);
        ASSERT_GE(left.first, 0) << "the left label is drawn";
        EXPECT_LE(left.second, x - c.width / 2 - 8);
        EXPECT_GE(left.second, x - c.width / 2 - 12);
        const auto right = columns(gl(), int(x + c.width / 2 + 4), int(y - 6), 100, 14, is_lit);
        ASSERT_GE(right.first, 0) << "the right label is drawn";
        EXPECT_GE(right.first, x + c.width / 2 + 8);
        EXPECT_LE(right.first, x + c.width / 2 + 11);
        if (c.charset != charset_UI_menus_KOR) {
            const auto text = columns(gl(), int(x - 80), int(y - 4), 160, 14, is_red);
            EXPECT_GE(text.first, x - c.width / 2 + 4) << "the text starts 4 px inside the box";
        }
    }
    EXPECT_TRUE(stls[1802].empty()) << "the help part is not used";
}
