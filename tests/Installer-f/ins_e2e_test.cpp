// The whole program, end to end: the real installer started under the
// offscreen driver in a temporary folder, the two demo releases served by
// the loopback test server through the proxy setting, driven only by
// scripted user input (INSTALL, AGREE, EXIT). A fresh install, an update
// to the second release, and a run with one mirror failing throughout.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "../Files/temp_swapper.h"
#include "http_server_process.h"
#include "ins_pictures.h"
#include "UTL_cmdline.h"
#include "ins_drive.h"
#include "ins_program.h"
#include "test_support.h"
#include "ztim.h"

namespace {

const std::string release_name = "Skyrova 9.00 Beta-15";
// The repository: the test data folder is its tests/fixtures (which need
// not exist).
const std::string repo_dir = std::string(SKY_TEST_DATA_DIR).substr(0, std::string(SKY_TEST_DATA_DIR).rfind("/tests/"));
const std::string build_dir = std::string(SKY_HELPER_DIR) + "/..";

// The end of a log, for failure messages.
std::string tail(const std::string& log) { return log.size() > 3000 ? log.substr(log.size() - 3000) : log; }

std::string shell_quote(const std::string& s) { return "'" + s + "'"; }

int sh(const std::string& command) { return std::system(command.c_str()); }

// Runs the installer in a folder of tmp on dest with the script, its
// proxy at the port; its log text in *log.
int run_installer_in(const sky_test::TempDir& tmp, int port, const std::string& dest, const std::string& script,
                     std::string* log)
{
    std::string app = tmp / "app/";
    ::mkdir(app.c_str(), 0755);
    sky_test::write_file(app + "installer", sky_test::read_file(SKY_INSTALLER_EXE));
    ::chmod((app + "installer").c_str(), 0755);
    sky_test::write_file(tmp / "drive.txt", script);
    std::string home = tmp / "home";
    ::mkdir(home.c_str(), 0755);
    int rc = sky_test::run_program(
        {app + "installer", "-path", dest, "--web_host=www.corvane.example", "--pref:_proxy_host=127.0.0.1",
         "--pref:_proxy_port=" + std::to_string(port), "--drive=" + tmp / "drive.txt", "--drive_timeout=60"},
        {"SDL_VIDEODRIVER=offscreen", "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config"}, app,
        tmp / "out.txt", tmp / "err.txt", 150);
    *log = sky_test::read_file(app + "Log.txt");
    return rc;
}

// The demo releases, made once for every test here.
class EndToEnd : public ::testing::Test {
protected:
    static std::string& demo()
    {
        static std::string path;
        return path;
    }
    // Why the demo releases could not be made, empty when they were.
    static std::string& setup_error()
    {
        static std::string error;
        return error;
    }
    // NOTE: a fatal failure in SetUpTestSuite makes GoogleTest skip the
    // tests, and CTest counts skips as passes; keep the failure and fail
    // every test with it instead.
    void SetUp() override { ASSERT_TRUE(setup_error().empty()) << setup_error(); }
    static void SetUpTestSuite()
    {
        static sky_test::TempDir dir;
        demo() = dir.path();
        std::string cmd = "SKY_BUILD_DIR=" + shell_quote(build_dir) + " bash " +
                          shell_quote(repo_dir + "/scripts/make_demo_release.sh") + " " +
                          shell_quote(demo() + "demo") + " > " + shell_quote(demo() + "make.log") + " 2>&1";
        if (sh(cmd) != 0) setup_error() = "making the demo releases failed:\n" + sky_test::read_file(demo() + "make.log");
    }

