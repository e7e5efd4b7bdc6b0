// The alert channel before any window exists: the log lines, the platform
// stop alert, the exit status of a fatal alert, and "--fps_test".
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "UTL_cmdline.h"
#include "bk_alert.h"
#include "bk_globals.h"
#include "test_support.h"

namespace {

// Fixture for the alert tests. The command line is a process-wide object that changes how alerts
// behave, so it is emptied both before and after each test; an option left over from one test
// would otherwise alter the next.
struct AlertTest : ::testing::Test {
    void SetUp() override
    {
        // SDL reads this variable when its video part starts, so it has to be set before an alert
        // is raised. The final 1 replaces a value already in the environment.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        cmdline.clear();
    }
    void TearDown() override { cmdline.clear(); }
    sky_test::TempDir dir;
};

// Truncating means the log holds only what the current child process wrote, so the tests can
// compare its whole text.
void open_log(const std::string& path)
{
    jer.open(path, std::ios::out | std::ios::trunc);
    jer.setf(std::ios::fixed, std::ios::floatfield);
}

void use_fps_test()
{
    const char* args[] = {"program", "--fps_test=3"};
    cmdline.init_unix(2, args);
}

}  // namespace

TEST_F(AlertTest, WarningIsShownLoggedAfterTheMemoryReportAndReturns)
{
    sky_test::LogCapture log;
    __MACIBM_alert(0, "first", "second", "", "fourth", t_alert, "some_file.cpp", 42);
    const std::string text = log.text();
    const size_t report = text.find("OK check MemoryLog.txt!");
    // The empty third argument still takes a line of its own, hence the two line feeds between
    // "second" and "fourth".
    const size_t lines = text.find("\nfirst\nsecond\n\nfourth\n(some_file.cpp line 42)\n");
    ASSERT_NE(report, std::string::npos) << text;
    ASSERT_NE(lines, std::string::npos) << text;
    EXPECT_LT(report, lines);
    EXPECT_EQ(app_done, 0);
}

TEST_F(AlertTest, LanguageChoiceIsNotReported)
{
    sky_test::LogCapture log;
    __MACIBM_alert(-1, "", "", "", "", t_lang, "f.cpp", 1);
    EXPECT_EQ(log.text(), "");
}

TEST_F(AlertTest, FatalAlertShowsThePlatformFormFinishesAndExitsWithOne)
{
    const std::string log_path = dir / "Log.txt";
    // The statement runs in a child process, so the test survives the exit. The pattern is matched
    // against the child's stderr; the log has to come back through a file.
    EXPECT_EXIT(
        {
            open_log(log_path);
            __MACIBM_alert(0, "Disk gone!", "err=5.000000", "Try again", "", t_exit, "io.cpp", 7);
        },
        ::testing::ExitedWithCode(1), "Disk gone! err=5.000000\nTry again ");
    const std::string log = sky_test::read_file(log_path);
    EXPECT_NE(log.find("OK check MemoryLog.txt!"), std::string::npos);
    EXPECT_NE(log.find("\nDisk gone!\nerr=5.000000\nTry again\n\n(io.cpp line 7)\n"), std::string::npos) << log;
}

TEST_F(AlertTest, FpsTestOnlyLogs)
{
    const std::string log_path = dir / "Log.txt";
    // A warning is logged (no report) and returns.
    {
        // The option is set before the capture starts, so the line that parsing it logs stays out
        // of the compared text.
        use_fps_test();
        sky_test::LogCapture log;
        __MACIBM_alert(0, "a", "b", "c", "d", t_alert, "w.cpp", 3);
        EXPECT_EQ(log.text(), "a\nb\nc\nd\n(w.cpp line 3)\n");
    }
    // A fatal one ends the process at once with status 1, nothing shown.
    EXPECT_EXIT(
        {
            open_log(log_path);
            cmdline.clear();
            use_fps_test();
            __MACIBM_alert(0, "x", "y", "z", "w", t_exit, "f.cpp", 9);
        },
        ::testing::ExitedWithCode(1), "^$");
    const std::string log = sky_test::read_file(log_path);
    // Here the log is open before the option is parsed, so the option's own line comes first. The
    // memory report would break this exact match.
    EXPECT_EQ(log, "     '--fps_test'='3'\nx\ny\nz\nw\n(f.cpp line 9)\n");
}

namespace {
// Stands in for the shell's shutdown. It writes to stderr, where the exit tests can match the save
// flag, and to the log, which shows that the stream is still open when the hook runs.
void shutdown_to_stderr(int save)
{
    std::fprintf(stderr, "shutdown with save=%d\n", save);
    jer << "shut down\n";
    jer.close();
}
}  // namespace

// The channel reaches the shutdown only through the hook the shell
// installs: a fatal alert runs it without saving, after the report, and
// then ends with status 1; code that ends the program itself runs it too.
TEST_F(AlertTest, FatalAlertRunsTheInstalledShutdownWithoutSaving)
{
    const std::string log_path = dir / "Log.txt";
    // The hook is installed inside the child only, so this process keeps none, which the last call
    // of the test relies on.
    EXPECT_EXIT(
        {
            open_log(log_path);
            MACIBM_set_alert_shutdown(shutdown_to_stderr);
            __MACIBM_alert(0, "Gone", "", "", "", t_exit, "io.cpp", 7);
        },
        ::testing::ExitedWithCode(1), "Gone [^$]*shutdown with save=0\n");
    const std::string log = sky_test::read_file(log_path);
    EXPECT_NE(log.find("(io.cpp line 7)\nshut down\n"), std::string::npos) << log;

    // Status 3 differs from a fatal alert's 1, so it can only come from the explicit exit.
    EXPECT_EXIT(
        {
            MACIBM_set_alert_shutdown(shutdown_to_stderr);
            MACIBM_run_shutdown(1);
            std::exit(3);
        },
        ::testing::ExitedWithCode(3), "shutdown with save=1\n");
    MACIBM_run_shutdown(1);  // none installed in this process: nothing happens
}

TEST_F(AlertTest, HookSeesAlertsAndFatalOnesUnwind)
{
    sky_test::AlertRecorder alerts;
    __MACIBM_alert(0, "w1", "", "", "", t_alert, "a.cpp", 1);
    // The recorder turns the fatal alert into an exception, so no child process is needed. The
    // macro passes no file name, and the last check expects this source file's.
    EXPECT_THROW(MACIBM_ALERT(0, "fatal", "", "", "", t_exit), sky_test::FatalAlert);
    ASSERT_EQ(alerts.count(), 2u);
    EXPECT_EQ(alerts.alerts()[0].lines[0], "w1");
    EXPECT_EQ(alerts.alerts()[1].type, t_exit);
    EXPECT_NE(alerts.alerts()[1].file.find("alert_test.cpp"), std::string::npos);
}

TEST(Globals, StartValues)
{
    // New objects are examined instead of the global ones, which earlier tests may have changed.
    mnw_class fresh;
    EXPECT_EQ(fresh.current_window, 0);
    EXPECT_EQ(fresh._alias_req, 0);
    EXPECT_EQ(fresh._keylist_up, 1);
    ren_class r;
    EXPECT_FLOAT_EQ(r.global_alpha, 1.0f);
    EXPECT_EQ(r.monochrome, 0);
    stg_class s;
    EXPECT_EQ(s.server_count, 0);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(scratch_array_storage) % 16, 0u);
}
