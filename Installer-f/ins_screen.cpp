// ins_screen: the installer's main screen: texts and figures (SCR_), and
// the frame step APP_update.
#include "ins_screen.h"

#include <algorithm>
#include <cerrno>
#include <cmath>

#include "UTL_convert.h"
#include "bk_alert.h"
#include "bk_event.h"
#include "bk_globals.h"
#include "bk_string.h"
#include "butn_button.h"
#include "butn_frame.h"
#include "http.h"
#include "ins_choose.h"
#include "ins_directory.h"
#include "ins_drive.h"
#include "ins_dirs.h"
#include "ins_fetch.h"
#include "ins_globals.h"
#include "ins_lock.h"
#include "ins_release.h"
#include "ins_serverlist.h"
#include "ins_start.h"
#include "ins_tidy.h"
#include "ins_transfer.h"
#include "ins_transfer_run.h"
#include "ins_web.h"
#include "ins_windows.h"
#include "io_errors.h"
#include "io_folders.h"
#include "io_utils.h"
#include "oglp.h"
#include "ztim.h"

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
    if (in.dest_busy) return {LOCK_busy_text, scr_col_warning};
    if (in.dest_refused && in.dir_state == 1)
        return {"The folder given with -path is refused: choose a destination with the DESTINATION button below.",
                scr_col_warning};
    if (in.dir_state == 1)
        return {"I have downloaded the directory of files I need, and am now trying to read it...", scr_col_text};
    if (in.dir_state == 2)
        return {"I can not find a version of Skyrova on the net! Grab a new installer from " + in.site_name +
                    ", or check net service!",
                scr_col_warning};
    if (in.phase == 1) return {"OK I am installing this now...", scr_col_text};
    // After an error the line must not promise an update above the panel
    // that says the installation was not completed.
    if (in.phase == 2 && in.install_error)
        return {in.is_a_sim ? "The update of the Skyrova installation in the DESTINATION field below was not "
                              "completed. Click DESTINATION to choose it again, or another folder."
                            : "The installation was not completed. Click DESTINATION to choose the folder again, or "
                              "another one.",
                scr_col_warning};
    if (!in.is_a_sim)
        return {"To make the download a LOT faster, if you have an earlier version of Skyrova 9 on your hard "
                "drive, choose that with the DESTINATION button below, and I will UPDATE THAT FOLDER!",
                scr_col_text};
    return {"You have selected an earlier version of Skyrova in the DESTINATION field below, so I will update "
            "that installation  by just grabbing new updated files!",
            scr_col_text};
}