    // A web root: the server list naming two mirrors, each serving release
    // `which` (1 or 2) under its folder; with a broken second mirror every
    // request to it fails (its folder is not served).
    void serve_release(int which, bool broken_second = false)
    {
        root = tmp / "root/";
        sh("rm -rf " + shell_quote(root) + " && mkdir -p " + shell_quote(root + "m1") + " " + shell_quote(root + "m2"));
        std::string rel = demo() + "demo/release-" + std::to_string(which) + "/" + release_name;
        for (const char* m : {"m1", "m2"}) ASSERT_EQ(sh("cp -r " + shell_quote(rel) + " " + shell_quote(root + m + "/")), 0);
        sky_test::write_file(root + "serverlist.txt",
                             "I\n820 version\nSERVERS\n\nFINAL " + release_name +
                                 "\nSERVER mirror1.example\n/m1/\nMirror one\nSERVER mirror2.example\n" +
                                 (broken_second ? "/gone/" : "/m2/") + "\nMirror two\nENDOFLIST\n");
    }

    int run_installer(int port, const std::string& dest, const std::string& script, std::string* log)
    {
        return run_installer_in(tmp, port, dest, script, log);
    }

    // Every file of the release's "All" and "Linux" folders (as the source
    // lists them) is installed with the same bytes, as far as the release
    // ships it; the installer's own second look finds nothing to fetch.
    static void expect_installed(const std::string& installed, int which, const std::string& except = "")
    {
        std::string src = demo() + "demo/source-" + std::to_string(which) + "/";
        std::string list = installed + "../files.txt";
        ASSERT_EQ(sh("cd " + shell_quote(installed) + " && find . -type f | sort > " + shell_quote(list)), 0);
        std::istringstream files(sky_test::read_file(list));
        std::string f;
        int checked = 0;
        while (std::getline(files, f)) {
            std::string rel = f.substr(2);
            if (rel == except) continue;
            std::string a = src + "All/" + rel, l = src + "Linux/" + rel;
            std::string from = sky_test::path_exists(l) ? l : a;
            ASSERT_TRUE(sky_test::path_exists(from)) << rel << " is not in the release";
            EXPECT_EQ(sky_test::read_file(installed + rel), sky_test::read_file(from)) << rel;
            ++checked;
        }
        EXPECT_GT(checked, 100);
    }

