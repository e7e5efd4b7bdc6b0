// Buttons, check boxes, radio buttons and pop-up lists: hit boxes, widths,
// values, the item list, the hand-over of a pick through menu 1519 frame
// by frame, and the looks drawn on a real context.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bk_globals.h"
#include "butn.h"
#include "butn_button.h"
#include "butn_fixture.h"
#include "test_support.h"

using butn_test::WidgetGL;

namespace {

// The shell's handling of a mouse-down while a menu is open, as it runs
// before the frame draws: a pick in menu 1519 hands the item's index over,
// any other press only closes the menu.
void shell_click()
{
    if (!mnw.mouse_down || mnw.open_menu < 0) return;
    const menu_struct& m = menu[size_t(mnw.open_menu)];
    for (size_t i = 0; i < m.items.size(); ++i) {
        const item_struct& it = m.items[i];
        if (it.text.empty() || it.text[0] == '-' || it.text[0] == '=') continue;
        if (mnw.mouse_x < it.l || mnw.mouse_x > it.r || mnw.mouse_y < it.b || mnw.mouse_y > it.t) continue;
        popup_menu_select = int(i);
        select_popup_code = active_popup_code;
        active_popup_code = 0;
        mnw.open_menu = -1;
        mnw.mouse_down = 0;
        return;
    }
    mnw.open_menu = -1;
}

}  // namespace

// [SECTION] logic
TEST(butn_button, ButtonWidthComesFromTheWholeLabel)
{
    EXPECT_FLOAT_EQ(BTN_action_width(0, ""), 21);
    EXPECT_FLOAT_EQ(BTN_action_width(0, "OK"), 9 + 7 + 21);
    EXPECT_FLOAT_EQ(BTN_action_width(-5, "OK"), 37);
    EXPECT_FLOAT_EQ(BTN_action_width(80, "OK"), 80);
    // Separators and help count too.
    EXPECT_GT(BTN_action_width(0, "OK{?Go on"), BTN_action_width(0, "OK"));
}

TEST(butn_button, ListItemsSplitAtEveryDash)
{
    struct row {
        const char* items;
        std::vector<std::string> want;
    };
    const row rows[] = {
        {"Macintosh-Windows-Linux Generic x86-Linux Pentium 3-Linux Athlon XP",
         {"Macintosh", "Windows", "Linux Generic x86", "Linux Pentium 3", "Linux Athlon XP"}},
        {"-a", {"", "a"}},
        {"a--b", {"a", "", "b"}},
        {"a-", {"a", ""}},
        {"", {""}},
    };
    for (const row& r : rows) {
        std::vector<std::string> got;
        EXPECT_TRUE(BTN_textlist_items(r.items, "label", &got)) << r.items;
        EXPECT_EQ(got, r.want) << r.items;
    }
    std::string many;
    for (int i = 0; i < 299; ++i) many += "x-";
    std::vector<std::string> got;
    EXPECT_TRUE(BTN_textlist_items(many + "x", "", &got));
    EXPECT_EQ(got.size(), 300u);
}

TEST(butn_button, BadListsAreFatalAlertsWithTheListAndLabel)
{
    std::string too_many;
    for (int i = 0; i < 300; ++i) too_many += "x-";
    struct row {
        std::string items;
        const char* message;
    };
    const row rows[] = {{"a-b|c", "Found | char in text string!"}, {too_many, "BTN_text_list overflow!"}};
    for (const row& r : rows) {
        sky_test::AlertRecorder alerts;
        std::vector<std::string> got;
        try {
            BTN_textlist_items(r.items, "Platform", &got);
            ADD_FAILURE() << r.message << ": no alert";
        } catch (const sky_test::FatalAlert& a) {
            EXPECT_EQ(a.alert.lines[0], r.message);
            EXPECT_EQ(a.alert.lines[1], r.items);
            EXPECT_EQ(a.alert.lines[2], "");
            EXPECT_EQ(a.alert.lines[3], "Platform");
            EXPECT_EQ(a.alert.type, 2);
        }
    }
}

TEST(butn_button, PopupCodeIsThePositionInSinglePrecision)
{
    EXPECT_EQ(BTN_popup_code(100, 50), 50 * 1024 + 100);
    EXPECT_EQ(BTN_popup_code(100.7f, 50.2f), 51505);
    EXPECT_EQ(BTN_popup_code(0, 0), 0);
}

