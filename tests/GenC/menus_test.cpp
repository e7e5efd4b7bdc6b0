// The menu table: layout of menu-bar menus, items and submenus, the
// bounds checks, glyph numbers, menus files; and on a real context the
// clicks that open, pick and close menus, with the pop-up list's menu 1519
// handing its pick back.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "UTL_cmdline.h"
#include "bk_globals.h"
#include "bk_menus.h"
#include "butn_button.h"
#include "shell_fixture.h"
#include "test_support.h"

using shell_test::ShellFixture;

namespace {

// Tests the global menu table in two ways. The tests on this fixture call the table's functions
// directly and compare rectangles, texts, alerts and log lines. Those on MenuClicks build a small
// menu bar, inject mouse input and run frames, then read which menu is open and which codes
// reached the handler. Both start from a freshly cleared table, and a window height of 768 puts
// the top of the bar at y = 768, with y growing upwards; the expected positions depend on that.
struct Menus : ::testing::Test {
    void SetUp() override
    {
        MACIBM_clear_menus(1);
        mnw.window_h = 768;
        mnw._lang = 0;
    }
    void TearDown() override { mnw._lang = 0; }
    sky_test::LogCapture log;
};

// Left, bottom, right and top, in the order of the expected values; since y grows upwards, t is
// larger than b.
struct rect {
    int l, b, r, t;
};
rect title_rect(int m) { return {menu[m].l, menu[m].b, menu[m].r, menu[m].t}; }
rect item_rect(int m, int i)
{
    const item_struct& it = menu[m].items[size_t(i)];
    return {it.l, it.b, it.r, it.t};
}
bool operator==(const rect& a, const rect& b) { return a.l == b.l && a.b == b.b && a.r == b.r && a.t == b.t; }
// Lets a failed EXPECT_EQ print the four edges instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const rect& r)
{
    return os << "(" << r.l << ", " << r.b << ", " << r.r << ", " << r.t << ")";
}

}  // namespace

TEST_F(Menus, ClearMakesExactly1520EmptyMenus)
{
    // A wrong size and a leftover title show the difference: argument 0 leaves the size at 3,
    // argument 1 brings the table back to 1520 blank entries.
    menu.resize(3);
    menu[1].title = "x";
    MACIBM_clear_menus(0);
    EXPECT_EQ(menu.size(), 3u);
    MACIBM_clear_menus(1);
    ASSERT_EQ(menu.size(), 1520u);
    for (const menu_struct& m : menu) {
        EXPECT_EQ(m.parent, -1);
        EXPECT_TRUE(m.items.empty() && m.title.empty());
    }
}

TEST_F(Menus, MenuBarItemsAndSubmenusAreLaidOut)
{
    MACIBM_create_menu(0, 0, "File");
    MACIBM_create_menu(1, 0, "Plugins");
    MACIBM_create_menu(2, 0, "Edit");
    // The text "File" is 18 wide (see WidthsAndGlyphNumbers) and its title 48, so 30 is added
    // around it; the bar is 18 high, 768 down to 750.
    EXPECT_EQ(title_rect(0), (rect{0, 750, 48, 768}));
    EXPECT_EQ(title_rect(1).l, 48);
    EXPECT_EQ(title_rect(2).l, 48) << "Plugins does not move the next menu";
    MACIBM_create_menu(0, 0, "File");
    EXPECT_EQ(title_rect(0).l, 0) << "menu 0 starts the bar again";
    MACIBM_append_menu(0, 0, 1, "Open", 0);
    MACIBM_append_menu(0, 1, 2, "-", 0);
    MACIBM_append_menu(0, 2, 3, "Quit", 0);
    // Items hang from 2 below the bar: a text row is 12 high (748 to 736), the "-" separator only
    // 2 (736 to 734), and the rows share one width.
    EXPECT_EQ(item_rect(0, 0), (rect{0, 736, 59, 748}));
    EXPECT_EQ(item_rect(0, 1), (rect{0, 734, 59, 736}));
    EXPECT_EQ(item_rect(0, 2), (rect{0, 722, 59, 734}));
    // The second argument names the parent item as menu * 300 + item, so 1 is item 1 of menu 0,
    // and the submenu's title takes over that item's rectangle.
    MACIBM_create_menu(5, 1, "More");
    EXPECT_EQ(menu[5].parent, 0);
    EXPECT_EQ(title_rect(5), item_rect(0, 1));

    // Removing the first row moves the rest up by its 12: the separator goes from 734..736 to
    // 746..748.
    MACIBM_remove_menu_item(0, 0);
    ASSERT_EQ(menu[0].items.size(), 2u);
    EXPECT_EQ(item_rect(0, 0), (rect{0, 746, 59, 748}));
    EXPECT_EQ(item_rect(0, 1), (rect{0, 734, 59, 746}));
}

