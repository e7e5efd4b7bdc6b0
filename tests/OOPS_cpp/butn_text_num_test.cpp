// Number fields and the character wheel on a real GL context, driven frame
// by frame through the focus dispatcher as the shell drives them.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "../OGL/gl_test_context.h"
#include "butn_text.h"
#include "butn_text_test_frame.h"

using namespace butn_test;

namespace {

const float X = 400, Y = 150;

class NumberField : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gl.ok()) << gl.error();
        reset_input();
    }
    void TearDown() override { reset_input(); }
    gl_test::Context gl{1024, 768};
};

// Keys by symbol: ^ up, v down, < left, > right; anything else typed.
void press(const std::string& keys)
{
    for (char c : keys) {
        switch (c) {
        case '^': key(0x1E, vk_up); break;
        case 'v': key(0x1F, vk_down); break;
        case '<': key(0x1C, vk_left); break;
        case '>': key(0x1D, vk_right); break;
        default: key((unsigned char)c); break;
        }
    }
}

// A frame with a click on cell k of the digit row: focus and highlight.
void click_cell(float x, int k)
{
    frame(x + 10.0f * k + 5, Y + 3, true);
}

}  // namespace

TEST_F(NumberField, KeysTable)
{
    struct Case {
        int digits, decimals;
        float min, max, value;
        int hot;
        const char* keys;
        float out;
        int changed;
    } cases[] = {
        {3, 0, 0, 999, 123, 1, "7", 173, 1},
        {3, 0, 0, 999, 123, 1, "795", 579, 1},       // the highlight moves right and wraps
        {3, 1, -99.9f, 99.9f, -45.5f, 1, "2", -42.5f, 1},
        {2, 0, 0, 99, 95, 0, "^", 99, 1},            // 105 clamped in the same call
        {4, 1, -999.9f, 999.9f, 0, 3, "v", -0.1f, 1},
        {3, 0, 0, 100, 50, 0, "-", 0, 1},            // negated, then clamped
        {3, 0, -100, -1, -5, 0, "-", -5, 0},         // max below 0: '-' means nothing
        {3, 0, 0, 100, 5, 0, "+", 5, 0},             // min 0: '+' means nothing
        {3, 0, -100, 100, -5, 0, "+", 5, 1},
        {3, 0, 0, 999, 5, 0, "<7", 7, 1},            // left from cell 0 wraps to the last
        {3, 0, 0, 999, 5, 2, ">9", 905, 1},          // right from the last wraps to 0
        // digits count in whole units of the last decimal
        {2, 1, 0, 9.9f, 2.3f, 1, "5", 2.5f, 1},
        {2, 1, 0, 9.9f, 0.7f, 1, "9", 0.9f, 1},
        {3, 2, 0, 9.99f, 1.15f, 2, "0", 1.1f, 1},
        {4, 2, 0, 99.99f, 10.01f, 3, "^", 10.02f, 1},
        {10, 0, 0, 9999999999.0f, 0, 0, "9", 9e9f, 1},   // no 32-bit overflow
        {10, 0, 0, 9999999999.0f, 2e9f, 0, "^", 3e9f, 1},
        {10, 2, -1e8f, 1e8f, -12.34f, 9, "7", -12.37f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.digits) + "." + std::to_string(c.decimals) + " value " +
                     std::to_string(c.value) + " keys " + c.keys);
        reset_input();
        float v = c.value;
        click_cell(X, c.hot);
        EXPECT_EQ(BTN_flt_range(X, Y, &v, c.digits, c.decimals, c.min, c.max, ""), 0);
        EXPECT_EQ(focus_id, BTN_focus_id(X, Y));
        press(c.keys);
        frame();
        EXPECT_EQ(BTN_flt_range(X, Y, &v, c.digits, c.decimals, c.min, c.max, ""), c.changed);
        EXPECT_FLOAT_EQ(v, c.out);
    }
}

TEST_F(NumberField, ValuesAreClampedAndRoundedWithoutAChange)
{
    float v = 2.25f;
    frame();
    EXPECT_EQ(BTN_flt_range(X, Y, &v, 3, 1, 0, 99.9f, ""), 0);
    EXPECT_FLOAT_EQ(v, 2.3f);  // halves away from zero
    v = -2.25f;
    EXPECT_EQ(BTN_flt_range(X, Y, &v, 3, 1, -99.9f, 99.9f, ""), 0);
    EXPECT_FLOAT_EQ(v, -2.3f);

    int n = 7;
    EXPECT_EQ(BTN_int_range(X, Y, &n, 1, 1, 4, ""), 0);
    EXPECT_EQ(n, 4);
    click_cell(X, 0);
    BTN_int_range(X, Y, &n, 1, 1, 4, "");
    key('3');
    frame();
    EXPECT_EQ(BTN_int_range(X, Y, &n, 1, 1, 4, ""), 1);
    EXPECT_EQ(n, 3);

    // Ten-digit ints: the value leaves the int range and is held at its end.
    n = 2000000000;
    reset_input();
    click_cell(X, 0);
    BTN_int(X, Y, &n, 10, 1, "");
    key(0x1E, vk_up);
    frame();
    EXPECT_EQ(BTN_int(X, Y, &n, 10, 1, ""), 1);
    EXPECT_EQ(n, INT_MAX);

    // A double is written back only on a change.
    double d = 2.25;
    frame();
    EXPECT_EQ(BTN_dob_range(X, Y, &d, 3, 1, 0, 99.9f, ""), 0);
    EXPECT_EQ(d, 2.25);
}