TEST(butn_button, PopupMenuPutsTheSelectedRowOnTheBox)
{
    mnw.window_h = 768;
    menu_struct m;
    m.items.resize(7);  // leftovers of a longer list go
    int sel = 1;
    BTN_build_popup_menu(300, 200, 40, {"a", "bb", "ccc"}, &sel, &m);
    EXPECT_EQ(sel, 1);
    EXPECT_EQ(m.parent, -1);
    EXPECT_EQ(m.l, 278);
    EXPECT_EQ(m.r, 324);
    EXPECT_EQ(m.b, 188);
    EXPECT_EQ(m.t, 224);
    ASSERT_EQ(m.items.size(), 3u);
    const int rows[3][2] = {{209, 221}, {197, 209}, {185, 197}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(m.items[i].b, rows[i][0]) << i;
        EXPECT_EQ(m.items[i].t, rows[i][1]) << i;
        EXPECT_EQ(m.items[i].l, 278);
        EXPECT_EQ(m.items[i].r, 324);
        EXPECT_EQ(m.items[i].flag, 0);
    }
    EXPECT_EQ(m.items[2].text, "ccc");
}

TEST(butn_button, PopupMenuThatLeavesTheWindowMovesOneRowPerFrame)
{
    mnw.window_h = 768;
    const std::vector<std::string> five = {"a", "b", "c", "d", "e"};
    menu_struct m;
    // Near the bottom: the last row starts below 0 until the box shows item 4.
    int sel = 0;
    std::vector<int> seen;
    for (int frame = 0; frame < 6; ++frame) {
        BTN_build_popup_menu(300, 10, 40, five, &sel, &m);
        seen.push_back(sel);
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 4, 4}));
    EXPECT_GE(m.items[4].b, 0);
    // Near the top: the first row reaches above the window.
    sel = 4;
    seen.clear();
    for (int frame = 0; frame < 6; ++frame) {
        BTN_build_popup_menu(300, 740, 40, five, &sel, &m);
        seen.push_back(sel);
    }
    EXPECT_EQ(seen, (std::vector<int>{3, 2, 1, 1, 1, 1}));
    EXPECT_LE(m.items[0].t, 768);
}

// [SECTION] widgets on a real context
using ButtonGL = WidgetGL;

TEST_F(ButtonGL, ButtonAnswersPressesInItsBoxWhileNoMenuIsOpen)
{
    struct row {
        float width;
        const char* label;
        float x, y;
        int down, open_menu;
        int hit;
    };
    const row rows[] = {
        {80, "Go", 160, 100, 1, -1, 1},   {80, "Go", 240, 110, 1, -1, 1},  {80, "Go", 200, 90, 1, -1, 1},
        {80, "Go", 240.5f, 100, 1, -1, 0}, {80, "Go", 200, 89.5f, 1, -1, 0}, {80, "Go", 200, 100, 0, -1, 0},
        {80, "Go", 200, 100, 1, 1519, 0}, {80, "Go", 200, 100, 1, 0, 0},
        {0, "", 189.5f, 100, 1, -1, 1},    {0, "", 210.5f, 100, 1, -1, 1},  {0, "", 210.6f, 100, 1, -1, 0},
        {0, "OK", 218.5f, 100, 1, -1, 1},  {0, "OK", 218.6f, 100, 1, -1, 0},
    };
    for (const row& r : rows) {
        hover(r.x, r.y);
        mnw.mouse_down = r.down;
        mnw.open_menu = r.open_menu;
        EXPECT_EQ(BTN_action(200, 100, r.width, 0, 0, r.label, "-"), r.hit)
            << r.label << " " << r.width << " at " << r.x << "," << r.y << " menu " << r.open_menu;
        EXPECT_EQ(stls[1802], "") << "buttons leave no help";
    }
}

TEST_F(ButtonGL, ClickReturnsOneOnTheFrameOfThePressOnly)
{
    int box = 0, radio = 1;
    struct frame {
        float x, y;
        int down, held;
        int button, check, choose;
    };
    // Button at (200, 100), check box at (400, 100), radio (value 3) at (600, 100).
    const frame frames[] = {
        {200, 100, 0, 0, 0, 0, 0},  // hover
        {200, 100, 1, 1, 1, 0, 0},  // press
        {200, 100, 0, 1, 0, 0, 0},  // held
        {200, 100, 0, 0, 0, 0, 0},  // released
        {400, 104, 1, 1, 0, 1, 0},
        {400, 104, 0, 1, 0, 0, 0},
        {600, 104, 1, 1, 0, 0, 1},
        {600, 104, 0, 1, 0, 0, 0},
    };
    int n = 0;
    for (const frame& f : frames) {
        hover(f.x, f.y);
        mnw.mouse_down = f.down;
        mnw.mouse_held = f.held;
        EXPECT_EQ(BTN_action(200, 100, 80, 0, 0, "Go", "-"), f.button) << "frame " << n;
        EXPECT_EQ(BTN_bool(400, 100, &box, "Tick", 0), f.check) << "frame " << n;
        EXPECT_EQ(BTN_is_int(600, 100, &radio, 3, "Three"), f.choose) << "frame " << n;
        ++n;
    }
    EXPECT_EQ(box, 1);
    EXPECT_EQ(radio, 3);
}

