// bk_globals: the program's shared global records, constructed before main
// in one translation unit so their order is fixed: the streams (jer, ouf),
// the string table stls, the menu table, the window and input record mnw,
// the render record ren, the installer record stg, the scratch image and
// tables, the flags, and the maker's web settings web.
// Depends on: bk_types. Does not: open or close streams (start-up
// and shutdown do), or lock anything.
// Threads: written on the main thread only; jer is also written by the alert
// record when an alert is reported off the main thread.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "bk_log_stream.h"
#include "bk_types.h"

struct plat_window;      // a window of the platform layer
struct plat_gl_context;  // a GL context of the platform layer
struct plat_pixel_format;

// One item of a menu: its text, command code (menu x 300 + item), flag and
// rectangle in layout units.
struct item_struct {
    std::string text;
    int         code = 0;
    xbyt        flag = 0;
    int16_t     l = 0, b = 0, r = 0, t = 0;
};

// One menu of the menu table; menu 1519 is the widgets' pop-up list.
struct menu_struct {
    std::string              title;
    int                      parent = -1;  // -1 stand-alone
    int16_t                  l = 0, b = 0, r = 0, t = 0;
    std::vector<item_struct> items;
};

// The window and input record. All 0 at construction except _keylist_up.
struct mnw_class {
    int   _alias_req = 0;        // requested anti-aliasing 0..4 (preference)
    int   alias_level = 0;       // anti-aliasing obtained, 0..4
    plat_pixel_format* pixel_format = nullptr;
    plat_window*       main_window = nullptr;
    plat_window*       second_window = nullptr;
    plat_gl_context*   main_context = nullptr;
    plat_gl_context*   second_context = nullptr;
    int   _sec_mon_inuse = 0;    // a second monitor is to be used (preference)
    int   second_window_up = 0;  // the second-monitor window is open
    int   current_window = 0;    // 0 main, 1 licence, 2 prefs, 993..999 dialogs; -1 before the first frame
    int   dialog = 0;            // 1 while a window other than 0 is current
    float origin_x = 0, origin_y = 0;    // layout origin of the current window, px
    float nominal_w = 0, nominal_h = 0;  // nominal size of the current window, layout px
    int   cursor_kind = 0;       // cursor requested this frame
    int   open_menu = 0;         // open menu index, -1 none
    int   window_w = 0, window_h = 0, window_depth = 0;  // real window, px and bits
    int   _set_res = 0;          // switch the display's colour depth (preference)
    int   tex_res_level = 0;     // texture resolution 0..5 (5 full size)
    int   req_w = 0, req_h = 0;  // requested window size, px
    int   _col_res_req = 0;      // requested colour depth, bits
    float layout_cx = 0, layout_cy = 0;  // layout centre: width / 2 and 384
    float margin_x = 0, margin_y = 0;    // where the 1024 x 768 design starts, px
    int   fit_screen = 0;        // size the window to the screen less 40 x 60
    float viewport_x = 0, viewport_y = 0, viewport_w = 0, viewport_h = 0;  // GL viewport, px
    float scale = 0;             // pixels per layout unit
    float ortho_l = 0, ortho_b = 0, ortho_r = 0, ortho_t = 0;  // 2-D projection rectangle, px
    float mouse_x = 0, mouse_y = 0;  // layout units, y up, origin removed
    int   mouse_down = 0;        // a button went down this frame
    int   click = 0;             // released within 0.25 s of the press
    int   double_click = 0;      // pressed within 0.25 s of the previous press
    int   mouse_up = 0;          // a button went up this frame
    int   mouse_held = 0;        // the button is held
    int   held_long = 0;         // held for more than 0.25 s
    int   wheel = 0;             // accumulated wheel steps
    int   key_hit = 0;           // a key went down or repeated this frame
    float mouse_move_time = 0;   // clock seconds of the last move or press
    float press_time = 0;        // clock seconds of the last press
    int   _lang = 0;             // 0 English .. 6 Korean (preference)
    int   _keylist_up = 1;       // preference kept for the key list
    int   profile = 0;           // write per-frame profile lines to the log
    int   keys_off = 0;          // key commands other than Return/Enter off
    int   time_rate = 0;         // time-rate mode of the clock
    int   _prefs_found = 0;      // the display preferences file was found
};