TEST_F(Menus, LengthsAndIndicesAreChecked)
{
    // A title one character over the limit is cut to 40, while an item text of 40 is refused with
    // an alert in the table below; 39 is the longest that fits.
    MACIBM_create_menu(3, 0, std::string(41, 'a'));
    EXPECT_EQ(menu[3].title.size(), 40u);
    // A negative menu or item index is ignored here without an alert, unlike the indices past the
    // end below.
    MACIBM_append_menu(-1, 0, 0, "x", 0);
    MACIBM_append_menu(3, -1, 0, "x", 0);
    EXPECT_TRUE(menu[3].items.empty());
    MACIBM_append_menu(3, 0, 0, std::string(39, 'b'), 0);
    EXPECT_EQ(menu[3].items.size(), 1u);

    struct row {
        // The call is wrapped so that it runs, and throws, inside EXPECT_THROW rather than while
        // the table is built.
        std::function<void()> call;
        const char* line1;
    };
    const row rows[] = {
        {[] { MACIBM_append_menu(3, 0, 0, std::string(40, 'b'), 0); }, "Menu name too long in append_menu!"},
        {[] { MACIBM_append_menu(1520, 0, 0, "x", 0); }, "Menu index out of range in append_menu!"},
        {[] { MACIBM_append_menu(3, 300, 0, "x", 0); }, "Item index out of range in append_menu!"},
        {[] { MACIBM_create_menu(1520, 0, "x"); }, "Menu index out of range in create_menu!"},
        {[] { MACIBM_create_menu(-2, 0, "x"); }, "Menu index out of range in create_menu!"},
        {[] { MACIBM_create_menu(4, 3 * 300 + 7, "x"); }, "Bad MACIBM_create_menu call!"},
        {[] { MACIBM_remove_menu_item(3, 300); }, "Item index out of range in append_menu!"},
        {[] { MACIBM_remove_menu_item(3, 5); }, "Bad MACIBM_remove_menu_item call!"},
        {[] { MACIBM_clear_menu(1520); }, "Bad MACIBM_clear_menu call!"},
        {[] { MACIBM_clear_items(-1); }, "Bad MACIBM_clear_items call!"},
    };
    for (const row& r : rows) {
        // A new recorder for each row keeps the count at one alert per call.
        sky_test::AlertRecorder alerts;
        EXPECT_THROW(r.call(), sky_test::FatalAlert) << r.line1;
        ASSERT_EQ(alerts.count(), 1u);
        EXPECT_EQ(alerts.alerts()[0].lines[0], r.line1);
    }
}

