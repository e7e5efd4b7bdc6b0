// The main screen's texts and figures: status line, information panel,
// time left, progress smoothing and the bar, sizes as text; the panels as
// the screen builds them from the installer's state and the clock.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <gtest/gtest.h>

#include "bk_globals.h"
#include "ins_directory.h"
#include "ins_dirs.h"
#include "ins_globals.h"
#include "ins_release.h"
#include "ins_screen.h"
#include "ins_transfer.h"
#include "ins_transfer_run.h"
#include "ins_windows.h"
#include "test_support.h"
#include "ztim.h"

namespace {

TEST(ScreenStatus, FirstApplyingCaseWins)
{
    struct row {
        scr_status_in in;
        const char* starts;
        int colour;
    } rows[] = {
        {{1, -1, 0, 0, -1, 0, "x"}, "INSTALLATION COMPLETE!", scr_col_success},
        {{0, -1, 3, 1, -1, 0, "x"}, "Looking for servers...", scr_col_text},
        {{0, 0, 3, 0, -1, 0, "x"}, "I could not find any servers", scr_col_warning},
        {{0, 2, 0, 0, -1, 0, "x"}, "I am checking the net for the latest version of Skyrova right now, and I am "
                                   "connecting to the server...", scr_col_text},
        {{0, 2, 0, 0, 42, 0, "x"}, "I am checking the net for the latest version of Skyrova right now, and I am "
                                   "42% done checking.", scr_col_text},
        {{0, 2, 1, 0, 0, 0, "x"}, "I have downloaded the directory", scr_col_text},
        {{0, 2, 2, 0, 0, 0, "demo.example"}, "I can not find a version of Skyrova on the net! Grab a new installer "
                                             "from demo.example, or check net service!", scr_col_warning},
        {{0, 2, 3, 1, 0, 1, "x"}, "OK I am installing this now...", scr_col_text},
        {{0, 2, 3, 0, 0, 0, "x"}, "To make the download a LOT faster", scr_col_text},
        {{0, 2, 3, 2, 0, 1, "x"}, "You have selected an earlier version of Skyrova in the DESTINATION field below, "
                                  "so I will update that installation  by", scr_col_text},
        // After an error the line never promises the update the panel
        // says did not happen.
        {{0, 2, 3, 2, 0, 1, "x", 1}, "The update of the Skyrova installation in the DESTINATION field below was "
                                     "not completed.", scr_col_warning},
        {{0, 2, 3, 2, 0, 0, "x", 1}, "The installation was not completed.", scr_col_warning},
        {{1, 2, 3, 2, 0, 0, "x", 1}, "INSTALLATION COMPLETE!", scr_col_success},
        // The destination taken by another installer, or refused.
        {{0, 2, 1, 0, 0, 0, "x", 0, 1}, "Another Skyrova Installer is working on this folder. Wait until it ends, "
                                        "or choose another destination.", scr_col_warning},
        {{0, 2, 1, 0, 0, 0, "x", 0, 0, 1}, "The folder given with -path is refused", scr_col_warning},
        {{0, -1, 1, 0, 0, 0, "x", 0, 0, 1}, "Looking for servers...", scr_col_text},
    };
    for (const row& r : rows) {
        scr_line l = SCR_status_line(r.in);
        EXPECT_EQ(l.text.rfind(r.starts, 0), 0u) << l.text;
        EXPECT_EQ(l.colour, r.colour) << l.text;
    }
}

TEST(ScreenStatus, DirectoryPercentIsTruncatedAndSafe)
{
    EXPECT_EQ(SCR_download_percent(0, 10, 100), 0);
    EXPECT_EQ(SCR_download_percent(1, 10, -1), -1);
    EXPECT_EQ(SCR_download_percent(1, 999, 1000), 99);
    EXPECT_EQ(SCR_download_percent(1, 0, 0), 100);
    EXPECT_EQ(SCR_download_percent(1, 5000000000LL, 6000000000LL), 83);  // past 32 bits
    EXPECT_EQ(SCR_download_percent(1, 200, 100), 100);
}

TEST(ScreenPanel, ChoosingShowsSizesAndTheFreeSpaceVerdict)
{
    int ok = 1;
    scr_panel p = SCR_panel_choosing(3, 250000, 2000000, "9.00r1", &ok);
    EXPECT_EQ(p.l[0].text, "You are about to install 250.0 Meg of files to get 9.00r1.");
    EXPECT_EQ(p.l[1].text, "You have 2.0 Gig of drive space available for the selected directory.");
    EXPECT_EQ(p.l[2].text, "You may install at will.");
    EXPECT_EQ(p.l[2].colour, scr_col_success);
    EXPECT_EQ(ok, 1);

    p = SCR_panel_choosing(3, 1000, 1000, "r", &ok);  // equal is not enough
    EXPECT_EQ(p.l[2].text, "You don't have enough disk space to install this!");
    EXPECT_EQ(p.l[2].colour, scr_col_warning);
    EXPECT_EQ(ok, 0);

    // The verdict counts the files in whole blocks: 900 KB of small files
    // may need more than 1000 KB of disk. The size shown stays the one the
    // installing panel counts up to; the space line names the need.
    p = SCR_panel_choosing(3, 900, 1000, "r", &ok, 1200);
    EXPECT_EQ(p.l[0].text, "You are about to install 0.9 Meg of files to get r.");
    EXPECT_EQ(p.l[1].text, "You have 1.0 Meg of drive space available for the selected directory. On this drive the "
                           "files need 1.2 Meg, counted in whole blocks.");
    EXPECT_EQ(p.l[2].text, "You don't have enough disk space to install this!");
    EXPECT_EQ(ok, 0);
    p = SCR_panel_choosing(3, 900, 1000, "r", &ok, 950);  // shows as the same size: nothing more to say
    EXPECT_EQ(p.l[1].text, "You have 1.0 Meg of drive space available for the selected directory.");
    EXPECT_EQ(ok, 1);
    ok = 0;

    p = SCR_panel_choosing(3, 1000, -1, "r", &ok);  // unknown free space keeps the verdict
    EXPECT_TRUE(p.l[1].text.empty());
    EXPECT_TRUE(p.l[2].text.empty());
    EXPECT_EQ(ok, 0);

    p = SCR_panel_choosing(3, 0, 5000, "r", &ok);
    EXPECT_EQ(p.l[0].text, "Your copy of Skyrova is already the latest version.");
    EXPECT_EQ(p.l[2].text, "This is a full installer.");
    p = SCR_panel_choosing(0, 500, 5000, "r", &ok);
    EXPECT_EQ(p.l[0].text, "I am figuring out what the latest version of Skyrova is right now...");
    // Not compared yet, or unreadable: no claim about the folder.
    for (int state : {1, 2}) {
        p = SCR_panel_choosing(state, 0, 5000, "r", &ok);
        for (const scr_line& l : p.l) EXPECT_TRUE(l.text.empty()) << state << ": " << l.text;
    }
}

TEST(ScreenPanel, RefusedDestinationIsShownShortenedWithWhatToDo)
{
    const std::string start = "/home/user/" + std::string(1000, 'a'), end = std::string(900, 'z') + "/Skyrova/";
    scr_panel p = SCR_panel_refused(start + end, 499);
    EXPECT_EQ(p.l[0].text, "The folder given with -path is refused: its path of 1920 characters is too long for "
                           "Skyrova's files (a path may have at most 499 characters).");
    EXPECT_EQ(p.l[1].text.rfind("Refused: /home/user/aaa", 0), 0u) << p.l[1].text;
    EXPECT_NE(p.l[1].text.find("a...z"), std::string::npos) << p.l[1].text;
    EXPECT_EQ(p.l[1].text.size(), std::string("Refused: ").size() + 120);
    EXPECT_EQ(p.l[1].text.substr(p.l[1].text.size() - 9), "/Skyrova/");
    for (const scr_line& l : p.l) EXPECT_EQ(l.colour, scr_col_warning);
}

TEST(ScreenPanel, InstallingLinesByActionWithTimeLeft)
{
    scr_progress_in in;
    in.file_name = "big.dat";
    in.file_action = 1;
    in.file_fraction = 0.567f;
    in.fraction_done = 0.5f;
    in.disk_req_kb = 3000;
    in.down_req_kb = 2000;
    in.got_kb = 1000;
    in.elapsed = 10;
    in.streams = 2;
    scr_panel p = SCR_panel_installing(in);
    EXPECT_EQ(p.l[0].text, "Downloading and installing big.dat, currently 56% done with that file.");
    EXPECT_EQ(p.l[1].text, "50.0% done with the internet install, having installed 1.5 Meg of 3.0 Meg for the "
                           "internet install.");
    EXPECT_EQ(p.l[2].text, "About 10 seconds left in the install, downloading at 100 kilobytes/second with 2 "
                           "simultaneous download streams.");

    const char* starts[4] = {"Deleting big.dat because", "Downloading and installing big.dat",
                             "duplicate filename through file big.dat", "Browsing through file big.dat"};
    for (int a = 0; a < 4; ++a) {
        in.file_action = a;
        EXPECT_EQ(SCR_panel_installing(in).l[0].text.rfind(starts[a], 0), 0u) << a;
    }

    in.fraction_done = 0.01f;  // not above 1 percent: no time left yet
    EXPECT_TRUE(SCR_panel_installing(in).l[2].text.empty());
    in.fraction_done = 0.2f;
    in.got_kb = 0;  // nothing received: no estimate, no division by zero
    EXPECT_EQ(SCR_panel_installing(in).l[2].text.rfind("Estimating the time left", 0), 0u);
}

TEST(ScreenPanel, TimeUnitsAndFinishedAndServerFailure)
{
    EXPECT_EQ(SCR_time_text(119), "119 seconds");
    EXPECT_EQ(SCR_time_text(120), "2 minutes");
    EXPECT_EQ(SCR_time_text(7199), "119 minutes");
    EXPECT_EQ(SCR_time_text(7200), "2 hours");
    EXPECT_EQ(SCR_panel_finished(0).l[0].text, "INSTALLATION COMPLETE!");
    scr_panel e = SCR_panel_finished(1);
    EXPECT_EQ(e.l[0].text, "The installation was not completed because an error occurred.");
    EXPECT_EQ(e.l[2].colour, scr_col_error);
    scr_panel f = SCR_panel_server_fail("All/a.txt");
    EXPECT_EQ(f.l[0].text, "I can NOT download the file 'All/a.txt'!");
    EXPECT_EQ(f.l[1].colour, scr_col_error);
}

TEST(ScreenProgress, TargetIsTheInstalledFractionWithinRange)
{
    // Half of one large file received moves the bar before the file ends.
    EXPECT_FLOAT_EQ(SCR_target_fraction(500, 1000), 0.5f);
    EXPECT_FLOAT_EQ(SCR_target_fraction(0, 0), 1.0f);  // nothing to install
    EXPECT_FLOAT_EQ(SCR_target_fraction(2000, 1000), 1.0f);
    EXPECT_FLOAT_EQ(SCR_target_fraction(std::numeric_limits<float>::quiet_NaN(), 1000), 0.0f);

    EXPECT_NEAR(SCR_smooth(0, 1, 0.02f), 0.1f, 1e-6);
    EXPECT_FLOAT_EQ(SCR_smooth(0.2f, 0.6f, 0.5f), 0.6f);  // a slow frame lands on the target, not past it
    EXPECT_FLOAT_EQ(SCR_smooth(0.9f, 1.0f, 10.0f), 1.0f);
    EXPECT_FLOAT_EQ(SCR_smooth(0.5f, 0.5f, 0), 0.5f);
}

// A transfer played frame by frame on its own clock: 60 frames a second,
// archives of a 3.5:1 release arriving at 50 KB/s while whole files unpack
// in steps (so the installed size runs ahead of or behind the archive
// bytes). At each point the percentage, the bar and "installed X of Y"
// tell the installed size, and the time left and the rate the download.
TEST(ScreenProgress, PercentageBarAndAmountAgreeThroughATransfer)
{
    const float down_req = 2000, disk_req = 7000, rate = 50, period = 1.0f / 60;
    scr_progress_in in;
    in.file_action = 1;
    in.file_name = "f";
    in.down_req_kb = down_req;
    in.disk_req_kb = disk_req;
    in.streams = 2;
    float shown = 0;
    const float checks[] = {7, 13, 22, 31, 39};  // seconds into the transfer, off the files' ends
    size_t next_check = 0;
    for (int frame = 1; next_check < sizeof(checks) / sizeof(checks[0]); ++frame) {
        const float t = frame * period;
        in.got_kb = std::min(down_req, rate * t);
        // Files unpack whole: the installed size moves in 875 KB steps.
        const float installed = std::floor(in.got_kb / 250) * 875;
        shown = SCR_smooth(shown, SCR_target_fraction(installed, disk_req), period);
        if (t < checks[next_check]) continue;
        ++next_check;
        in.fraction_done = shown;
        in.elapsed = t;
        const scr_panel p = SCR_panel_installing(in);
        SCOPED_TRACE(p.l[1].text + " | " + p.l[2].text);

        // The percentage is the bar's fraction (its tenths cut, not rounded).
        const float pct = std::strtof(p.l[1].text.c_str(), nullptr);
        EXPECT_NEAR(pct, shown * 100 - 0.05f, 0.051f);
        const scr_bar bar = SCR_bar_layout(shown, 1);
        EXPECT_NEAR(bar.fill_w / bar.trough_w, shown, 0.01f);
        // "installed X of Y": the same fraction of the size to install.
        const std::string amounts = "having installed " + INS_size_text(shown * disk_req) + " of " +
                                    INS_size_text(disk_req) + " for";
        EXPECT_NE(p.l[1].text.find(amounts), std::string::npos);
        // The time left: what remains to download at the rate it arrives.
        const int secs = int(std::strtol(p.l[2].text.c_str() + 6, nullptr, 10));
        EXPECT_NEAR(secs, (down_req - in.got_kb) / rate, 1.0f);
        EXPECT_NE(p.l[2].text.find("downloading at 50 kilobytes/second"), std::string::npos);
    }
}

// One release of 2000 KB to install (2600 KB of whole blocks on the
// drive), zipped by `compression`, through the screen as a user meets it:
// the choosing panel, INSTALL's reset, `before` seconds of licence and
// questions, the transfer's start, then `since` seconds of it with the
// stream table at `received` zipped and `installed` kilobytes. The size
// before INSTALL is the one the installing panel counts up to; the
// percentage is of the installed size; the rate and the time left are
// those of the download, counted from the transfer's start.
// Some rows make the stream table from files, through the engine's own
// counting, rather than from kilobytes.
class ScreenFigures : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_stg = stg;
        saved_dest = dest_dir_path;
        saved_name = install_name;
        saved_clock = ztim;
        dest_dir_path = tmp / "Skyrova/";
        install_name = "R";
        ztim.sim_period = 1;  // each frame lands the bar on its target
    }
    void TearDown() override
    {
        XRUN_stop_and_reset();
        XRUN_give();
        stg = saved_stg;
        dest_dir_path = saved_dest;
        install_name = saved_name;
        ztim = saved_clock;
        dir_kb_on_disk = 0;
    }
    sky_test::TempDir tmp;
    stg_class saved_stg;
    std::string saved_dest, saved_name;
    ztim_class saved_clock;
};

