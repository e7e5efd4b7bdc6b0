// The file browser: its logic (start folders, the folder above, the
// folder levels of the pop-up, the saved name, the listing's length limit)
// and the modal dialog in both windows driven by a scripted user through
// injected clicks, keys and typing: listing, type-ahead, double clicks into
// folders, Backspace up, the folder-level pop-up, Open, Return, Save,
// Cancel and Escape, the command table as type 21.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "bk_windows.h"
#include "cmnd.h"
#include "io_listing.h"
#include "opensave_shell.h"

using opensave_test::BrowserShell;
namespace os = opensave_test;
using sky_test::write_file;

namespace {

typedef std::vector<std::string> names_t;

// ASSERT_EQ leaves only this helper, so after a failure the calling test still runs on. mkdir
// makes one level at a time, so a parent must be made before its children.
void make_folder(const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0755), 0) << path; }

// Aircraft/General/{baron,cessna}.acf and notes.txt, Aircraft/Heavy/,
// Aircraft/my-files/, top.acf and readme.txt.
void make_aircraft_tree()
{
    make_folder("Aircraft");
    make_folder("Aircraft/General");
    make_folder("Aircraft/Heavy");
    make_folder("Aircraft/my-files");
    // Cessna is made before baron while the tests expect baron first, so the list cannot simply be
    // following the order of creation.
    write_file("Aircraft/General/cessna.acf", "c");
    write_file("Aircraft/General/baron.acf", "b");
    write_file("Aircraft/General/notes.txt", "n");
    // Type 3 lists folders and .acf files, so top.acf shows in the application folder, while
    // readme.txt is there to be left out, as notes.txt is in General.
    write_file("top.acf", "t");
    write_file("readme.txt", "r");
}

}  // namespace

// [SECTION] logic
TEST(OpensaveLogic, StartFolders)
{
    // 602 characters in all. The table below keeps only the pointer from c_str(), so this string
    // has to outlive the loop over the cases.
    const std::string too_long = std::string(600, 'a') + "/x";
    // The start folder is the one that holds whatever the path names. A closing '/' belongs to
    // that name, so "Aircraft/General/" gives "Aircraft/" and "a/" gives "". An empty path, or one
    // refused as outside the application folder or too long, gives the start folder of its type.
    const struct {
        int type;
        const char* path;
        const char* folder;
    } cases[] = {
        {3, "", ""},
        {9, "", "Output/situations/"},
        {10, "", "Output/movies/"},
        {11, "", "Output/FMS plans/"},
        {13, "", "Drivona Output/tracks/"},
        {14, "", "Drivona Output/cars/"},
        {15, "", "Orbitfray Reosources/spaceships/"},
        {16, "", "Orbitfray Resources/regions/"},
        {20, "", "sim/"},
        {21, "", "sim/"},
        {3, "Aircraft/General/cessna.acf", "Aircraft/General/"},
        {3, "Aircraft/General/", "Aircraft/"},
        {3, "a/", ""},
        {9, "cessna.acf", ""},  // no '/': the application folder
        // Not below the application folder: the type's start folder.
        {9, "../../etc/passwd", "Output/situations/"},
        {9, "Output/../../x.sit", "Output/situations/"},
        {9, "/etc/passwd", "Output/situations/"},
        {9, too_long.c_str(), "Output/situations/"},
        {3, "a..b/c.acf", "a..b/"},  // ".." inside a name is only a name
    };
    sky_test::LogCapture log;
    for (const auto& c : cases) EXPECT_EQ(BTN_opensave_first_folder(c.type, c.path), c.folder) << c.path;
    EXPECT_STREQ(BTN_opensave_save_extension(2), ".BMP");
    // An empty extension means the saved name gets none: with type 8, "flight.fdr" is stored as
    // plain "flight" in SavedNames below.
    EXPECT_STREQ(BTN_opensave_save_extension(8), "");
    EXPECT_STREQ(BTN_opensave_save_extension(18), ".HGT");
}

