// Start-up of the installer: the standard values, "-path", the folder
// chooser and the installation test, on real folders.
#include <sys/stat.h>

#include <cstdlib>

#include "ins_fixture.h"
#include "ins_screen.h"
#include "ins_start.h"

namespace {

using ins_fixture::InstallerTest;

// Makes one level only and ignores the result, so a parent must be made before its child; a
// failure shows up later in the checks.
void make_folder(const std::string& path) { ::mkdir(path.c_str(), 0755); }

// Scripted answers of the folder chooser.
struct chooser_script {
    // 1 stands for a folder chosen, 0 for a cancelled dialog.
    int answer = 1;
    std::string folder;
    // What the latest call was given; each call overwrites it.
    std::string seen_start, seen_message, seen_button;
    int calls = 0;
};
// Global because the chooser is a plain function that carries no context of its own; SetUp puts it
// back to its defaults for each test.
chooser_script script;

// Writes the folder even when the answer is 0, so a cancelled choice still hands over a path that
// the caller has to ignore.
int scripted_chooser(const std::string& message, const std::string& button, const std::string& start,
                     std::string* out)
{
    ++script.calls;
    script.seen_message = message;
    script.seen_button = button;
    script.seen_start = start;
    *out = script.folder;
    return script.answer;
}

class StartTest : public InstallerTest {
protected:
    void SetUp() override
    {
        InstallerTest::SetUp();
        script = chooser_script();
        INS_set_folder_chooser(scripted_chooser);
    }
    void TearDown() override
    {
        // The scripted chooser is taken out before the base fixture ends, in the reverse order of
        // SetUp.
        INS_set_folder_chooser(nullptr);
        InstallerTest::TearDown();
    }
};

TEST_F(StartTest, DefaultsPutTheDestinationUnderHomeAndLogIt)
{
    std::string home = tmp / "home";
    make_folder(home);
    const char* saved = std::getenv("HOME");
    // A copy, because setenv may change or move the text that getenv points to.
    std::string saved_home = saved ? saved : "";
    ::setenv("HOME", home.c_str(), 1);
    INS_set_default_paths();
    INS_set_start_values();
    if (saved) ::setenv("HOME", saved_home.c_str(), 1);

    EXPECT_EQ(dest_dir_path, home + "/Skyrova/");
    EXPECT_NE(log.text().find("dest_dir_path=" + home + "/Skyrova/\n"), std::string::npos);
    EXPECT_EQ(install_name, "Not Yet Scanned");
    EXPECT_EQ(stls[603], "OK");
    // An assertion that stops the test, since back() on an empty string is undefined.
    ASSERT_FALSE(temp_path.empty());
    EXPECT_EQ(temp_path.back(), '/');
    EXPECT_EQ(stg.server_count, -1);
    // Action 3 is the one the installing panel words as "Browsing through file".
    EXPECT_EQ(stg.file_action, 3);
    EXPECT_EQ(stg.rename_folder, 1);
    EXPECT_EQ(stg.download_os, 3);
    EXPECT_EQ(stg.phase, 0);
}

// Each label is matched together with the "=/" after it, which shows that the logged path is
// absolute.
TEST_F(StartTest, StandardFoldersAreLoggedWithTheirLabels)
{
    INS_log_standard_folders();
    std::string text = log.text();
    for (const char* label : {"os_dir_this_app\t\t=/", "os_dir_desktop\t\t=/", "os_dir_default_apps\t=/",
                              "os_dir_temp\t\t\t=/", "os_dir_prefs\t\t\t=/"})
        EXPECT_NE(text.find(label), std::string::npos) << label;
    EXPECT_EQ(text.substr(text.size() - 2), "\n\n");
}

TEST_F(StartTest, PathArgumentIsMadeAbsoluteAndEndsInSlash)
{
    struct row {
        std::vector<const char*> args;
        // 1 when the folder is taken, 0 when there is none to take, -1 when it is too long.
        int taken;
        const char* dest;
    } rows[] = {
        {{"prog", "-path", "/opt/sky"}, 1, "/opt/sky/"},
        {{"prog", "-path", "/opt/sky/"}, 1, "/opt/sky/"},
        {{"prog", "-path", "games/sky"}, 1, "/start/here/games/sky/"},
        {{"prog", "-path", "sky dir; rm -rf x"}, 1, "/start/here/sky dir; rm -rf x/"},
        {{"prog", "-path"}, 0, "/kept/"},            // no folder follows
        {{"prog", "-path", ""}, 0, "/kept/"},        // an empty folder
        {{"prog", "--x", "-path", "/a"}, 0, "/kept/"},  // not the first argument
        {{"prog", "-pathx", "/a"}, 0, "/kept/"},
    };
    for (const row& r : rows) {
        // Set again for each row, so that a row that takes nothing can be told from one that kept
        // the previous row's folder.
        dest_dir_path = "/kept/";
        // The last argument is the base for relative folders: "games/sky" becomes
        // "/start/here/games/sky/", while "/opt/sky" only gains its slash. Shell characters are
        // ordinary parts of the name.
        EXPECT_EQ(INS_take_path_argument(int(r.args.size()), r.args.data(), "/start/here/"), r.taken);
        EXPECT_EQ(dest_dir_path, r.dest) << r.args.back();
    }
    std::string longer(3000, 'a');
    const char* args[] = {"prog", "-path", longer.c_str()};
    dest_dir_path = "/kept/";
    EXPECT_EQ(INS_take_path_argument(3, args, "/"), -1);  // refused, and named so on the screen
    EXPECT_EQ(dest_dir_path, "/kept/");
}

// The words are looked for inside the folder names, so one folder holding all four passes, as the
// third row shows.
TEST_F(StartTest, InstallationTestNeedsAllFourWordsInFolderNames)
{
    struct row {
        std::vector<const char*> folders;
        int expected;
    } rows[] = {
        {{"Airfoils", "Instructions", "Output", "Resources"}, 1},
        {{"Airfoils", "Instructions", "Output"}, 0},
        {{"Old Resources Airfoils Output Instructions"}, 1},
        {{"airfoils", "Instructions", "Output", "Resources"}, 0},  // case counts
        {{}, 0},
    };
    int n = 0;
    for (const row& r : rows) {
        // The number gives each row its own folder, so that folders made for one row cannot
        // satisfy the next.
        std::string dir = tmp / ("case" + std::to_string(n++) + "/");
        make_folder(dir);
        for (const char* f : r.folders) make_folder(dir + f);
        dest_dir_path = dir;
        EXPECT_EQ(path_is_to_a_sim(), r.expected) << dir;
    }
    // Files and links named like the folders do not count.
    std::string dir = tmp / "files/";
    make_folder(dir);
    make_folder(dir + "Airfoils");
    make_folder(dir + "Instructions");
    make_folder(dir + "Output");
    sky_test::write_file(dir + "Resources", "x");
    dest_dir_path = dir;
    EXPECT_EQ(path_is_to_a_sim(), 0);
    // The link's name holds the missing word and its target is a real folder, so the result stays
    // 0 only if the link itself is judged.
    ASSERT_EQ(::symlink((dir + "Output").c_str(), (dir + "Resources link").c_str()), 0);
    EXPECT_EQ(path_is_to_a_sim(), 0);
    // A destination without its final '/' or missing altogether.
    dest_dir_path = tmp / "case0";
    // This is the first row's folder, which passed with its slash; the missing slash alone turns
    // the result to 0.
    EXPECT_EQ(path_is_to_a_sim(), 0);
    dest_dir_path = tmp / "missing/";
    EXPECT_EQ(path_is_to_a_sim(), 0);
}

TEST_F(StartTest, ChooserKeepsAnInstallationAndAppendsSkyrovaElsewhere)
{
    std::string sim = tmp / "old sim";
    make_folder(sim);
    for (const char* f : {"Airfoils", "Instructions", "Output", "Resources"}) make_folder(sim + "/" + f);
    dest_dir_path = "/before/";

    script.folder = sim;
    EXPECT_EQ(pick_dest_path(), 1);
    EXPECT_EQ(dest_dir_path, sim + "/");
    // The dialog opens at the destination as it was before this choice replaced it.
    EXPECT_EQ(script.seen_start, "/before/");
    EXPECT_EQ(script.seen_button, "This is my Skyrova destination");

    // This folder was never made, so it is no installation and gets "Skyrova/" added, without
    // doubling the slash it already ends in.
    script.folder = tmp / "games/";
    EXPECT_EQ(pick_dest_path(), 1);
    EXPECT_EQ(dest_dir_path, tmp / "games/Skyrova/");

    // The root is already a lone slash, and the result must not begin with two.
    script.folder = "/";
    EXPECT_EQ(pick_dest_path(), 1);
    EXPECT_EQ(dest_dir_path, "/Skyrova/");
}

TEST_F(StartTest, CancelledEmptyOrOverlongChoiceChangesNothing)
{
    dest_dir_path = "/before/";
    script.folder = "/elsewhere";
    script.answer = 0;
    EXPECT_EQ(pick_dest_path(), 0);
    script.answer = 1;
    script.folder = "";
    EXPECT_EQ(pick_dest_path(), 0);
    script.folder = "/" + std::string(2100, 'd');
    EXPECT_EQ(pick_dest_path(), 0);
    EXPECT_EQ(dest_dir_path, "/before/");
    // All three picks reached the chooser, so each refusal came from its answer.
    EXPECT_EQ(script.calls, 3);
}

}  // namespace

