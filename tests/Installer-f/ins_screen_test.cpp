// The main screen's texts and figures: status line, information panel,
// time left, progress smoothing and the bar, sizes as text.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include <gtest/gtest.h>

#include "ins_screen.h"
#include "ins_windows.h"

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
    // may need more than 1000 KB of disk, and the figure shown is that one.
    p = SCR_panel_choosing(3, 900, 1000, "r", &ok, 1200);
    EXPECT_EQ(p.l[0].text, "You are about to install 1.2 Meg of files to get r.");
    EXPECT_EQ(p.l[1].text, "You have 1.0 Meg of drive space available for the selected directory.");
    EXPECT_EQ(ok, 0);
    p = SCR_panel_choosing(3, 900, 1000, "r", &ok, 950);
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
    in.kb_done_expanded = 1500;
    in.disk_req_kb = 3000;
    in.down_req_kb = 2000;
    in.got_kb = 1000;
    in.elapsed = 10;
    in.streams = 2;
    scr_panel p = SCR_panel_installing(in);
    EXPECT_EQ(p.l[0].text, "Downloading and installing big.dat, currently 56% done with that file.");
    EXPECT_EQ(p.l[1].text, "50.0% done with the internet install, having installed 1.0 Meg of 2.0 Meg for the "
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

TEST(ScreenProgress, TargetCountsReceivedBytesAndStaysInRange)
{
    // Half of one large file received moves the bar before the file ends.
    EXPECT_FLOAT_EQ(SCR_target_fraction(500, 1000, 0, 4000), 0.5f);
    EXPECT_FLOAT_EQ(SCR_target_fraction(0, 0, 300, 600), 0.5f);  // only unpacking left
    EXPECT_FLOAT_EQ(SCR_target_fraction(0, 0, 0, 0), 1.0f);      // nothing to do
    EXPECT_FLOAT_EQ(SCR_target_fraction(2000, 1000, 0, 0), 1.0f);
    EXPECT_FLOAT_EQ(SCR_target_fraction(std::numeric_limits<float>::quiet_NaN(), 1000, 0, 0), 0.0f);

    EXPECT_NEAR(SCR_smooth(0, 1, 0.02f), 0.1f, 1e-6);
    EXPECT_FLOAT_EQ(SCR_smooth(0.2f, 0.6f, 0.5f), 0.6f);  // a slow frame lands on the target, not past it
    EXPECT_FLOAT_EQ(SCR_smooth(0.9f, 1.0f, 10.0f), 1.0f);
    EXPECT_FLOAT_EQ(SCR_smooth(0.5f, 0.5f, 0), 0.5f);
}

// A transfer played frame by frame on its own clock: 60 frames a second,
// archives arriving at 50 KB/s while whole files unpack in steps (so the
// installed size runs ahead of or behind the archive bytes). At each point
// the percentage, the bar, "installed X of Y" and the time left tell the
// same quantity.
TEST(ScreenProgress, PercentageBarAmountAndTimeLeftAgreeThroughATransfer)
{
    const float down_req = 2000, disk_req = 7000, rate = 50, period = 1.0f / 60;
    scr_progress_in in;
    in.file_action = 1;
    in.file_name = "f";
    in.down_req_kb = down_req;
    in.disk_req_kb = disk_req;
    in.streams = 2;
    float shown = 0;
    const float checks[] = {5, 12, 20, 31, 39};  // seconds into the transfer
    size_t next_check = 0;
    for (int frame = 1; next_check < sizeof(checks) / sizeof(checks[0]); ++frame) {
        const float t = frame * period;
        in.got_kb = std::min(down_req, rate * t);
        // Files unpack whole: the installed size moves in 1000 KB steps.
        in.kb_done_expanded = std::floor(in.got_kb / 400) * 1000;
        shown = SCR_smooth(shown, SCR_target_fraction(in.got_kb, down_req, in.kb_done_expanded, disk_req), period);
        if (t < checks[next_check]) continue;
        ++next_check;
        in.fraction_done = shown;
        in.elapsed = t;
        const scr_panel p = SCR_panel_installing(in);
        SCOPED_TRACE(p.l[1].text + " | " + p.l[2].text);

        // The percentage is the bar's fraction, and close to the bytes received.
        const float pct = std::strtof(p.l[1].text.c_str(), nullptr);
        EXPECT_NEAR(pct, shown * 100, 0.06f);
        EXPECT_NEAR(pct, in.got_kb / down_req * 100, 1.0f);
        const scr_bar bar = SCR_bar_layout(shown, 1);
        EXPECT_NEAR(bar.fill_w / bar.trough_w, shown, 0.01f);
        // "installed X of Y": the same fraction of the same total.
        const std::string amounts = "having installed " + INS_size_text(shown * down_req) + " of " +
                                    INS_size_text(down_req) + " for";
        EXPECT_NE(p.l[1].text.find(amounts), std::string::npos);
        // The time left: what remains of that quantity at the rate it arrives.
        const int secs = int(std::strtol(p.l[2].text.c_str() + 6, nullptr, 10));
        EXPECT_NEAR(secs, (down_req - in.got_kb) / rate, 1.0f);
        EXPECT_NE(p.l[2].text.find("downloading at 50 kilobytes/second"), std::string::npos);
    }
}

TEST(ScreenProgress, WithNothingToDownloadEverythingCountsInstalledBytes)
{
    scr_amount a = SCR_progress_amount(0, 0, 300, 600);
    EXPECT_FLOAT_EQ(a.done_kb, 300);
    EXPECT_FLOAT_EQ(a.total_kb, 600);
    scr_progress_in in;
    in.fraction_done = 0.5f;
    in.kb_done_expanded = 300;
    in.disk_req_kb = 600;
    in.elapsed = 3;
    scr_panel p = SCR_panel_installing(in);
    EXPECT_EQ(p.l[1].text, "50.0% done with the internet install, having installed 0.3 Meg of 0.6 Meg for the "
                           "internet install.");
    EXPECT_EQ(p.l[2].text.rfind("About 3 seconds left in the install, downloading at 100 kilobytes/second", 0), 0u);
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
    struct row {
        float kb;
        const char* text;
    } rows[] = {{0, "0 KB"}, {24, "24 KB"}, {24.9f, "24 KB"}, {99.9f, "99 KB"}, {100, "0.1 Meg"}};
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