TEST_F(ScreenFigures, OneSizeBeforeAndDuringAndTheDownloadsRateAndTimeLeft)
{
    struct row {
        float before, since, received, installed, compression;
        // Or, when either is set, the release is 2000 files under 1000
        // bytes each, in archives under 1000 bytes, both listed as 0 KB
        // (sizes are written truncated) and counted as 1 KB by the
        // comparison: `done` installed and `arriving` with half of their
        // archive received, counted by the engine.
        int done, arriving;
        const char* percent;  // the installing panel's figures: the installed size
        const char* amount;
        const char* left;     // and the download ("" when no estimate is shown)
        int rate;
    } rows[] = {
        {0, 10, 500, 1000, 2, 0, 0, "50.0", "1.0 Meg", "10 seconds", 50},
        // A minute with the licence changes nothing: the clock starts with the transfer.
        {60, 10, 500, 1000, 2, 0, 0, "50.0", "1.0 Meg", "10 seconds", 50},
        // 56:1: 36 KB to download; the installed rate would be 112 KB/s.
        {5, 10, 20, 1120, 56, 0, 0, "56.0", "1.1 Meg", "7 seconds", 2},
        // Archives larger than their files.
        {0, 10, 1000, 900, 0.9f, 0, 0, "45.0", "0.9 Meg", "12 seconds", 100},
        // Under a second in: counted as one second.
        {3, 0.5f, 100, 150, 1, 0, 0, " 7.5", "0.1 Meg", "19 seconds", 100},
        {0, 60, 300, 600, 1, 0, 0, "30.0", "0.6 Meg", "5 minutes", 5},
        // Not above 1 percent installed: no estimate yet.
        {20, 2, 10, 20, 1, 0, 0, " 1.0", "20 KB", "", 0},
        {0, 2, 0, 0, 2, 0, 0, " 0.0", "0 KB", "", 0},
        // The 2000 small files, 200 a second: 10 s in all. The received
        // count meets the Download box's 2000 KB, so the time left is what
        // is really left (2.5 s, 0.125 s, none) and the rate is the box's
        // kilobytes over the clock; counted by their listed sizes they
        // would show no estimate at all.
        {5, 2.5f, 0, 0, 1, 498, 4, "25.0", "0.5 Meg", "7 seconds", 200},
        {0, 7.5f, 0, 0, 1, 1498, 4, "75.0", "1.5 Meg", "2 seconds", 200},
        {0, 9.875f, 0, 0, 1, 1973, 4, "98.7", "1.9 Meg", "0 seconds", 200},
        {0, 10, 0, 0, 1, 2000, 0, "100.0", "2.0 Meg", "0 seconds", 200},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::to_string(r.before) + " s before, " + std::to_string(r.since) + " s in, " +
                     std::to_string(r.received) + " KB received, " + std::to_string(r.installed) + " KB installed");
        stg.dir_state = 3;
        stg.phase = 0;
        stg.kb_to_install = 2000;
        stg.kb_to_fetch = 2000 / r.compression;
        dir_kb_on_disk = 2600;
        ztim.elapsed = 100;
        const scr_panel choosing = SCR_choosing_now();
        EXPECT_EQ(choosing.l[0].text, "You are about to install 2.0 Meg of files to get R.");
        EXPECT_NE(choosing.l[1].text.find(". On this drive the files need 2.6 Meg, counted in whole blocks."),
                  std::string::npos)
            << choosing.l[1].text;

        XRUN_stop_and_reset();  // INSTALL
        ztim.elapsed += r.before;
        stg.phase = 1;
        (void)SCR_installing_now();  // the transfer's first frame
        ztim.elapsed += r.since;
        if (r.done || r.arriving) {
            file_version_struct small;  // as listed: 0 KB
            for (int i = 0; i < r.done; ++i) XFER_count_installed(small);
            for (int i = 0; i < r.arriving; ++i) XFER_count_arriving(small, 0.5);
        } else {
            next.kb_done_zipped = r.received * 0.75f;
            next.kb_in_flight = r.received * 0.25f;
            next.kb_done_counted = r.installed * 0.5f;
            next.kb_expanded_in_flight = r.installed * 0.5f;
        }
        const scr_panel p = SCR_installing_now();
        EXPECT_EQ(p.l[1].text, std::string(r.percent) + "% done with the internet install, having installed " +
                                   r.amount + " of 2.0 Meg for the internet install.");
        EXPECT_EQ(p.l[2].text, *r.left ? "About " + std::string(r.left) + " left in the install, downloading at " +
                                             std::to_string(r.rate) +
                                             " kilobytes/second with 2 simultaneous download streams."
                                       : "");
        XRUN_stop_and_reset();
        XRUN_give();
    }
}