    sky_test::TempDir tmp;
    std::string root;
};

const char* const install_script =
    "wait_status To make the download\n"
    "click 480 89\n"          // INSTALL
    "wait_window 1\n"
    "click 430 21\n"          // AGREE
    "wait_status INSTALLATION COMPLETE!\n"
    "click 985 89\n";         // EXIT

const char* const update_script =
    "wait_status You have selected an earlier version\n"
    "click 480 89\n"
    "wait_window 1\n"
    "click 430 21\n"
    "wait_window 997\n"      // the file the user changed
    "click 96 28\n"          // KEEP THE OLD FILE
    "wait_status INSTALLATION COMPLETE!\n"
    "click 985 89\n";

const char* const check_script =
    "wait_status You have selected an earlier version\n"
    "click 985 89\n";

void expect_phases(const std::string& log)
{
    for (const char* line :
         {"Server list read: Skyrova 9.00 Beta-15, 2 servers.", "Directory downloaded from mirror",
          "Directory read and compared:", "INSTALL clicked:", "Licence agreed.", "Installing Skyrova 9.00 Beta-15",
          "Status: OK I am installing this now...", "Installation complete.", "Status: INSTALLATION COMPLETE!",
          "EXIT clicked."})
        EXPECT_NE(log.find(line), std::string::npos) << line;
}

TEST_F(EndToEnd, FreshInstallThenUpdateToTheSecondRelease)
{
    serve_release(1);
    sky_test::HttpServerProcess server({"--root", root, "--lifetime", "280"});
    ASSERT_GT(server.port(), 0);
    std::string log;
    std::string dest = tmp / "games/Skyrova/";
    ASSERT_EQ(run_installer(server.port(), dest, install_script, &log), 0) << tail(log);
    expect_phases(log);
    // The folder took the release's name at the end.
    std::string installed = tmp / ("games/" + release_name + "/");
    expect_installed(installed, 1);

    // A second look: the folder is an installation and nothing is missing.
    ASSERT_EQ(run_installer(server.port(), installed, check_script, &log), 0) << tail(log);
    EXPECT_NE(log.find(": 0 KB to download, 0 KB to install."), std::string::npos) << tail(log);

    // The user changes a file; the update asks about it and keeps it.
    const std::string changed = "Instructions/Manual.txt";
    ASSERT_TRUE(sky_test::path_exists(installed + changed));
    sky_test::write_file(installed + changed, "my own notes\n");

    // The update to the second release.
    serve_release(2);
    sky_test::HttpServerProcess server2({"--root", root, "--lifetime", "280"});
    ASSERT_EQ(run_installer(server2.port(), installed, update_script, &log), 0) << tail(log);
    expect_phases(log);
    EXPECT_NE(log.find("Question about " + installed + changed + ": answer 2"), std::string::npos) << tail(log);
    EXPECT_EQ(sky_test::read_file(installed + changed), "my own notes\n");
    expect_installed(installed, 2, changed);
}

// Every node under a folder: kind, mode, size, path, and each file's MD5,
// in a stable order; empty when the folder does not exist.
std::string tree_listing(const std::string& folder)
{
    std::string out;
    std::string cmd = "cd " + shell_quote(folder) + " 2>/dev/null && find . -printf '%y %m %s %p\\n' | sort && "
                      "find . -type f -exec md5sum {} + | sort";
    if (FILE* f = popen(cmd.c_str(), "r")) {
        char buf[4096];
        for (size_t n; (n = fread(buf, 1, sizeof(buf), f)) > 0;) out.append(buf, n);
        pclose(f);
    }
    return out;
}

TEST_F(EndToEnd, DisagreeInstallsNothingAndLeavesTheDestinationAsItWas)
{
    serve_release(1);
    sky_test::HttpServerProcess server({"--root", root, "--lifetime", "280"});
    ASSERT_GT(server.port(), 0);
    const char* script =
        "wait_status To make the download\n"
        "click 480 89\n"
        "wait_window 1\n"
        "click 342 21\n"  // DISAGREE
        "wait_window 0\n"
        "wait_seconds 0.5\n"
        "click 985 89\n";
    // A destination that does not exist yet, below a folder that does not
    // either; and one that holds the user's own files and folders, an empty
    // one among them.
    for (bool populated : {false, true}) {
        SCOPED_TRACE(populated ? "populated destination" : "empty destination");
        const std::string games = tmp / (populated ? "games2/" : "games1/"), dest = games + "Skyrova/";
        if (populated) {
            ASSERT_EQ(sh("mkdir -p " + shell_quote(dest + "Resources/mine") + " " + shell_quote(dest + "Output") +
                         " " + shell_quote(dest + "Empty")),
                      0);
            sky_test::write_file(dest + "notes.txt", "my notes\n");
            sky_test::write_file(dest + "Resources/mine/settings.txt", "mine\n");
        }
        const std::string before = tree_listing(games);
        EXPECT_EQ(populated, before.find("./Skyrova/Resources/mine/settings.txt") != std::string::npos) << before;
        std::string log;
        ASSERT_EQ(run_installer(server.port(), dest, script, &log), 0) << tail(log);
        EXPECT_NE(log.find("Licence not agreed"), std::string::npos) << tail(log);
        EXPECT_EQ(log.find("Question about"), std::string::npos);
        EXPECT_EQ(log.find("Installing "), std::string::npos);
        // The folders INSTALL made are gone again, and nothing else changed.
        EXPECT_NE(log.find("folders this install made"), std::string::npos) << tail(log);
        EXPECT_EQ(tree_listing(games), before);
        EXPECT_EQ(populated, sky_test::path_exists(games)) << before;
        // The screen does not take the folder for an earlier installation.
        EXPECT_EQ(log.find("Status: You have selected an earlier version"), std::string::npos) << tail(log);
    }
}

// A picture taken while the window rests (its frames not rasterised while
// they repeat the last ones) is the screen drawn in full: the same as one
// taken before the window began to rest.
TEST_F(EndToEnd, APictureTakenWhileTheWindowRestsIsTheScreenDrawn)
{
    serve_release(1);
    sky_test::HttpServerProcess server({"--root", root, "--lifetime", "280"});
    ASSERT_GT(server.port(), 0);
    const std::string script = "wait_status To make the download\n"
                               "wait_seconds 0.5\n"
                               "shot " + tmp / "before.png\n"
                               "wait_seconds 3\n"
                               "shot " + tmp / "rested.png\n"
                               "click 985 89\n";
    std::string log;
    ASSERT_EQ(run_installer(server.port(), tmp / "dest/Skyrova/", script, &log), 0) << tail(log);
    const size_t frames = log.find("Frames: ");
    ASSERT_NE(frames, std::string::npos) << tail(log);
    EXPECT_EQ(log.find(" 0 resting and not rasterised", frames), std::string::npos) << log.substr(frames);
    int w = 0, h = 0, w2 = 0, h2 = 0;
    const std::vector<unsigned char> before = ins_pictures::picture(tmp / "before.png", &w, &h);
    const std::vector<unsigned char> rested = ins_pictures::picture(tmp / "rested.png", &w2, &h2);
    ASSERT_FALSE(before.empty()) << "a picture of the screen";
    ASSERT_EQ(before.size(), rested.size());
    // NOTE: the screen shows the free space of the destination's disk, which
    // other programs may change meanwhile; all else is the same picture.
    EXPECT_LT(ins_pictures::pixels_differing(before, rested), size_t(w) * size_t(h) / 200)
        << "the same screen, drawn in full";
}

// A size as the screen writes it, in megabytes: the middle of the values
// it may stand for and half their span. "N.N Meg" is cut to a tenth (the
// true value lies in [shown, shown + 0.1)); "N KB" is rounded.
struct shown_size {
    float mid, half;
};
shown_size shown_mb(const std::string& line, size_t at)
{
    char* end = nullptr;
    const float v = std::strtof(line.c_str() + at, &end);
    if (std::string(end).rfind(" KB", 0) == 0) return {v / 1000, 0.0005f};
    return {v + 0.05f, 0.05f};
}

// The progress as the screen shows it during a real transfer, slowed by the
// server so the panel can be read several times: the percentage, "installed
// X of Y" and the time left speak of one quantity, the installed bytes,
// whose total is the install size the directory reading found (the demo's
// files compress about 2:1), and the transfer ends at 100% of it.
TEST_F(EndToEnd, ProgressTextsAgreeDuringARealTransfer)
{
    serve_release(1);
    sky_test::HttpServerProcess server({"--root", root, "--lifetime", "280", "--rule", "* chunk=1024 pause-ms=20"});
    ASSERT_GT(server.port(), 0);
    std::string script =
        "wait_status To make the download\n"
        "click 480 89\n"
        "wait_window 1\n"
        "click 430 21\n"
        "wait_status OK I am installing\n";
    for (int i = 0; i < 5; ++i) script += "wait_seconds 0.2\nlog_panel\n";
    script += "wait_status INSTALLATION COMPLETE!\nclick 985 89\n";
    std::string log;
    ASSERT_EQ(run_installer(server.port(), tmp / "games/Skyrova/", script, &log), 0) << tail(log);
    const size_t read_at = log.find("Directory read and compared: ");
    ASSERT_NE(read_at, std::string::npos);
    const size_t install_at = log.find(" KB to download, ", read_at);
    ASSERT_NE(install_at, std::string::npos);
    const float install_kb = std::strtof(log.c_str() + install_at + 17, nullptr);
    ASSERT_GT(install_kb, 0);

    int seen = 0;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        const std::string tag = "Drive: panel: ";
        const size_t l2 = line.find(" | ");
        if (line.rfind(tag, 0) != 0 || line.find("% done with the internet install") == std::string::npos) continue;
        SCOPED_TRACE(line);
        ++seen;
        const float pct = std::strtof(line.c_str() + l2 + 3, nullptr);
        const size_t x_at = line.find("having installed ") + 17;
        const shown_size x = shown_mb(line, x_at);
        const shown_size y = shown_mb(line, line.find(" of ", x_at) + 4);
        const float total_mb = install_kb / 1000, done_mb = pct / 100 * total_mb;
        EXPECT_NEAR(y.mid, total_mb, y.half + 0.001f);
        EXPECT_NEAR(x.mid, done_mb, x.half + 0.002f);
    }
    EXPECT_GE(seen, 2) << tail(log);
    const size_t end_at = log.find("Progress at the end: ");
    ASSERT_NE(end_at, std::string::npos) << tail(log);
    const std::string end_line = log.substr(end_at, log.find('\n', end_at) - end_at);
    EXPECT_NE(end_line.find(" 100.0% done with the internet install"), std::string::npos) << end_line;
    const size_t x_at = end_line.find("having installed ") + 17, of_at = end_line.find(" of ", x_at);
    EXPECT_EQ(end_line.substr(x_at, of_at - x_at), end_line.substr(of_at + 4, end_line.find(" for the") - of_at - 4))
        << end_line;
}

