// Start-up, shutdown and the alert road as whole programs: the installer and
// the shell_child helper run as copies in a fresh folder, where the shell
// writes its log.
#include <gtest/gtest.h>

#include "bk_string.h"
#include "shell_process.h"
#include "test_support.h"

namespace {

const std::string installer = SKY_INSTALLER_EXE;
const std::string child = std::string(SKY_HELPER_DIR) + "/shell_child";

// Every display variable is dropped; the driver is chosen per test.
const std::vector<std::string> display_vars = {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"};
const std::vector<std::string> offscreen = {"SDL_VIDEODRIVER=offscreen"};
const std::vector<std::string> no_display = {"SDL_VIDEODRIVER=x11"};

size_t find_after(const std::string& text, const std::string& what, size_t from)
{
    const size_t at = text.find(what, from);
    EXPECT_NE(at, std::string::npos) << "missing after " << from << ": " << what;
    return at == std::string::npos ? from : at + what.size();
}

}  // namespace

TEST(Startup, LogHeaderArgumentsGraphicsAndProcessorsInOrderThenCleanExit)
{
    sky_test::TempDir dir;
    sky_test::write_file(dir / "Log.txt", "an old log that must go\n");
    shell_test::Process p(installer, dir.path(), {"-path", "/tmp/x y", "--no_dds"}, display_vars, offscreen);
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(shell_test::wait_for_text(dir / "Log.txt", "CPU count", 30)) << sky_test::read_file(dir / "stderr.txt");
    p.signal(SIGTERM);  // the user closes the window
    EXPECT_EQ(p.wait(30), 0);

    const std::string log = sky_test::read_file(dir / "Log.txt");
    ASSERT_EQ(log.rfind(std::string("log.txt for ") + version_string + " Installer 90015 compiled on ", 0), 0u) << log;
    size_t at = find_after(log, " compiled on ", 0);
    at = find_after(log, "\n\nThis log file is generated automatically by Corvane applications", at);
    at = find_after(log, "\nIf you need to contact tech support or file a bug, please send us this file.", at);
    at = find_after(log, "rewritten every time you start ANY of your Aerodeck applications.\n\nLinux ", at);
    at = find_after(log, "\nCPU type: ", at);
    at = find_after(log, "CPU speed (mhz): ", at);
    at = find_after(log, "Bus speed (mhz): ", at);
    at = find_after(log, "RAM (MB): ", at);
    at = find_after(log, "\n\nAerodeck folder:'', case sensitive=1\n\n", at);
    at = find_after(log, "'-path'", at);
    at = find_after(log, "'/tmp/x y'", at);
    at = find_after(log, "'--no_dds'", at);
    for (const char* line : {"AGL_RGBA         : 1\n", "AGL_DOUBLEBUFFER : ", "AGL_RED_SIZE     : 8\n",
                             "AGL_GREEN_SIZE   : 8\n", "AGL_BLUE_SIZE    : 8\n", "AGL_ALPHA_SIZE   : ",
                             "AGL_DEPTH_SIZE   : "})
        at = find_after(log, line, at);
    at = find_after(log, "OpenGL Vendor    : ", at);
    at = find_after(log, "max texture size : ", at);
    at = find_after(log, "CPU count        : ", at);
    find_after(log, "Clean exit from threads.\n", at);
    EXPECT_EQ(log.find("an old log"), std::string::npos);
}

TEST(Startup, WithoutAnyDisplayTheGraphicsAlertEndsWithStatusOne)
{
    sky_test::TempDir dir;
    shell_test::Process p(installer, dir.path(), {}, display_vars, no_display);
    ASSERT_TRUE(p.started());
    EXPECT_EQ(p.wait(30), 1);
    const std::string log = sky_test::read_file(dir / "Log.txt");
    const size_t report = log.find("OK check MemoryLog.txt!");
    const size_t lines = log.find("\nI could not set up the graphics for Skyrova! I hope your monitor is at 1024x768");
    ASSERT_NE(report, std::string::npos) << log;
    ASSERT_NE(lines, std::string::npos) << log;
    EXPECT_LT(report, lines);
    EXPECT_NE(log.find("\nIf you reset the resolution, you can try launching Skyrova again"), std::string::npos);
    // The stop alert falls back to standard error without a display.
    EXPECT_NE(sky_test::read_file(dir / "stderr.txt").find("I could not set up the graphics"), std::string::npos);
}

TEST(Startup, HelpAndCommandListPrintAndExitBeforeAnyDisplay)
{
    for (const char* option : {"-h", "--cmnds"}) {
        sky_test::TempDir dir;
        shell_test::Process p(installer, dir.path(), {option}, display_vars, no_display);
        ASSERT_TRUE(p.started());
        EXPECT_EQ(p.wait(30), 0) << option;
        EXPECT_FALSE(sky_test::read_file(dir / "stdout.txt").empty()) << option;
        const std::string log = sky_test::read_file(dir / "Log.txt");
        EXPECT_EQ(log.find("AGL_RGBA"), std::string::npos) << option;
        EXPECT_EQ(log.find("I could not set up the graphics"), std::string::npos) << option;
    }
}

TEST(Startup, WorkerWarningShowsAsAlertWindowOnTheMainThreadAndAClickClosesIt)
{
    sky_test::TempDir dir;
    shell_test::Process p(child, dir.path(), {"--scenario=warn"}, display_vars, offscreen);
    ASSERT_TRUE(p.started());
    EXPECT_EQ(p.wait(30), 0);
    const std::string out = sky_test::read_file(dir / "stdout.txt");
    EXPECT_NE(out.find("alert on main thread=1 type=1: Worker warning"), std::string::npos) << out;
    // Back in the main window after at least one frame of the alert window.
    EXPECT_NE(out.find("window=0 frames in alert="), std::string::npos) << out;
    EXPECT_EQ(out.find("frames in alert=0"), std::string::npos) << out;
    const std::string log = sky_test::read_file(dir / "Log.txt");
    EXPECT_NE(log.find("\nWorker warning\nsecond line\n\n\n(") , std::string::npos) << log;
    EXPECT_NE(log.find("Clean exit from threads."), std::string::npos);
}

TEST(Startup, WorkerFatalAlertAcceptedWithReturnEndsWithStatusOneAfterTheMemoryReport)
{
    sky_test::TempDir dir;
    shell_test::Process p(child, dir.path(), {"--scenario=fatal"}, display_vars, offscreen);
    ASSERT_TRUE(p.started());
    EXPECT_EQ(p.wait(30), 1);
    EXPECT_TRUE(sky_test::path_exists(dir / "MemoryLog.txt"));
    const std::string out = sky_test::read_file(dir / "stdout.txt");
    EXPECT_NE(out.find("alert on main thread=1 type=2: Worker fatal"), std::string::npos) << out;
    const std::string log = sky_test::read_file(dir / "Log.txt");
    const size_t report = log.find("OK check MemoryLog.txt!");
    const size_t lines = log.find("\nWorker fatal\n\n\n\n(");
    ASSERT_NE(report, std::string::npos) << log;
    ASSERT_NE(lines, std::string::npos) << log;
    EXPECT_LT(report, lines);
    // No preferences, no thread shutdown after a fatal alert.
    EXPECT_EQ(log.find("Clean exit from threads."), std::string::npos);
}

TEST(Startup, WorkersDrawWithContextsSharedWithTheMainOne)
{
    sky_test::TempDir dir;
    shell_test::Process p(child, dir.path(), {"--scenario=shared"}, display_vars, offscreen);
    ASSERT_TRUE(p.started());
    EXPECT_EQ(p.wait(30), 0);
    EXPECT_NE(sky_test::read_file(dir / "stdout.txt").find("worker context=1 shares=1 main context current=1"),
              std::string::npos);
}
