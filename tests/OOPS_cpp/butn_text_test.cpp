// The single-line text field on a real GL context, driven frame by frame
// through the focus dispatcher as the shell drives it.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "../OGL/gl_test_context.h"
#include "butn_text.h"
#include "butn_text_test_frame.h"
#include "colr.h"
#include "oglp.h"
#include "test_support.h"

using namespace butn_test;

namespace {

const float AX = 100, AY = 300, BX = 100, BY = 200, W = 200;

class TextField : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gl.ok()) << gl.error();
        reset_input();
        // The shared editor last served a field no test uses.
        std::string other = "x";
        BTN_enterstring(900, 20, &other, 10, "", 50, 1);
        reset_input();
    }
    void TearDown() override { reset_input(); }

    // One frame that draws fields A then B (B only when given).
    std::pair<int, int> draw(std::string* a, std::string* b = nullptr, int max_len = 65, int auto_focus = 0)
    {
        int ra = a ? BTN_enterstring(AX, AY, a, max_len, "-proxy host", W, auto_focus) : 0;
        int rb = b ? BTN_enterstring(BX, BY, b, max_len, "-proxy port", W, auto_focus) : 0;
        return {ra, rb};
    }

    gl_test::Context gl{1024, 768};
};

// x of the middle of character i of text drawn at x0.
float char_middle(float x0, const std::string& text, size_t i)
{
    return x0 + OGL_text_width(text.substr(0, i)) + OGL_char_adv[(unsigned char)text[i]] / 2.0f;
}

}  // namespace

// The field's measuring callbacks over the interface font's width table.
TEST(TextFieldCallbacks, FitMeasureAndWordBreak)
{
    const std::string t = "Wil l";
    const char* b = t.data();
    const float w = OGL_char_adv[size_t('W')], i = OGL_char_adv[size_t('i')], l = OGL_char_adv[size_t('l')];
    ASSERT_GT(i, 0);
    EXPECT_EQ(OGLE_cbs.MeasureString(nullptr, b, b + 3), w + i + l);
    const char* no_glyph = "\x01";
    EXPECT_EQ(OGLE_cbs.MeasureString(nullptr, no_glyph, no_glyph + 1), 0);  // no glyph: no width
    struct Case {
        float width;
        int fwd, rev;
    } cases[] = {
        {0, 0, 1},            // nothing fits forward; backwards the last one always counts
        {-3, 0, 1},
        {1, 1, 1},            // the character that crosses the width is counted
        {w, 1, -1},           // reaching it exactly counts too
        {w + 0.5f, 2, -1},
        {1000, 5, 5},         // all taken
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OGLE_cbs.FitStringFwd(nullptr, b, b + t.size(), c.width), c.fwd) << c.width;
        if (c.rev >= 0) {
            EXPECT_EQ(OGLE_cbs.FitStringRev(nullptr, b, b + t.size(), c.width), c.rev) << c.width;
        }
    }
    EXPECT_EQ(OGLE_cbs.FitStringFwd(nullptr, b, b, 50), 0);
    EXPECT_EQ(OGLE_cbs.FitStringRev(nullptr, b, b, 50), 0);
    const std::string words = "  ab\tcd";
    EXPECT_EQ(OGLE_cbs.WordBreak(nullptr, words.data(), words.data() + words.size()), words.data() + 4);
    EXPECT_EQ(OGLE_cbs.WordBreak(nullptr, words.data() + 4, words.data() + words.size()),
              words.data() + words.size());
    EXPECT_EQ(OGLE_cbs.GetLineHeight(nullptr), 11.0f);
}

TEST_F(TextField, TabSelectsAllAndTheFirstKeyReplacesIt)
{
    std::string a = "proxy.example", b = "8080";
    draw(&a, &b);
    EXPECT_EQ(key(0, vk_tab), 1);  // focuses the first field drawn
    frame();
    EXPECT_EQ(draw(&a, &b), std::make_pair(0, 0));
    EXPECT_EQ(key('h'), 1);
    frame();
    EXPECT_EQ(draw(&a, &b), std::make_pair(1, 0));
    EXPECT_EQ(a, "h");
    EXPECT_EQ(key('i'), 1);
    frame();
    draw(&a, &b);
    EXPECT_EQ(a, "hi");

    key(0, vk_tab);  // on to B: all of B selected
    frame();
    draw(&a, &b);
    type("3128");
    frame();
    EXPECT_EQ(draw(&a, &b), std::make_pair(0, 1));
    EXPECT_EQ(b, "3128");
    EXPECT_EQ(a, "hi");
}