// A full release of 40 GiB in files of 1 KB each (42,949,673 of them), at
// 10,000 KB/s: every file the engine counts adds its kilobyte to the
// installed and the received counts, past 2^24 KB (16 GiB) too, where a
// float would no longer change; at points along the way the percentage and
// "installed X" are those of the files in place, and at the end they reach
// the total with the time left at 0.
TEST_F(ScreenFigures, FortyGigabytesOfOneKilobyteFilesReachTheirTotal)
{
    const int files = 42949673;  // 40 x 2^30 bytes in files of 1000 bytes, rounded up
    const double rate = 10000;   // KB/s
    stg.dir_state = 3;
    stg.phase = 0;
    stg.kb_to_install = files;  // as the comparison counts them: 1 KB each
    stg.kb_to_fetch = files;
    dir_kb_on_disk = files * 4.096;
    ztim.elapsed = 100;
    EXPECT_EQ(SCR_choosing_now().l[0].text, "You are about to install 42.9 Gig of files to get R.");
    XRUN_stop_and_reset();
    stg.phase = 1;
    (void)SCR_installing_now();
    const float start = ztim.elapsed;

    struct row {
        int done;             // files in place
        const char* percent;  // what the panel then says
        const char* amount;
    } rows[] = {
        {5368709, "12.4", "5.3 Gig"},
        {(1 << 24) - 1, "39.0", "16.7 Gig"},
        {1 << 24, "39.0", "16.7 Gig"},
        {(1 << 24) + 1000, "39.0", "16.7 Gig"},
        {21474837, "50.0", "21.4 Gig"},
        {files - 1, "99.9", "42.9 Gig"},
        {files, "100.0", "42.9 Gig"},
    };
    file_version_struct one_kb;  // a file and an archive of 1000 to 1999 bytes
    one_kb.zip_kb = 1;
    one_kb.size_kb = 1;
    int done = 0, bad_steps = 0, first_bad = -1;
    for (const row& r : rows) {
        SCOPED_TRACE(std::to_string(r.done) + " files in place");
        for (; done < r.done; ++done) {
            const double installed = XFER_progress_kb(), received = next.kb_done_zipped + next.kb_in_flight;
            XFER_count_installed(one_kb);
            if (XFER_progress_kb() != installed + 1 || next.kb_done_zipped + next.kb_in_flight != received + 1) {
                if (first_bad < 0) first_bad = done;
                ++bad_steps;
            }
        }
        EXPECT_EQ(bad_steps, 0) << "the first step that did not add 1 KB: file " << first_bad;
        EXPECT_EQ(XFER_progress_kb(), double(r.done));
        ztim.elapsed = start + float(r.done / rate);
        const scr_panel p = SCR_installing_now();
        EXPECT_EQ(p.l[1].text, std::string(r.percent) + "% done with the internet install, having installed " +
                                   r.amount + " of 42.9 Gig for the internet install.");
        // The download at its rate, what is left of it at that rate.
        const std::string line = p.l[2].text;
        ASSERT_EQ(line.rfind("About ", 0), 0u) << line;
        const size_t at = line.find("downloading at ");
        ASSERT_NE(at, std::string::npos) << line;
        EXPECT_NEAR(std::strtod(line.c_str() + at + 15, nullptr), rate, 2) << line;
        const double left = (files - r.done) / rate;
        const int shown = int(std::strtol(line.c_str() + 6, nullptr, 10));
        const bool minutes = line.find(" minutes left") != std::string::npos;
        EXPECT_NEAR(minutes ? shown * 60.0 : shown, left, minutes ? 61 : 1.5) << line;
    }
    EXPECT_EQ(XFER_progress_kb(), stg.kb_to_install);
    EXPECT_EQ(next.kb_done_zipped + next.kb_in_flight, stg.kb_to_fetch);
    XRUN_stop_and_reset();
    XRUN_give();
}

