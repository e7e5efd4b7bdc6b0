// The list with type-ahead search hosted in the real shell frame, driven by
// injected mouse, wheel and key events: rows around the scroll position,
// clicks and double clicks, the wheel, Up and Down, type-ahead and its
// restart, keys that follow their list across a Tab, the text field under
// the list, the slider; and, drawn directly, the type icons.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "bk_globals.h"
#include "butn_fixture.h"
#include "butn_list.h"
#include "widget_shell.h"

using widget_test::WidgetShell;
namespace wt = widget_test;

namespace {

// The caller's items, with the items whose text was asked for this frame.
struct model {
    std::vector<std::string> names;
    std::set<int> asked, asked2;  // items whose text, second text was asked for
    std::vector<int> types;
};

std::string item_text(int i, void* ref)
{
    model* m = static_cast<model*>(ref);
    m->asked.insert(i);
    return m->names.at(size_t(i));
}

std::string item_size(int i, void* ref)
{
    static_cast<model*>(ref)->asked2.insert(i);
    return std::to_string(i * 10) + " KB";
}

int item_type(int i, void* ref) { return static_cast<model*>(ref)->types.at(size_t(i)); }

std::vector<std::string> numbered(int n)
{
    std::vector<std::string> v;
    for (int i = 0; i < n; ++i) v.push_back("item " + std::to_string(i));
    return v;
}

// A default-sized list at (100, 400): rows 10 px apart around y 400, from
// y 290 to 510, x 100 to 390; the slider at x 406.
const float LX = 100, LY = 400;

struct ListShell : WidgetShell {
    model m;
    int scroll = 0, sel = 0, result = -1;
    std::string edit;
    bool with_edit = false;

    void SetUp() override
    {
        WidgetShell::SetUp();
        BTN_list_reset();
        m.names = {"alpha", "Bravo", "cabin", "Cedar", "delta", "echo", "Eagle", "foxtrot"};
        host([this] {
            m.asked.clear();
            m.asked2.clear();
            result = BTN_list_and_search(0, LX, LY, 0, 0, &scroll, &sel, 0, int(m.names.size()) - 1,
                                         with_edit ? &edit : nullptr, "Name", item_text, &m, item_size, &m,
                                         nullptr, nullptr);
        });
    }
    // The centre of row r.
    static float row_y(int r) { return LY - 10.0f * r; }
    int list_id() const { return BTN_focus_id(LX, LY); }
};

}  // namespace

// [SECTION] rows and the mouse
TEST_F(ListShell, RowsShowTheItemsAroundTheScrollPosition)
{
    const struct {
        int count, scroll;
        int lo, hi;  // items drawn
    } cases[] = {{5, 2, 0, 4}, {5, 0, 0, 4}, {40, 0, 0, 10}, {40, 15, 5, 25}, {40, 39, 29, 39}, {40, 60, 29, 39}};
    for (const auto& c : cases) {
        m.names = numbered(c.count);
        scroll = c.scroll;
        frame();
        ASSERT_FALSE(m.asked.empty());
        EXPECT_EQ(*m.asked.begin(), c.lo) << c.count << " items, scroll " << c.scroll;
        EXPECT_EQ(*m.asked.rbegin(), c.hi) << c.count << " items, scroll " << c.scroll;
        EXPECT_EQ(int(m.asked.size()), c.hi - c.lo + 1);
        EXPECT_EQ(m.asked2, m.asked) << "the second column on the same rows";
    }
}

TEST_F(ListShell, AClickSelectsItsRowAndASecondQuickClickReportsADoubleClick)
{
    m.names = numbered(40);
    scroll = 15;
    frame();
    click_at(200, row_y(3));
    EXPECT_EQ(sel, 18);
    EXPECT_EQ(result, 0) << "a single click only selects";
    click_at(200, row_y(3) + 4);  // within the same row, 0.02 s later
    EXPECT_EQ(sel, 18);
    EXPECT_EQ(result, 1);
    frames(20, 0.05);
    click_at(200, row_y(-2));
    EXPECT_EQ(sel, 13);
    EXPECT_EQ(result, 0) << "a second click a second later is a new click";
    click_at(LX + 300, row_y(0));  // beside the list
    EXPECT_EQ(sel, 13);
    // A click below the last item lands on the last.
    m.names = numbered(3);
    scroll = 0;
    frame();
    click_at(200, row_y(8));
    EXPECT_EQ(sel, 2);
}