TEST(OpensaveLogic, ParentAndFolderLevels)
{
    EXPECT_EQ(BTN_opensave_parent("Aircraft/General/"), "Aircraft/");
    EXPECT_EQ(BTN_opensave_parent("Aircraft/"), "");
    EXPECT_EQ(BTN_opensave_parent("a/"), "") << "a one-letter folder has a parent too";
    // The application folder is its own parent, which is why going up from it changes nothing.
    EXPECT_EQ(BTN_opensave_parent(""), "");

    names_t levels, shown;
    std::string popup;
    // The top level is the empty folder name, yet the pop-up still has a text for it, so its list
    // of levels has one entry, "", and not none.
    BTN_opensave_levels("", &levels, &shown, &popup);
    EXPECT_EQ(popup, "Aerodeck folder");
    EXPECT_EQ(levels, names_t{""});
    // In the pop-up's text '-' separates the items, so a '-' inside a folder name has to become a
    // blank or "my-files" would split into two items; '|' is replaced as well. The levels keep the
    // real names, because those are the folders a pick leads to. They also hold the application
    // folder, so there is one more of them than of the shown names.
    BTN_opensave_levels("Aircraft/my-files/a|b/", &levels, &shown, &popup);
    EXPECT_EQ(popup, "Aerodeck folder-Aircraft-my files-a b");
    EXPECT_EQ(shown, (names_t{"Aircraft", "my files", "a b"}));
    EXPECT_EQ(levels, (names_t{"", "Aircraft/", "Aircraft/my-files/", "Aircraft/my-files/a|b/"}));
    // A folder deeper than the pop-up can hold: 300 levels at most.
    std::string deep;
    // 400 folders of two characters each make a path of 800 characters with more levels than the
    // pop-up takes.
    for (int i = 0; i < 400; ++i) deep += "d/";
    BTN_opensave_levels(deep, &levels, &shown, &popup);
    EXPECT_EQ(levels.size(), 300u);
}

TEST(OpensaveLogic, SavedNames)
{
    // A dot with three characters at the end of the name is cut before the type's extension is
    // added. "cessna.acf" becomes "cessna" and then "cessna.ACF", while ".bc" in "a.bc" is too
    // short to be cut and stays. Type 0 takes the name as it is. Names that are empty, hold a '/'
    // or come down to "." or ".." are refused.
    const struct {
        int type;
        const char* name;
        const char* path;  // "" when refused
    } cases[] = {
        {3, "cessna.acf", "Aircraft/cessna.ACF"}, {8, "flight.fdr", "Aircraft/flight"},
        {3, "abc", "Aircraft/abc.ACF"},           {3, "a.bc", "Aircraft/a.bc.ACF"},
        {0, "any name.x", "Aircraft/any name.x"}, {3, "caf\xe9 \\:.acf", "Aircraft/caf\xe9 \\:.ACF"},
        {3, "", ""},                              {3, "a/b", ""},
        {3, "/etc", ""},                          {8, "..", ""},
        {0, ".", ""},                             {8, "..abc", ""} /* ".abc" is cut: "." */,
    };
    for (const auto& c : cases) {
        // The preset text shows whether a refused call wrote to its output: it must still be there
        // afterwards.
        std::string out = "unchanged";
        // The result is the reason for a refusal, and an empty string means that the path was
        // stored in out.
        const std::string why = BTN_opensave_save_path("Aircraft/", c.name, c.type, &out);
        if (*c.path) {
            EXPECT_EQ(why, "") << c.name;
            EXPECT_EQ(out, c.path) << c.name;
        } else {
            EXPECT_NE(why, "") << c.name;
            EXPECT_EQ(out, "unchanged") << c.name;
        }
    }
    std::string out;
    // The folder has 492 characters with its '/'. "name.acf" turns into "name.ACF", 8 more, which
    // makes 500, one beyond the 499 that still fit in the listing test below.
    EXPECT_NE(BTN_opensave_save_path(std::string(491, 'f') + "/", "name.acf", 3, &out), "") << "too long a path";
}

