// ins_screen: the installer's main screen: texts and figures (SCR_), and
// the frame step APP_update.
#include "ins_screen.h"

#include <algorithm>
#include <cmath>

#include "UTL_convert.h"
#include "ins_windows.h"

// [SECTION] texts

static std::string int_text(int value)
{
    char buf[16];
    int_to_str(value, buf, 1, 0);
    return buf;
}

int SCR_download_percent(int has_download, long long received, long long expected)
{
    if (!has_download) return 0;
    if (expected <= 0) return expected == 0 ? 100 : -1;
    long long p = received * 100 / expected;
    return int(p < 0 ? 0 : p > 100 ? 100 : p);
}

scr_line SCR_status_line(const scr_status_in& in)
{
    if (in.all_done) return {"INSTALLATION COMPLETE!", scr_col_success};
    if (in.server_count == -1) return {"Looking for servers... you need internet for this...", scr_col_text};
    if (in.server_count == 0) return {"I could not find any servers to get Skyrova from!", scr_col_warning};
    if (in.dir_state == 0) {
        if (in.dir_percent == -1)
            return {"I am checking the net for the latest version of Skyrova right now, and I am connecting to the "
                    "server...",
                    scr_col_text};
        return {"I am checking the net for the latest version of Skyrova right now, and I am " +
                    int_text(in.dir_percent) + "% done checking.",
                scr_col_text};
    }
    if (in.dir_state == 1)
        return {"I have downloaded the directory of files I need, and am now trying to read it...", scr_col_text};
    if (in.dir_state == 2)
        return {"I can not find a version of Skyrova on the net! Grab a new installer from " + in.site_name +
                    ", or check net service!",
                scr_col_warning};
    if (in.phase == 1) return {"OK I am installing this now...", scr_col_text};
    if (!in.is_a_sim)
        return {"To make the download a LOT faster, if you have an earlier version of Skyrova 9 on your hard "
                "drive, choose that with the DESTINATION button below, and I will UPDATE THAT FOLDER!",
                scr_col_text};
    return {"You have selected an earlier version of Skyrova in the DESTINATION field below, so I will update "
            "that installation  by just grabbing new updated files!",
            scr_col_text};
}

scr_panel SCR_panel_choosing(int dir_state, float disk_req_kb, float free_kb, const std::string& install_name,
                             int* space_ok)
{
    scr_panel p;
    if (dir_state == 0) {
        p.l[0].text = "I am figuring out what the latest version of Skyrova is right now...";
        p.l[1].text = "This may take a moment as I download the latest list of Skyrova files...";
        return p;
    }
    if (disk_req_kb == 0) {
        p.l[0].text = "Your copy of Skyrova is already the latest version.";
        p.l[1].text = "(Remember, the BETA installer only checks for the latest BETA version, and the FULL installer "
                      "checks only for the latest FULL version of Skyrova).";
        p.l[2].text = "This is a full installer.";
        return p;
    }
    p.l[0].text = "You are about to install " + INS_size_text(disk_req_kb) + " of files to get " + install_name + ".";
    if (disk_req_kb > 0 && free_kb > 0) {
        p.l[1].text = "You have " + INS_size_text(free_kb) + " of drive space available for the selected directory.";
        if (disk_req_kb < free_kb) {
            *space_ok = 1;
            p.l[2] = {"You may install at will.", scr_col_success};
        } else {
            *space_ok = 0;
            p.l[2] = {"You don't have enough disk space to install this!", scr_col_warning};
        }
    }
    return p;
}

std::string SCR_time_text(int s)
{
    if (s < 120) return int_text(s) + " seconds";
    if (s < 7200) return int_text(s / 60) + " minutes";
    return int_text(s / 3600) + " hours";
}

