// bk_globals: the shared global records, defined in one translation unit so
// that they are constructed in this order before main (and destroyed in the
// reverse order at exit).
#include "bk_globals.h"

// [SECTION] strings and streams
std::string   stl_global;
std::string   app_path;
std::string   dvd_path;
std::ofstream ouf;
log_stream    jer;

static thread_local std::ostream* g_jer_capture = nullptr;  // this thread's buffer, or null for jer
std::ostream& jer_here() { return g_jer_capture ? *g_jer_capture : jer; }
void jer_capture(std::ostream* buffer) { g_jer_capture = buffer; }
std::ofstream cyc, dat;

// [SECTION] string table and menus
std::string stls[stls_count];
std::vector<menu_struct> menu;

// [SECTION] records
mnw_class mnw;
ren_class ren;
stg_class stg;

// [SECTION] scratch image and tables
alignas(16) unsigned char scratch_array_storage[scratch_array_bytes + 16];
unsigned char* scratch_array = scratch_array_storage;  // start-up sets it again
int   scratch_dx = 0, scratch_dy = 0;
float randrat[10000];
float lookup_sin[361], lookup_cos[361];
float wx, wy, wx1, wy1, wx2, wy2, wx3, wy3, wx4, wy4, wx5, wy5;

// [SECTION] flags
int app_done, return_hit, escape_hit, delete_hit, ogl_inited;
int plot_init_lights, g_case_sensitive;
int g_mon_x_res_now, g_mon_y_res_now;
int active_popup_code, select_popup_code, popup_menu_select;

// [SECTION] the maker's web settings
web_class web = {web_default_host, "www.corvane.example", "/serverlist.txt", "/demo.html", "/store.html", "/"};