// The render record: GL limits and identification, global drawing modes.
struct ren_class {
    float       max_aniso = 0;        // maximum anisotropy
    int         tex_units = 0;        // usable texture units
    int         tex_image_units = 0;  // texture image units
    int         tex_coord_sets = 0;   // texture coordinate sets
    const char* gl_vendor = nullptr;  // GL strings, owned by GL
    const char* gl_renderer = nullptr;
    const char* gl_version = nullptr;
    const char* gl_extensions = nullptr;
    int         monochrome = 0;       // draw in green only
    float       global_alpha = 1.0f;  // multiplies every 2-D drawing alpha
    float       light_level[2] = {0, 0};  // read by the lit colours; never written here
};

// The installer's settings and run state; main fills the defaults.
struct stg_class {
    int   dir_state = 0;      // 0 not fetched, 1 fetched+unzipped, 2 unreadable, 3 read+compared
    int   download_os = 0;    // 1 Mac, 2 Windows, 3..5 Linux flavours
    int   log_actions = 0;    // log every file operation
    int   phase = 0;          // 0 idle, 1 installing, 2 finished or stopped
    int   server_fail = 0;    // a file download failed; switching server
    int   install_error = 0;  // the installation ended with an error
    int   server_count = 0;   // servers read, -1 until read, at most 10
    int   server_index = 0;   // current server
    int   file_action = 0;    // 0 deleting, 1 downloading, 2 current, 3 not needed
    float file_fraction = 0;  // 0..1 of the current file downloaded
    int   use_max_cpu = 0;    // preference "_use_max_cpu"
    int   rename_folder = 0;  // preference "_rename_folder"
    int   stream_count = 0;   // preference "_stream_count": 0 automatic, 1..4
    int   always_ask_dir = 0; // preference "_always_ask_dir"
    // Doubles: a release of tens of gigabytes is more kilobytes than a
    // float counts exactly (2^24).
    double kb_to_fetch = 0;   // zipped kilobytes still to download
    double kb_to_install = 0; // expanded kilobytes still to install
    std::string update_key;   // preference "_update_key": the maker's public key, 64 hex digits; empty: the built-in one
};

// ---- streams and scratch strings ----
extern std::string   stl_global;  // detail text filled before an alert
extern std::string   app_path;    // data-path prefix; empty at run time
extern std::string   dvd_path;    // install-medium path; empty (no disc mode)
extern std::ofstream ouf;         // the one output file of the system's data files
extern log_stream    jer;         // the log "Log.txt", on the descriptor start-up opened
// The log as the calling thread writes it: jer, unless the thread has set a
// buffer with jer_capture. A worker's call captures its lines so that the
// main thread writes them to jer in their place; jer itself is the main
// thread's.
std::ostream& jer_here();
void jer_capture(std::ostream* buffer);  // null: the thread writes jer again
extern std::ofstream cyc, dat;    // never opened in this program

// ---- string table: 0 window title, 603 alert button, 1802 mouse help ----
const int stls_count = 2211;
extern std::string stls[stls_count];

// ---- menus, window, render, installer records ----
extern std::vector<menu_struct> menu;
extern mnw_class mnw;
extern ren_class ren;
extern stg_class stg;

// ---- scratch image and tables ----
const size_t scratch_array_bytes = 16u * 1024u * 1024u;
extern unsigned char  scratch_array_storage[scratch_array_bytes + 16];
extern unsigned char* scratch_array;  // first 16-byte aligned byte of the storage
extern int   scratch_dx, scratch_dy;  // size of the image in it, px
extern float randrat[10000];
extern float lookup_sin[361], lookup_cos[361];
extern float wx, wy, wx1, wy1, wx2, wy2, wx3, wy3, wx4, wy4, wx5, wy5;

// ---- flags ----
extern int app_done, return_hit, escape_hit, delete_hit, ogl_inited;
extern int plot_init_lights, g_case_sensitive;
extern int g_mon_x_res_now, g_mon_y_res_now;
extern int active_popup_code, select_popup_code, popup_menu_select;

// ---- the maker's web host and pages, read by every layer ----
// The settings in one place: the host that serves the server list, the
// site name shown to the user (start-up screen, messages, the about box)
// and the pages opened in the browser (the shell's bk_web opens them).
struct web_class {
    std::string host;             // the maker's web host: a bare host name, no scheme, no '/'
    std::string site_name;        // the site as named in messages to the user
    std::string serverlist_page;  // path of the server list on the web host, begins with '/'
    std::string download_page;    // page with the newest installer, begins with '/'
    std::string store_page;       // page that lists the maker's products, begins with '/'
    std::string home_page;        // the maker's home page, begins with '/'
};

extern web_class web;

// The default host when the command line names none.
static const char* const web_default_host = "www.corvane.example";
