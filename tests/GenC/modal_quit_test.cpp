// A quit (the window manager's close, SIGTERM, SIGINT) while a modal window
// is open: each modal loop ends the run through the end-of-run step, and
// the log names the window that was open. The folder chooser runs as a
// polled child: the window keeps drawing, and a quit stops the chooser.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <thread>

#include "bk_about.h"
#include "bk_alert_window.h"
#include "bk_dialogs.h"
#include "bk_globals.h"
#include "bk_modal.h"
#include "butn_opensave.h"
#include "http.h"
#include "ins_choose.h"
#include "ins_windows.h"
#include "shell_fixture.h"

using shell_test::ShellFixture;

namespace {

// Thrown by the end-of-run step the tests install, so that a loop that ends
// the run leaves the test instead of the process.
struct RunEnded {};
int g_runs_ended = 0;
int end_run_in_test()
{
    ++g_runs_ended;
    throw RunEnded();
}

struct ModalQuit : ShellFixture {
    void SetUp() override
    {
        ShellFixture::SetUp();
        frame();  // window 0 is current
        MACIBM_modal_reset_for_tests();
        MACIBM_set_end_run(end_run_in_test);
        MACIBM_set_alert_gl_form(MACIBM_alert_window);
        ogl_inited = 1;
        stls[603] = "OK";
        g_runs_ended = 0;
        const char* path = getenv("PATH");
        old_path_ = path ? path : "";
        ASSERT_EQ(::mkdir((dir_ / "bin").c_str(), 0755), 0);
        setenv("PATH", (dir_ / "bin:/usr/bin:/bin").c_str(), 1);
    }
    void TearDown() override
    {
        setenv("PATH", old_path_.c_str(), 1);
        ogl_inited = 0;
        MACIBM_set_alert_gl_form(nullptr);
        MACIBM_modal_reset_for_tests();
        app_done = 0;
        ShellFixture::TearDown();
    }

    // A zenity on PATH that writes its process id, waits, then answers.
    void slow_zenity(double seconds, const std::string& answer)
    {
        const std::string path = dir_ / "bin/zenity";
        sky_test::write_file(path, "#!/bin/sh\necho $$ > '" + dir_ / "zenity.pid" + "'\nsleep " +
                                       std::to_string(seconds) + "\necho '" + answer + "'\n");
        ::chmod(path.c_str(), 0755);
    }
    pid_t zenity_pid() const { return pid_t(std::atoi(sky_test::read_file(dir_ / "zenity.pid").c_str())); }

    sky_test::TempDir dir_;
    std::string old_path_;
};

}  // namespace

TEST_F(ModalQuit, EveryModalLoopEndsTheRunAndTheLogNamesIt)
{
    std::string browsed = "/tmp/";
    const struct {
        const char* name;  // as the log names it
        std::function<void()> open;
    } loops[] = {
        {"the preferences window", [] { handle_prefs(); }},
        {"the licence",
         [] {
             INS_forget_licence_answer();
             handle_EULA();
         }},
        {"the question window", [] { INS_question_window(CHO_question("/dest/Skyrova/file.txt", 0)); }},
        {"the about box",
         [] {
             MACIBM_about_reset_for_tests();
             MACIBM_about();
         }},
        {"the file browser", [&browsed] { BTN_opensave(BTN_open_window, 0, &browsed); }},
        // Last: an alert left by an exception stays "open" for the channel.
        {"the alert", [] { __MACIBM_alert(0, "Permission denied", "", "", "", t_alert, "here.cpp", 1); }},
    };
    // A proxy that refuses at once keeps the about box off the network.
    http.proxy_host = "127.0.0.1";
    http.proxy_port_int = 1;
    for (const auto& l : loops) {
        SCOPED_TRACE(l.name);
        MACIBM_modal_reset_for_tests();
        MACIBM_set_end_run(end_run_in_test);
        g_runs_ended = 0;
        app_done = 0;
        log.clear();
        MACIBM_startwind(0);
        PLAT_inject_quit();
        EXPECT_THROW(l.open(), RunEnded);
        EXPECT_EQ(g_runs_ended, 1);
        EXPECT_NE(log.text().find(std::string("Quit requested while ") + l.name + " was open.\n"), std::string::npos)
            << log.text();
        EXPECT_EQ(log.text().find("cancelled"), std::string::npos) << log.text();
        EXPECT_EQ(MACIBM_modal_open(), nullptr);
    }
    http.proxy_host.clear();
    http.proxy_port_int = 0;
}

