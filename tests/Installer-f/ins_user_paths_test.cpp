// The installer as a user meets it, each road through the real program: the
// built installer started as a process under the offscreen driver, driven
// by scripted input or by signals. The folder chooser through fake zenity
// and kdialog programs on PATH; closing the window, SIGTERM and SIGINT; no
// display at all; a kill -9 in the middle of a run; a program folder the
// user cannot write. The server list goes to a loopback port that accepts
// and never answers, so the screen stays at "Looking for servers..." and
// the log stays quiet.
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

#include "../GenC/shell_process.h"
#include "ins_pictures.h"
#include "ins_start.h"
#include "test_support.h"

namespace {

const std::string installer = SKY_INSTALLER_EXE;
// What a run's environment is made of here, dropped from the test's own.
const std::vector<std::string> owned_vars = {"SDL_VIDEODRIVER", "DISPLAY",        "WAYLAND_DISPLAY", "HOME",
                                             "XDG_CONFIG_HOME", "XDG_STATE_HOME", "TMPDIR",          "PATH"};
const char* const looking = "Status: Looking for servers";

// A loopback port that takes connections and never answers.
class SilentPort {
public:
    SilentPort()
    {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a = {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof(a);
        if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&a), len) != 0 || listen(fd_, 16) != 0 ||
            getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return;
        port_ = ntohs(a.sin_port);
    }
    ~SilentPort()
    {
        if (fd_ >= 0) close(fd_);
    }
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

// One run's folders under a fresh temporary folder: app/ holds the program
// (and its log), home/ with its config, tmp/ for the run's temporary folder.
class UserPaths : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_GT(silent.port(), 0);
        for (const char* f : {"app", "home", "home/.config", "tmp", "bin"})
            ASSERT_EQ(::mkdir((dir / f).c_str(), 0755), 0) << f;
    }

    std::vector<std::string> env(const std::string& path = "/usr/bin:/bin") const
    {
        return {"SDL_VIDEODRIVER=offscreen", "HOME=" + dir / "home", "XDG_CONFIG_HOME=" + dir / "home/.config",
                "TMPDIR=" + dir / "tmp", "PATH=" + path};
    }

    // The installer's arguments: the destination (none when empty), the
    // server list through the silent port, a drive script when given.
    std::vector<std::string> args(const std::string& dest, const std::string& script = "",
                                  const std::vector<std::string>& more = {}) const
    {
        std::vector<std::string> a;
        if (!dest.empty()) a = {"-path", dest};
        a.insert(a.end(), {"--web_host=www.corvane.example", "--pref:_proxy_host=127.0.0.1",
                           "--pref:_proxy_port=" + std::to_string(silent.port())});
        if (!script.empty()) {
            sky_test::write_file(dir / "drive.txt", script);
            a.push_back("--drive=" + dir / "drive.txt");
            a.push_back("--drive_timeout=60");
        }
        a.insert(a.end(), more.begin(), more.end());
        return a;
    }

    std::string log() const { return sky_test::read_file(dir / "app/Log.txt"); }

    // A second start of app/'s program, marked with an extra argument, is
    // refused: status 1 and the line on standard error.
    void second_start_refused(const std::string& marker) const
    {
        std::vector<std::string> argv = {dir / "app/program", marker};
        const std::vector<std::string> more = args(dir / "other/");
        argv.insert(argv.end(), more.begin(), more.end());
        EXPECT_EQ(sky_test::run_program(argv, env(), dir.path(), dir / "second.out", dir / "second.err", 60), 1);
        const std::string err = sky_test::read_file(dir / "second.err");
        EXPECT_NE(err.find("Another Skyrova installer is already running from " + dir / "app/"), std::string::npos)
            << err;
    }
    std::string prefs() const { return sky_test::read_file(dir / "home/.config/Skyrova Installer.prf"); }

    // A fake chooser program in bin/: it writes its arguments, one a line,
    // to NAME.args, then answers the text and ends with the status.
    void fake_chooser(const std::string& name, const std::string& answer, int status)
    {
        const std::string path = dir / ("bin/" + name);
        sky_test::write_file(path, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                                       dir / (name + ".args") + "'\nprintf '%s\\n' '" + answer + "'\nexit " +
                                       std::to_string(status) + "\n");
        ::chmod(path.c_str(), 0755);
    }

    sky_test::TempDir dir;
    SilentPort silent;
};

