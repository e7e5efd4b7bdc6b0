// The key assignment screen hosted in the real shell frame, driven by
// injected clicks and key presses: no bindings, adding past a screenful,
// assigning a key and taking it from another binding, clearing the
// selection, choosing a group and a command, and commands wrapping into a
// second column.
#include <gtest/gtest.h>

#include <string>

#include "cmnd.h"
#include "keys.h"
#include "widget_shell.h"

using widget_test::WidgetShell;
namespace wt = widget_test;

namespace {

struct KeysWind : WidgetShell {
    cmnd_class saved_cmnd;

    void SetUp() override
    {
        WidgetShell::SetUp();
        saved_cmnd = cmnd;
        cmnd = cmnd_class();
        keys_wind_now() = keys_wind_state();
        host([] { keys.keys_wind(); });
    }
    void TearDown() override
    {
        cmnd = saved_cmnd;
        keys_wind_now() = keys_wind_state();
        WidgetShell::TearDown();
    }

    static void bind(int key, int flags, const std::string& path)
    {
        keys.bindings.push_back({key, flags, cmnd.get_cmnd_by_name(path), 0});
    }
    // The button of the binding shown in row r.
    static void click_row(int r) { click_at(88, 689.0f - 20 * r); }
    static int selected() { return keys_wind_now().k_change; }
    static std::string command_of(int i) { return cmnd.paths.at(size_t(keys.bindings.at(size_t(i)).cmnd)); }
};

// Where the screen puts its columns: the middle one at 420, the commands
// from 632, 148 apart; boxes from y 685 down in steps of 15.
const float kGroupX = 438, kCommandX = 632, kTopY = 685;

}  // namespace

TEST_F(KeysWind, WithNoBindingsOnlyTheFrameworkOfTheScreenReacts)
{
    frame();
    click_row(0);
    click_at(405, 200);  // where a thumb or an arrow would be
    click_at(405, 692);
    EXPECT_EQ(selected(), -1);
    EXPECT_EQ(keys_wind_now().k_cen, 0);
    key(wt::usage_a, "a");
    frame();
    EXPECT_TRUE(keys.bindings.empty());
}

TEST_F(KeysWind, TheThirtyFifthBindingScrollsIntoTheLastRow)
{
    for (int i = 0; i < 34; ++i) bind(65 + i % 26, 0, "sim/operation/none");
    frame();
    EXPECT_EQ(keys_wind_now().k_cen, 0);
    click_at(512, 30);  // "Add New Key Assignment"
    ASSERT_EQ(keys.bindings.size(), 35u);
    EXPECT_EQ(keys_wind_now().k_cen, 1);
    const key_binding& added = keys.bindings.back();
    EXPECT_EQ(added.key, 0);
    EXPECT_EQ(added.flags, 0);
    EXPECT_EQ(command_of(34), "sim/operation/none");
    click_row(33);
    EXPECT_EQ(selected(), 34);
    // The scroll bar's upper arrow brings the first binding back.
    click_at(405, 694);
    EXPECT_EQ(keys_wind_now().k_cen, 0);
    click_row(0);
    EXPECT_EQ(selected(), 0);
}

TEST_F(KeysWind, AKeyPressedMovesItsCombinationToTheSelectedBinding)
{
    bind(65, 0, "sim/operation/none");
    bind(112, 1, "sim/operation/none");  // shift+F1
    bind(66, 0, "sim/operation/none");
    frame();
    click_row(2);
    ASSERT_EQ(selected(), 2);
    key(wt::usage_f1, "", plat_key_shift);
    frame();
    EXPECT_EQ(keys.bindings[2].key, 112);
    EXPECT_EQ(keys.bindings[2].flags, 1);
    EXPECT_EQ(keys.bindings[1].key, 0) << "a combination is bound once";
    EXPECT_EQ(keys.bindings[1].flags, 0);
    EXPECT_EQ(keys.bindings[0].key, 65);

    click_row(0);
    key(wt::usage_f1, "", plat_key_shift);
    frame();
    EXPECT_EQ(keys.bindings[0].key, 112);
    EXPECT_EQ(keys.bindings[0].flags, 1);
    EXPECT_EQ(keys.bindings[2].key, 0);
    // Plain F1 is another combination: it leaves shift+F1 where it is.
    click_row(1);
    key(wt::usage_f1);
    frame();
    EXPECT_EQ(keys.bindings[1].key, 112);
    EXPECT_EQ(keys.bindings[1].flags, 0);
    EXPECT_EQ(keys.bindings[0].flags, 1);
}

TEST_F(KeysWind, ASecondClickClearsTheSelectionAndHidesTheCommandColumns)
{
    cmnd.add_cmd("sim/view/back", "Look back");
    bind(65, 0, "sim/operation/none");
    frame();
    click_row(0);
    EXPECT_EQ(selected(), 0);
    click_row(0);
    EXPECT_EQ(selected(), -1);
    click_at(kGroupX, kTopY - 15 + 3);  // where "view/" was shown
    EXPECT_EQ(command_of(0), "sim/operation/none");
    key(wt::usage_a, "a");
    frame();
    EXPECT_EQ(keys.bindings[0].key, 65) << "no binding takes keys";
}

TEST_F(KeysWind, ChoosingAGroupBindsItsFirstCommandAndACommandBindsItself)
{
    cmnd.add_cmd("sim/view/forward", "Look ahead");
    cmnd.add_cmd("sim/view/back", "Look back");
    cmnd.add_cmd("sim/view/down", "Look down");
    bind(65, 0, "sim/operation/none");
    frame();
    click_row(0);
    // Groups under "sim/": operation/ (on), view/.
    click_at(kGroupX, kTopY - 15 + 3);
    EXPECT_EQ(command_of(0), "sim/view/back") << "the first command of the group";
    // Commands of sim/view/: back, down, forward.
    click_at(kCommandX, kTopY - 30 + 3);
    EXPECT_EQ(command_of(0), "sim/view/forward");
    click_at(kGroupX, kTopY + 3);
    EXPECT_EQ(command_of(0), "sim/operation/none");
}

TEST_F(KeysWind, MoreThanFortyFiveCommandsWrapIntoASecondColumn)
{
    for (int i = 0; i < 50; ++i) {
        const std::string n = (i < 10 ? "c0" : "c") + std::to_string(i);
        cmnd.add_cmd("sim/many/" + n, "command " + n);
    }
    bind(65, 0, "sim/many/c00");
    frame();
    click_row(0);
    const struct {
        float x, y;
        const char* path;
    } cases[] = {
        {kCommandX, kTopY - 44 * 15, "sim/many/c44"},  // the last of the first column, at y 25
        {kCommandX + 148, kTopY, "sim/many/c45"},
        {kCommandX + 148, kTopY - 4 * 15, "sim/many/c49"},
        {kCommandX, kTopY, "sim/many/c00"},
    };
    for (const auto& c : cases) {
        click_at(c.x, c.y + 3);
        EXPECT_EQ(command_of(0), c.path);
    }
}
