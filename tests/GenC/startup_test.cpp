// Start-up, shutdown and the alert road as whole programs: the installer and
// the shell_child helper run as copies in a fresh folder, where the shell
// writes its log.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include <gtest/gtest.h>

#include "bk_string.h"
#include "shell_process.h"
#include "test_support.h"

namespace {

// Process copies the program into a new folder before starting it, so the built file is not the
// one that runs and each test reads a log of its own.
const std::string installer = SKY_INSTALLER_EXE;
const std::string child = std::string(SKY_HELPER_DIR) + "/shell_child";

// Every display variable is dropped; the driver is chosen per test.
const std::vector<std::string> display_vars = {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"};
const std::vector<std::string> offscreen = {"SDL_VIDEODRIVER=offscreen"};
// This names a real driver while display_vars takes DISPLAY away, so SDL has nothing to connect
// to. A run that gets as far as opening a window must fail here.
const std::vector<std::string> no_display = {"SDL_VIDEODRIVER=x11"};

// The result is the position just past the match, so feeding it into the next call checks order as
// well as presence. For example, looking for "b" in "abc" from 0 gives 2. A missing text is a
// non-fatal failure and returns `from` unchanged, so the later lines are still searched from the
// last good place.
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
    // The old log has to exist before the program starts. It lacks the text "CPU count", so the
    // wait below cannot be satisfied by it.
    sky_test::write_file(dir / "Log.txt", "an old log that must go\n");
    shell_test::Process p(installer, dir.path(), {"-path", "/tmp/x y", "--no_dds"}, display_vars, offscreen);
    ASSERT_TRUE(p.started());
    // This is the last start-up line checked below. Sending the signal any earlier could end the
    // run before the graphics and processor lines are in the log.
    ASSERT_TRUE(shell_test::wait_for_text(dir / "Log.txt", "CPU count", 120)) << sky_test::read_file(dir / "stderr.txt");
    p.signal(SIGTERM);  // the user closes the window
    EXPECT_EQ(p.wait(120), 0);

    const std::string log = sky_test::read_file(dir / "Log.txt");
    // Searching backwards from position 0 can only match at 0, so this tests that the log begins
    // with the text. A leftover from the old log in front of it would fail.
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
    // The arguments go straight to the new process without a command line being parsed, so the one
    // with a space must be logged as a single quoted item.
    at = find_after(log, "'/tmp/x y'", at);
    at = find_after(log, "'--no_dds'", at);
    // The position moves on with each entry, so the order of this list is checked too. Entries
    // that stop after the colon accept any value.
    for (const char* line : {"AGL_RGBA         : 1\n", "AGL_DOUBLEBUFFER : ", "AGL_RED_SIZE     : 8\n",
                             "AGL_GREEN_SIZE   : 8\n", "AGL_BLUE_SIZE    : 8\n", "AGL_ALPHA_SIZE   : ",
                             "AGL_DEPTH_SIZE   : "})
        at = find_after(log, line, at);
    at = find_after(log, "OpenGL Vendor    : ", at);
    at = find_after(log, "max texture size : ", at);
    at = find_after(log, "CPU count        : ", at);
    // Being searched for after the processor count, this line must come from the shutdown and not
    // from the start.
    find_after(log, "Clean exit from threads.\n", at);
    EXPECT_EQ(log.find("an old log"), std::string::npos);
}

TEST(Startup, ADisplayThatCannotBeOpenedIsOneNoDisplayLineAndStatusOne)
{
    const struct {
        const char* what;
        std::vector<std::string> env;
        const char* named;  // how the line names the display
    } cases[] = {
        {"a driver named, no display for it", no_display, "SDL_VIDEODRIVER=x11: "},
        {"a display with no server", {"DISPLAY=:99"}, "DISPLAY=:99: "},
    };
    // Both rows drop every display variable first, so the second has DISPLAY but no driver name.
    // It relies on nothing serving display 99.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sky_test::TempDir dir;
        shell_test::Process p(installer, dir.path(), {}, display_vars, c.env);
        ASSERT_TRUE(p.started());
        EXPECT_EQ(p.wait(60), 1);
        const std::string err = sky_test::read_file(dir / "stderr.txt");
        EXPECT_EQ(err.rfind(std::string("no display: ") + c.named, 0), 0u) << err;
        // Together with the prefix check above, one newline means the whole error output is that
        // single line.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        // SDL's reason is on the line, and the same line is in the log.
        EXPECT_NE(err.find(" ("), std::string::npos) << err;
        const std::string log = sky_test::read_file(dir / "Log.txt");
        // The text searched for includes its newline, so the log must hold the complete line,
        // unchanged.
        EXPECT_NE(log.find(err), std::string::npos) << log;
        EXPECT_EQ(log.find("AGL_RGBA"), std::string::npos) << log;
    }
}