// The time-left line; with nothing received yet there is no estimate.
static std::string time_left_line(const scr_progress_in& in)
{
    float elapsed = std::max(1.0f, in.elapsed);
    float rate = in.got_kb / elapsed;
    std::string tail = " kilobytes/second with " + int_text(in.streams) + " simultaneous download streams.";
    if (!(rate > 0)) return "Estimating the time left in the install, downloading at 0" + tail;
    float left = std::max(0.0f, in.down_req_kb - in.got_kb);
    double s = std::floor(double(left) / double(rate));
    int secs = s > 2e9 ? 2000000000 : int(s);
    return "About " + SCR_time_text(secs) + " left in the install, downloading at " + int_text(int(rate)) + tail;
}

scr_panel SCR_panel_installing(const scr_progress_in& in)
{
    scr_panel p;
    const std::string& name = in.file_name;
    switch (in.file_action) {
    case 0: p.l[0].text = "Deleting " + name + " because that file is no longer needed!"; break;
    case 1:
        p.l[0].text = "Downloading and installing " + name + ", currently " +
                      int_text(int(std::min(1.0f, std::max(0.0f, in.file_fraction)) * 100)) +
                      "% done with that file.";
        break;
    case 2:
        p.l[0].text = "duplicate filename through file " + name +
                      ", but not installing it because you already have this file.";
        break;
    default:
        p.l[0].text = "Browsing through file " + name + ", but not installing it because you don't need this file.";
    }
    std::string pct;
    flt_to_str(in.fraction_done * 100, &pct, 3, 1, 0);
    p.l[1].text = pct + "% done with the internet install, having installed " + INS_size_text(in.kb_done_expanded) +
                  " of " + INS_size_text(in.disk_req_kb) + " for the internet install.";
    if (in.fraction_done > 0.01f) p.l[2].text = time_left_line(in);
    return p;
}

scr_panel SCR_panel_finished(int install_error)
{
    scr_panel p;
    if (install_error) {
        p.l[0] = {"The installation was not completed because an error occurred.", scr_col_error};
        p.l[1] = {"Skyrova is not fully installed or updated and may not run correctly.", scr_col_error};
        p.l[2] = {"Please try a different server, hard drive, or directory, or contact Customer Support for help with "
                  "this problem.",
                  scr_col_error};
    } else {
        p.l[0].text = "INSTALLATION COMPLETE!";
    }
    return p;
}

scr_panel SCR_panel_server_fail(const std::string& file_path)
{
    scr_panel p;
    p.l[0] = {"I can NOT download the file '" + file_path + "'!", scr_col_error};
    p.l[1] = {"Your internet connection may not be working, or the server could be undergoing maintainance or an "
              "upgrade right now.",
              scr_col_error};
    p.l[2] = {"I am trying another server now to see if I can still get you a download...", scr_col_error};
    return p;
}

// [SECTION] progress

float SCR_target_fraction(float got_kb, float down_req_kb, float done_expanded_kb, float disk_req_kb)
{
    float f;
    if (down_req_kb > 0)
        f = got_kb / down_req_kb;
    else if (disk_req_kb > 0)
        f = done_expanded_kb / disk_req_kb;
    else
        f = 1;
    if (!(f > 0)) return 0;
    return f > 1 ? 1 : f;
}

float SCR_smooth(float current, float target, float period)
{
    float k = 5 * period;
    if (!(k > 0)) k = 0;
    if (k > 1) k = 1;  // a slow frame moves to the target, never past it
    float v = (1 - k) * current + k * target;
    if (!(v > 0)) return 0;
    return v > 1 ? 1 : v;
}

// Nearest integer, halves away from zero.
static float nearest(float v) { return std::round(v); }

const float bar_x1 = 132, bar_x2 = 1016;

scr_bar SCR_bar_layout(float fraction, int installing)
{
    scr_bar b;
    b.trough_x = 2 * nearest((bar_x1 + bar_x2) / 4);
    b.trough_w = 4 * nearest((bar_x2 - bar_x1) / 4);
    b.fill_x = 0;
    b.fill_w = 0;
    if (installing && fraction > 0.02f) {
        float e = std::trunc((bar_x2 - bar_x1) * fraction + bar_x1);
        b.fill_x = 2 * nearest((bar_x1 + e) / 4);
        b.fill_w = 4 * nearest((e - bar_x1) / 4);
    }
    return b;
}
