// The path and file pickers hosted in the real shell frame, driven by
// injected clicks and keys, with a fake zenity and a fake kdialog first on
// PATH giving the chooser's answers: awkward folder names taken whole,
// cancel, the field's shown part and edits, the buffer forms' cuts, and the
// wrong calls.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bk_globals.h"
#include "butn_fixture.h"
#include "butn_picker.h"
#include "test_support.h"
#include "widget_shell.h"

using sky_test::TempDir;
using widget_test::WidgetShell;

namespace {

// A chooser that records its arguments, prints the prepared answer and
// exits with the prepared status.
const char* const fake_chooser =
    "#!/bin/sh\n"
    "printf '%s\\n' \"${0##*/}\" \"$@\" > \"$SKY_FAKE_RECORD\"\n"
    "/bin/cat \"$SKY_FAKE_ANSWER\"\n"
    "exit \"${SKY_FAKE_STATUS:-0}\"\n";

// The fake choosers as the whole PATH while the fixture lives.
struct PickerShell : WidgetShell {
    TempDir dir;
    std::string old_path;

    void SetUp() override
    {
        WidgetShell::SetUp();
        const char* p = getenv("PATH");
        old_path = p ? p : "";
        mkdir((dir / "bin").c_str(), 0755);
        setenv("PATH", (dir / "bin").c_str(), 1);
        setenv("SKY_FAKE_RECORD", (dir / "record").c_str(), 1);
        setenv("SKY_FAKE_ANSWER", (dir / "answer").c_str(), 1);
        install("zenity");
    }
    void TearDown() override
    {
        setenv("PATH", old_path.c_str(), 1);
        unsetenv("SKY_FAKE_STATUS");
        WidgetShell::TearDown();
    }
    void install(const std::string& name)
    {
        const std::string file = dir / ("bin/" + name);
        sky_test::write_file(file, fake_chooser);
        chmod(file.c_str(), 0755);
    }
    void answer(const std::string& text, int status = 0)
    {
        sky_test::write_file(dir / "answer", text);
        setenv("SKY_FAKE_STATUS", std::to_string(status).c_str(), 1);
    }
    std::string record() { return sky_test::read_file(dir / "record"); }
};

// A picker at (300, 300): its folder button's active area is x 272..294,
// y 292..312.
const float PX = 300, PY = 300, BX = 283, BY = 302;

const char* const awkward[] = {"/data/My Sims", "/data/\"quoted\" 'sim'", "/data/a; touch pwned",
                               "/data/$(touch pwned2)", "/data/`id` & x"};

}  // namespace

// [SECTION] what the field shows
TEST(PickerDisplay, ShowsTheLastNameOrTheWholePathAndEditsKeepTheFolder)
{
    const struct {
        std::string path;
        int type;
        std::string shown, edited;  // edited: the path after "new" is typed
    } cases[] = {
        {"sim/operation/", 21, "sim/operation/", "new"},
        {"/a/b", 20, "/a/b", "new"},
        {"/Users/me/Projects/", 3, "Projects/", "/Users/me/new"},
        {"/Users/me/file.acf", 0, "file.acf", "/Users/me/new"},
        {"", 3, "", "new"},
        {"plain", 3, "plain", "new"},
        {"/", 3, "/", "new"},
        {"/top", 3, "top", "/new"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BTN_picker_display(c.path, c.type), c.shown) << c.path;
        EXPECT_EQ(BTN_picker_apply_edit(c.path, c.type, "new"), c.edited) << c.path;
    }
}

// [SECTION] the chooser
TEST_F(PickerShell, TheFolderButtonStoresTheChosenFolderWhole)
{
    std::string path = "/old/place", help;
    int got = -1;
    host([&] {
        got = BTN_select_path_stl(PX, PY, 999, 3, &path, 200, "Folder|{?pick a folder", 200, 0);
        help = stls[1802];
    });
    move(BX, BY);
    frame();
    EXPECT_EQ(help, "pick a folder");
    EXPECT_EQ(got, 0);
    for (const char* name : awkward) {
        answer(std::string(name) + "\n");
        click_at(BX, BY);
        EXPECT_EQ(got, 1) << name;
        EXPECT_EQ(path, name);
        EXPECT_EQ(help, "pick a folder");
    }
    EXPECT_NE(record().find("--directory"), std::string::npos);
    EXPECT_NE(record().find("Please pick an Aerodeck to update"), std::string::npos);
    EXPECT_FALSE(sky_test::path_exists("pwned"));
    EXPECT_FALSE(sky_test::path_exists("pwned2"));

    const std::string kept = path;
    answer("", 1);  // cancelled
    click_at(BX, BY);
    EXPECT_EQ(got, 0);
    EXPECT_EQ(path, kept);
    frame();
    EXPECT_EQ(got, 0) << "one choice, one report";

    // Without zenity kdialog answers.
    std::remove((dir / "bin/zenity").c_str());
    install("kdialog");
    answer("/srv/from kdialog\n");
    click_at(BX, BY);
    EXPECT_EQ(got, 1);
    EXPECT_EQ(path, "/srv/from kdialog");
    EXPECT_NE(record().find("--getexistingdirectory"), std::string::npos);

    // Beside the button nothing opens.
    answer("/srv/never\n");
    click_at(BX + 20, BY + 20);
    EXPECT_EQ(got, 0);
    EXPECT_EQ(path, "/srv/from kdialog");
}