// A destination that cannot be made is refused before INSTALL, with where
// and why; one that exists or can be made is not.
TEST(ScreenPanel, DestinationThatCannotBeMadeIsRefused)
{
    sky_test::TempDir tmp;
    sky_test::write_file(tmp / "file.txt", "x\n");
    ASSERT_EQ(::mkdir((tmp / "games").c_str(), 0755), 0);
    struct row {
        std::string dest;
        int code;
        std::string where;
    } rows[] = {
        {tmp / "file.txt/dest/", ENOTDIR, tmp / "file.txt"},
        {tmp / "file.txt/a/b/c/", ENOTDIR, tmp / "file.txt"},
        {tmp / "file.txt/", ENOTDIR, tmp / "file.txt"},
        {tmp / "games/", 0, ""},
        {tmp / "games/Skyrova/", 0, ""},
        {tmp / "new/deeper/Skyrova/", 0, ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.dest);
        std::string where;
        EXPECT_EQ(INS_destination_blocked(r.dest, &where), r.code);
        EXPECT_EQ(where, r.where);
    }
    const scr_panel p = SCR_panel_blocked(tmp / "file.txt/dest/", tmp / "file.txt", ENOTDIR);
    EXPECT_EQ(p.l[0].text, "I cannot make the destination folder: " + tmp / "file.txt" +
                               " is not a folder (Not a directory).");
    EXPECT_EQ(p.l[1].text, "Refused: " + tmp / "file.txt/dest/");
    EXPECT_EQ(p.l[2].text, "Please choose another folder with the DESTINATION button: nothing is installed until "
                           "then.");
    for (const scr_line& l : p.l) EXPECT_EQ(l.colour, scr_col_warning);
    if (geteuid() != 0) {  // permissions bind every user but root
        ASSERT_EQ(::chmod((tmp / "games").c_str(), 0555), 0);
        std::string where;
        EXPECT_EQ(INS_destination_blocked(tmp / "games/Skyrova/", &where), EACCES);
        EXPECT_EQ(where, tmp / "games");
        ::chmod((tmp / "games").c_str(), 0755);
    }
}