// A real transfer, slowed by the server so that it lasts a while: the
// program's own frame counters (logged at shutdown) say how many frames
// were drawn while it ran; EXIT in the middle ends the run at once and
// leaves every file that carries a release file's name whole.
TEST_F(EndToEnd, ATransferDrawsAtMostTwentyFramesASecondAndExitLeavesNoHalfFile)
{
    serve_release(1);
    sky_test::HttpServerProcess server({"--root", root, "--lifetime", "280", "--rule", "* chunk=1024 pause-ms=60"});
    ASSERT_GT(server.port(), 0);
    const std::string script = "wait_status To make the download\n"
                               "click 480 89\n"
                               "wait_window 1\n"
                               "click 430 21\n"
                               "wait_status OK I am installing\n"
                               "wait_seconds 1.5\n"
                               "click 985 89\n";
    std::string log;
    const std::string dest = tmp / "games/Skyrova/";
    ASSERT_EQ(run_installer(server.port(), dest, script, &log), 0) << tail(log);
    EXPECT_NE(log.find("EXIT clicked."), std::string::npos) << tail(log);
    EXPECT_EQ(log.find("Installation complete."), std::string::npos) << "the transfer was still running";

    const std::string tag = "Frames while busy (the work moved the screen): ";
    const size_t at = log.find(tag);
    ASSERT_NE(at, std::string::npos) << tail(log);
    unsigned long frames = 0, drawn = 0;
    float seconds = 0;
    ASSERT_EQ(std::sscanf(log.c_str() + at + tag.size(), "%lu in %f s, %lu drawn", &frames, &seconds, &drawn), 3)
        << log.substr(at, 200);
    SCOPED_TRACE(log.substr(at, 200));
    EXPECT_GE(seconds, 1.0f);
    EXPECT_LE(seconds, 4.0f) << "EXIT ended the transfer at once";
    EXPECT_GE(drawn, 1u);
    EXPECT_LE(float(drawn), 20 * seconds + 2) << "at most 20 frames drawn a second";

    // Whatever the transfer put under a real name is the release's file.
    const std::string src = demo() + "demo/source-1/";
    const std::string list = tmp / "files.txt";
    ASSERT_EQ(sh("cd " + shell_quote(dest) + " && find . -type f | sort > " + shell_quote(list)), 0);
    std::istringstream files(sky_test::read_file(list));
    int whole = 0;
    for (std::string f; std::getline(files, f);) {
        const std::string rel = f.substr(2), a = src + "All/" + rel, l = src + "Linux/" + rel;
        const std::string from = sky_test::path_exists(l) ? l : a;
        if (!sky_test::path_exists(from)) continue;
        EXPECT_EQ(sky_test::read_file(dest + rel), sky_test::read_file(from)) << rel << " is half-written";
        ++whole;
    }
    EXPECT_GT(whole, 0) << "some files were installed before EXIT";
}