TEST_F(PickerShell, TheBufferFormsCutAChosenPathToTheirSize)
{
    char buf[10] = "abc";
    char name[8] = "x.acf";
    std::string folder = "/base/dir/";
    int got_path = -1, got_file = -1;
    host([&] {
        got_path = BTN_select_path_chr(PX, PY, 998, 20, buf, sizeof(buf), "", 200, 0);
        got_file = BTN_select_file_chr(PX, PY - 100, 999, 3, name, &folder, sizeof(name), "", 200);
    });
    answer("/Volumes/Disk/Projects/and/some/more\n");
    click_at(BX, BY);
    EXPECT_EQ(got_path, 1);
    EXPECT_STREQ(buf, "/Volumes/");
    EXPECT_EQ(folder, "/base/dir/");

    answer("/Volumes/Disk/Projects\n");
    click_at(BX, BY - 100);
    EXPECT_EQ(got_file, 1);
    EXPECT_EQ(folder, "/Volumes/Disk/Projects");
    EXPECT_STREQ(name, "Project") << "the last name, cut to the buffer";
}

// [SECTION] edits
TEST_F(PickerShell, AnEditReplacesTheShownPart)
{
    const struct {
        int type;
        std::string path, want;
    } cases[] = {
        {21, "sim/operation/", "new"},
        {3, "/Users/me/Projects/", "/Users/me/new"},
    };
    // Each field at a place of its own: a field the editor served before
    // keeps its caret when it comes back.
    float y = 100;
    for (const auto& c : cases) {
        std::string path = c.path;
        y += 37;
        host([&] { BTN_select_path_stl(PX, y, 999, c.type, &path, 36, "", 200, 1); });
        BTN_unfocus_any();
        frame();
        type("new");  // the field took the focus by itself, its text selected
        frame();
        EXPECT_EQ(path, c.want) << c.path;
        host(nullptr);
        frame();
    }
    // A name typed into the file picker stays; its folder does not change.
    char name[40] = "a.acf";
    std::string folder = "/base/dir/x.acf";
    host([&] { BTN_select_file_chr(PX, 91, 999, 3, name, &folder, sizeof(name), "", 200); });
    BTN_unfocus_any();
    frame();
    type("boat");
    frame();
    EXPECT_STREQ(name, "boat");
    EXPECT_EQ(folder, "/base/dir/x.acf");
}

TEST_F(PickerShell, WrongWindowsAndFileTypesAreFatal)
{
    host(nullptr);
    sky_test::AlertRecorder alerts;
    std::string s;
    char buf[20] = "";
    const struct {
        int which, window, type;
        const char* alert;
    } cases[] = {
        {0, 997, 3, "Bad open_save arg to BTN_select_file_stl!"},
        {0, 999, 22, "Bad file_type arg to BTN_select_file_stl!"},
        {1, 1000, 3, "Bad open_save arg to BTN_select_file_chr!"},
        {1, 998, -1, "Bad file_type arg to BTN_select_file_chr!"},
        {2, 0, 3, "Bad open_save arg to BTN_select_file_chr!"},
        {2, 998, 30, "Bad file_type arg to BTN_select_file_chr!"},
    };
    for (const auto& c : cases) {
        alerts.clear();
        const auto call = [&] {
            if (c.which == 0) BTN_select_path_stl(PX, PY, c.window, c.type, &s, 20, "", 100, 0);
            if (c.which == 1) BTN_select_path_chr(PX, PY, c.window, c.type, buf, 20, "", 100, 0);
            if (c.which == 2) BTN_select_file_chr(PX, PY, c.window, c.type, buf, &s, 20, "", 100);
        };
        EXPECT_THROW(call(), sky_test::FatalAlert);
        ASSERT_EQ(alerts.count(), 1u);
        EXPECT_EQ(alerts.alerts()[0].lines[0], c.alert);
    }
}

// [SECTION] drawing
using PickerDraw = butn_test::WidgetGL;

TEST_F(PickerDraw, TheFolderButtonShowsItsSpriteLeftOfTheField)
{
    std::string path = "/a/b";
    hover(-100, -100);
    BTN_select_path_stl(PX, PY, 999, 3, &path, 36, "", 200, 0);
    // The sprite's texels 208..234 x 133..159 land on x 270..296, y 290..316.
    for (const int d : {4, 13, 20})
        EXPECT_TRUE(shows(int(PX) - 30 + d, int(PY) - 10 + d, 208 + d, 133 + d)) << d;
}
