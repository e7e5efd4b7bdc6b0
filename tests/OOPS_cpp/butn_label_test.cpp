// Labels: splitting "left|right{?help", breaking long labels in two lines,
// and the close boxes of dialog windows.
#include <gtest/gtest.h>

#include "bk_globals.h"
#include "butn.h"
#include "butn_fixture.h"
#include "colr.h"

using butn_test::WidgetGL;

TEST(butn_label, ExpandSplitsAtTheLastBarAndBrace)
{
    struct row {
        const char* label;
        const char* left;
        const char* right;
        const char* help;
    };
    // Left ends at the last bar, or at the brace if there is no bar, so "A|B|C" keeps "A|B" on the
    // left. Help starts two characters after the brace: "Label{x" has nothing beyond the skipped
    // character and gives an empty help.
    const row rows[] = {
        {"Plain", "Plain", "", ""},
        {"Left|Right", "Left", "Right", ""},
        {"|Right", "", "Right", ""},
        {"Left|Right{?Help me", "Left", "Right", "Help me"},
        {"Left{?Help", "Left", "", "Help"},
        {"A|B|C", "A|B", "C", ""},
        {"L{?x|R", "L{?x", "", "x|R"},  // the brace comes before the bar
        {"Label{x", "Label", "", ""},   // '{' and one skipped character
        {"Label{", "Label", "", ""},
        {"", "", "", ""},
    };
    for (const row& r : rows) {
        // Seeded with "old" so that an output the call leaves unwritten fails the comparison, even
        // where the expected part is empty.
        std::string left = "old", right = "old", help = "old";
        BTN_expand_label(r.label, &left, &right, &help);
        EXPECT_EQ(left, r.left) << r.label;
        EXPECT_EQ(right, r.right) << r.label;
        EXPECT_EQ(help, r.help) << r.label;
    }
}

TEST(butn_label, LongLabelsBreakNearTheirMiddle)
{
    struct row {
        const char* label;
        int align;
        int lines;
        const char* first;
        const char* second;
    };
    // A label over 12 characters breaks at the space, '-' or '/' nearest its middle, and that
    // character is dropped. In "abcde-g/ijklm" the middle is 6, so 5 and 7 are equally near and
    // the first wins. A leading '-' is stripped and keeps the label on one line.
    const row rows[] = {
        {"Twelve chars", 0, 1, "Twelve chars", ""},     // 12: never split
        {"abcdef ghijk", 2, 1, "abcdef ghijk", ""},
        {"abcdef ghijkl", 0, 2, "abcdef", "ghijkl"},    // 13, space at 6
        {"abcde-g/ijklm", 2, 2, "abcde", "g/ijklm"},    // 5 and 7 tie: the earlier
        {"abcd-fgh/jklm", 0, 2, "abcd", "fgh/jklm"},
        {"abcdefghijklm ", 0, 1, "abcdefghijklm ", ""}, // only the last character
        {"abcdefghijklmnop", 0, 1, "abcdefghijklmnop", ""},
        {"-Long label with spaces", 0, 1, "Long label with spaces", ""},
        {"-OK", 1, 1, "OK", ""},
        {"abcdef ghijkl mnop", 1, 1, "abcdef ghijkl mnop", ""},  // centred: one line
        {"abcdef ghijkl", 3, 0, "", ""},                // no such alignment
        {"", 0, 0, "", ""},
    };
    for (const row& r : rows) {
        // Both entries start as "old", so a one-line or rejected label must also clear the lines
        // it doesn't use.
        std::string lines[2] = {"old", "old"};
        EXPECT_EQ(BTN_label_lines(r.label, r.align, lines), r.lines) << r.label;
        EXPECT_EQ(lines[0], r.first) << r.label;
        EXPECT_EQ(lines[1], r.second) << r.label;
    }
}

using LabelGL = WidgetGL;