// The status line tells whether the destination holds an installation
// whenever the destination can be chosen: before installing, and after an
// install that stopped with an error as well (then without promising the
// update that did not happen).
TEST_F(StartTest, StatusLineSeesTheInstallationBeforeAndAfterAFailedInstall)
{
    const std::string sim = tmp / "sim/", empty = tmp / "empty/";
    make_folder(sim);
    make_folder(empty);
    for (const char* f : {"Airfoils", "Instructions", "Output", "Resources"}) make_folder(sim + f);
    struct row {
        const std::string* dest;
        int phase, install_error;
        const char* starts;
    } rows[] = {
        {&sim, 0, 0, "You have selected an earlier version"},
        {&sim, 2, 1, "The update of the Skyrova installation in the DESTINATION field below was not completed."},
        {&empty, 0, 0, "To make the download a LOT faster"},
        {&empty, 2, 1, "The installation was not completed."},
        {&sim, 1, 0, "OK I am installing this now..."},
    };
    // With servers found and the directory state at 3, the earlier cases of the status line do not
    // apply and the destination decides the text.
    stg.server_count = 2;
    stg.dir_state = 3;
    for (const row& r : rows) {
        dest_dir_path = *r.dest;
        stg.phase = r.phase;
        stg.install_error = r.install_error;
        // The status is gathered from the globals set just above, so they must be in place before
        // this call.
        const std::string text = SCR_status_line(SCR_status_now()).text;
        EXPECT_EQ(text.rfind(r.starts, 0), 0u) << r.phase << " " << *r.dest << ": " << text;
    }
}