TEST_F(NumberField, MaximumFromTheDigits)
{
    struct Case {
        int digits, decimals;
        double max;
    } cases[] = {{1, 0, 9}, {3, 1, 99.9}, {4, 0, 9999}, {2, 2, 0.99}, {10, 0, 9999999999.0}, {0, 0, 9}, {12, 0, 9999999999.0}};
    for (const Case& c : cases) EXPECT_NEAR(BTN_number_max(c.digits, c.decimals), c.max, c.max * 1e-12) << c.digits;
    float v = 500;
    frame();
    BTN_flt(X, Y, &v, 3, 1, 1, "");
    EXPECT_FLOAT_EQ(v, 99.9f);
    v = -500;
    BTN_flt(X, Y, &v, 3, 1, 0, "");
    EXPECT_FLOAT_EQ(v, 0);
}

TEST_F(NumberField, ClicksOnTheRowFocusAndOnTheArrowsStep)
{
    float v = 12;
    // A click on the row only focuses; 2 px of offset put x + 11 on cell 0.
    frame(X + 11, Y + 3, true);
    EXPECT_EQ(BTN_flt_range(X, Y, &v, 2, 0, 0, 99, "left|right{?help"), 0);
    EXPECT_EQ(v, 12);
    EXPECT_EQ(stls[1802], "help");
    key('5');
    frame();
    EXPECT_EQ(BTN_flt_range(X, Y, &v, 2, 0, 0, 99, ""), 1);
    EXPECT_EQ(v, 52);

    frame(X + 10, Y + 15, true);  // up arrow on the line between cells 0 and 1
    EXPECT_EQ(BTN_flt_range(X, Y, &v, 2, 0, 0, 99, ""), 1);
    EXPECT_EQ(v, 62);
    EXPECT_EQ(mnw.cursor_kind, 13);
    frame(X + 15, Y - 10, true);  // down arrow of cell 1
    EXPECT_EQ(BTN_flt_range(X, Y, &v, 2, 0, 0, 99, ""), 1);
    EXPECT_EQ(v, 61);
    EXPECT_EQ(mnw.cursor_kind, 14);
    mnw.open_menu = 3;  // an open menu takes the mouse
    frame(X + 15, Y - 10, true);
    EXPECT_EQ(BTN_flt_range(X, Y, &v, 2, 0, 0, 99, ""), 0);
    EXPECT_EQ(v, 61);
}

TEST_F(NumberField, KeysForAFieldThatLostTheFocusAreDropped)
{
    float a = 11, b = 22;
    auto draw = [&]() {
        return BTN_flt_range(X, Y, &a, 2, 0, 0, 99, "") * 10 + BTN_flt_range(X, Y + 100, &b, 2, 0, 0, 99, "");
    };
    click_cell(X, 0);
    draw();
    key('7');         // queued for the first field...
    key(0, vk_tab);   // ...which then loses the focus
    frame();
    EXPECT_EQ(draw(), 0);
    EXPECT_EQ(a, 11);
    EXPECT_EQ(b, 22);
    key('3');
    frame();
    EXPECT_EQ(draw(), 1);
    EXPECT_EQ(b, 32);  // the highlight carried over from the first field
}

TEST_F(NumberField, WheelCellsStepThroughTheAlphabet)
{
    struct Case {
        char cell;
        const char* keys;
        char out;
    } cases[] = {
        {'A', "v", 'B'}, {'A', "^", '9'}, {' ', "^", '-'}, {' ', "v", '0'}, {'Z', "v", '-'},
        {'-', "v", ' '}, {'.', "v", '1'}, {'9', "v", 'A'},  // an unlisted character steps as '0'
        {'A', "q", 'Q'}, {'A', "7", '7'}, {'A', " ", ' '}, {'A', "-", '-'},
        {'A', "!", 'A'}, {'A', "+", 'A'},                    // taken and ignored
        {'\xC9', "v", '1'},                                  // a high byte is a character too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("cell '") + c.cell + "' keys " + c.keys);
        reset_input();
        char text[5] = "xxxx";
        text[1] = c.cell;
        click_cell(X, 1);
        BTN_chars(X, Y, text, 4, "");
        EXPECT_EQ(key((unsigned char)c.keys[0] == '^' ? 0x1E : c.keys[0] == 'v' ? 0x1F : (unsigned char)c.keys[0],
                      c.keys[0] == '^' ? vk_up : c.keys[0] == 'v' ? vk_down : 0),
                  1);
        frame();
        BTN_chars(X, Y, text, 4, "");
        EXPECT_EQ(text[1], c.out);
        EXPECT_EQ(std::string(text, 1) + text[2] + text[3], "xxx");
    }
}

TEST_F(NumberField, WheelTypingMovesAndClicksStepOneCell)
{
    char text[4] = {'A', 'B', 'C', 0};
    frame(X + 25, Y + 3, true);  // cell 2
    BTN_chars(X, Y, text, 3, "name{?help text");
    EXPECT_EQ(stls[1802], "help text");
    type("xyz");  // cell 2, then wrapping to 0 and 1: "YZX", highlight on 2
    key(0x1C, vk_left);
    key(0x1C, vk_left);
    key(0x1E, vk_up);  // cell 0: up is one symbol back
    frame();
    BTN_chars(X, Y, text, 3, "");
    EXPECT_EQ(std::string(text), "XZX");
    EXPECT_EQ(text[3], 0);

    frame(X + 10, Y + 15, true);  // up arrow on the line between cells 0 and 1
    BTN_chars(X, Y, text, 3, "");
    EXPECT_EQ(std::string(text), "WZX");
    EXPECT_EQ(mnw.cursor_kind, 13);
    frame(X + 15, Y - 10, true);  // down arrow of cell 1
    BTN_chars(X, Y, text, 3, "");
    EXPECT_EQ(std::string(text), "W-X");
}
