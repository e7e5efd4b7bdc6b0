// What the real installer's screen says when things go wrong, read from
// the screen's own lines (the drive logs the panel) and from its log: a
// folder given with -path that is too long stays named as refused and
// nothing is installed anywhere; a proxy that refuses and a server list
// that is missing are named, with the next try; a small release is sized
// in kilobytes; BUY ONLINE without a web-page opener says so; a destination
// that cannot be made is refused before INSTALL; the folder's rename to
// the release's name is told; an open alert is already in the log; the
// time left of a slowed transfer of small files falls to 0 as it ends.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <thread>

#include <signal.h>
#include <sys/stat.h>

#include "../GenC/shell_process.h"
#include "http_server_process.h"
#include "ins_pictures.h"
#include "ins_program.h"

namespace {

using ins_program::tail;

// A log line and when it appeared in the log, seconds on the test's clock.
struct stamped_line {
    double at;
    std::string text;
};

// Watches a log that the program writes after every frame, stamping each
// line as it appears, until `until` has appeared and `after` seconds more
// have passed, or `seconds` in all.
std::vector<stamped_line> watch_log(const std::string& path, const std::string& until, double after, int seconds)
{
    using clock = std::chrono::steady_clock;
    const clock::time_point begin = clock::now();
    auto now = [&] { return std::chrono::duration<double>(clock::now() - begin).count(); };
    std::vector<stamped_line> lines;
    std::string partial;
    std::streamoff read = 0;
    double seen_at = -1;
    while (now() < seconds && (seen_at < 0 || now() < seen_at + after)) {
        std::ifstream in(path, std::ios::binary);
        in.seekg(read);
        std::string more((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        read += std::streamoff(more.size());
        partial += more;
        const double at = now();
        for (size_t nl; (nl = partial.find('\n')) != std::string::npos; partial.erase(0, nl + 1)) {
            lines.push_back({at, partial.substr(0, nl)});
            if (seen_at < 0 && lines.back().text.rfind(until, 0) == 0) seen_at = at;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return lines;
}

class ScreenProgram : public ::testing::Test {
protected:
    ins_program::run installer(const std::string& name, int port, const std::string& script) const
    {
        ins_program::run r;
        r.where = tmp / (name + "/");
        r.args = ins_program::through_proxy(port);
        r.script = script;
        return r;
    }
    // The panel's lines as the drive logged them, first of all.
    static std::string panel(const std::string& log)
    {
        const size_t at = log.find("Drive: panel: ");
        return at == std::string::npos ? "" : log.substr(at + 14, log.find('\n', at) - at - 14);
    }
    // Dark (text) pixels inside the Download box of a picture; the box's
    // text is dark on white.
    static size_t download_box_ink(const std::string& shot)
    {
        int w = 0, h = 0;
        const std::vector<unsigned char> px = ins_pictures::picture(shot, &w, &h);
        EXPECT_FALSE(px.empty()) << shot;
        const float unit = h / 768.0f;
        size_t n = 0;
        for (int y = int(620 * unit); y < int(650 * unit) && y < h; ++y)
            for (int x = int(940 * unit); x < int(1010 * unit) && x < w; ++x) {
                const unsigned char* c = &px[(size_t(y) * size_t(w) + size_t(x)) * 3];
                n += c[0] < 128 && c[1] < 128 && c[2] < 128;
            }
        return n;
    }
    sky_test::TempDir tmp;
};

TEST_F(ScreenProgram, TooLongPathIsShownRefusedAndNothingIsWritten)
{
    std::string release;
    ASSERT_EQ(ins_program::make_served_release(tmp / "rel/", 5, &release), "");
    sky_test::HttpServerProcess server({"--root", tmp / "rel/root/", "--lifetime", "280"});
    ASSERT_GT(server.port(), 0);
    for (size_t length : {size_t(470), size_t(1000), size_t(3000)}) {
        SCOPED_TRACE(length);
        const std::string name = "run" + std::to_string(length);
        // The directory is read (so a comparison could run), INSTALL is
        // clicked, then EXIT.
        const std::string shot = tmp / (name + ".png");
        ins_program::run r = installer(name, server.port(),
                                       "wait_status The folder given with -path is refused\n"
                                       "log_panel\n"
                                       "shot " + shot + "\n"
                                       "click 480 89\n"
                                       "wait_seconds 0.5\n"
                                       "click 985 89\n");
        const std::string folder = r.where + "games/";
        const std::string given = folder + std::string(length - folder.size() - 1, 'd');
        r.args.insert(r.args.begin(), {"-path", given});
        ASSERT_EQ(r.go(), 0) << tail(r.log());
        const std::string log = r.log();
        const std::string p = panel(log);
        EXPECT_EQ(p.rfind("The folder given with -path is refused: its path of " + std::to_string(length) +
                              " characters is too long",
                          0),
                  0u)
            << p;
        EXPECT_NE(p.find(" | Refused: " + given.substr(0, 20)), std::string::npos) << p;
        EXPECT_NE(log.find("-path refused: its path of " + std::to_string(length)), std::string::npos);
        EXPECT_EQ(log.find("INSTALL clicked"), std::string::npos) << tail(log);
        EXPECT_EQ(log.find("Directory read and compared"), std::string::npos) << tail(log);
        EXPECT_EQ(log.find("Destination: " + r.home()), std::string::npos) << "no fall back to the default";
        // Nothing anywhere: not the folder given, not the default one in
        // the home folder (which holds the preferences only).
        EXPECT_FALSE(sky_test::path_exists(folder));
        EXPECT_FALSE(sky_test::path_exists(r.home() + "Skyrova"));
        std::istringstream home_files(ins_program::files_md5(r.home()));
        for (std::string line; std::getline(home_files, line);)
            EXPECT_NE(line.find("  ./.config/"), std::string::npos) << line;
        EXPECT_TRUE(sky_test::path_exists(shot));
    }
}

// The server list cannot be had: after the third try the panel says in red
// what failed, naming the proxy when it refused and the status when the
// server answered, and when the next try is; the log names the proxy too.
TEST_F(ScreenProgram, ServerListFailureIsNamedOnTheScreen)
{
    sky_test::TempDir empty_root;
    sky_test::HttpServerProcess server({"--root", empty_root.path(), "--lifetime", "280"});
    ASSERT_GT(server.port(), 0);
    const int refused = sky_test::refused_port();
    const std::string proxy = "127.0.0.1:" + std::to_string(refused);
    struct row {
        const char* name;
        int port;
        std::string panel;     // how the first line begins
        std::string advice;    // the second line
        std::string log_line;  // a line of the log
    } rows[] = {
        {"refused", refused, "I could not reach the proxy " + proxy + ": connection refused. Next try in ",
         "Check your internet connection and the proxy in the preferences.",
         "Server list from www.corvane.example: connection to the proxy " + proxy + " failed: Connection refused"},
        // The server answered: the connection is not the trouble.
        {"missing", server.port(), "The server www.corvane.example answered 404 Not Found. Next try in ",
         "The server answered, but has no list of servers: the site may be under maintenance. I keep trying; if "
         "this lasts, get a new installer from www.corvane.example.",
         "Server list from www.corvane.example: answered 404 Not Found"},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.name);
        const std::string shot = tmp / (std::string(c.name) + ".png");
        ins_program::run r = installer(c.name, c.port,
                                       "wait_panel " + c.panel + "\n"
                                       "log_panel\n"
                                       "shot " + shot + "\n"
                                       "click 985 89\n");
        ASSERT_EQ(r.go(), 0) << tail(r.log());
        const std::string log = r.log();
        const std::string p = panel(log);
        EXPECT_TRUE(std::regex_search(p, std::regex("(Next try in [1-8] s|Trying again now)\\. \\| "))) << p;
        EXPECT_NE(p.find(" | " + c.advice + " | "), std::string::npos) << p;
        EXPECT_NE(log.find(c.log_line), std::string::npos) << tail(log);
        EXPECT_NE(log.find("Status: Looking for servers... you need internet for this..."), std::string::npos);
        // No size in the Download box while none is known.
        EXPECT_EQ(download_box_ink(shot), 0u);
    }
}

// A release of a few small files: the download and the install are sized
// in whole kilobytes on the screen and in the log; the size to install is
// the one the log names, and the space line adds what the files need on
// this drive in whole blocks (more than their bytes). BUY ONLINE with no
// web-page opener puts the page's address in a red line and the log.
TEST_F(ScreenProgram, SmallSizesInKilobytesAndBuyOnlineWithoutAnOpener)
{
    std::string release;
    ASSERT_EQ(ins_program::make_served_release(tmp / "rel/", 3, &release), "");
    sky_test::HttpServerProcess server({"--root", tmp / "rel/root/", "--lifetime", "280"});
    ASSERT_GT(server.port(), 0);
    const std::string shot = tmp / "small.png";
    ins_program::run r = installer("small", server.port(),
                                   "wait_status To make the download\n"
                                   "log_panel\n"
                                   "click 730 89\n"  // BUY ONLINE
                                   "wait_seconds 0.5\n"
                                   "shot " + shot + "\n"
                                   "click 985 89\n");
    r.args.insert(r.args.begin(), {"-path", r.where + "games/Skyrova/"});
    r.env = {"PATH=" + r.where + "no-programs"};
    ASSERT_EQ(r.go(), 0) << tail(r.log());
    const std::string log = r.log();
    std::smatch m;
    ASSERT_TRUE(std::regex_search(log, m, std::regex("Directory read and compared: (\\d+) KB to download, (\\d+) KB "
                                                     "to install\\.\n")))
        << tail(log);
    const std::string p = panel(log);
    std::smatch shown;
    ASSERT_TRUE(std::regex_search(p, shown, std::regex("^You are about to install (\\d+) KB of files to get .* "
                                                       "On this drive the files need (\\d+) KB, counted in whole "
                                                       "blocks\\.")))
        << p;
    EXPECT_EQ(shown[1], m[2]);
    EXPECT_GT(std::stoi(shown[2]), std::stoi(m[2])) << "whole blocks: more than the files' own kilobytes";
    EXPECT_GT(download_box_ink(shot), 0u) << "the size to download";
    EXPECT_EQ(p.find("0.0 Meg"), std::string::npos) << p;
    EXPECT_NE(log.find("I could not open the store's page: no web-page opener (xdg-open) is installed. The page "
                       "is http://www.corvane.example/"),
              std::string::npos)
        << tail(log);
    EXPECT_TRUE(sky_test::path_exists(shot));
}

// A destination under a regular file cannot be made: before INSTALL the
// panel says so in red (where, why, what to do) instead of the green
// verdict, INSTALL does nothing, and nothing is written.
TEST_F(ScreenProgram, DestinationUnderAFileIsRefusedBeforeInstall)
{
    std::string release;
    ASSERT_EQ(ins_program::make_served_release(tmp / "rel/", 3, &release), "");
    sky_test::HttpServerProcess server({"--root", tmp / "rel/root/", "--lifetime", "280"});
    ASSERT_GT(server.port(), 0);
    ins_program::run r = installer("under_file", server.port(),
                                   "wait_status To make the download\n"
                                   "log_panel\n"
                                   "click 480 89\n"  // INSTALL
                                   "wait_seconds 0.5\n"
                                   "log_panel\n"
                                   "click 985 89\n");
    r.prepare();
    const std::string file = r.where + "file.txt", dest = file + "/dest/";
    sky_test::write_file(file, "mine\n");
    r.args.insert(r.args.begin(), {"-path", dest});
    ASSERT_EQ(r.go(), 0) << tail(r.log());
    const std::string log = r.log();
    const std::string refused = "I cannot make the destination folder: " + file +
                                " is not a folder (Not a directory). | Refused: " + dest +
                                " | Please choose another folder with the DESTINATION button: nothing is installed "
                                "until then.";
    EXPECT_EQ(panel(log), refused);
    // The same after the click on INSTALL.
    const size_t click = log.find("Drive: click 480 89");
    ASSERT_NE(click, std::string::npos);
    EXPECT_NE(log.find("Drive: panel: " + refused + "\nDrive: destination: " + dest + "\n", click),
              std::string::npos)
        << tail(log);
    EXPECT_EQ(log.find("You may install at will."), std::string::npos) << tail(log);
    EXPECT_NE(log.find("Destination refused: " + dest + " cannot be made: " + file + ": Not a directory\n"),
              std::string::npos)
        << tail(log);
    EXPECT_EQ(log.find("INSTALL clicked"), std::string::npos) << tail(log);
    EXPECT_EQ(log.find("I am unable to install"), std::string::npos) << tail(log);
    EXPECT_EQ(sky_test::read_file(file), "mine\n");
}

// A fresh install with platform files takes the release's name: the log
// says from where to where, and where the files are, and so does the
// destination field of the finished screen. When a folder of that name is
// there already, nothing is renamed and the log says why.
TEST_F(ScreenProgram, TheFolderRenameIsLoggedAndShown)
{
    std::string release;
    ASSERT_EQ(ins_program::make_served_release(tmp / "rel/", 3, &release, 0, true), "");
    sky_test::HttpServerProcess server({"--root", tmp / "rel/root/", "--lifetime", "280"});
    ASSERT_GT(server.port(), 0);
    for (bool taken : {false, true}) {
        SCOPED_TRACE(taken ? "the name is taken" : "fresh");
        ins_program::run r = installer(taken ? "taken" : "fresh", server.port(),
                                       "wait_status To make the download\n"
                                       "click 480 89\n"
                                       "wait_window 1\n"
                                       "click 430 21\n"  // AGREE
                                       "wait_status INSTALLATION COMPLETE!\n"
                                       "log_panel\n"
                                       "click 985 89\n");
        r.prepare();
        const std::string games = r.where + "games/", dest1 = games + "dest1/", named = games + release + "/";
        if (taken) {
            ASSERT_EQ(::mkdir(games.c_str(), 0755), 0);
            ASSERT_EQ(::mkdir(named.c_str(), 0755), 0);
            sky_test::write_file(named + "mine.txt", "mine\n");
        }
        r.args.insert(r.args.begin(), {"-path", games + "dest1"});
        ASSERT_EQ(r.go(), 0) << tail(r.log());
        const std::string log = r.log();
        const std::string where = taken ? dest1 : named;
        const std::string told = taken ? "Destination folder not renamed to " + release + ": " + games + release +
                                             " exists already.\n"
                                       : "Destination folder renamed: " + dest1 + " -> " + named + "\n";
        EXPECT_NE(log.find(told), std::string::npos) << tail(log);
        EXPECT_NE(log.find("Installation complete.\nThe files are in " + where + "\n"), std::string::npos)
            << tail(log);
        EXPECT_NE(log.find("Drive: destination: " + where + "\n"), std::string::npos) << tail(log);
        EXPECT_EQ(sky_test::read_file(where + "Airfoils/wing.afl"), "airfoil\n");
        EXPECT_EQ(sky_test::read_file(where + "Resources/plugins/sky.xpl"), "plugin\n");
        EXPECT_EQ(sky_test::path_exists(dest1), taken);
        if (taken) {
            EXPECT_EQ(ins_program::files_md5(named), sky_test::md5_hex("mine\n") + "  ./mine.txt\n");
        }
    }
}

// A release of 800 files whose archives are all under 1 KB (listed as 0 KB,
// counted as 1 KB each in the Download box), from a server that answers
// every request 25 ms late, installed with the real clock while the drive
// logs the panel every 0.1 s. In the last quarter of the transfer the time
// left shown is what is really left (a few seconds at most, near 0 at the
// end) and the rate is the Download box's kilobytes over the transfer's
// time, within a factor of two. Counting each archive by its listed size,
// the panel showed no estimate and 0 kilobytes/second throughout.
TEST_F(ScreenProgram, TimeLeftOfASlowedTransferOfSmallFilesFallsToZero)
{
    std::string release;
    ASSERT_EQ(ins_program::make_served_release(tmp / "rel/", 800, &release), "");
    sky_test::HttpServerProcess server({"--root", tmp / "rel/root/", "--lifetime", "280", "--rule", "* delay-ms=25"});
    ASSERT_GT(server.port(), 0);
    std::string script = "wait_status To make the download\n"
                         "click 480 89\n"  // INSTALL
                         "wait_window 1\n"
                         "click 430 21\n";  // AGREE
    for (int i = 0; i < 1500; ++i) script += "wait_seconds 0.1\nlog_panel\n";
    ins_program::run r = installer("slowed", server.port(), script);
    r.prepare();
    std::vector<std::string> args = {"-path", r.where + "games/Skyrova/"};
    args.insert(args.end(), r.args.begin(), r.args.end());
    args.insert(args.end(), {"--drive=" + r.where + "drive.txt", "--drive_timeout=60"});
    shell_test::Process p(SKY_INSTALLER_EXE, r.app(), args, {"HOME", "XDG_CONFIG_HOME", "SDL_VIDEODRIVER"},
                          {"HOME=" + r.home(), "XDG_CONFIG_HOME=" + r.home() + ".config",
                           "SDL_VIDEODRIVER=offscreen"});
    ASSERT_TRUE(p.started());
    const std::vector<stamped_line> lines = watch_log(r.app() + "Log.txt", "Installation complete.", 0.3, 200);
    p.signal(SIGTERM);  // ends the run as EXIT does
    EXPECT_EQ(p.wait(60), 0) << tail(r.log());

    double start = -1, end = -1, box_kb = 0;
    std::smatch m;
    for (const stamped_line& l : lines) {
        if (start < 0 && l.text.rfind("Installing ", 0) == 0) start = l.at;
        if (end < 0 && l.text == "Installation complete.") end = l.at;
        if (std::regex_search(l.text, m, std::regex("^Directory file read: .* to download (\\d+) KB")))
            box_kb = std::stod(m[1]);
    }
    ASSERT_GE(start, 0) << tail(r.log());
    ASSERT_GT(end, start) << tail(r.log());
    EXPECT_GE(box_kb, 800) << "each archive counts 1 KB in the Download box";
    const double seconds = end - start, box_rate = box_kb / seconds;
    const std::regex shown("\\| About (\\d+) seconds left in the install, downloading at (\\d+) kilobytes/second");
    int judged = 0;
    std::string report;
    for (const stamped_line& l : lines) {
        if (l.text.rfind("Drive: panel: ", 0) != 0 || l.at < start + 0.75 * seconds || l.at >= end) continue;
        const double really_left = end - l.at;
        report += std::to_string(really_left) + " s left: " + l.text.substr(l.text.rfind(" | ")) + "\n";
        ++judged;
        ASSERT_TRUE(std::regex_search(l.text, m, shown)) << l.text;
        const int left = std::stoi(m[1]), rate = std::stoi(m[2]);
        EXPECT_LE(left, 2 * really_left + 3) << l.text;
        EXPECT_GE(rate, box_rate / 2) << l.text << "; " << box_kb << " KB in " << seconds << " s";
        EXPECT_LE(rate, box_rate * 2) << l.text << "; " << box_kb << " KB in " << seconds << " s";
    }
    EXPECT_GE(judged, 3) << "the transfer took " << seconds << " s\n" << tail(r.log());
    std::cout << "Transfer of " << box_kb << " KB in " << seconds << " s (" << box_rate << " KB/s); the last quarter:\n"
              << report;
}

// An alert is in the log as soon as it is shown: a run ended while it is
// open (here by SIGTERM, as the window's close or a kill would) still has
// its text, once, before the line that names the open alert.
TEST_F(ScreenProgram, AnAlertIsLoggedWhileItIsOpen)
{
    std::string release;
    ASSERT_EQ(ins_program::make_served_release(tmp / "rel/", 3, &release), "");
    sky_test::HttpServerProcess server({"--root", tmp / "rel/root/", "--lifetime", "280"});
    ASSERT_GT(server.port(), 0);
    ins_program::run r = installer("alert", server.port(), "wait_status To make the download\nclick 480 89\n");
    r.prepare();
    // A file where the release needs a folder: making the folders fails.
    const std::string dest = r.where + "games/Skyrova/";
    ASSERT_EQ(std::system(("mkdir -p '" + dest + "'").c_str()), 0);
    sky_test::write_file(dest + "Resources", "not a folder\n");
    std::vector<std::string> args = {"-path", dest};
    args.insert(args.end(), r.args.begin(), r.args.end());
    args.insert(args.end(), {"--drive=" + r.where + "drive.txt", "--drive_timeout=60"});
    shell_test::Process p(SKY_INSTALLER_EXE, r.app(), args, {"HOME", "XDG_CONFIG_HOME", "SDL_VIDEODRIVER"},
                          {"HOME=" + r.home(), "XDG_CONFIG_HOME=" + r.home() + ".config",
                           "SDL_VIDEODRIVER=offscreen"});
    ASSERT_TRUE(p.started());
    const std::string first = "I am unable to install or update Skyrova. An error occurred while creating new folders.";
    ASSERT_TRUE(shell_test::wait_for_text(r.app() + "Log.txt", "Install Path:" + dest + "Resources/", 90))
        << tail(r.log());
    p.signal(SIGTERM);
    EXPECT_EQ(p.wait(60), 0) << tail(r.log());
    const std::string log = r.log();
    const size_t shown = log.find(first), quit = log.find("Quit requested while the alert was open.\n");
    ASSERT_NE(shown, std::string::npos) << tail(log);
    ASSERT_NE(quit, std::string::npos) << tail(log);
    EXPECT_LT(shown, quit);
    EXPECT_EQ(log.find(first, shown + 1), std::string::npos) << "logged once";
    EXPECT_NE(log.find("Error: Not a directory\nInstall Location: " + dest), std::string::npos) << tail(log);
}

}  // namespace