TEST(DriveScript, StepsAreParsedLineByLine)
{
    std::vector<drive_step> steps = INS_drive_parse("# a comment\n\n  wait_status To make the  download \r\n"
                                                    "click 480 89\nkey return\nshot /tmp/a b.png\nbare\n");
    ASSERT_EQ(steps.size(), 5u);
    EXPECT_EQ(steps[0].verb, "wait_status");
    EXPECT_EQ(steps[0].text, "To make the  download ");
    EXPECT_EQ(steps[1].text, "480 89");
    EXPECT_EQ(steps[3].text, "/tmp/a b.png");
    EXPECT_EQ(steps[4].verb, "bare");
    EXPECT_EQ(steps[4].text, "");
}

// Each step counts from the end of the one before, so the frames between
// steps are not left out: 300 waits of 0.1 s take 30 s, not twice that,
// at 14 frames a second (one step a frame at most, and 0.1 s is not a
// whole number of frames).
TEST(DriveScript, WaitsInARowTakeTheirSum)
{
    sky_test::TempDir tmp;
    sky_test::LogCapture log;
    std::string script;
    for (int i = 0; i < 300; ++i) script += "wait_seconds 0.1\n";
    sky_test::write_file(tmp / "drive.txt", script + "log_panel\n");
    const std::string option = "--drive=" + tmp / "drive.txt";
    const char* const args[] = {"installer", option.c_str()};
    cmdline.clear();
    cmdline.parse_unix(2, args);
    const ztim_class saved = ztim;
    INS_drive_start();
    const float period = 1.0f / 14, start = 1000;
    double took = -1;
    for (int frame = 0; frame < 2000 && took < 0; ++frame) {
        ztim.elapsed = start + float(frame * double(period));
        ztim.frame_count = frame;
        INS_drive_frame();
        if (log.text().find("Drive: log_panel") != std::string::npos) took = ztim.elapsed - start;
    }
    cmdline.clear();
    INS_drive_start();  // no script any more
    ztim = saved;
    EXPECT_GE(took, 30);
    EXPECT_LE(took, 30 + 3 * period) << "each wait counted from the frame that started it";
    EXPECT_EQ(INS_drive_result(), 0);
}