TEST(OpensaveLogic, EntriesTooLongForAPathAreLeftOut)
{
    sky_test::TempDir dir;
    // 401 characters of folders, then names that fit or do not.
    const std::string deep = std::string(200, 'a') + "/" + std::string(199, 'b') + "/";
    // The first 200 characters of deep are its outer folder, which must exist before the inner one
    // can be made in it.
    ASSERT_EQ(mkdir((dir / deep.substr(0, 200)).c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir / deep).c_str(), 0755), 0);
    write_file(dir / (deep + std::string(98, 'f')), "x");  // 499: fits
    write_file(dir / (deep + std::string(99, 'g')), "x");  // 500: does not
    ASSERT_EQ(mkdir((dir / (deep + std::string(97, 'h'))).c_str(), 0755), 0);  // with its '/': 499
    ASSERT_EQ(mkdir((dir / (deep + std::string(98, 'k'))).c_str(), 0755), 0);  // 500
    names_t names;
    std::vector<int> types;
    // The path of the temporary folder now counts too. On top of the 401 characters it pushes even
    // the shortest name, 97 and a '/', past 499.
    EXPECT_EQ(BTN_opensave_list(dir / deep, 0, &names, &types), 0) << "an absolute folder this deep fits nothing";
    char cwd[4096];
    // The working folder belongs to the whole process, so it is noted here and put back at the
    // end. Between the two chdir calls there are only EXPECT checks, which do not leave the test
    // early, so a wrong listing cannot keep the way back from being taken.
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    EXPECT_EQ(BTN_opensave_list(deep, 0, &names, &types), 2);
    // The file of f's comes before the folder of h's: files and folders are sorted together by
    // name and not in two groups. The types tell them apart, 1 for a folder and the requested
    // type, here 0, for a file.
    EXPECT_EQ(names, (names_t{std::string(98, 'f'), std::string(97, 'h')}));
    EXPECT_EQ(types, (std::vector<int>{0, 1}));
    ASSERT_EQ(chdir(cwd), 0);
}

// [SECTION] the open dialog
TEST_F(BrowserShell, OpenListsEntersGoesUpAndTypesAheadToAFile)
{
    make_aircraft_tree();
    // The steps of a script are only queued here and play once run() is called further down. The
    // lambdas therefore see the dialog's state at their turn, not at the time they are written.
    check([](const BTN_opensave_state& s) {
        EXPECT_EQ(mnw.current_window, BTN_open_window);
        EXPECT_EQ(s.folder, "");
        EXPECT_EQ(s.names, (names_t{"Aircraft", "top.acf"})) << "folders and vehicles only";
        EXPECT_EQ(s.types, (std::vector<int>{1, 3}));
        // The selection starts at half the count, rounded down: 2 / 2 = 1 here, and 3 / 2 = 1 for
        // the three folders of Aircraft.
        EXPECT_EQ(s.sel, 1) << "the middle item";
        EXPECT_EQ(s.popup, "Aerodeck folder");
    });
    double_click_item("Aircraft");
    check([](const BTN_opensave_state& s) {
        EXPECT_EQ(s.folder, "Aircraft/");
        EXPECT_EQ(s.names, (names_t{"General", "Heavy", "my-files"}));
        EXPECT_EQ(s.sel, 1);
    });
    // The pop-up and the folder names beside it follow on the next pass.
    check([](const BTN_opensave_state& s) { EXPECT_EQ(s.popup, "Aerodeck folder-Aircraft"); });
    double_click_item("General");
    check([](const BTN_opensave_state& s) {
        EXPECT_EQ(s.folder, "Aircraft/General/");
        EXPECT_EQ(s.names, (names_t{"baron.acf", "cessna.acf"}));
    });
    // A check of its own, because the pop-up's text and level are up to date one pass after the
    // names. The level is the place in the list of levels: 0 for the application folder, 1 for
    // Aircraft, 2 for General.
    check([](const BTN_opensave_state& s) {
        EXPECT_EQ(s.popup, "Aerodeck folder-Aircraft-General");
        EXPECT_EQ(BTN_opensave_level(), 2);
    });
    press_key(os::usage_backspace);
    check([](const BTN_opensave_state& s) { EXPECT_EQ(s.folder, "Aircraft/"); });
    check([](const BTN_opensave_state&) { EXPECT_EQ(BTN_opensave_level(), 1); });
    // Return on a folder enters it too.
    click_item("General");
    press_key(widget_test::usage_enter);
    // Selecting cessna.acf first makes the type-ahead prove itself, since the selection has to
    // move to reach baron.acf.
    click_item("cessna.acf");  // the list takes the keyboard
    typing("BA");
    check([](const BTN_opensave_state& s) {
        EXPECT_EQ(s.folder, "Aircraft/General/");
        // A selection below 0 would turn into a huge index once cast to size_t, so the lambda
        // returns here before it reads the name.
        ASSERT_GE(s.sel, 0);
        EXPECT_EQ(s.names[size_t(s.sel)], "baron.acf") << "type-ahead in any case";
    });
    press_key(widget_test::usage_enter);
    // A path without a '/' starts the dialog in the application folder, which the first check
    // relies on.
    std::string path = "start";
    EXPECT_EQ(run(BTN_open_window, 3, &path), 1);
    EXPECT_EQ(path, "Aircraft/General/baron.acf");
    EXPECT_EQ(mnw.current_window, 0) << "the window of the call again";
    // Checks that never played would fail nothing, so an empty queue is what proves that the whole
    // script ran.
    EXPECT_TRUE(steps.empty()) << steps.size() << " steps not played";
}