size_t count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// [SECTION] the folder chooser

// Click on the path once the screen is up, then close the window.
const char* const click_path_script =
    "wait_status Looking for servers\n"
    "click 200 89\n"
    "wait_seconds 0.3\n"
    "close\n";

TEST_F(UserPaths, ChooserAnswersAreShownAndUsedAndACancelKeepsTheDestination)
{
    struct row {
        const char* name;
        const char* program;  // the one chooser on PATH
        int status;           // its exit status: 0 chose, 1 cancelled
        bool at_start;        // asked at start ("_always_ask_dir") instead of by a click
    } rows[] = {
        {"zenity chooses", "zenity", 0, false},
        {"kdialog chooses", "kdialog", 0, false},
        {"zenity cancelled", "zenity", 1, false},
        {"zenity asked at start", "zenity", 0, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string picked = dir / "picked", first = dir / "dest/Skyrova/";
        ::mkdir(picked.c_str(), 0755);
        ::mkdir((dir / "dest").c_str(), 0755);
        ::unlink((dir / "bin/zenity").c_str());
        ::unlink((dir / "bin/kdialog").c_str());
        fake_chooser(r.program, picked, r.status);
        {
            shell_test::Process p(installer, dir / "app/",
                                  r.at_start ? args("", "wait_status Looking for servers\nclose\n",
                                                    {"--pref:_always_ask_dir=1"})
                                             : args(first, click_path_script),
                                  owned_vars, env(dir / "bin"));
            ASSERT_TRUE(p.started());
            ASSERT_EQ(p.wait(90), 0) << log();
        }
        const std::string lines = sky_test::read_file(dir / (std::string(r.program) + ".args"));
        const std::string want = r.status == 0 ? picked + "/Skyrova/" : first;
        if (r.at_start) {
            EXPECT_NE(log().find("Destination: " + want + "\n"), std::string::npos) << log();
        } else {
            // Used by the screen, and kept in the preferences at the end.
            if (r.status == 0)
                EXPECT_NE(log().find("Destination chosen: " + want + "\n"), std::string::npos) << log();
            else
                EXPECT_EQ(log().find("Destination chosen: "), std::string::npos) << log();
            // The chooser opens on the destination's nearest existing folder.
            EXPECT_NE(lines.find(r.program == std::string("zenity") ? "--filename=" + dir / "dest/\n"
                                                                     : dir / "dest\n"),
                      std::string::npos)
                << lines;
        }
        EXPECT_NE(prefs().find(want), std::string::npos) << prefs();
        const char* mode = r.program == std::string("zenity") ? "--directory\n" : "--getexistingdirectory\n";
        EXPECT_NE(lines.find(mode), std::string::npos) << lines;
        EXPECT_NE(lines.find("--title=Pick a folder to install Skyrova to! Be sure to pick your existing folder"),
                  std::string::npos)
            << lines;
        EXPECT_EQ(log().find(INS_no_chooser_text), std::string::npos);
    }
}

using ins_pictures::picture;
using ins_pictures::rows_differ;

TEST_F(UserPaths, WithoutAChooserTheScreenSaysHowToGiveTheDestinationOnce)
{
    const std::string script = "wait_status Looking for servers\n"
                               "shot " + dir / "before.png\n"
                               "click 200 89\n"
                               "wait_seconds 0.3\n"
                               "click 40 89\n"  // DESTINATION, a second try
                               "wait_seconds 0.3\n"
                               "shot " + dir / "after.png\n"
                               "close\n";
    const std::string first = dir / "dest/Skyrova/";
    {
        shell_test::Process p(installer, dir / "app/", args(first, script), owned_vars, env(dir / "bin"));
        ASSERT_TRUE(p.started());
        ASSERT_EQ(p.wait(90), 0) << log();
    }
    EXPECT_EQ(count(log(), INS_no_chooser_text), 1u) << log();
    EXPECT_EQ(log().find("Destination chosen"), std::string::npos);
    EXPECT_NE(prefs().find(first), std::string::npos);
    // On screen: the hint line under the path (layout y 112) now says it;
    // the status line above (y 615) is as it was.
    int w = 0, h = 0, w2 = 0, h2 = 0;
    std::vector<unsigned char> before = picture(dir / "before.png", &w, &h), after = picture(dir / "after.png", &w2, &h2);
    ASSERT_FALSE(before.empty());
    ASSERT_EQ(w, w2);
    ASSERT_EQ(h, h2);
    const float per_unit = h / 768.0f;
    EXPECT_TRUE(rows_differ(before, after, w, int(104 * per_unit), int(124 * per_unit)));
    EXPECT_FALSE(rows_differ(before, after, w, int(640 * per_unit), int(700 * per_unit)));
}

// [SECTION] ending the run

TEST_F(UserPaths, WindowCloseSigtermAndSigintEndTheRunAsExitDoes)
{
    enum { by_close, by_term, by_int };
    for (int how : {by_close, by_term, by_int}) {
        SCOPED_TRACE(how);
        ::unlink((dir / "home/.config/Skyrova Installer.prf").c_str());
        ::unlink((dir / "app/Log.txt").c_str());
        const std::string dest = dir / ("dest" + std::to_string(how) + "/");
        const std::string script = how == by_close ? "wait_status Looking for servers\nclose\n" : "";
        shell_test::Process p(installer, dir / "app/", args(dest, script), owned_vars, env());
        ASSERT_TRUE(p.started());
        if (how != by_close) {
            ASSERT_TRUE(shell_test::wait_for_text(dir / "app/Log.txt", looking, 60)) << log();
            p.signal(how == by_term ? SIGTERM : SIGINT);
        }
        EXPECT_EQ(p.wait(60), 0) << log();
        // Preferences written, worker threads stopped, temporary folder gone.
        EXPECT_NE(log().find("Quit requested"), std::string::npos) << log();
        EXPECT_NE(log().find("Clean exit from threads."), std::string::npos) << log();
        EXPECT_NE(prefs().find(dest), std::string::npos) << prefs();
        EXPECT_EQ(std::system(("test -z \"$(ls -A '" + dir / "tmp" + "')\"").c_str()), 0);
    }
}

TEST_F(UserPaths, ASigtermWhileTheChooserIsOpenStopsItAndEndsTheRunAsExitDoes)
{
    // A chooser that writes its process id and then takes its time.
    const std::string zenity = dir / "bin/zenity";
    sky_test::write_file(zenity, "#!/bin/sh\necho $$ > '" + dir / "zenity.pid" + "'\nsleep 120\necho /never\n");
    ::chmod(zenity.c_str(), 0755);
    const std::string dest = dir / "dest/";
    shell_test::Process p(installer, dir / "app/", args(dest, "wait_status Looking for servers\nclick 200 89\n"),
                          owned_vars, env(dir / "bin:/usr/bin:/bin"));
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(shell_test::wait_for_text(dir / "zenity.pid", "\n", 60)) << log();
    p.signal(SIGTERM);
    EXPECT_EQ(p.wait(20), 0) << log();
    EXPECT_NE(log().find("Quit requested while the folder chooser was open.\n"), std::string::npos) << log();
    EXPECT_NE(log().find("Clean exit from threads."), std::string::npos) << log();
    EXPECT_NE(prefs().find(dest), std::string::npos) << prefs();
    EXPECT_EQ(std::system(("test -z \"$(ls -A '" + dir / "tmp" + "')\"").c_str()), 0);
    // The chooser did not outlive the run.
    const pid_t chooser = pid_t(std::atoi(sky_test::read_file(dir / "zenity.pid").c_str()));
    ASSERT_GT(chooser, 0);
    bool gone = false;
    for (int i = 0; i < 100 && !gone; ++i, usleep(20000)) gone = ::kill(chooser, 0) != 0;
    EXPECT_TRUE(gone);
}

// [SECTION] one-run preferences

TEST_F(UserPaths, PreferencesGivenOnTheCommandLineHoldForThatRunOnly)
{
    const std::string own = "I\n9001 version\n_stream_count 2\n_proxy_host own.example.net\n_proxy_port 8080\n"
                            "_proxy_port_int 8080\n";
    sky_test::write_file(dir / "home/.config/Skyrova Installer.prf", own);
    const std::string dest = dir / "dest/";
    {
        // args() sends the server list through the run's own proxy.
        shell_test::Process p(installer, dir / "app/",
                              args(dest, "wait_status Looking for servers\nclose\n", {"--pref:_stream_count=3"}),
                              owned_vars, env());
        ASSERT_TRUE(p.started());
        ASSERT_EQ(p.wait(90), 0) << log();
    }
    const std::string text = prefs();
    for (const char* line : {"\n_stream_count 2\n", "\n_proxy_host own.example.net\n", "\n_proxy_port 8080\n",
                             "\n_proxy_port_int 8080\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << text;
    EXPECT_EQ(text.find("127.0.0.1"), std::string::npos) << text;
    EXPECT_EQ(text.find(std::to_string(silent.port())), std::string::npos) << text;
    // What the run itself chose is kept as before.
    EXPECT_NE(text.find("\n_dest_dir_path " + dest + "\n"), std::string::npos) << text;
}

// [SECTION] one installer per working folder

TEST_F(UserPaths, ASecondStartFromTheSameFolderSaysSoAndLeavesTheLogAlone)
{
    const std::string dest = dir / "dest/";
    shell_test::Process first(installer, dir / "app/", args(dest), owned_vars, env());
    ASSERT_TRUE(first.started());
    ASSERT_TRUE(shell_test::wait_for_text(dir / "app/Log.txt", looking, 60)) << log();
    const std::string before = log();
    second_start_refused("--second-start-marker");
    // The first one's log is whole and goes on.
    const std::string after = log();
    EXPECT_EQ(after.compare(0, before.size(), before), 0);
    EXPECT_EQ(after.find("--second-start-marker"), std::string::npos);
    first.signal(SIGTERM);
    EXPECT_EQ(first.wait(60), 0);
    EXPECT_EQ(log().find("--second-start-marker"), std::string::npos);

    // Nothing stale after a kill -9: the next start runs.
    {
        shell_test::Process killed(installer, dir / "app/", args(dest), owned_vars, env());
        ASSERT_TRUE(killed.started());
        ASSERT_TRUE(shell_test::wait_for_text(dir / "app/Log.txt", looking, 60)) << log();
        killed.signal(SIGKILL);
        EXPECT_EQ(killed.wait(30), 128 + SIGKILL);
    }
    shell_test::Process next(installer, dir / "app/", args(dest, "", {"--third-start"}), owned_vars, env());
    ASSERT_TRUE(next.started());
    EXPECT_TRUE(shell_test::wait_for_text(dir / "app/Log.txt", "--third-start", 60)) << log();
    next.signal(SIGTERM);
    EXPECT_EQ(next.wait(60), 0);
}

// A Log.txt that leads outside the folder (a link, or a second name of a
// file elsewhere) is never written: the file it leads to keeps its bytes,
// standard error says why there is no log, and a second start from the
// same folder is still refused while the first runs.
TEST_F(UserPaths, ALogThatLeadsOutsideIsNeverWrittenAndASecondStartIsStillRefused)
{
    struct {
        const char* name;
        int (*make)(const char* victim, const char* log);
    } const cases[] = {
        {"a link", [](const char* victim, const char* log) { return ::symlink(victim, log); }},
        {"a second name", [](const char* victim, const char* log) { return ::link(victim, log); }},
    };
    const std::string victim = dir / "victim.txt", log_path = dir / "app/Log.txt";
    const std::string victim_bytes = "the user's own file, not a log\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sky_test::write_file(victim, victim_bytes);
        ::unlink(log_path.c_str());
        ASSERT_EQ(c.make(victim.c_str(), log_path.c_str()), 0);
        shell_test::Process first(installer, dir / "app/", args(dir / "dest/"), owned_vars, env());
        ASSERT_TRUE(first.started());
        // Running: it says so, or (written through) the file changes.
        const std::string note = "this run keeps no log";
        for (int i = 0; i < 3000; ++i) {
            if (sky_test::read_file(dir / "app/stderr.txt").find(note) != std::string::npos) break;
            if (sky_test::read_file(victim) != victim_bytes) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_EQ(sky_test::read_file(victim), victim_bytes);
        EXPECT_NE(sky_test::read_file(dir / "app/stderr.txt").find(log_path + " is a link"), std::string::npos);
        second_start_refused("--second-start");
        first.signal(SIGTERM);
        EXPECT_EQ(first.wait(60), 0);
        EXPECT_EQ(sky_test::read_file(victim), victim_bytes);
    }
}

TEST_F(UserPaths, NoDisplayIsOneLineOnStandardErrorAndStatusOne)
{
    // Unset, or set but empty: both mean no display.
    for (const std::vector<std::string>& display : std::vector<std::vector<std::string>>{{}, {"DISPLAY=", "WAYLAND_DISPLAY="}}) {
        std::vector<std::string> e = env();
        e.erase(e.begin());  // no SDL_VIDEODRIVER
        e.insert(e.end(), display.begin(), display.end());
        shell_test::Process p(installer, dir / "app/", args(dir / "dest/"), owned_vars, e);
        ASSERT_TRUE(p.started());
        EXPECT_EQ(p.wait(30), 1);
        const std::string err = sky_test::read_file(dir / "app/stderr.txt");
        EXPECT_EQ(err.rfind("no display: ", 0), 0u) << err;
        EXPECT_EQ(count(err, "\n"), 1u) << err;
        EXPECT_NE(err.find("SDL_VIDEODRIVER=offscreen"), std::string::npos) << err;
        // No window, no GL context was ever made.
        EXPECT_EQ(log().find("AGL_RGBA"), std::string::npos) << log();
        EXPECT_NE(log().find("no display: "), std::string::npos);
    }
}

TEST_F(UserPaths, KillNineKeepsTheLinesOfTheFramesBefore)
{
    const std::string dest = dir / "dest/";
    shell_test::Process p(installer, dir / "app/", args(dest), owned_vars, env());
    ASSERT_TRUE(p.started());
    // The status line is logged in the first frame; it reaches the disk
    // with that frame, not at exit.
    ASSERT_TRUE(shell_test::wait_for_text(dir / "app/Log.txt", looking, 60)) << log();
    p.signal(SIGKILL);
    EXPECT_EQ(p.wait(30), 128 + SIGKILL);
    const std::string text = log();
    for (const std::string& line : {std::string("os_dir_prefs"), "Destination: " + dest + "\n", std::string(looking)})
        EXPECT_NE(text.find(line), std::string::npos) << line;
}

// [SECTION] a crash

// The crash handler's own under AddressSanitizer, whose handler would
// report instead of it.
const std::vector<std::string> crash_vars = {"ASAN_OPTIONS=handle_segv=0:handle_sigbus=0:detect_leaks=0"};

// A crash of a run with a log of its own: the report is appended to the
// folder's crash_log.txt, and the note to the log, after the lines of the
// frames before.
TEST_F(UserPaths, ACrashAppendsItsReportToCrashLogAndItsNoteToTheLog)
{
    const std::string before = "an earlier crash's report\n";
    sky_test::write_file(dir / "app/crash_log.txt", before);
    std::vector<std::string> drop = owned_vars;
    drop.push_back("ASAN_OPTIONS");
    std::vector<std::string> e = env();
    e.insert(e.end(), crash_vars.begin(), crash_vars.end());
    shell_test::Process p(installer, dir / "app/", args(dir / "dest/"), drop, e);
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(shell_test::wait_for_text(dir / "app/Log.txt", looking, 60)) << log();
    p.signal(SIGSEGV);
    EXPECT_EQ(p.wait(60), 128 + SIGABRT);
    const std::string report = sky_test::read_file(dir / "app/crash_log.txt");
    EXPECT_EQ(report.rfind(before + "SEGV (Segmentation fault)\nSig no: 11, ", 0), 0u) << report;
    EXPECT_NE(report.find("\n  0) "), std::string::npos) << report;
    const std::string text = log();
    const std::string note = "This application has crashed.  Please send the file crash_log.txt to Corvane.\n";
    EXPECT_TRUE(text.size() > note.size() && text.compare(text.size() - note.size(), note.size(), note) == 0) << text;
    EXPECT_NE(text.find(looking), std::string::npos);
    EXPECT_EQ(sky_test::read_file(dir / "app/stderr.txt").find("SEGV"), std::string::npos);
}

// A crash of a run whose Log.txt and crash_log.txt both lead outside the
// folder (links, or second names of files elsewhere): neither file they
// lead to is written (no report, no note: the run keeps no log), and the
// report goes to standard error after a line saying why.
TEST_F(UserPaths, ACrashWritesNothingThroughALogOrCrashLogThatLeadsOutside)
{
    struct {
        const char* name;
        int (*make)(const char* victim, const char* name);
        const char* why;
    } const cases[] = {
        {"links", [](const char* victim, const char* name) { return ::symlink(victim, name); },
         "crash_log.txt is a link: it is not written through."},
        {"second names", [](const char* victim, const char* name) { return ::link(victim, name); },
         "crash_log.txt is not a plain file of this folder's own"},
    };
    const std::string log_victim = dir / "log_victim.txt", crash_victim = dir / "crash_victim.txt";
    const std::string log_bytes = "the user's own file, not a log\n", crash_bytes = "the user's other file\n";
    std::vector<std::string> drop = owned_vars;
    drop.push_back("ASAN_OPTIONS");
    std::vector<std::string> e = env();
    e.insert(e.end(), crash_vars.begin(), crash_vars.end());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sky_test::write_file(log_victim, log_bytes);
        sky_test::write_file(crash_victim, crash_bytes);
        for (const char* f : {"app/Log.txt", "app/crash_log.txt"}) ::unlink((dir / f).c_str());
        ASSERT_EQ(c.make(log_victim.c_str(), (dir / "app/Log.txt").c_str()), 0);
        ASSERT_EQ(c.make(crash_victim.c_str(), (dir / "app/crash_log.txt").c_str()), 0);
        shell_test::Process p(installer, dir / "app/", args(dir / "dest/"), drop, e);
        ASSERT_TRUE(p.started());
        // Past the log's refusal, the crash handler long installed.
        ASSERT_TRUE(shell_test::wait_for_text(dir / "app/stderr.txt", "this run keeps no log", 60));
        p.signal(SIGSEGV);
        EXPECT_EQ(p.wait(60), 128 + SIGABRT);
        EXPECT_EQ(sky_test::read_file(log_victim), log_bytes);
        EXPECT_EQ(sky_test::read_file(crash_victim), crash_bytes);
        const std::string err = sky_test::read_file(dir / "app/stderr.txt");
        const size_t why = err.find(std::string(c.why));
        EXPECT_NE(why, std::string::npos) << err;
        EXPECT_NE(err.find("The crash report follows.\nSEGV (Segmentation fault)\nSig no: 11, ", why),
                  std::string::npos)
            << err;
        EXPECT_NE(err.find("\n  0) ", why), std::string::npos) << err;
        EXPECT_EQ(err.find("This application has crashed."), std::string::npos) << err;
    }
}

// [SECTION] a program folder the user cannot write

TEST_F(UserPaths, ReadOnlyProgramFolderKeepsTheLogInTheUsersStateFolder)
{
    // Root writes anywhere: the program then runs as nobody, in folders of
    // its own.
    const bool root = geteuid() == 0;
    const std::vector<std::string> as_user =
        root ? std::vector<std::string>{"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"}
             : std::vector<std::string>{};
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    for (bool xdg : {true, false}) {
        SCOPED_TRACE(xdg ? "XDG_STATE_HOME set" : "default state folder");
        const std::string state = xdg ? dir / "state/" : dir / "home/.local/state/";
        const std::string work = state + "Skyrova Installer/";
        std::vector<std::string> e = env();
        if (xdg) e.push_back("XDG_STATE_HOME=" + dir / "state");
        if (root) {
            ASSERT_EQ(std::system(("chown -R 65534:65534 '" + dir / "home" + "' '" + dir / "tmp" + "'").c_str()), 0);
        }
        const std::string app = dir / (xdg ? "app1/" : "app2/");
        ASSERT_EQ(::mkdir(app.c_str(), 0755), 0);
        if (xdg) {
            ASSERT_EQ(::mkdir(state.c_str(), 0755), 0);
            if (root) {
                ASSERT_EQ(::chown(state.c_str(), 65534, 65534), 0);
            }
        }
        {
            shell_test::Process p(installer, app, args(dir / "home/dest/"), owned_vars, e, as_user, 0555);
            ASSERT_TRUE(p.started());
            ASSERT_TRUE(shell_test::wait_for_text(work + "Log.txt", looking, 60))
                << sky_test::read_file(app + "stderr.txt");
            p.signal(SIGTERM);
            EXPECT_EQ(p.wait(60), 0);
        }
        ::chmod(app.c_str(), 0755);
        const std::string where = "The program's folder " + app + " is not writable: the log is " + work + "Log.txt\n";
        const std::string text = sky_test::read_file(work + "Log.txt");
        EXPECT_EQ(text.rfind(where, 0), 0u) << text.substr(0, 300);
        EXPECT_EQ(text.find("log.txt for "), where.size());
        EXPECT_EQ(sky_test::read_file(app + "stderr.txt"), "Skyrova: " + where);
        EXPECT_NE(text.find("Clean exit from threads."), std::string::npos);
        struct stat st;
        ASSERT_EQ(::stat(work.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_FALSE(sky_test::path_exists(app + "Log.txt"));
    }
}

}  // namespace