TEST_F(ListShell, TheWheelScrollsOnlyOverTheRows)
{
    m.names = numbered(40);
    scroll = 20;
    frame();
    const struct {
        float x;
        int delta, scroll;
    } cases[] = {{200, 3, 17}, {200, -5, 22}, {406, 4, 22} /* over the slider */, {200, 40, 0}, {200, -99, 39}};
    for (const auto& c : cases) {
        move(c.x, LY);
        PLAT_inject_wheel(c.delta);
        frame();
        EXPECT_EQ(scroll, c.scroll) << c.x << " " << c.delta;
        mnw.wheel = 0;
    }
}

TEST_F(ListShell, TheSliderScrollsTheList)
{
    m.names = numbered(40);
    frame();
    click_at(406, 300);  // the rail below the thumb: ten items on
    EXPECT_EQ(scroll, 10);
    click_at(406, 520);  // the upper arrow
    EXPECT_EQ(scroll, 9);
    m.names = numbered(1);
    scroll = 0;
    click_at(406, 300);
    EXPECT_EQ(scroll, 0);
    BTN_list_geom g = BTN_list_layout(LX, LY, 0, 0);
    BTN_list_items one;
    one.first = one.last = 0;
    EXPECT_FALSE(BTN_list_logic(0, g, &scroll, &sel, one).slider.live) << "one item: no slider";
    one.last = 1;
    EXPECT_TRUE(BTN_list_logic(0, g, &scroll, &sel, one).slider.live);
}

// [SECTION] keys
TEST_F(ListShell, UpAndDownMoveTheSelectionAndScrollFollows)
{
    m.names = numbered(40);
    frame();
    click_at(200, row_y(9));
    EXPECT_EQ(sel, 9);
    EXPECT_EQ(focus_id, list_id());
    const struct {
        int usage, times, sel, scroll;
    } steps[] = {{wt::usage_down, 1, 10, 0}, {wt::usage_down, 1, 11, 1}, {wt::usage_down, 3, 14, 4},
                 {wt::usage_up, 14, 0, 4},   {wt::usage_up, 1, 0, 4}};
    for (const auto& s : steps) {
        for (int i = 0; i < s.times; ++i) key(s.usage);
        frame();
        EXPECT_EQ(sel, s.sel);
        EXPECT_EQ(scroll, s.scroll);
    }
    // Down on the last item: clamped back in the same frame.
    sel = scroll = 39;
    frame();
    key(wt::usage_down);
    frame();
    EXPECT_EQ(sel, 39);
    EXPECT_EQ(scroll, 39);
}

TEST_F(ListShell, TypeAheadFindsTheFirstItemByItsFirstLettersAndRestartsAfterASecond)
{
    frame();
    click_at(200, row_y(0));
    const struct {
        const char* letters;
        double pause;  // s before the letters
        int sel;
        const char* typed;
    } steps[] = {
        {"c", 0, 2, "c"},   {"e", 0.5, 3, "ce"},  // cabin, then Cedar in any case
        {"x", 0.5, 3, "cex"},                      // no match: nothing moves
        {"e", 1.5, 5, "e"},                        // a pause: echo
        {"a", 0.2, 6, "ea"},                       // Eagle
        {"zz", 2, 6, "zz"},
    };
    for (const auto& s : steps) {
        frames(1, s.pause);
        type(s.letters);
        frame();
        EXPECT_EQ(sel, s.sel) << s.letters;
        EXPECT_EQ(BTN_list_type_ahead(), s.typed) << s.letters;
    }
    // A match out of view is scrolled into the last row.
    m.names = numbered(40);
    m.names[35] = "Quebec";
    frames(1, 2);
    type("q");
    frame();
    EXPECT_EQ(sel, 35);
    EXPECT_EQ(scroll, 25);
}