TEST_F(ButtonGL, ButtonLooksNormalHoveredAndPressed)
{
    // A sample of the bar away from the label: the left cap and the middle.
    const int xs[2] = {300 - 60 + 3, 300 - 60 + 15};
    auto expect_look = [&](int t_bar, const char* look) {
        for (int x : xs)
            for (int dy : {-10, 0, 9})
                EXPECT_TRUE(shows(x, 300 + dy, 304 + (x < 250 ? 3 : 15), t_bar + 13 + dy)) << look << " " << x;
    };
    BTN_action(300, 300, 120, 0, 0, "Go", "-");
    expect_look(486, "normal");
    const auto normal = gl().area(230, 280, 140, 40);

    gl().clear(0, 0, 0);
    hover(300, 300);
    EXPECT_EQ(BTN_action(300, 300, 120, 0, 0, "Go", "-"), 0);
    const auto hovered = gl().area(230, 280, 140, 40);
    bool same = true;
    for (size_t i = 0; i < normal.size(); ++i)
        same = same && normal[i].r == hovered[i].r && normal[i].g == hovered[i].g && normal[i].b == hovered[i].b;
    EXPECT_TRUE(same) << "hovering shows the normal look";

    gl().clear(0, 0, 0);
    hover(-1000, -1000);
    BTN_action(300, 300, 120, 1, 0, "Go", "-");
    expect_look(459, "on");
    EXPECT_FALSE(gl_test::near(texel(307, 499), texel(307, 472).r, texel(307, 472).g, texel(307, 472).b, 3));
}

TEST_F(ButtonGL, PressWithModeShowsThePressedLookBeforeReturning)
{
    // Mode 1 draws the button down and swaps at once; the front buffer then
    // holds the pressed look.
    glReadBuffer(GL_FRONT);
    const gl_test::Pixel before = gl().at(300 - 60 + 15, 300);
    press(300, 300);
    EXPECT_EQ(BTN_action(300, 300, 120, 0, 1, "Go", "-"), 1);
    const gl_test::Pixel after = gl().at(300 - 60 + 15, 300);
    glReadBuffer(GL_BACK);
    const gl_test::Pixel down = texel(304 + 15, 459 + 13);
    EXPECT_TRUE(gl_test::near(after, down.r, down.g, down.b, 3)) << after << " before " << before;

    // Mode 0 answers the press with the normal look left in place.
    gl().clear(0, 0, 0);
    EXPECT_EQ(BTN_action(300, 300, 120, 0, 0, "Go", "-"), 1);
    EXPECT_TRUE(shows(300 - 60 + 15, 300, 304 + 15, 486 + 13));
}

TEST_F(ButtonGL, CheckBoxFlipsItsValueAndShowsTheOldOne)
{
    struct row {
        int before;
        float x, y;
        int down, open_menu;
        int result, after;
    };
    const row rows[] = {
        {5, 400, 100, 1, -1, 1, 0},   {0, 400, 100, 1, -1, 1, 1},  {0, 392, 96, 1, -1, 1, 1},
        {0, 408, 112, 1, -1, 1, 1},   {0, 408.5f, 104, 1, -1, 0, 0}, {0, 400, 95.5f, 1, -1, 0, 0},
        {0, 400, 100, 0, -1, 0, 0},   {0, 400, 100, 1, 1519, 0, 0},
    };
    for (const row& r : rows) {
        int v = r.before;
        hover(r.x, r.y);
        mnw.mouse_down = r.down;
        mnw.open_menu = r.open_menu;
        EXPECT_EQ(BTN_bool(400, 100, &v, "Tick", 0), r.result) << r.before << " at " << r.x << "," << r.y;
        EXPECT_EQ(v, r.after) << r.before << " at " << r.x << "," << r.y;
    }
    // The frame of the click still shows the old value's mark.
    gl().clear(0, 0, 0);
    mnw.open_menu = -1;
    int v = 5;
    press(400, 100);
    BTN_bool(400, 100, &v, "", 0);
    EXPECT_TRUE(shows(400, 103, 148, 206));
    gl().clear(0, 0, 0);
    BTN_bool(400, 100, &v, "", 0);
    EXPECT_TRUE(shows(400, 103, 148, 187));
}