TEST_F(Menus, WidthsAndGlyphNumbers)
{
    EXPECT_FLOAT_EQ(menu_dx("File"), 18);
    EXPECT_FLOAT_EQ(menu_dx("%W{}\"~\x01"), 22);
    mnw._lang = 6;
    // Language 6 measures differently: six characters come to 48, or 8 each.
    EXPECT_FLOAT_EQ(menu_dx("abcdef"), 48);
    struct row {
        std::string in, out;
    };
    // Digits are read in groups of up to three, and each number n becomes two bytes, n / 127 + 1
    // and n % 127 + 1, so neither is ever zero. 300 gives 2 and 46, stored as 3 and 47; "1234"
    // splits into 123 and 4. Text starting with "-" or "=" stays as it is, and a later "-" ends
    // the conversion, so "9 -5" keeps only the 9.
    const row rows[] = {
        {"300 5", std::string("\x03\x2f\x01\x06", 4)},
        {"1234", std::string("\x01\x7c\x01\x05", 4)},
        {"-12 3", "-12 3"},
        {"=5", "=5"},
        {"", ""},
        {"  7  ", std::string("\x01\x08", 2)},
        {"-5 2", "-5 2"},
        {"9 -5", std::string("\x01\x0a", 2)},
    };
    for (const row& r : rows) {
        std::string s = r.in;
        char_string_to_int_string(&s);
        EXPECT_EQ(s, r.out) << "'" << r.in << "'";
    }
}

TEST_F(Menus, MenusFileFillsTheTableAndHostileLinesAreSkipped)
{
    sky_test::TempDir dir;
    std::filesystem::create_directories(dir / "menus/english");
    // After the header, each menu is a line with its parent code and title, then item lines with
    // code and text, closed by a lone "-". "11 -" is therefore a separator item and not the end.
    // Menus take table slots in file order, so "More" lands in slot 1 under item 1 of "File".
    sky_test::write_file(dir / "menus/english/main.txt",
                         "I\n1 version\n"
                         "0 File\n  10 Open\n11 -\n\t12 Quit  \n-\n"
                         "1 More\n20 Deeper\n-\n"
                         "0 " + std::string(50, 'T') + "\n30 " + std::string(45, 'x') + "\n31 ok\n-\n"
                         "999999 Orphan\n40 lost\n-\n");
    MACIBM_read_menus(dir.path(), "main.txt");
    EXPECT_EQ(menu[0].title, "File");
    ASSERT_EQ(menu[0].items.size(), 3u);
    EXPECT_EQ(menu[0].items[0].code, 10);
    // Blanks before the code are dropped, but those after the text are kept.
    EXPECT_EQ(menu[0].items[2].text, "Quit  ");
    EXPECT_EQ(menu[1].parent, 0);
    EXPECT_EQ(menu[1].items[0].text, "Deeper");
    EXPECT_EQ(menu[2].title.size(), 40u);
    // The item whose text is too long still holds its row, so "ok" stays at index 1.
    ASSERT_EQ(menu[2].items.size(), 2u);
    EXPECT_TRUE(menu[2].items[0].text.empty()) << "a text too long is skipped";
    EXPECT_EQ(menu[2].items[1].text, "ok");
    EXPECT_TRUE(menu[3].title.empty()) << "a submenu of a missing item is skipped";
    EXPECT_NE(log.text().find("does not fit the menu table"), std::string::npos);

    // A file that fails its header check is reported, not fatal.
    sky_test::write_file(dir / "menus/english/bad.txt", "X\n9 version\n0 File\n-\n");
    sky_test::AlertRecorder alerts;
    MACIBM_read_menus(dir.path(), "bad.txt");
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.alerts()[0].lines[0], "Cannot open file!");
    EXPECT_EQ(alerts.alerts()[0].type, t_alert);
    EXPECT_EQ(MACIBM_menus_folder(5), "menus/portugese/");
    EXPECT_EQ(MACIBM_menus_folder(7), "");
}