scr_panel SCR_panel_choosing(int dir_state, double disk_req_kb, double free_kb, const std::string& install_name,
                             int* space_ok, double need_kb)
{
    if (need_kb < 0) need_kb = disk_req_kb;
    scr_panel p;
    if (dir_state == 0) {
        p.l[0].text = "I am figuring out what the latest version of Skyrova is right now...";
        p.l[1].text = "This may take a moment as I download the latest list of Skyrova files...";
        return p;
    }
    // Not compared (yet): no figures that would speak of another folder.
    if (dir_state != 3) return p;
    if (disk_req_kb == 0) {
        p.l[0].text = "Your copy of Skyrova is already the latest version.";
        p.l[1].text = "(Remember, the BETA installer only checks for the latest BETA version, and the FULL installer "
                      "checks only for the latest FULL version of Skyrova).";
        p.l[2].text = "This is a full installer.";
        return p;
    }
    // One size for the install, here and in the installing panel; the
    // verdict weighs what the files take on this drive.
    p.l[0].text = "You are about to install " + INS_size_text(disk_req_kb) + " of files to get " + install_name + ".";
    if (disk_req_kb > 0 && free_kb > 0) {
        p.l[1].text = "You have " + INS_size_text(free_kb) + " of drive space available for the selected directory.";
        if (INS_size_text(need_kb) != INS_size_text(disk_req_kb))
            p.l[1].text += " On this drive the files need " + INS_size_text(need_kb) + ", counted in whole blocks.";
        if (need_kb < free_kb) {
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

// The time-left line, of the download: what remains to receive at the rate
// received so far; with nothing received yet there is no estimate.
static std::string time_left_line(const scr_progress_in& in)
{
    const double elapsed = std::max(1.0f, in.elapsed);
    const double rate = in.got_kb / elapsed;
    std::string tail = " kilobytes/second with " + int_text(in.streams) + " simultaneous download streams.";
    if (!(rate > 0)) return "Estimating the time left in the install, downloading at 0" + tail;
    const double left = std::max(0.0, in.down_req_kb - in.got_kb);
    const double s = std::floor(left / rate);
    const int secs = s > 2e9 ? 2000000000 : int(s);
    return "About " + SCR_time_text(secs) + " left in the install, downloading at " +
           int_text(rate > 2e9 ? 2000000000 : int(rate)) + tail;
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
    // The percentage and the amount are the bar's own fraction of the size
    // to install, so the three always agree.
    const std::string pct = INS_tenths_text(in.fraction_done * 1000, 3);
    p.l[1].text = pct + "% done with the internet install, having installed " +
                  INS_size_text(in.fraction_done * in.disk_req_kb) + " of " + INS_size_text(in.disk_req_kb) +
                  " for the internet install.";
    if (in.fraction_done > 0.01) p.l[2].text = time_left_line(in);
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

scr_panel SCR_panel_refused(const std::string& folder, size_t limit)
{
    scr_panel p;
    p.l[0] = {"The folder given with -path is refused: its path of " + std::to_string(folder.size()) +
                  " characters is too long for Skyrova's files (a path may have at most " + std::to_string(limit) +
                  " characters).",
              scr_col_warning};
    p.l[1] = {"Refused: " + INS_shortened_path(folder, 120), scr_col_warning};
    p.l[2] = {"Please choose a folder with a shorter path with the DESTINATION button: nothing is installed until "
              "then.",
              scr_col_warning};
    return p;
}

scr_panel SCR_panel_blocked(const std::string& folder, const std::string& where, int code)
{
    scr_panel p;
    p.l[0] = {code == ENOTDIR ? "I cannot make the destination folder: " + INS_shortened_path(where, 100) +
                                    " is not a folder (" + error_str(code) + ")."
                              : "I cannot make the destination folder in " + INS_shortened_path(where, 100) + " (" +
                                    error_str(code) + ").",
              scr_col_warning};
    p.l[1] = {"Refused: " + INS_shortened_path(folder, 120), scr_col_warning};
    p.l[2] = {"Please choose another folder with the DESTINATION button: nothing is installed until then.",
              scr_col_warning};
    return p;
}

std::string SCR_list_advice(const std::string& failure_kind, int proxy_set, const std::string& site_name)
{
    // The server answered: the connection and the proxy work.
    if (failure_kind.rfind("answered 404 ", 0) == 0 || failure_kind.rfind("answered 410 ", 0) == 0)
        return "The server answered, but has no list of servers: the site may be under maintenance. I keep trying; "
               "if this lasts, get a new installer from " +
               site_name + ".";
    return proxy_set ? "Check your internet connection and the proxy in the preferences."
                     : "Check your internet connection.";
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

double SCR_target_fraction(double installed_kb, double disk_req_kb)
{
    if (!(disk_req_kb > 0)) return 1;
    const double f = installed_kb / disk_req_kb;
    if (!(f > 0)) return 0;
    return f > 1 ? 1 : f;
}

double SCR_smooth(double current, double target, float period)
{
    double k = 5.0 * period;
    if (!(k > 0)) k = 0;
    if (k > 1) k = 1;  // a slow frame moves to the target, never past it
    const double v = (1 - k) * current + k * target;
    if (!(v > 0)) return 0;
    return v > 1 ? 1 : v;
}

// Nearest integer, halves away from zero.
static float nearest(float v) { return std::round(v); }

const float bar_x1 = 132, bar_x2 = 1016;

scr_bar SCR_bar_layout(double fraction, int installing)
{
    scr_bar b;
    b.trough_x = 2 * nearest((bar_x1 + bar_x2) / 4);
    b.trough_w = 4 * nearest((bar_x2 - bar_x1) / 4);
    b.fill_x = 0;
    b.fill_w = 0;
    if (installing && fraction > 0.02) {
        float e = std::trunc((bar_x2 - bar_x1) * float(fraction) + bar_x1);
        b.fill_x = 2 * nearest((bar_x1 + e) / 4);
        b.fill_w = 4 * nearest((e - bar_x1) / 4);
    }
    return b;
}

// [SECTION] frame step

// What the frame step keeps between frames.
// Kilobytes and the fraction are doubles: a release of tens of gigabytes
// is more kilobytes than a float counts exactly (2^24), so the installed
// figure would stall below the total.
struct screen_state {
    int globe_frame = 8;
    int disk_space_avail = 1;
    double tot_availabl = -1;   // free space of the destination's volume, KB; -1 not known
    double tot_down_req = 0;    // zipped KB to download (stg.kb_to_fetch)
    double tot_disk_req = 0;    // KB to install (stg.kb_to_install)
    double totl_inst_rat = 0;   // smoothed fraction installed, 0..1
    std::string last_status;  // the status line last logged
    std::string hint_warning; // why BUY ONLINE could not open its page; empty when it could
    std::string blocked_logged; // the destination last logged as one that cannot be made
};
static screen_state scr;

void SCR_reset_for_tests() { scr = screen_state(); }

// The stream reset at the moments the screen starts or stops a transfer;
// a new start also clears "INSTALLATION COMPLETE!".
static void restart_streams(int clear_complete)
{
    XRUN_stop_and_reset();
    if (clear_complete) next.all_done = 0;
}

static void draw_background()
{
    OGL_2dquad(390, scr_col_back, 1, 0, 0, 0, 0, 0, 768, 0, 0.75f, 1024, 768, 1, 0.75f, 1024, 0, 1, 0, 1, 5);
}

// Server list (slot 0) and directory archive (slot 1).
static void poll_downloads()
{
    FETCH_poll_server_list();
    FETCH_poll_directory();
}

scr_status_in SCR_status_now()
{
    scr_status_in in;
    in.all_done = next.all_done;
    in.server_count = stg.server_count;
    in.dir_state = stg.dir_state;
    in.phase = stg.phase;
    down_class* d = http.slots[1];
    in.dir_percent = d ? SCR_download_percent(1, d->received, d->content_length) : 0;
    // After a stopped or failed install (phase 2) the status line still
    // tells whether the destination holds an installation.
    in.is_a_sim = stg.dir_state == 3 && stg.phase != 1 ? path_is_to_a_sim() : 0;
    in.site_name = web.site_name;
    in.install_error = stg.install_error;
    in.dest_busy = LOCK_busy();
    in.dest_refused = !INS_refused_destination().empty();
    return in;
}

// Status line for this frame.
static scr_line status_line() { return SCR_status_line(SCR_status_now()); }

// The free space of the destination's volume, kilobytes; -1 when unknown.
static double free_kilobytes()
{
    io_file_ref ref;
    std::string probe = dest_dir_path;
    // The destination may not exist yet: ask for its nearest existing folder.
    while (!probe.empty()) {
        if (FilePathToFSRefAndName(probe.c_str(), &ref, nullptr) == 0) {
            uint64_t bytes = 0;
            if (get_volume_free_bytes(ref, bytes) == 0) return double(bytes) * 0.001;
            return -1;
        }
        std::string up;
        get_path_with_path(up, probe);
        if (up == probe || up.empty()) break;
        probe = up;
    }
    return -1;
}

// The progress figures of this moment: the installed size for the bar,
// the percentage and the amount; the download for the rate and time left,
// received and total counted alike (each archive at least 1 KB, as the
// Download box counts it), so the time left falls to 0 as it ends.
static scr_progress_in progress_now()
{
    scr_progress_in in;
    in.file_action = stg.file_action;
    in.file_name = crnt_file_name;
    in.file_fraction = stg.file_fraction;
    in.disk_req_kb = scr.tot_disk_req;
    in.down_req_kb = scr.tot_down_req;
    in.got_kb = next.kb_done_zipped + next.kb_in_flight;
    in.elapsed = ztim.elapsed - next.start_time;
    for (const xfer_stream& s : next.stream) in.streams += s.state != xfer_idle;
    return in;
}

// The transfer's end, taken in: phase 2, the streams reset, the lock given
// back, and the log told where the files are.
static void take_in_the_end()
{
    stg.phase = 2;
    // A transfer that failed before its first file leaves nothing behind,
    // not even the folders made for it.
    const bool installed_nothing = next.kb_done_zipped == 0 && next.kb_done_expanded == 0;
    restart_streams(0);
    if (stg.install_error) {
        jer << "Installation stopped by an error.\n";
        if (installed_nothing) TIDY_remove_made_folders();
    } else {
        jer << "Installation complete.\nThe files are in " << dest_dir_path << "\n";
    }
    LOCK_release();
}

// The transfer runs on its own thread (started by the first such frame)
// and this frame shows where it stands. A finished transfer shows its
// figures before the reset clears them, at 100%.
scr_panel SCR_installing_now()
{
    MACIBM_pace_busy();  // the transfer moves the screen: frames at the busy pace
    if (!XRUN_running()) XRUN_start();
    XRUN_publish();
    const int r = XRUN_result();
    const bool ended = r != 0, completed = r == 1 && !stg.install_error;
    const double installed = XFER_progress_kb();
    scr_progress_in in = progress_now();
    if (ended) take_in_the_end();
    const double target = SCR_target_fraction(installed, in.disk_req_kb);
    scr.totl_inst_rat = completed ? 1 : SCR_smooth(scr.totl_inst_rat, target, ztim.sim_period);
    in.fraction_done = scr.totl_inst_rat;
    const scr_panel panel = SCR_panel_installing(in);
    if (ended) jer << "Progress at the end: " << panel.l[1].text << "\n";
    return panel;
}

// A destination that cannot be made is logged once each time it is met.
static void log_blocked(int code, const std::string& where)
{
    const std::string what = code ? dest_dir_path + "\n" + where : std::string();
    if (what == scr.blocked_logged) return;
    scr.blocked_logged = what;
    if (code)
        jer << "Destination refused: " << dest_dir_path << " cannot be made: " << where << ": " << error_str(code)
            << "\n";
}

scr_panel SCR_choosing_now()
{
    scr.totl_inst_rat = 0;
    scr.tot_down_req = stg.kb_to_fetch;
    scr.tot_disk_req = stg.kb_to_install;
    scr.tot_availabl = free_kilobytes();
    if (!INS_refused_destination().empty()) return SCR_panel_refused(INS_refused_destination(), rel_path_limit);
    std::string where;
    const int blocked = INS_destination_blocked(dest_dir_path, &where);
    log_blocked(blocked, where);
    if (blocked) return SCR_panel_blocked(dest_dir_path, where, blocked);
    return SCR_panel_choosing(stg.dir_state, scr.tot_disk_req, scr.tot_availabl, install_name, &scr.disk_space_avail,
                              dir_kb_on_disk);
}

// [SECTION] buttons

// INSTALL: folders, licence, questions.
static void install_clicked()
{
    jer << "INSTALL clicked: " << dest_dir_path << "\n";
    restart_streams(1);
    stg.install_error = 0;
    TIDY_start_noting();
    if (!LOCK_for_install()) {
        TIDY_stop_noting();
        if (!LOCK_busy()) LOCK_undo_install_start();
        return;
    }
    const int made = make_dirs();
    TIDY_stop_noting();
    if (made != 0) {  // shown; the user may choose another destination
        LOCK_undo_install_start();
        return;
    }
    if (!handle_EULA()) {  // no questions after DISAGREE
        LOCK_undo_install_start();
        return;
    }
    stg.phase = 1;
    if (!choose_files()) {
        stg.phase = 0;
        jer << "Installation cancelled in the question window.\n";
        LOCK_undo_install_start();
        return;
    }
    restart_streams(1);
    jer << "Installing " << install_name << " into " << dest_dir_path << "\n";
}

static void draw_panel(const scr_panel& p)
{
    BTN_frame2(20, 135, 32, 880, 40, "");
    const float ys[3] = {58, 48, 38};
    for (int i = 0; i < 3; ++i) OGL_string(p.l[i].colour, 144, ys[i], p.l[i].text, 0, charset_UI_diff_space, 0);
}

// BUY ONLINE: the store's page in the user's browser; when no browser can
// be started, the page's address goes on the hint line and in the log.
static void buy_online()
{
    const int e = WEB_open_page(web.store_page);
    if (e == 0) {
        scr.hint_warning.clear();
        return;
    }
    scr.hint_warning = "I could not open the store's page: " +
                       std::string(e == ENOENT ? "no web-page opener (xdg-open) is installed"
                                               : "the web-page opener failed (" + error_str(e) + ")") +
                       ". The page is " + WEB_url(web.store_page);
    jer << scr.hint_warning << "\n";
}

// The line above the lower buttons: a red problem to tell, else the hint
// for the DESTINATION button while it is there.
static void hint_line()
{
    if (!scr.hint_warning.empty())
        OGL_string(scr_col_warning, 134, 112, scr.hint_warning, 0, charset_UI_diff_space, 0);
    else if (INS_no_folder_chooser())
        OGL_string(scr_col_warning, 134, 112, INS_no_chooser_text, 0, charset_UI_diff_space, 0);
    else if (stg.phase != 1)
        OGL_string(scr_col_text, 134, 112,
                   "Click on the 'DESTINATION' button below to choose the copy of Skyrova you wish to update, or choose "
                   "the destination you wish to install a new copy of Skyrova to!",
                   0, charset_UI_diff_space, 0);
}

// The destination field: the folder, in red when it is refused or cannot
// be made.
static void destination_field()
{
    BTN_frame1(9, 285, 89, 300, 0);
    const std::string& refused = INS_refused_destination();
    const std::string shown = refused.empty() ? dest_dir_path : INS_shortened_path(refused, 48);
    const bool red = !refused.empty() || (stg.phase != 1 && INS_destination_blocked(dest_dir_path, nullptr) != 0);
    str_one_line(red ? scr_col_warning : scr_col_path, 142 + mnw.origin_x, 86 + mnw.origin_y, shown,
                 charset_UI_diff_space, 0);
    INS_drive_destination(shown);
}

// Buttons of the lower row.
static void bottom_buttons()
{
    int path_click = mnw.mouse_down && mnw.mouse_x >= 135 && mnw.mouse_x <= 435 && mnw.mouse_y >= 79 &&
                     mnw.mouse_y <= 99;
    if (stg.phase != 1) {
        if ((interface_sprite(10, 78, sprite_destination, 1, tint_green) || path_click) && pick_dest_path()) {
            LOCK_forget();
            restart_streams(1);
            stg.install_error = 0;
            stg.phase = 0;
            if (stg.dir_state == 3) stg.dir_state = 1;
            jer << "Destination chosen: " << dest_dir_path << "\n";
        }
    }
    if (stg.phase == 0) {
        int enabled = scr.disk_space_avail == 1 && stg.dir_state == 3 && !LOCK_busy() &&
                      INS_refused_destination().empty() && INS_destination_blocked(dest_dir_path, nullptr) == 0;
        if (interface_sprite(450, 78, sprite_install, enabled, enabled ? tint_green : tint_red) && enabled)
            install_clicked();
    }
    if (interface_sprite(700, 78, sprite_buy_online, 1, tint_green)) buy_online();
    if (interface_sprite(960, 78, sprite_exit, 1, tint_green)) {
        restart_streams(0);
        stg.phase = 2;
        app_done = 1;
        jer << "EXIT clicked.\n";
    }
}

void APP_update()
{
    draw_background();
    poll_downloads();
    destination_field();
    hint_line();
    bottom_buttons();
    if (app_done) return;
    if (stg.dir_state == 1 && INS_refused_destination().empty()) LOCK_compare_destination();
    if (stg.phase == 1) {
        if (ztim.real_once[6] && ++scr.globe_frame > 23) scr.globe_frame = 8;
    } else {
        scr.globe_frame = 21;
    }
    for (int i = 0; i < stg.server_count; ++i) BTN_is_int(142, 578 - 20 * i, &stg.server_index, i, server_desc[i]);
    if (BTN_action(50, 750, 0, 0, 0, "preferences", "-")) handle_prefs();
    interface_sprite(0, 595, sprite_logo, 0, tint_none);
    interface_icon(29, 608, scr.globe_frame);
    BTN_frame2(20, 135, 600, 790, 72, install_name != no_install_name ? "NET: " + install_name : "");
    BTN_frame2(20, 935, 600, 80, 72, "Download");
    // No size before the directory is read: it is not known yet.
    if (stg.dir_state == 3)
        OGL_string(scr_col_text, 954, 635, INS_size_text(stg.kb_to_fetch), 700, charset_UI_diff_space, 0);
    scr_line status = status_line();
    OGL_string(status.colour, 154, 615, status.text, 700, charset_UI_diff_space, 0);
    INS_drive_status_line(status.text);
    if (status.text != scr.last_status) {
        jer << "Status: " << status.text << "\n";
        scr.last_status = status.text;
    }

    scr_panel panel;
    if (stg.phase == 0) panel = SCR_choosing_now();
    else if (stg.phase == 1) panel = SCR_installing_now();
    else panel = SCR_panel_finished(stg.install_error);
    std::string failed;
    if (FETCH_list_failure_note(&failed)) {
        panel.l[0] = {failed, scr_col_warning};
        panel.l[1] = {SCR_list_advice(http.last_failure[0], !http.proxy_host.empty(), web.site_name), scr_col_warning};
        panel.l[2] = {};
    }
    if (stg.server_fail) panel = SCR_panel_server_fail(crnt_file_path);
    const std::string damaged = stg.phase == 1 ? XFER_damaged_note() : std::string();
    if (!damaged.empty()) panel.l[2] = {damaged, scr_col_error};
    std::string note[3];
    if (FETCH_no_directory_note(note))
        for (int i = 0; i < 3; ++i) panel.l[i] = {note[i], scr_col_warning};
    draw_panel(panel);
    INS_drive_panel(panel.l[0].text, panel.l[1].text, panel.l[2].text);
    // A complete install keeps its full bar.
    const bool complete = stg.phase == 2 && next.all_done && !stg.install_error;
    scr_bar bar = SCR_bar_layout(scr.totl_inst_rat, stg.phase == 1 || complete);
    BTN_frame1(4, bar.trough_x, 15, bar.trough_w, 0);
    if (bar.fill_w > 0) BTN_frame1(5, bar.fill_x, 15, bar.fill_w, 0);
    INS_drive_frame();
}