// The advice under a failed server list fits what failed.
TEST(ScreenPanel, ServerListAdviceFitsTheFailure)
{
    struct row {
        const char* kind;
        int proxy;
        const char* advice;
    } rows[] = {
        {"connection failed: Connection refused", 0, "Check your internet connection."},
        {"connection to the proxy 127.0.0.1:9: failed: Connection refused", 1,
         "Check your internet connection and the proxy in the preferences."},
        {"stalled: fewer than 1024 bytes in 30 s", 1, "Check your internet connection and the proxy in the preferences."},
        {"answered 404 Not Found", 1,
         "The server answered, but has no list of servers: the site may be under maintenance. I keep trying; if "
         "this lasts, get a new installer from site.example."},
        {"answered 410 Gone", 0,
         "The server answered, but has no list of servers: the site may be under maintenance. I keep trying; if "
         "this lasts, get a new installer from site.example."},
    };
    for (const row& r : rows) EXPECT_EQ(SCR_list_advice(r.kind, r.proxy, "site.example"), r.advice) << r.kind;
}

TEST(ScreenProgress, BarLayout)
{
    scr_bar b = SCR_bar_layout(0.5f, 1);
    EXPECT_FLOAT_EQ(b.trough_x, 574);
    EXPECT_FLOAT_EQ(b.trough_w, 884);
    EXPECT_FLOAT_EQ(b.fill_w, 444);  // e = 574: 4 x round(442 / 4)
    EXPECT_FLOAT_EQ(b.fill_x, 354);
    EXPECT_FLOAT_EQ(SCR_bar_layout(0.02f, 1).fill_w, 0);
    EXPECT_FLOAT_EQ(SCR_bar_layout(0.9f, 0).fill_w, 0);
    EXPECT_FLOAT_EQ(SCR_bar_layout(1.0f, 1).fill_w, 884);
}