// ---- clicks on a real context ----
namespace {

std::vector<int> g_picked;
void record_pick(int code) { g_picked.push_back(code); }

struct MenuClicks : ShellFixture {
    void SetUp() override
    {
        // The base set-up clears the menu table and the handler, so both must be filled in after
        // it.
        ShellFixture::SetUp();
        frame();
        g_picked.clear();
        MACIBM_set_menu_handler(record_pick);
        MACIBM_create_menu(0, 0, "File");
        MACIBM_append_menu(0, 0, 101, "Open", 0);
        MACIBM_append_menu(0, 1, 102, "-", 0);
        MACIBM_append_menu(0, 2, 103, "=Heading", 0);
        MACIBM_append_menu(0, 3, 104, "Quit", 0);
        MACIBM_create_menu(1, 0, "Edit");
    }
};

}  // namespace

TEST_F(MenuClicks, TitlesOpenAndCloseItemsPickSeparatorsPassTheClickOn)
{
    click(20, 760);  // "File"
    frame();
    EXPECT_EQ(mnw.open_menu, 0);
    EXPECT_EQ(mnw.mouse_down, 0) << "the title took the click";
    // With a menu open, moving onto another title switches to it without a press.
    PLAT_inject_mouse_move(ShellFixture::px(60), ShellFixture::py(760));  // slide onto "Edit"
    frame();
    EXPECT_EQ(mnw.open_menu, 1);
    click(60, 760);
    frame();
    EXPECT_EQ(mnw.open_menu, -1) << "a click on the open title closes it";

    click(20, 760);
    frame();
    click(10, 742);  // "Open" (736..748)
    frame();
    EXPECT_EQ(g_picked, std::vector<int>{101});
    EXPECT_EQ(mnw.open_menu, -1);

    // From the bar down, "Open" covers 748 to 736, the separator 736 to 734 and the heading 734 to
    // 722, so these heights hit the two rows that cannot be picked. The menu closes, but no code
    // is sent.
    for (float y : {735.0f, 729.0f}) {  // the separator, the heading
        click(20, 760);
        frame();
        click(10, y);
        frame();
        EXPECT_EQ(mnw.open_menu, -1);
        EXPECT_EQ(mnw.mouse_down, 1) << "the click stays for the widgets";
    }
    EXPECT_EQ(g_picked.size(), 1u);
}

namespace {

int g_platform = 0;  // the pop-up list's value
int g_took = 0;      // frames in which the list took a pick

// Runs as the application's part of the frame; the list returns nonzero when it takes a pick,
// which is what g_took counts.
void platform_list()
{
    if (BTN_textlist(400, 300, &g_platform, "Mac-Windows-Linux", "Platform")) ++g_took;
}

}  // namespace

TEST_F(MenuClicks, PopUpListOpensAsMenu1519AndItsPickIsHandedBack)
{
    g_platform = 0;
    g_took = 0;
    MACIBM_set_app_update(platform_list);
    PLAT_inject_mouse_move(ShellFixture::px(500), ShellFixture::py(100));  // away from the bar
    frame();
    click(400, 302);  // the list's box
    frame();
    frame();
    ASSERT_EQ(mnw.open_menu, 1519);
    ASSERT_EQ(menu[1519].items.size(), 3u);
    // The code packs the list's position as y * 1024 + x: 300 * 1024 + 400 = 307600.
    EXPECT_EQ(active_popup_code, 300 * 1024 + 400);
    const item_struct& linux_row = menu[1519].items[2];
    // Aims at the middle of the third row, "Linux", 3 above its lower edge; its index 2 is the
    // value the list should receive.
    click((linux_row.l + linux_row.r) / 2.0f, linux_row.b + 3.0f);
    frame();
    EXPECT_EQ(g_platform, 2);
    EXPECT_EQ(g_took, 1);
    // The chosen row number stays after the hand-over; the two codes that tie it to a list are
    // what go back to 0.
    EXPECT_EQ(popup_menu_select, 2);
    EXPECT_EQ(select_popup_code, 0) << "the list took the pick in the same frame";
    EXPECT_EQ(active_popup_code, 0);
    EXPECT_EQ(mnw.open_menu, -1);
    EXPECT_TRUE(g_picked.empty()) << "pop-up picks never reach the menu handler";
}
