// Pieces of start-up and shutdown in the test process: the tables, the
// application folder, the log header's layout, the language folder, and
// what MACIBM_finishup runs with and without saving.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <regex>

#include "UTL_cmdline.h"
#include "bk_finishup.h"
#include "bk_globals.h"
#include "bk_init.h"
#include "bk_thread.h"
#include "test_support.h"

// Checks start-up and shutdown routines through the globals they leave behind. Those globals
// belong to the whole process, so the tests set the ones their results depend on, and the language
// and shutdown tests put theirs back at the end. The shutdown test installs two counting functions
// as finish-up steps, runs one finish-up per table row, and compares the counts, the thread state
// and the log stream.
TEST(InitParts, TablesAreTheSameEveryRunAndCoverTheCircle)
{
    MACIBM_fill_tables();
    std::vector<float> first(randrat, randrat + 10000);
    MACIBM_fill_tables();
    EXPECT_TRUE(std::equal(first.begin(), first.end(), randrat));
    EXPECT_TRUE(std::all_of(first.begin(), first.end(), [](float r) { return r >= 0 && r < 0.9999f; }));
    EXPECT_NE(first[0], first[1]);
    EXPECT_FLOAT_EQ(lookup_sin[90], 1.0f);
    EXPECT_FLOAT_EQ(lookup_cos[180], -1.0f);
    // Index 360 is an entry of its own, so a full turn can be looked up without wrapping it to 0
    // first.
    EXPECT_NEAR(lookup_sin[360], lookup_sin[0], 1e-5);
    EXPECT_NEAR(lookup_cos[360], lookup_cos[0], 1e-5);
}

TEST(InitParts, AppPathIsTheProgramsFolderAndThePrefixStaysEmpty)
{
    // Both globals start with the wrong value, so the checks below pass only if the call itself
    // resets them.
    app_path = "something/";
    g_case_sensitive = 0;
    std::string folder;
    MACIBM_set_app_path(&folder);
    char exe[4096] = {};
    // readlink adds no terminator; the zeroed buffer and the one byte held back supply it.
    ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
    const std::string exe_s = exe;
    EXPECT_EQ(folder, exe_s.substr(0, exe_s.rfind('/') + 1));
    EXPECT_TRUE(app_path.empty());
    EXPECT_EQ(g_case_sensitive, 1);
    MACIBM_set_app_path(&app_path);
    EXPECT_TRUE(app_path.empty());
}

TEST(InitParts, HeaderLinesAndUnreadableValues)
{
    app_path.clear();
    g_case_sensitive = 1;
    const std::string h = MACIBM_log_header();
    EXPECT_EQ(h.rfind("log.txt for Skyrova 9.00 Beta-15 Installer 90015 compiled on ", 0), 0u);
    // The marker is 13 characters long and the stamp 20, as in "Mmm dd yyyy hh:mm:ss"; a day below
    // 10 may be padded with a space.
    const std::string date = h.substr(h.find(" compiled on ") + 13, 20);
    EXPECT_TRUE(std::regex_match(date, std::regex("[A-Z][a-z]{2} [ 123][0-9] [0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}")))
        << date;
    EXPECT_NE(h.find("\n\nLinux "), std::string::npos);
    EXPECT_NE(h.find("Bus speed (mhz): ? RAM (MB): "), std::string::npos);
    EXPECT_EQ(h.substr(h.size() - 40), "\n\nAerodeck folder:'', case sensitive=1\n\n");
}

TEST(InitParts, LanguageFolders)
{
    const struct {
        int lang;
        const char* folder;
    } rows[] = {{0, "text/english/"}, {5, "text/portugese/"}, {6, "text/korean/"}, {7, ""}, {-1, ""}};
    for (const auto& r : rows) {
        mnw._lang = r.lang;
        EXPECT_EQ(MACIBM_setupforlang(), r.folder) << r.lang;
    }
    mnw._lang = 0;
}

namespace {
int g_prefs_written = 0, g_display_restored = 0;
void write_prefs() { ++g_prefs_written; }
void restore_display() { ++g_display_restored; }
}  // namespace

TEST(InitParts, FinishupSavesOnlyWhenAskedAndNotUnderTheFrameRateTest)
{
    sky_test::TempDir dir;
    MACIBM_finishup_steps steps;
    steps.write_preferences = write_prefs;
    steps.restore_display = restore_display;
    MACIBM_set_finishup_steps(steps);
    struct row {
        int save;
        const char* arg;
        int prefs, threads_stopped;
    };
    // Saving under --fps_test skips the preferences but still stops the threads. Without saving
    // neither happens, yet the display is restored and the log closed.
    for (const row& r : {row{1, nullptr, 1, 1}, row{1, "--fps_test", 0, 1}, row{0, nullptr, 0, 0}}) {
        g_prefs_written = g_display_restored = 0;
        cmdline.clear();
        if (r.arg) {
            const char* args[] = {"program", r.arg};
            cmdline.parse_unix(2, args);
        }
        THREAD_init();
        jer.open(dir / "Log.txt", std::ios::out | std::ios::trunc);
        MACIBM_finishup(r.save);
        EXPECT_EQ(g_prefs_written, r.prefs) << r.save << " " << (r.arg ? r.arg : "");
        EXPECT_EQ(g_display_restored, 1);
        EXPECT_EQ(THREAD_is_inited(), r.threads_stopped ? 0 : 1);
        EXPECT_FALSE(jer.is_open());
        // The row without saving leaves the threads running, so they are stopped here.
        if (THREAD_is_inited()) THREAD_shutdown();
    }
    cmdline.clear();
    MACIBM_set_finishup_steps(MACIBM_finishup_steps());
}