TEST_F(TextField, AClickPlacesTheCaretAfterTheCharacterUnderIt)
{
    std::string a = "hello";
    draw(&a);
    frame(char_middle(AX, a, 1), AY + 4, true);  // on the 'e'
    EXPECT_EQ(draw(&a).first, 0);
    EXPECT_EQ(focus_id, BTN_focus_id(AX, AY));
    key('X');
    frame();
    EXPECT_EQ(draw(&a).first, 1);
    EXPECT_EQ(a, "heXllo");  // nothing was selected
}

TEST_F(TextField, AFullFieldLosesTheCharacterAtItsEnd)
{
    std::string a = "abcde";
    draw(&a, nullptr, 5);
    key(0, vk_tab);
    frame();
    draw(&a, nullptr, 5);
    key(0x1D, vk_right);  // caret after the selection: the end
    key('f');
    frame();
    EXPECT_EQ(draw(&a, nullptr, 5).first, 1);
    EXPECT_EQ(a, "abcde");
    key(0x1E, vk_up);  // one line: up goes to the start
    key(8, vk_back);
    frame();
    EXPECT_EQ(draw(&a, nullptr, 5).first, 0);
    EXPECT_EQ(a, "abcde");
    key('Z');
    frame();
    EXPECT_EQ(draw(&a, nullptr, 5).first, 1);
    EXPECT_EQ(a, "Zabcd");
}

TEST_F(TextField, KeysWithoutACommandChangeNothing)
{
    struct Key {
        int ch, vkey, consumed;
    } keys[] = {
        {1, vk_home, 1},    {4, vk_end, 1},     {11, 33, 1},        {12, 34, 1},
        {127, vk_delete, 1},                                          // forward Delete
        {0, vk_left, 1},                                              // an arrow with option: character 0
        {13, vk_return, 0}, {27, vk_escape, 0},                       // the shell's keys
        {0, 'A', 0},                                                  // command-A: class other
    };
    std::string a = "abc";
    draw(&a);
    frame(char_middle(AX, a, 1), AY + 4, true);
    draw(&a);
    for (const Key& k : keys) {
        EXPECT_EQ(key(k.ch, k.vkey), k.consumed) << k.ch << "/" << k.vkey;
        frame();
        EXPECT_EQ(draw(&a).first, 0) << k.ch << "/" << k.vkey;
        EXPECT_EQ(a, "abc");
    }
    key('-');
    frame();
    draw(&a);
    EXPECT_EQ(a, "ab-c");  // the caret stayed where the click put it
}

TEST_F(TextField, KeysForAFieldThatLostTheFocusAreDropped)
{
    // A's string lives on the heap so the sanitizer sees any use after it
    // is gone; B is drawn first so the shared editor serves B by the time
    // A's late keys are read.
    auto a = std::make_unique<std::string>(std::string(40, 'a'));
    std::string b = "bb";
    auto draw_ba = [&]() {
        int rb = BTN_enterstring(BX, BY, &b, 65, "", W, 0);
        int ra = a ? BTN_enterstring(AX, AY, a.get(), 65, "", W, 0) : 0;
        return std::make_pair(ra, rb);
    };
    draw_ba();
    frame(AX + W - 1, AY + 4, true);  // caret far past B's end
    draw_ba();
    EXPECT_EQ(focus_id, BTN_focus_id(AX, AY));
    key('q');          // queued for A...
    key(0, vk_tab);    // ...then the focus wraps to B in the same pump
    frame();
    EXPECT_EQ(draw_ba(), std::make_pair(0, 0));
    EXPECT_EQ(*a, std::string(40, 'a'));
    EXPECT_EQ(b, "bb");

    // A is focused again, gets keys, then its window goes away: the keys
    // typed for it are dropped without touching the freed string.
    key(0, vk_tab);
    frame();
    draw_ba();
    key('z');
    key(0, vk_tab);
    a.reset();
    frame();
    EXPECT_EQ(draw_ba(), std::make_pair(0, 0));
    EXPECT_EQ(b, "bb");
    key('y');  // B keeps working
    frame();
    EXPECT_EQ(draw_ba().second, 1);
    EXPECT_EQ(b, "y");
}