TEST_F(WidgetShell, TypeAheadStartsAfreshWhenAnotherListTakesTheKeys)
{
    BTN_list_reset();
    model a, b;
    a.names = {"cedar", "echo"};
    b.names = {"alpha", "cello", "echo"};
    int sa = 0, ca = 0, sb = 0, cb = 0;
    host([&] {
        BTN_list_and_search(0, 100, 400, 0, 0, &sa, &ca, 0, 1, nullptr, "", item_text, &a, nullptr, nullptr,
                            nullptr, nullptr);
        BTN_list_and_search(1, 500, 400, 0, 0, &sb, &cb, 0, 2, nullptr, "", item_text, &b, nullptr, nullptr,
                            nullptr, nullptr);
    });
    frame();
    click_at(200, 400);
    type("c");
    frame();
    EXPECT_EQ(ca, 0);
    click_at(600, 400);  // the other list, within the second
    type("e");
    frame();
    EXPECT_EQ(BTN_list_type_ahead(), "e");
    EXPECT_EQ(cb, 2);
    EXPECT_EQ(ca, 0);
}

TEST_F(ListShell, KeysTypedForTheListApplyAfterATabMovesTheFocusOn)
{
    with_edit = true;
    m.names = numbered(40);
    frame();
    click_at(200, row_y(0));
    EXPECT_EQ(focus_id, list_id());
    key(wt::usage_down);
    key(wt::usage_down);
    key(wt::usage_tab);  // on to the text field in the same pump
    frame();
    EXPECT_EQ(sel, 2) << "the keys were typed for the list";
    EXPECT_EQ(focus_id, BTN_focus_id(LX + 35, LY - 131));
    type("ab");
    frame();
    EXPECT_EQ(edit, "ab");
    EXPECT_EQ(sel, 2);
}

TEST_F(ListShell, TheTextFieldTakesTheKeysWhenNothingHasTheFocus)
{
    with_edit = true;
    frame();
    type("hi");
    frame();
    EXPECT_EQ(edit, "hi");
    EXPECT_EQ(sel, 0);
    EXPECT_EQ(BTN_list_type_ahead(), "");
}

TEST_F(ListShell, AnEmptyListKeepsItsValuesAndShowsOnlyTheTextField)
{
    with_edit = true;
    m.names.clear();
    scroll = 4;
    sel = 7;
    frame();
    click_at(200, row_y(0));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(scroll, 4);
    EXPECT_EQ(sel, 7);
    EXPECT_TRUE(m.asked.empty());
    type("ok");
    frame();
    EXPECT_EQ(sel, 7) << "no item to find";
}

// [SECTION] drawing
namespace {

struct ListDraw : butn_test::WidgetGL {
    // The middle 8 x 8 pixels of the icon of row r of a list at (100, 400);
    // icons are 12 px high on rows 10 px apart, so their edges overlap.
    std::vector<gl_test::Pixel> icon_cell(int r) const
    {
        std::vector<gl_test::Pixel> px;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) px.push_back(gl().at(106 + x, 400 - 10 * r - 4 + y));
        return px;
    }
    static bool same(const std::vector<gl_test::Pixel>& a, const std::vector<gl_test::Pixel>& b)
    {
        for (size_t i = 0; i < a.size(); ++i)
            if (!gl_test::near(a[i], b[i].r, b[i].g, b[i].b, 2)) return false;
        return true;
    }
    void draw(model& m, bool icons)
    {
        gl().clear(0, 0, 0);
        BTN_list_geom g = BTN_list_layout(100, 400, 0, 0);
        BTN_list_items items;
        items.first = 0;
        items.last = int(m.types.size()) - 1;
        items.text = item_text;
        items.text_ref = &m;
        if (icons) {
            items.type = item_type;
            items.type_ref = &m;
        }
        BTN_list_state st;
        BTN_list_draw(g, 0, 99, items, st);
    }
};

}  // namespace

TEST_F(ListDraw, TypesWithAnIconDrawItAndOthersDrawNone)
{
    model m;
    m.names = {"", "", "", "", "", "", "", "", "", "", ""};
    m.types = {1, 2, 3, 0, 4, 21, 5, 9, 10, 11, 7};
    draw(m, false);
    std::vector<std::vector<gl_test::Pixel>> plain;
    for (int r = 0; r < 11; ++r) plain.push_back(icon_cell(r));
    draw(m, true);
    for (int r = 0; r < 11; ++r) {
        const bool has_icon = m.types[size_t(r)] != 2 && m.types[size_t(r)] != 0 && m.types[size_t(r)] != 21;
        EXPECT_EQ(!same(icon_cell(r), plain[size_t(r)]), has_icon) << "type " << m.types[size_t(r)];
    }
}