TEST_F(ButtonGL, CheckBoxLooksForEachStyle)
{
    struct row {
        int style, value;
        int s, t;  // sheet centre that shows at the box's centre
    };
    const row rows[] = {{0, 0, 148, 187}, {0, 1, 148, 206}, {1, 0, 92, 132}, {1, 1, 92, 151}, {7, 1, 92, 151}};
    for (const row& r : rows) {
        gl().clear(0, 0, 0);
        int v = r.value;
        BTN_bool(300, 200, &v, "", r.style);
        for (int d : {-6, 0, 5}) EXPECT_TRUE(shows(300 + d, 203 + d, r.s + d, r.t + d)) << r.style << "/" << r.value;
    }
}

TEST_F(ButtonGL, CheckBoxLeavesItsHelpWhileTheMouseIsOverIt)
{
    hover(400, 100);
    int on = 1;
    BTN_bool(400, 100, &on, "Tick|on{?Ticks the box", 0);
    EXPECT_EQ(stls[1802], "Ticks the box");
    stls[1802].clear();
    hover(420, 100);
    int v = 0;
    BTN_bool(400, 100, &v, "Tick{?Ticks the box", 0);
    EXPECT_EQ(stls[1802], "");
}

TEST_F(ButtonGL, WrappersPassTheirValuesThroughTheCheckBox)
{
    press(400, 100);
    bool b = true;
    EXPECT_EQ(BTN_xbol(400, 100, &b, ""), 1);
    EXPECT_FALSE(b);
    char c = -3;
    EXPECT_EQ(BTN_xchr(400, 100, &c, ""), 1);
    EXPECT_EQ(c, 0);
    EXPECT_EQ(BTN_xchr(400, 100, &c, ""), 1);
    EXPECT_EQ(c, 1);
    unsigned char u = 200;
    EXPECT_EQ(BTN_xbyt(400, 100, &u, ""), 1);
    EXPECT_EQ(u, 0);

    struct row {
        int var, value, down;
        int result, after;
    };
    const row rows[] = {{2, 2, 1, 1, 2}, {1, 2, 1, 1, 2}, {1, 2, 0, 0, 1}, {2, 2, 0, 0, 2}};
    for (const row& r : rows) {
        int var = r.var;
        hover(400, 100);
        mnw.mouse_down = r.down;
        EXPECT_EQ(BTN_is_int(400, 100, &var, r.value, "Radio"), r.result) << r.var << " " << r.value;
        EXPECT_EQ(var, r.after) << r.var << " " << r.value;
    }
}

// [SECTION] pop-up list hand-over
using ListGL = WidgetGL;

TEST_F(ListGL, SelectionIsClampedIntoTheList)
{
    int sel = 7;
    EXPECT_EQ(BTN_textlist(300, 300, &sel, "a-b-c", ""), 0);
    EXPECT_EQ(sel, 2);
    sel = -1;
    BTN_textlist(300, 300, &sel, "a-b-c", "");
    EXPECT_EQ(sel, 0);
    sel = 3;
    BTN_textlist(300, 300, &sel, "", "");
    EXPECT_EQ(sel, 0);
}