TEST_F(EndToEnd, OneMirrorFailingThroughout)
{
    serve_release(1, true);
    sky_test::HttpServerProcess server({"--root", root, "--lifetime", "280"});
    ASSERT_GT(server.port(), 0);
    std::string log;
    std::string dest = tmp / "games/Skyrova/";
    ASSERT_EQ(run_installer(server.port(), dest, install_script, &log), 0) << tail(log);
    expect_phases(log);
    expect_installed(tmp / ("games/" + release_name + "/"), 1);
}

// [SECTION] another program racing the installer
const std::string victim_bytes = "the victim's own bytes\n";

// What the racer left under the names of the installed tree: a link to the
// victim, a file with the racer's bytes, or a temporary; empty when none.
std::string racer_leftovers(const std::string& dest, const std::string& victim)
{
    const std::string find = "find " + shell_quote(dest) + " -lname " + shell_quote(victim) +
                             " -o -name '.skyzip-*' -o -type f -exec grep -lF " +
                             shell_quote(swap_fixture::racer_bytes) + " {} +";
    std::string out;
    if (FILE* found = popen(find.c_str(), "r")) {
        char line[1024];
        while (fgets(line, sizeof line, found)) out += line;
        pclose(found);
    }
    return out;
}

// One install of the release served at port into here + "Skyrova/", with a
// racer (up to limit swaps) on the destination; what came of it.
struct raced_install {
    int status = -1;
    std::string dest, victim, log;
    int swapped = 0, reused = 0;
};