TEST_F(BrowserShell, BackspaceStopsAtTheApplicationFolder)
{
    make_aircraft_tree();
    // The start path lies two folders deep, so two presses reach the application folder and the
    // third one has nowhere left to go.
    press_key(os::usage_backspace);
    press_key(os::usage_backspace);
    check([](const BTN_opensave_state& s) { EXPECT_EQ(s.folder, ""); });
    press_key(os::usage_backspace);
    check([](const BTN_opensave_state& s) { EXPECT_EQ(s.folder, ""); });
    std::string path = "Aircraft/General/cessna.acf";
    // The script holds no step that accepts a file, so the run ends with 0.
    EXPECT_EQ(run(BTN_open_window, 3, &path), 0);
    EXPECT_EQ(path, "Aircraft/General/cessna.acf") << "cancelled: the path is left alone";
}

TEST_F(BrowserShell, ThePopUpOfFolderLevels)
{
    make_aircraft_tree();
    make_folder("Aircraft/my-files/deeper");
    check([](const BTN_opensave_state& s) {
        EXPECT_EQ(s.folder, "Aircraft/my-files/deeper/");
        EXPECT_EQ(s.popup, "Aerodeck folder-Aircraft-my files-deeper");
        EXPECT_EQ(BTN_opensave_level(), 3);
    });
    // The argument counts levels from the application folder at 0, so 1 means Aircraft/, two
    // levels above the folder shown.
    pick_level(1);
    check([](const BTN_opensave_state& s) { EXPECT_EQ(s.folder, "Aircraft/"); });
    check([](const BTN_opensave_state& s) {
        EXPECT_EQ(s.names, (names_t{"General", "Heavy", "my-files"})) << "listed on the next pass";
        EXPECT_EQ(s.popup, "Aerodeck folder-Aircraft");
    });
    pick_level(0);
    // The empty check uses up one pass, so that the next one sees the names and the pop-up of the
    // newly picked folder.
    check([](const BTN_opensave_state&) {});
    check([](const BTN_opensave_state& s) {
        EXPECT_EQ(s.folder, "");
        EXPECT_EQ(s.popup, "Aerodeck folder");
        EXPECT_EQ(s.names, (names_t{"Aircraft", "top.acf"}));
    });
    std::string path = "Aircraft/my-files/deeper/x.acf";
    EXPECT_EQ(run(BTN_open_window, 3, &path), 0);
}