TEST(Startup, HelpAndCommandListPrintAndExitBeforeAnyDisplay)
{
    for (const char* option : {"-h", "--cmnds"}) {
        sky_test::TempDir dir;
        // With this environment opening a display ends in status 1, as the test above shows.
        // Status 0 therefore proves that the option was handled first.
        shell_test::Process p(installer, dir.path(), {option}, display_vars, no_display);
        ASSERT_TRUE(p.started());
        EXPECT_EQ(p.wait(120), 0) << option;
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
    EXPECT_EQ(p.wait(120), 0);
    const std::string out = sky_test::read_file(dir / "stdout.txt");
    EXPECT_NE(out.find("alert on main thread=1 type=1: Worker warning"), std::string::npos) << out;
    // Back in the main window after at least one frame of the alert window.
    EXPECT_NE(out.find("window=0 frames in alert="), std::string::npos) << out;
    // The equals sign is part of the search, so a count such as 10 passes and only one beginning
    // with 0 fails.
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
    EXPECT_EQ(p.wait(120), 1);
    // The copy is started with "/" as its working folder, so finding the report here shows that it
    // was not simply written to the working folder.
    EXPECT_TRUE(sky_test::path_exists(dir / "MemoryLog.txt"));
    const std::string out = sky_test::read_file(dir / "stdout.txt");
    EXPECT_NE(out.find("alert on main thread=1 type=2: Worker fatal"), std::string::npos) << out;
    const std::string log = sky_test::read_file(dir / "Log.txt");
    const size_t report = log.find("OK check MemoryLog.txt!");
    // The warning test has a second line of text where this alert has none, hence one more newline
    // in a row before the bracket.
    const size_t lines = log.find("\nWorker fatal\n\n\n\n(");
    // Both positions must be real before they are compared: npos is the largest size_t, so a
    // missing alert text would otherwise pass as coming later.
    ASSERT_NE(report, std::string::npos) << log;
    ASSERT_NE(lines, std::string::npos) << log;
    EXPECT_LT(report, lines);
    // No preferences, no thread shutdown after a fatal alert.
    EXPECT_EQ(log.find("Clean exit from threads."), std::string::npos);
}

TEST(Startup, SigtermOrSigintWhileAnAlertIsOpenEndsTheRunAsExitDoes)
{
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        sky_test::TempDir dir;
        shell_test::Process p(child, dir.path(), {"--scenario=alert"}, display_vars, offscreen);
        ASSERT_TRUE(p.started());
        // A signal sent before the alert is open would take the ordinary way out, and the log line
        // about the open alert would be missing.
        ASSERT_TRUE(shell_test::wait_for_text(dir / "stdout.txt", "alert open", 120));
        p.signal(sig);
        // wait() reports a death by signal as 128 plus its number, so an unhandled SIGTERM would
        // give 143 and SIGINT 130. Zero means the program caught the signal and exited by itself.
        EXPECT_EQ(p.wait(60), 0);
        const std::string log = sky_test::read_file(dir / "Log.txt");
        EXPECT_NE(log.find("Quit requested while the alert was open.\n"), std::string::npos) << log;
        EXPECT_NE(log.find("Clean exit from threads."), std::string::npos) << log;
        // The run ended from inside the alert: the code after it never ran.
        EXPECT_EQ(sky_test::read_file(dir / "stdout.txt").find("alert dismissed"), std::string::npos);
    }
}