raced_install install_with_racer(const std::string& here, int port, swap_fixture::swap_kind kind,
                                 swap_fixture::swap_when when, int limit)
{
    raced_install out;
    out.dest = here + "Skyrova/";
    out.victim = here + "victim.txt";
    // The destination's folders are there before the racer starts watching.
    if (sh("mkdir -p " + shell_quote(out.dest + "Resources/data")) != 0) return out;
    sky_test::write_file(out.victim, victim_bytes);
    ins_program::run run;
    run.where = here + "run/";
    run.args = {"-path", out.dest, "--pref:_rename_folder=0"};
    for (const std::string& a : ins_program::through_proxy(port)) run.args.push_back(a);
    run.script = "wait_status To make the download | You have selected an earlier version\n"
                 "click 480 89\n"
                 "wait_window 1\n"
                 "click 430 21\n"
                 "wait_status INSTALLATION COMPLETE!\n"
                 "click 985 89\n";
    {
        swap_fixture::temp_swapper racer(out.dest.substr(0, out.dest.size() - 1), kind, out.victim, limit, 0, true,
                                         when);
        out.status = run.go();
        out.swapped = racer.swapped();
        out.reused = racer.reused();
    }
    out.log = run.log();
    return out;
}

// The installer says "Installation complete" only with every file the
// release's (release: its source folder), the racer's things under no name,
// no alert up, and the victim unchanged; each temporary taken was refused.
// NOTE: a racer that took a temporary may make its thing under that name
// after the installer has already cleared it away and gone on; nothing
// can stop another program making files in the folder. Such things of the
// racer's own under temporary names are taken away here (as the next start
// clears stale temporaries); anything else under such a name stays and
// fails the checks. Answers how many went.
int clear_racer_things_under_temporary_names(const std::string& dest, const std::string& victim)
{
    int cleared = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dest)) {
        const std::string path = e.path().string();
        if (e.path().filename().string().rfind(".skyzip-", 0) != 0) continue;
        std::error_code ec;
        const bool link_to_victim = e.is_symlink(ec) && std::filesystem::read_symlink(e.path(), ec) == victim;
        const bool own_file = !e.is_symlink(ec) && e.is_regular_file(ec) &&
                              sky_test::read_file(path) == swap_fixture::racer_bytes;
        if (link_to_victim || own_file) cleared += ::unlink(path.c_str()) == 0 ? 1 : 0;
    }
    return cleared;
}

void expect_untouched_by_racer(const raced_install& r, const std::string& release)
{
    if (const int n = clear_racer_things_under_temporary_names(r.dest, r.victim))
        std::printf("the racer made %d things under temporary names the installer had cleared\n", n);
    EXPECT_EQ(r.status, 0) << ins_program::tail(r.log);
    EXPECT_NE(r.log.find("Installation complete."), std::string::npos) << ins_program::tail(r.log);
    EXPECT_EQ(r.log.find("The installer cannot extract"), std::string::npos) << ins_program::tail(r.log);
    EXPECT_EQ(ins_program::files_md5(r.dest), ins_program::files_md5(release));
    EXPECT_EQ(racer_leftovers(r.dest, r.victim), "");
    EXPECT_EQ(sky_test::read_file(r.victim), victim_bytes);
    int refused = 0;
    for (const char* why : {"replaced under its temporary name", "made to hold something else"})
        for (size_t at = 0; (at = r.log.find(why, at)) != std::string::npos; ++at) ++refused;
    EXPECT_EQ(refused, r.swapped) << ins_program::tail(r.log);
}