TEST_F(BrowserShell, HowARunEnds)
{
    make_aircraft_tree();
    // A script takes the fixture as its argument, so one table can hold clicks, keys and a quit
    // request and play each in a fresh run.
    const struct {
        const char* what;
        std::function<void(BrowserShell&)> script;
        int result;
        const char* path;
    } cases[] = {
        {"the Open button", [](BrowserShell& t) { t.click(os::open_x, os::buttons_y); }, 1, "Aircraft/General/cessna.acf"},
        {"Return", [](BrowserShell& t) { t.press_key(widget_test::usage_enter); }, 1, "Aircraft/General/cessna.acf"},
        {"a double click on a file", [](BrowserShell& t) { t.double_click_item("baron.acf"); }, 1,
         "Aircraft/General/baron.acf"},
        {"the cancel button", [](BrowserShell& t) { t.click(os::cancel_x, os::buttons_y); }, 0, ""},
        {"Escape", [](BrowserShell& t) { t.press_key(os::usage_escape); }, 0, ""},
        {"a quit request", [](BrowserShell& t) { t.then([](const BTN_opensave_state&) { PLAT_inject_quit(); }); },
         0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The queue belongs to the fixture and is shared by the rows, so steps left over from one
        // run would play in the next.
        steps.clear();
        // An empty step goes first, so that the script's own input is not the first thing the
        // dialog meets.
        then([](const BTN_opensave_state&) {});
        c.script(*this);
        // There is no zzz.acf: only the folder part of the path counts. The selection starts on
        // the middle item, 2 / 2 = 1, which is cessna.acf, and that is what Open and Return give
        // back.
        std::string path = "Aircraft/General/zzz.acf";
        const int result = run(BTN_open_window, 3, &path);
        EXPECT_EQ(result, c.result);
        // With result 0 the caller's path must be untouched, so the empty path in those rows is
        // not compared.
        EXPECT_EQ(path, c.result ? std::string(c.path) : std::string("Aircraft/General/zzz.acf"));
        EXPECT_EQ(mnw.current_window, 0);
        // Put back after every row, so that a quit request cannot carry over into a later run.
        app_done = 0;
    }
}

TEST_F(BrowserShell, AnotherWindowMadeCurrentEndsTheRunWhereItIs)
{
    make_aircraft_tree();
    // After the other endings window 0 is current again. Here the script has made window 2
    // current, and the dialog must not take that back when it stops.
    then([](const BTN_opensave_state&) { MACIBM_startwind(2); });
    std::string path = "Aircraft/General/zzz.acf";
    EXPECT_EQ(run(BTN_open_window, 3, &path), 0);
    EXPECT_EQ(mnw.current_window, 2) << "no window restored";
    EXPECT_EQ(path, "Aircraft/General/zzz.acf");
}

TEST_F(BrowserShell, ATypeWithNothingToListShowsAnEmptyList)
{
    make_aircraft_tree();
    // If Return did open something, the run would end with 1 and the check after it would not
    // play.
    press_key(widget_test::usage_enter);  // nothing to open
    check([](const BTN_opensave_state& s) {
        EXPECT_EQ(s.folder, "sim/");
        EXPECT_EQ(s.count, 0);
        EXPECT_EQ(BTN_preview_state().old_path, "-");
    });
    std::string path;
    EXPECT_EQ(run(BTN_open_window, 20, &path), 0);
    EXPECT_EQ(path, "");
}

// [SECTION] the command table
TEST_F(BrowserShell, TypeTwentyOneBrowsesTheCommandTable)
{
    cmnd.add_cmd("sim/browser_test/zoom_in", "In");
    cmnd.add_cmd("sim/browser_test/zoom_out", "Out");
    // No command is called "deep". It is only a part of this path, yet it must list as a folder.
    cmnd.add_cmd("sim/browser_test/deep/reset", "Reset");
    check([](const BTN_opensave_state& s) {
        EXPECT_EQ(s.folder, "sim/");
        // The level sim/ may hold other commands too, so the entry is searched for instead of
        // comparing the whole list.
        bool found = false;
        for (int i = 0; i < s.count; ++i)
            if (s.names[size_t(i)] == "browser_test") found = s.types[size_t(i)] == 1;
        EXPECT_TRUE(found) << "a level of the paths lists as a folder";
    });
    double_click_item("browser_test");
    check([](const BTN_opensave_state& s) {
        EXPECT_EQ(s.folder, "sim/browser_test/");
        EXPECT_EQ(s.names, (names_t{"deep", "zoom_in", "zoom_out"}));
        EXPECT_EQ(s.types, (std::vector<int>{1, 21, 21}));
    });
    click_item("zoom_out");
    click(os::open_x, os::buttons_y);
    std::string path;
    EXPECT_EQ(run(BTN_open_window, 21, &path), 1);
    EXPECT_EQ(path, "sim/browser_test/zoom_out") << "the command's whole path";
}

// [SECTION] the save dialog
TEST_F(BrowserShell, SaveStoresTheTypedNameWithTheTypesExtension)
{
    make_aircraft_tree();
    // by_button switches between the Save button and Return, so both ways of accepting a name are
    // covered. Of the start path only the folder is used: "Aircraft/x.acf" leads to Aircraft/, and
    // x.acf is not offered as a name. The row with an empty start saves in the start folder of
    // type 9.
    const struct {
        int type;
        const char* start;
        const char* name;
        bool by_button;
        const char* path;
    } cases[] = {
        {3, "Aircraft/x.acf", "cessna.acf", false, "Aircraft/cessna.ACF"},
        {8, "Aircraft/x.acf", "flight.fdr", true, "Aircraft/flight"},
        {3, "Aircraft/x.acf", "abc", true, "Aircraft/abc.ACF"},
        {3, "Aircraft/x.acf", "a.bc", false, "Aircraft/a.bc.ACF"},
        {9, "", "first flight", false, "Output/situations/first flight.SIT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        steps.clear();
        check([](const BTN_opensave_state& s) {
            EXPECT_EQ(mnw.current_window, BTN_save_window);
            EXPECT_EQ(s.name, "") << "the field starts empty";
        });
        // No click is needed first: the name field has the keyboard when the dialog opens.
        typing(c.name);
        if (c.by_button) click(os::save_x, os::buttons_y);
        else press_key(widget_test::usage_enter);
        std::string path = c.start;
        EXPECT_EQ(run(BTN_save_window, c.type, &path), 1);
        EXPECT_EQ(path, c.path);
        EXPECT_EQ(mnw.current_window, 0);
    }
}

TEST_F(BrowserShell, SaveRefusesANameWithASlashAndKeepsTheDialogOpen)
{
    make_aircraft_tree();
    typing("../x");
    press_key(widget_test::usage_enter);
    check([](const BTN_opensave_state& s) {
        // The refused text stays in the field, so the user can correct it instead of typing it
        // again.
        EXPECT_EQ(s.name, "../x");
        EXPECT_EQ(s.refusal, "A name cannot hold '/'.");
        EXPECT_EQ(mnw.current_window, BTN_save_window);
    });
    // Return with an empty name does nothing; a double click on a file
    // neither saves nor opens; on a folder it enters.
    std::string path = "Aircraft/General/x.acf";
    EXPECT_EQ(run(BTN_save_window, 3, &path), 0);
    EXPECT_EQ(path, "Aircraft/General/x.acf");

    // The fixture and the path are used again for a second run; the path still names
    // Aircraft/General/, since the first run left it alone.
    steps.clear();
    press_key(widget_test::usage_enter);
    double_click_item("cessna.acf");
    check([](const BTN_opensave_state& s) {
        EXPECT_EQ(mnw.current_window, BTN_save_window);
        EXPECT_EQ(s.folder, "Aircraft/General/");
    });
    press_key(os::usage_escape);
    EXPECT_EQ(run(BTN_save_window, 3, &path), 0);

    steps.clear();
    double_click_item("Heavy");
    check([](const BTN_opensave_state& s) { EXPECT_EQ(s.folder, "Aircraft/Heavy/"); });
    click(100, 52);  // the name field takes the keys back from the list
    typing("big");
    click(os::save_x, os::buttons_y);
    // The run starts in Aircraft/, so Heavy in the result can only come from the double click. The
    // steps were queued earlier, but the path is not needed before run().
    path = "Aircraft/x";
    EXPECT_EQ(run(BTN_save_window, 3, &path), 1);
    EXPECT_EQ(path, "Aircraft/Heavy/big.ACF");
}

// The recorder turns a fatal alert into an exception. 998 passes the check of the window, so that
// call gets as far as the file type, where 22 is refused.
TEST(OpensaveCalls, WrongArgumentsAreFatalAlertsNamingTheCall)
{
    sky_test::AlertRecorder alerts;
    std::string path;
    EXPECT_THROW(BTN_opensave(997, 3, &path), sky_test::FatalAlert);
    EXPECT_THROW(BTN_opensave(998, 22, &path), sky_test::FatalAlert);
    EXPECT_THROW(BTN_opensave(999, -1, &path), sky_test::FatalAlert);
    ASSERT_EQ(alerts.count(), 3u);
    EXPECT_EQ(alerts.alerts()[0].lines[0], "Bad open_save arg to BTN_opensave!");
    EXPECT_EQ(alerts.alerts()[1].lines[0], "Bad file_type arg to BTN_opensave!");
}

// [SECTION] what a user's folders may hold
TEST_F(BrowserShell, OddNamesAndLinksAreListedPreviewedAndHandedBackUnchanged)
{
    sky_test::AlertRecorder alerts;  // a fatal alert would end the run with an exception
    const std::string long_name = std::string(251, 'n') + ".acf";  // 255 bytes, the longest a name can be
    // A hex escape takes in every hex digit that follows it; in "caf\xe9.acf" the dot ends it. A
    // letter from a to f right after it would become part of the number.
    for (const std::string& name : {std::string("with blanks.acf"), std::string("caf\xe9.acf"), std::string("a:b.acf"),
                                     std::string("back\\slash.acf"), long_name})
        write_file(name, "i\x84\x03\0\0 short");
    // The links that should show under type 3 need the .acf ending, whatever they point to.
    ASSERT_EQ(symlink("/tmp", "outside.acf"), 0);      // a link to a folder outside
    ASSERT_EQ(symlink("..", "up"), 0);                 // a link to the folder above
    ASSERT_EQ(symlink("loop2", "loop1.acf"), 0);       // links in a loop
    ASSERT_EQ(symlink("loop1.acf", "loop2"), 0);
    // "up" and "loop2" are missing because they lack the .acf ending. The looping link is listed
    // although it leads to no file.
    const names_t listed = {"a:b.acf", "back\\slash.acf", "caf\xe9.acf", "loop1.acf", long_name, "outside.acf",
                            "with blanks.acf"};
    // Start on the first item, then walk the whole list with Down: each
    // item is previewed on its pass.
    check([&](const BTN_opensave_state& s) { EXPECT_EQ(s.names, listed); });
    click(os::list_x, os::list_y + 30);
    // Seven presses for seven items: six reach the last one from the first, and the seventh must
    // stay there without running off the end.
    for (size_t i = 0; i < listed.size(); ++i) press_key(widget_test::usage_down);
    check([&](const BTN_opensave_state& s) {
        EXPECT_EQ(s.sel, int(listed.size()) - 1);
        EXPECT_EQ(BTN_preview_state().old_path, "with blanks.acf");
    });
    click_item("a:b.acf");
    press_key(widget_test::usage_enter);
    std::string path;
    EXPECT_EQ(run(BTN_open_window, 3, &path), 1);
    EXPECT_EQ(path, "a:b.acf");
    EXPECT_EQ(alerts.count(), 0u) << alerts.text();

    // Every file: a link to a folder lists as a file, so it is handed back
    // as a name and never entered.
    steps.clear();
    check([](const BTN_opensave_state& s) {
        for (int i = 0; i < s.count; ++i) {
            if (s.names[size_t(i)] == "up") {
                EXPECT_EQ(s.types[size_t(i)], 0);
            }
        }
    });
    // Entering the link would leave the dialog open. Result 1 with the path "up" shows that it was
    // taken as a file.
    double_click_item("up");
    path.clear();
    EXPECT_EQ(run(BTN_open_window, 0, &path), 1);
    EXPECT_EQ(path, "up");
    EXPECT_EQ(alerts.count(), 0u) << alerts.text();
}

TEST_F(BrowserShell, AnUnreadableFolderShowsEmptyAndUpStillWorks)
{
    make_folder("closed");
    write_file("closed/inside.acf", "x");
    ASSERT_EQ(chmod("closed", 0700), 0);
    // The temporary folder itself must be open to other users, or the listing as nobody would
    // already fail there and not at "closed".
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    // Permissions do not hold back the superuser: look at the files as
    // nobody, on this thread only.
    const bool root = geteuid() == 0;
    if (root) {
        setfsuid(65534);
    } else {
        // An ordinary user owns the folder, so the 0700 set above would still let the listing in;
        // mode 0 shuts out the owner too.
        ASSERT_EQ(chmod("closed", 0), 0);
    }
    double_click_item("closed");
    check([](const BTN_opensave_state& s) {
        EXPECT_EQ(s.folder, "closed/");
        EXPECT_EQ(s.count, 0);
    });
    press_key(widget_test::usage_enter);  // nothing to open
    check([](const BTN_opensave_state&) { EXPECT_EQ(BTN_preview_state().old_path, "-"); });
    press_key(os::usage_backspace);
    check([](const BTN_opensave_state& s) {
        EXPECT_EQ(s.folder, "");
        EXPECT_EQ(s.names, names_t{"closed"});
    });
    std::string path;
    // The result is kept and compared last, so that the user id and the folder's mode are put back
    // first.
    const int result = run(BTN_open_window, 3, &path);
    if (root) setfsuid(0);
    // Opened again so that the folder and the file in it can be removed afterwards.
    chmod("closed", 0755);
    EXPECT_EQ(result, 0);
}

TEST_F(BrowserShell, AFolderOfTwentyThousandEntries)
{
    make_folder("big");
    char name[32];
    for (int i = 0; i < 20000; ++i) {
        // Five digits with leading zeros make the order of the names the order of the numbers, so
        // f19998.acf is item 19998 of the list. The name takes 14 characters and its end mark,
        // well within the 32.
        snprintf(name, sizeof name, "big/f%05d.acf", i);
        const int fd = open(name, O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        // Closed at once, since 20000 open files would go past the usual limit of a process.
        close(fd);
    }
    check([](const BTN_opensave_state& s) {
        EXPECT_EQ(s.count, 20000);
        EXPECT_EQ(s.sel, 10000);
    });
    // The click gives the list the keyboard, so the letters typed next search the names.
    click(os::list_x, os::list_y);
    typing("f19998");
    check([](const BTN_opensave_state& s) {
        EXPECT_EQ(s.sel, 19998);
        // The scroll position ends at 19988, ten less than the selected item.
        EXPECT_EQ(s.scroll, 19998 - 10) << "brought into view";
    });
    // Down moves from 19998 to 19999, the last entry, and Return then opens it. The start path
    // only has to name the folder, so big/start need not exist.
    press_key(widget_test::usage_down);
    press_key(widget_test::usage_enter);
    std::string path = "big/start";
    EXPECT_EQ(run(BTN_open_window, 3, &path), 1);
    EXPECT_EQ(path, "big/f19999.acf");
}
