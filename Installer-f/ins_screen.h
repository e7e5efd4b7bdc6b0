// ins_screen: the installer's main screen and its phases. APP_update is the
// frame step the shell calls while the main window is current: it polls
// the server list and directory downloads, reads and compares the
// directory, reacts to DESTINATION, preferences, INSTALL, BUY ONLINE and
// EXIT, starts the transfer on its own thread (ins_transfer_run) and, while
// it runs, shows what it has done and puts its log lines and alerts out,
// and shows status, sizes, free disk space, progress, rate and time left.
// The texts and figures the screen shows are computed by the SCR_
// functions below from plain values, so they hold no GL and no globals.
// Owns: the screen's between-frame state (function statics of APP_update).
// Depends on: the installer globals and stg, the server list, directory,
// decision and transfer modules, the windows (ins_windows), the start-up
// (pick_dest_path), the destination lock (ins_lock), the HTTP client, the clock, the widgets and the drawing
// module. Does not: decide per file or move files itself.
// Threads: main thread only; it reads the transfer's state while the frame
// holds the engine (ins_transfer_run).
#pragma once

#include <string>

// Colour ids the screen uses.
enum {
    scr_col_warning = 1,
    scr_col_success = 13,
    scr_col_path = 45,
    scr_col_text = 46,
    scr_col_back = 49,
    scr_col_error = 69
};

// One line of text in a colour.
struct scr_line {
    std::string text;
    int colour = scr_col_text;
};

// What the status line depends on.
struct scr_status_in {
    int all_done = 0;         // the engine has finished
    int server_count = -1;
    int dir_state = 0;
    int phase = 0;
    int dir_percent = -1;     // the directory download, -1 while its length is unknown
    int is_a_sim = 0;         // the destination holds an installation
    std::string site_name;    // the maker's site, named in the red text
    int install_error = 0;    // the last installation stopped with an error
    int dest_busy = 0;        // another installer holds the destination's lock
    int dest_refused = 0;     // the destination given with -path was refused
};
scr_line SCR_status_line(const scr_status_in& in);
// The status line's inputs as the installer stands now. The installation
// test runs whenever the destination can be chosen (phases 0 and 2) once
// the directory is compared.
scr_status_in SCR_status_now();

// Percent of the directory download: received x 100 / expected, truncated;
// -1 while the length is not known; 0 with no download.
int SCR_download_percent(int has_download, long long received, long long expected);

// The information panel's three lines.
struct scr_panel {
    scr_line l[3];
};

// Phase 0. free_kb < 0: the free space is not known. disk_req_kb is the
// size shown, the one the installing panel counts up to. *space_ok is the
// free-space verdict, kept when the free space is not known; it compares
// need_kb (the files as they take the disk, in whole blocks; disk_req_kb
// when negative) with the free space, and the space line names need_kb
// when it shows as more than disk_req_kb.
scr_panel SCR_panel_choosing(int dir_state, double disk_req_kb, double free_kb, const std::string& install_name,
                             int* space_ok, double need_kb = -1);

// What the installing panel depends on. Kilobytes and the fraction are
// doubles: a release of tens of gigabytes is more kilobytes than a float
// counts exactly.
struct scr_progress_in {
    int file_action = 3;
    std::string file_name;
    float file_fraction = 0;
    double fraction_done = 0; // the smoothed fraction installed (what the bar shows), 0..1
    double disk_req_kb = 0;   // kilobytes to install (tot_disk_req)
    double down_req_kb = 0;   // zipped kilobytes to download (tot_down_req), as the comparison counts them
    double got_kb = 0;        // zipped kilobytes received, done and in flight, counted the same way
    float elapsed = 0;        // seconds since the transfer began
    int streams = 0;
};
// The percentage, the bar and "installed X of Y" tell the installed
// fraction of disk_req_kb; the time left and the rate tell the download:
// what remains of down_req_kb at the rate got_kb came in.
scr_panel SCR_panel_installing(const scr_progress_in& in);

// Phase 2.
scr_panel SCR_panel_finished(int install_error);

// A destination given with -path and refused as too long: the folder
// (shortened when long), why, and what to do; limit is the longest path
// a file may have.
scr_panel SCR_panel_refused(const std::string& folder, size_t limit);

// A destination that cannot be made (INS_destination_blocked): the folder,
// where its path is blocked and why (code, an errno value), and what to do.
scr_panel SCR_panel_blocked(const std::string& folder, const std::string& where, int code);

// The server-failure block shown whatever the phase.
scr_panel SCR_panel_server_fail(const std::string& file_path);

// The advice under a failed server list, by what the last try came to
// (the HTTP client's failure kind): the connection, and the proxy when
// one is set, for a server that could not be reached; the site itself for
// one that answered without the list.
std::string SCR_list_advice(const std::string& failure_kind, int proxy_set, const std::string& site_name);

// "N seconds", "N minutes" or "N hours" for s seconds left.
std::string SCR_time_text(int seconds);

// The fraction of the kilobytes to install that is installed (running
// downloads counted by their share received), which the bar moves to:
// within 0..1, and 1 when there is nothing to install.
double SCR_target_fraction(double installed_kb, double disk_req_kb);

// One smoothing step toward target over a frame of period seconds; the
// result stays within 0..1.
double SCR_smooth(double current, double target, float period);

// The progress bar: trough centre and width, and the fill's centre and
// width (fill_w 0: no fill drawn).
struct scr_bar {
    float trough_x, trough_w, fill_x, fill_w;
};
scr_bar SCR_bar_layout(double fraction, int installing);

// The information panel of phase 0 as the installer stands now: the sizes
// of the compared release taken as the totals of the next transfer, the
// free space of the destination's volume and the verdict INSTALL follows;
// a destination refused or that cannot be made is shown so instead.
scr_panel SCR_choosing_now();

// The information panel of phase 1 as the transfer stands now, one frame
// of it: the first such frame starts the transfer's thread; a transfer
// that has ended is taken in (phase 2) and shown at its end.
scr_panel SCR_installing_now();

// The frame step.
void APP_update();