// Another program takes over the installer's temporaries as they appear
// (exchanged for a link to a file outside the folder; one of them is a
// large file's, written for a while): each one taken is refused and fetched
// again.
TEST(RealProgram, TemporariesTakenOverByAnotherProgramAreFetchedAgain)
{
    sky_test::TempDir tmp;
    std::string name;
    const std::string made = ins_program::make_served_release(tmp / "rel/", 20, &name, 24 << 20);
    ASSERT_TRUE(made.empty()) << made;
    sky_test::HttpServerProcess server({"--root", tmp / "rel/root", "--lifetime", "280"});
    ASSERT_GT(server.port(), 0);
    const raced_install r = install_with_racer(tmp.path(), server.port(), swap_fixture::swap_symlink,
                                               swap_fixture::swap_exchange_as_made, 2);
    expect_untouched_by_racer(r, tmp / "rel/src/All/");
    EXPECT_GT(r.swapped, 0) << "the racer took no temporary over";
}

// Another program removes the installer's temporaries and at once makes
// its own thing under the name (a link to a file outside the folder, a
// file of its own, or nothing): the moment each is closed after writing,
// or as each appears. A freed inode number is often handed straight to
// that thing; the installer holds each file open until its name's last
// check, so no number can pass for another.
TEST(RealProgram, TemporariesRemovedAndMadeAnewByAnotherProgramAreNeverInstalled)
{
    using namespace swap_fixture;
    sky_test::TempDir tmp;
    std::string name;
    // One large file, written for a while, so that a racer taking
    // temporaries as they appear finds one on a loaded machine too.
    const std::string made = ins_program::make_served_release(tmp / "rel/", 400, &name, 24 << 20);
    ASSERT_TRUE(made.empty()) << made;
    sky_test::HttpServerProcess server({"--root", tmp / "rel/root", "--lifetime", "280"});
    ASSERT_GT(server.port(), 0);
    struct row {
        swap_kind kind;
        swap_when when;
    } rows[] = {
        {swap_symlink, swap_replace_as_closed},
        {swap_own_file, swap_replace_as_closed},
        {swap_own_file, swap_replace_as_made},
        {swap_removed, swap_replace_as_made},
    };
    int n = 0;
    for (const row& r : rows) {
        const std::string as = r.when == swap_replace_as_closed ? "as it is closed" : "as it appears";
        SCOPED_TRACE(std::string("made anew as ") + swap_kind_name(r.kind) + ", " + as);
        const raced_install got =
            install_with_racer(tmp / ("run" + std::to_string(++n) + "/"), server.port(), r.kind, r.when, 20);
        std::printf("racer (%s, %s): %d swaps, %d of them with the temporary's inode number\n",
                    swap_kind_name(r.kind), as.c_str(), got.swapped, got.reused);
        expect_untouched_by_racer(got, tmp / "rel/src/All/");
        // A file is closed only once it is in place, so a racer that waits
        // for the close never finds a temporary to take.
        if (r.when == swap_replace_as_closed) {
            EXPECT_EQ(got.swapped, 0);
        } else {
            EXPECT_GT(got.swapped, 0);
            EXPECT_EQ(got.reused, 0);
        }
    }
}

// No network (the proxy's port refuses): the server list is tried after
// 1, 2, 4 ... 30 s, so the log grows by a line a try and the client's
// failure block appears once; at the 30-s pace that is two lines a minute.
TEST(RealProgram, NoNetworkKeepsTheLogSmall)
{
    sky_test::TempDir tmp;
    std::string log;
    const char* script =
        "wait_seconds 3.5\n"
        "click 985 89\n";  // EXIT
    ASSERT_EQ(run_installer_in(tmp, sky_test::refused_port(), tmp / "dest/", script, &log), 0) << tail(log);
    int tries = 0, blocks = 0;
    for (size_t at = 0; (at = log.find("Server list from", at)) != std::string::npos; ++at) ++tries;
    for (size_t at = 0; (at = log.find("HTTP Error for", at)) != std::string::npos; ++at) ++blocks;
    EXPECT_GE(tries, 2) << tail(log);
    EXPECT_LE(tries, 4) << tail(log);  // at 0, 1 and 3 s
    EXPECT_EQ(blocks, 1) << tail(log);
    EXPECT_NE(log.find("Status: Looking for servers... you need internet for this..."), std::string::npos);
}

}  // namespace