// The window manager's close of the real window (openbox under Xvfb on a
// display number of its own choosing, so another run beside this one does
// not meet it), sent by wmctrl as a user's click on the title bar's button.
TEST(Startup, TheWindowManagersCloseWhileAnAlertIsOpenEndsTheRun)
{
    if (std::system("command -v Xvfb openbox wmctrl > /dev/null") != 0) GTEST_SKIP() << "needs Xvfb, openbox, wmctrl";
    sky_test::TempDir dir;
    // Every Process writes "program", stdout.txt and stderr.txt into its folder, so the three need
    // separate ones to avoid overwriting each other.
    for (const char* f : {"x", "wm", "app"}) ASSERT_EQ(::mkdir((dir / f).c_str(), 0755), 0);
    // Xvfb writes the number of the free display it took to its standard
    // output once it listens there.
    shell_test::Process x("/usr/bin/Xvfb", dir / "x/",
                          {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"}, {}, {});
    ASSERT_TRUE(x.started());
    // Waiting for the newline ensures that the number is complete; reading sooner could take the 1
    // of 12.
    ASSERT_TRUE(shell_test::wait_for_text(dir / "x/stdout.txt", "\n", 60)) << sky_test::read_file(dir / "x/stderr.txt");
    const std::string display = ":" + std::to_string(std::atoi(sky_test::read_file(dir / "x/stdout.txt").c_str()));
    const std::string on_display = "DISPLAY=" + display + " ";
    bool up = false;
    // The pause sits in the loop's step, so there are at most 100 tries with 50 ms after each,
    // about five seconds plus the time the commands take.
    for (int i = 0; i < 100 && !up; ++i, usleep(50000))
        up = std::system((on_display + "xdotool getmouselocation > /dev/null 2>&1").c_str()) == 0;
    ASSERT_TRUE(up) << "Xvfb does not answer on " << display;
    shell_test::Process wm("/usr/bin/openbox", dir / "wm/", {}, {"DISPLAY"}, {"DISPLAY=" + display});
    ASSERT_TRUE(wm.started());
    // Locals are destroyed in reverse order, so this program is stopped before the window manager,
    // and the display server goes last.
    shell_test::Process p(child, dir / "app/", {"--scenario=alert"}, display_vars, {"DISPLAY=" + display});
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(shell_test::wait_for_text(dir / "app/stdout.txt", "alert open", 120))
        << sky_test::read_file(dir / "app/stderr.txt");
    int status = -1;
    // A close request can come to nothing, so it is sent again after each one-second wait that
    // returns -1. The loop must stop at the first real status, because wait() forgets the process
    // once it has reported it.
    for (int i = 0; i < 40 && status < 0; ++i) {
        // The window is picked by its title, so this text has to follow any change to the title.
        std::system((on_display + "wmctrl -c 'Skyrova Installer' > /dev/null 2>&1").c_str());
        status = p.wait(1);
    }
    EXPECT_EQ(status, 0);
    const std::string log = sky_test::read_file(dir / "app/Log.txt");
    EXPECT_NE(log.find("Quit requested while the alert was open.\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Clean exit from threads."), std::string::npos) << log;
}

TEST(Startup, WorkersDrawWithContextsSharedWithTheMainOne)
{
    sky_test::TempDir dir;
    shell_test::Process p(child, dir.path(), {"--scenario=shared"}, display_vars, offscreen);
    ASSERT_TRUE(p.started());
    EXPECT_EQ(p.wait(120), 0);
    // All three flags are in one search text, so they must hold together in a single line of
    // output.
    EXPECT_NE(sky_test::read_file(dir / "stdout.txt").find("worker context=1 shares=1 main context current=1"),
              std::string::npos);
}