TEST_F(LabelGL, CloseBoxesAnswerPressesOnTheirClosedBoxes)
{
    mnw.current_window = 1;
    mnw.nominal_w = 600;
    mnw.nominal_h = 380;
    struct row {
        float x, y;
        int down;
        int hit;
    };
    // Each box is 18 px square with its edges included: x 7 to 25 or 575 to 593, y 361 to 379 in a
    // 600 x 380 window. The last row is on an edge but has no button down.
    const row rows[] = {
        {7, 370, 1, 1},    {25, 370, 1, 1},  {6.9f, 370, 1, 0}, {25.1f, 370, 1, 0},
        {575, 361, 1, 1},  {593, 379, 1, 1}, {593.5f, 370, 1, 0}, {16, 360.5f, 1, 0},
        {16, 379.5f, 1, 0}, {300, 370, 1, 0}, {7, 370, 0, 0},
    };
    for (const row& r : rows) {
        hover(r.x, r.y);
        mnw.mouse_down = r.down;
        EXPECT_EQ(BTN_zap_boxes(0), r.hit) << r.x << "," << r.y << " down " << r.down;
    }
}

TEST_F(LabelGL, CloseBoxesDrawTheirLookAtTheWindowOrigin)
{
    mnw.nominal_w = 600;
    mnw.nominal_h = 380;
    mnw.origin_x = 212;
    mnw.origin_y = 194;
    BTN_zap_boxes(0);
    for (int u : {3, 9, 14})
        for (int v : {3, 9, 14}) {
            // The samples stay inside the 18 px box. The normal look is read from the sheet at
            // (120, 178), and both boxes use the same cell.
            EXPECT_TRUE(shows(212 + 7 + u, 194 + 361 + v, 120 + u, 178 + v)) << u << "," << v;
            EXPECT_TRUE(shows(212 + 575 + u, 194 + 361 + v, 120 + u, 178 + v)) << u << "," << v;
        }
    gl().clear(0, 0, 0);
    BTN_zap_boxes(1);
    // Argument 1 picks the cell 19 texels higher in t, at 197. Height 370 is the box's middle row,
    // 361 + 9.
    for (int u : {3, 9, 14}) EXPECT_TRUE(shows(212 + 7 + u, 194 + 370, 120 + u, 197 + 9)) << u;
    // Compares the centre texels of the two looks; if they matched, the checks above could not
    // tell one look from the other.
    EXPECT_FALSE(gl_test::near(texel(129, 187), texel(129, 206).r, texel(129, 206).g, texel(129, 206).b, 3));

    // A hit in the left box returns before the right box is drawn.
    gl().clear(0, 0, 0);
    press(16, 370);
    EXPECT_EQ(BTN_zap_boxes(0), 1);
    // 584 is the right box's centre, 575 + 9. Zero tolerance means the pixel must still hold the
    // clear colour.
    EXPECT_TRUE(gl_test::near(gl().at(212 + 584, 194 + 370), 0, 0, 0, 0));
}

TEST_F(LabelGL, LabelsDrawOnOneOrTwoLinesBesideTheirAnchor)
{
    // Ink of the two lines lies around y + 5 and y - 5, left of x for align 0.
    colr.assign(43, 1, 1, 1);  // the shell reads the label colour from the sheet
    // Lists the rows from y 280 to 319 that have any red between x0 and x1, lowest first, so
    // front() is the bottom of the ink and back() the top. It relies on a black background.
    auto ink_rows = [&](int x0, int x1) {
        const auto px = gl().area(x0, 280, x1 - x0, 40);
        std::vector<int> rows;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < x1 - x0; ++x)
                if (px[size_t(y * (x1 - x0) + x)].r > 0) {
                    rows.push_back(280 + y);
                    break;
                }
        return rows;
    };
    // Thirteen characters with a space at 6, so this label takes two lines; ink both below 297 and
    // above 303 shows that each was drawn.
    BTN_util_draw_label(500, 300, 0, "abcdef ghijkl", 0);
    const auto two = ink_rows(400, 500);
    ASSERT_FALSE(two.empty());
    EXPECT_LT(two.front(), 297);
    EXPECT_GT(two.back(), 303);
    EXPECT_TRUE(ink_rows(500, 600).empty());

    gl().clear(0, 0, 0);
    // Align 2 puts the text to the right of x, the mirror of align 0.
    BTN_util_draw_label(500, 300, 2, "abcdef", 0);
    EXPECT_TRUE(ink_rows(400, 500).empty());
    EXPECT_FALSE(ink_rows(500, 600).empty());

    gl().clear(0, 0, 0);
    // An alignment with no meaning draws nothing on either side of the anchor.
    BTN_util_draw_label(500, 300, 5, "abcdef", 0);
    EXPECT_TRUE(ink_rows(400, 600).empty());
}