TEST_F(ListGL, PickIsHandedBackThroughMenu1519)
{
    const float x = 300, y = 300;
    const int code = BTN_popup_code(x, y);
    int sel = 1;
    // One frame: the shell's click handling, then the screen's widgets.
    auto frame = [&](float mx, float my, int down) {
        hover(mx, my);
        mnw.mouse_down = down;
        shell_click();
        const int button = BTN_action(100, 100, 80, 0, 0, "Go", "-");
        const int picked = BTN_textlist(x, y, &sel, "Mac-Windows-Linux", "Platform{?Pick one");
        return std::make_pair(button, picked);
    };

    // Frame A: a press on the box opens the list as menu 1519.
    EXPECT_EQ(frame(x + 10, y + 3, 1).second, 0);
    EXPECT_EQ(active_popup_code, code);
    EXPECT_EQ(mnw.open_menu, 1519);
    ASSERT_EQ(menu[1519].items.size(), 3u);
    EXPECT_EQ(menu[1519].items[1].b, int(y) - 3);  // the selected row on the box
    EXPECT_EQ(menu[1519].items[1].t, int(y) + 9);
    EXPECT_EQ(menu[1519].items[0].text, "Mac");

    // While it is open buttons ignore presses; the list stays open.
    EXPECT_EQ(frame(100, 100, 0).first, 0);
    EXPECT_EQ(mnw.open_menu, 1519);
    // A press elsewhere only closes the menu for a moment: the list opens it
    // again in the same frame.
    EXPECT_EQ(frame(700, 600, 1), std::make_pair(0, 0));
    EXPECT_EQ(mnw.open_menu, 1519);
    EXPECT_EQ(active_popup_code, code);

    // Frame B: a press on the row of item 2 picks it.
    const item_struct& linux_row = menu[1519].items[2];
    const auto b = frame(x, float(linux_row.b + 2), 1);
    EXPECT_EQ(b, std::make_pair(0, 1));
    EXPECT_EQ(sel, 2);
    EXPECT_EQ(select_popup_code, 0);
    EXPECT_EQ(active_popup_code, 0);
    EXPECT_EQ(mnw.open_menu, -1);
    // The next frame has nothing to hand over.
    EXPECT_EQ(frame(0, 0, 0).second, 0);

    // Picking the item already selected still answers 1.
    frame(x + 10, y + 3, 1);
    EXPECT_EQ(frame(x, float(menu[1519].items[2].b + 2), 1).second, 1);
    EXPECT_EQ(sel, 2);
}

TEST_F(ListGL, AnotherListTakesThePopupAndAWindowSwitchForgetsIt)
{
    int first = 0, second = 0;
    press(310, 303);
    BTN_textlist(300, 300, &first, "a-b", "");
    BTN_textlist(300, 200, &second, "c-d", "");
    EXPECT_EQ(active_popup_code, BTN_popup_code(300, 300));

    press(310, 203);
    mnw.open_menu = -1;
    BTN_textlist(300, 300, &first, "a-b", "");
    BTN_textlist(300, 200, &second, "c-d", "");
    EXPECT_EQ(active_popup_code, BTN_popup_code(300, 200));
    EXPECT_EQ(menu[1519].items[0].text, "c");

    // The window closes with the list open, or a pick waiting; when it
    // opens again the list is closed and takes nothing.
    select_popup_code = BTN_popup_code(300, 300);
    popup_menu_select = 1;
    BTN_popup_reset();
    mnw.open_menu = -1;
    hover(0, 0);
    EXPECT_EQ(BTN_textlist(300, 300, &first, "a-b", ""), 0);
    EXPECT_EQ(BTN_textlist(300, 200, &second, "c-d", ""), 0);
    EXPECT_EQ(mnw.open_menu, -1);
    EXPECT_EQ(first, 0);
}

TEST_F(ListGL, PickBeyondTheItemsShowsEmptyThenClamps)
{
    int sel = 0;
    select_popup_code = BTN_popup_code(300, 300);
    popup_menu_select = 9;
    EXPECT_EQ(BTN_textlist(300, 300, &sel, "a-b-c", ""), 1);
    EXPECT_EQ(sel, 9);
    EXPECT_EQ(BTN_textlist(300, 300, &sel, "a-b-c", ""), 0);
    EXPECT_EQ(sel, 2);
}

TEST_F(ListGL, ListAtTheWindowCornerNeverOpensByItself)
{
    int sel = 0;
    hover(0, 0);
    EXPECT_EQ(BTN_textlist(0, 0, &sel, "a-b", ""), 0);
    EXPECT_EQ(mnw.open_menu, -1);
}

TEST_F(ListGL, ListLeavesItsHelpOverItsBoxAndDrawsItsBox)
{
    int sel = 0;
    hover(300, 303);
    BTN_textlist(300, 300, &sel, "a-b", "Platform{?Pick one");
    EXPECT_EQ(stls[1802], "Pick one");
    // The box is bar type 10 around the widest item, centred on x + 10.
    const int W = 2 * int(std::round((std::max(OGL_text_width("a"), OGL_text_width("b")) + 28) / 2.0)) + 4;
    const int left = 310 - W / 2;
    EXPECT_TRUE(shows(left + 3, 305, 357 + 3, 488 + 12));
    EXPECT_TRUE(shows(left + W - 3, 305, 357 + 68 - 3, 488 + 12));
}