TEST_F(TextField, TheFirstAutoFocusFieldDrawnTakesTheFocus)
{
    std::string a = "one", b = "two";
    draw(&a, &b, 65, 1);
    EXPECT_EQ(focus_id, BTN_focus_id(AX, AY));
    BTN_unfocus_any();
    frame();
    BTN_window_has_focus();  // a window control holds the keyboard: nobody grabs
    draw(&a, &b, 65, 1);
    EXPECT_EQ(focus_id, 0);
}

TEST_F(TextField, ALongTextStaysOnOneLine)
{
    // Far wider than the field plus its 1024 px margin.
    std::string a;
    for (int i = 0; i < 120; i++) a += "word ";
    ASSERT_GT(OGL_text_width(a), W + 1024);
    const std::string original = a;
    draw(&a, nullptr, 1000);
    key(0, vk_tab);
    frame();
    draw(&a, nullptr, 1000);
    key(0x1D, vk_right);  // to the end
    key(0x1E, vk_up);     // one line: the very start
    key('X');
    frame();
    EXPECT_EQ(draw(&a, nullptr, 1000).first, 1);
    EXPECT_EQ(a, "X" + original);
}

TEST_F(TextField, UnfocusedTextIsClippedToTheField)
{
    // An opaque white sheet: every glyph and frame piece lights its quad.
    gl_test::make_texture(388, 512, 512, std::vector<unsigned char>(512 * 512 * 4, 255));
    for (float& c : colr.colours[45]) c = 1;  // the field's text colour
    std::string a(200, 'm');
    auto lit_right_of_field = [&]() {
        int lit = 0;
        for (const gl_test::Pixel& p : gl.area((int)(AX + W + 8), (int)AY - 3, 300, 11))
            if (p.r || p.g || p.b) lit++;
        return lit;
    };
    OGL_string(45, AX, AY, a, 9999, charset_UI_diff_space, 0);
    ASSERT_GT(lit_right_of_field(), 0);  // unclipped, the text runs on
    gl.clear(0, 0, 0);
    frame();
    draw(&a);
    EXPECT_EQ(lit_right_of_field(), 0);
}

TEST_F(TextField, BufferFormHoldsAtMost499Characters)
{
    sky_test::AlertRecorder alerts;
    char buf[501];
    std::string s499(499, 'k');
    std::memcpy(buf, s499.c_str(), 500);
    frame();
    EXPECT_EQ(BTN_enterstring(AX, AY, buf, 600, "", W, 0), 0);
    EXPECT_EQ(std::string(buf), s499);

    // Typing into the full buffer (max_len above it) is cut back to 499.
    key(0, vk_tab);
    frame();
    BTN_enterstring(AX, AY, buf, 600, "", W, 0);
    key(0x1D, vk_right);
    key('!');
    frame();
    EXPECT_EQ(BTN_enterstring(AX, AY, buf, 600, "", W, 0), 1);
    EXPECT_EQ(std::string(buf), s499);
    EXPECT_EQ(alerts.count(), 0u);

    // An empty result stores the terminator alone.
    key(0, vk_tab);  // one field: stays focused
    frame();
    BTN_enterstring(AX, AY, buf, 600, "", W, 0);
    std::memset(buf, 'q', 3);
    buf[3] = 0;
    frame();
    BTN_enterstring(AX, AY, buf, 600, "", W, 0);
    key(0x1E, vk_up);
    key(0x1D, vk_right, kDown | kShift);
    key(0x1D, vk_right, kDown | kShift);
    key(0x1D, vk_right, kDown | kShift);
    key(8, vk_back);
    frame();
    EXPECT_EQ(BTN_enterstring(AX, AY, buf, 600, "", W, 0), 1);
    EXPECT_EQ(buf[0], 0);

    // A buffer without a terminator in its 500 bytes is 500 characters.
    std::memset(buf, 'z', 500);
    buf[500] = 0;
    reset_input();
    EXPECT_THROW(BTN_enterstring(AX, AY, buf, 600, "", W, 0), sky_test::FatalAlert);
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.alerts()[0].lines[0], "String too long!");
    EXPECT_EQ(alerts.alerts()[0].lines[1], std::string(500, 'z'));
}