TEST(ScreenWindows, SizesSpritesAndLicence)
{
    EXPECT_EQ(INS_size_text(999999), "999.9 Meg");
    EXPECT_EQ(INS_size_text(1000000), "1.0 Gig");
    EXPECT_EQ(INS_size_text(12345), "12.3 Meg");
    // Below a tenth of a megabyte: whole kilobytes, never "0.0 Meg".
    // The tenths are cut in double: past 2^24 KB too, and never rounded up
    // by a float (42,999,999 KB is 43.0 Gig as a float).
    struct row {
        double kb;
        const char* text;
    } rows[] = {{0, "0 KB"},           {24, "24 KB"},          {24.9f, "24 KB"},          {99.9f, "99 KB"},
                {100, "0.1 Meg"},      {2600, "2.6 Meg"},      {999999.99, "999.9 Meg"},  {16777217, "16.7 Gig"},
                {42949673, "42.9 Gig"}, {42999999, "42.9 Gig"}, {43000000, "43.0 Gig"}};
    for (const row& r : rows) EXPECT_EQ(INS_size_text(r.kb), r.text) << r.kb;
    EXPECT_EQ(INS_size_text(std::nanf("")).substr(INS_size_text(std::nanf("")).size() - 4), " Gig");

    EXPECT_FLOAT_EQ(INS_sprite_bottom(166, 22, 1, 1, 0), 143);
    EXPECT_FLOAT_EQ(INS_sprite_bottom(166, 22, 1, 1, 1), 120);
    EXPECT_FLOAT_EQ(INS_sprite_bottom(166, 22, 0, 1, 1), 166);
    EXPECT_FLOAT_EQ(INS_sprite_bottom(166, 22, 1, 0, 1), 166);
    ins_sprite globe = INS_icon_region(21);
    EXPECT_FLOAT_EQ(globe.s, 320);
    EXPECT_FLOAT_EQ(globe.t, 194);

    int n = 0;
    const char* const* text = INS_licence_paragraphs(&n);
    ASSERT_GE(n, 3);
    std::string all;
    for (int i = 0; i < n; ++i) all += text[i];
    EXPECT_NE(all.find("AGREE"), std::string::npos);
    EXPECT_NE(all.find("DISAGREE"), std::string::npos);
}

}  // namespace