TEST_F(ModalQuit, AFatalAlertEndsItsOwnWayAndAQuitOutsideModalWindowsIsLoggedPlainly)
{
    PLAT_inject_close();
    MACIBM_alert_window(0, std::array<std::string, 4>{"Fatal", "", "", ""}.data(), t_exit, "(here.cpp line 2)");
    EXPECT_EQ(g_runs_ended, 0) << "a fatal alert returns, as if accepted";
    EXPECT_NE(log.text().find("Quit requested while the alert was open.\n"), std::string::npos) << log.text();

    app_done = 0;
    log.clear();
    MACIBM_startwind(0);
    PLAT_inject_quit();
    frame();
    EXPECT_EQ(app_done, 1);
    EXPECT_NE(log.text().find("Quit requested: the window was closed or the program was told to stop.\n"),
              std::string::npos)
        << log.text();
}

TEST_F(ModalQuit, WhileTheRunAlreadyEndsAModalWindowClosesAsCancelled)
{
    // A window opened by the end-of-run step itself must not start it again.
    MACIBM_set_end_run([] {
        ++g_runs_ended;
        INS_forget_licence_answer();
        EXPECT_EQ(handle_EULA(), 0);
        throw RunEnded();
        return 0;
    });
    app_done = 1;
    EXPECT_THROW(handle_prefs(), RunEnded);
    EXPECT_EQ(g_runs_ended, 1);
}

TEST_F(ModalQuit, TheWindowKeepsDrawingWhileTheChooserIsOpenAndItsAnswerIsTaken)
{
    const std::string picked = dir_ / "picked";
    ASSERT_EQ(::mkdir(picked.c_str(), 0755), 0);
    // Long enough for a few frames even under a sanitizer on a loaded
    // machine, where the panel's first frame alone may take half a second.
    slow_zenity(2, picked);
    MACIBM_set_app_update([] { ADD_FAILURE() << "the screen behind the chooser must not run"; });
    const int frames = ztim.frame_count;
    char path[4096] = "";
    EXPECT_EQ(GetFilePathFromUser(choose_folder, "Pick a folder", "", 1, nullptr, path, sizeof(path)), 1);
    EXPECT_EQ(std::string(path), picked);
    EXPECT_GE(ztim.frame_count - frames, 3) << "frames ran while the chooser was open";
    EXPECT_EQ(mnw.current_window, 0) << "the window that was current is back";
    EXPECT_EQ(g_runs_ended, 0);
}

TEST_F(ModalQuit, AQuitStopsTheChooserAndEndsTheRun)
{
    // SIGTERM reaches the program as a quit, as start-up arranges it.
    PLAT_catch_quit_signals();
    for (bool by_close : {false, true}) {
        SCOPED_TRACE(by_close ? "window closed" : "quit");
        MACIBM_modal_reset_for_tests();
        MACIBM_set_end_run(end_run_in_test);
        g_runs_ended = 0;
        app_done = 0;
        log.clear();
        ::unlink((dir_ / "zenity.pid").c_str());
        slow_zenity(60, "/never");
        // The quit comes once the chooser is up, from the frames' input.
        static std::string pid_file;
        static bool by_close_now;
        pid_file = dir_ / "zenity.pid";
        by_close_now = by_close;
        MACIBM_set_app_update(nullptr);
        char path[4096] = "";
        std::thread quitter([] {
            for (int i = 0; i < 500 && !sky_test::path_exists(pid_file); ++i) usleep(10000);
            if (by_close_now) PLAT_inject_close();
            else ::kill(getpid(), SIGTERM);
        });
        EXPECT_THROW(GetFilePathFromUser(choose_folder, "Pick", "", 1, nullptr, path, sizeof(path)), RunEnded);
        quitter.join();
        EXPECT_EQ(g_runs_ended, 1);
        EXPECT_NE(log.text().find("Quit requested while the folder chooser was open.\n"), std::string::npos)
            << log.text();
        // The chooser is stopped and reaped: its process id is free.
        const pid_t pid = zenity_pid();
        ASSERT_GT(pid, 0);
        EXPECT_NE(::kill(pid, 0), 0);
        EXPECT_STREQ(path, "");
    }
}
