// bk_init: application start-up and the log header.
#include "bk_init.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "OGL_extensions.h"
#include "UTL_cmdline.h"
#include "UTL_debug.h"
#include "bk_alert.h"
#include "bk_alert_window.h"
#include "bk_dialogs.h"
#include "bk_display.h"
#include "bk_event.h"
#include "bk_finishup.h"
#include "bk_globals.h"
#include "bk_hooks.h"
#include "bk_math.h"
#include "bk_menus.h"
#include "bk_modal.h"
#include "bk_string.h"
#include "bk_thread.h"
#include "bk_windows.h"
#include "butn_opensave.h"
#include "butn_picker.h"
#include "io_folders.h"
#include "keys.h"
#include "oglp.h"
#include "plat_alert.h"
#include "plat_events.h"
#include "plat_folders.h"
#include "plat_time.h"
#include "plat_window.h"
#include "tman.h"

// [SECTION] state
// What Log.txt turned out to be at start-up.
enum log_kind {
    log_plain = 0,    // a plain file of the folder's own: the log is written there
    log_foreign = 1,  // a link, or a file that is not the folder's own (another kind, more names): never written
    log_none = 2      // none could be opened (no access, no working folder): no log
};

// The program's artwork; optional: a program without any leaves it out.
static MACIBM_hook<MACIBM_artwork_step> g_artwork_step("artwork of the program", MACIBM_hook_optional);
static int g_workers_gl = 1;  // the workers get GL contexts
// Log.txt's own descriptor, locked while the run lasts: one running program
// per working folder. -1 when there is none. The log is written through it
// only when it is a plain file of the folder's own.
static int g_working_lock = -1;
// When Log.txt is a link: the bound socket that stands in for its lock. -1
// when there is none.
static int g_link_guard = -1;
static log_kind g_log_kind = log_none;

void MACIBM_set_artwork_step(MACIBM_artwork_step step) { g_artwork_step.set(step); }
void MACIBM_set_workers_gl(int want_gl) { g_workers_gl = want_gl; }

// [SECTION] application folder
void MACIBM_set_app_path(std::string* out)
{
    g_case_sensitive = 1;
    std::string folder;
    if (out && PLAT_executable_folder(folder) == 0) *out = folder;
    app_path.clear();
}

// [SECTION] tables
void MACIBM_fill_tables()
{
    PLAT_srand(1);
    for (float& r : randrat) r = float(PLAT_rand()) * (1.0f / 2147483648.0f) * 0.9999f;
    for (int i = 0; i <= 360; ++i) {
        lookup_sin[i] = sinf(float(i) * degtorad);
        lookup_cos[i] = cosf(float(i) * degtorad);
    }
}

// A different run, a different generator state after start-up.
static void seed_for_the_run()
{
    const uint64_t us = PLAT_microseconds();
    PLAT_srand(unsigned(us & 0xFFFFFFFFu));
    const int skip = PLAT_rand() % 1000;
    for (int i = 0; i < skip; ++i) PLAT_rand();
}

// [SECTION] log header
// The first value of a "key : value" line of /proc/cpuinfo; "" when none.
static std::string cpuinfo_value(const std::string& key)
{
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, key.size(), key) != 0) continue;
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        size_t start = line.find_first_not_of(" \t", colon + 1);
        return start == std::string::npos ? "" : line.substr(start);
    }
    return "";
}

static std::string system_line()
{
    utsname u;
    return std::string("Linux ") + (uname(&u) == 0 ? u.release : "?") + "\n";
}

static std::string cpu_line()
{
    utsname u;
    const std::string machine = uname(&u) == 0 ? u.machine : "?";
    const std::string model = cpuinfo_value("model name");
    const std::string mhz = cpuinfo_value("cpu MHz");
    const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
    std::ostringstream s;
    s << "CPU type: " << machine << (model.empty() ? " " : " (" + model + ") ");
    s << "CPU speed (mhz): " << (mhz.empty() ? "?" : std::to_string(std::lround(std::atof(mhz.c_str())))) << " ";
    s << "Bus speed (mhz): ? ";
    s << "RAM (MB): ";
    if (pages > 0 && page > 0) s << (int64_t(pages) * int64_t(page)) / (1024 * 1024);
    else s << "?";
    s << "\n";
    return s.str();
}

std::string MACIBM_log_header()
{
    std::string h = std::string("log.txt for ") + version_string + " " + "Installer " +
                    std::to_string(version_number) + " compiled on " + __DATE__ + " " + __TIME__ + "\n\n";
    h += "This log file is generated automatically by Corvane applications and contains diagnostics about your "
         "graphics hardware, installation, and any error conditions.\n";
    h += "If you need to contact tech support or file a bug, please send us this file. NOTE: this file is "
         "rewritten every time you start ANY of your Aerodeck applications.\n\n";
    h += system_line();
    h += cpu_line();
    h += "\nAerodeck folder:'" + app_path + "', case sensitive=" + std::to_string(g_case_sensitive) + "\n\n";
    return h;
}

// [SECTION] one program per working folder
// NOTE: the lock is on the log file, opened without truncating it, not on
// the folder: the installer also locks its destination folder and the
// folders above it, any of which may be this very folder. The kernel drops
// the lock when the process ends, however it ends, so nothing stale blocks
// a later run.

// Log.txt is a link, so there is no file of ours to lock: the working
// folder's identity stands in, as an abstract socket name that one process
// at a time can bind and that goes with the process however it ends. (A
// folder lock cannot serve: see the NOTE above.)
static bool guard_without_log(const std::string& folder)
{
    struct stat st;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || stat(folder.c_str(), &st) != 0) {
        if (fd >= 0) close(fd);
        return true;
    }
    const std::string name = "skyrova-working-folder-" + std::to_string(uintmax_t(st.st_dev)) + "-" +
                             std::to_string(uintmax_t(st.st_ino));
    sockaddr_un a = {};
    a.sun_family = AF_UNIX;
    // A leading zero byte: the name is in the abstract namespace, not on disk.
    std::memcpy(a.sun_path + 1, name.data(), name.size());
    const socklen_t len = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    if (bind(fd, reinterpret_cast<const sockaddr*>(&a), len) == 0) {
        g_link_guard = fd;
        return true;
    }
    const int e = errno;
    close(fd);
    return e != EADDRINUSE;
}

// Opens Log.txt without following a link and without emptying it, and
// locks it; false when another run holds it.
static bool lock_working_folder(const std::string& folder)
{
    const std::string path = folder + "Log.txt";
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (fd < 0) {
        if (errno != ELOOP) return true;  // no log to share: nothing to guard
        g_log_kind = log_foreign;
        return guard_without_log(folder);
    }
    struct stat st;
    const bool own = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1;
    g_log_kind = own ? log_plain : log_foreign;
    // A file system without locks lets the run go on, unguarded.
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK) {
        g_working_lock = fd;
        return true;
    }
    close(fd);
    return false;
}

// The log begins empty, emptied through the locked descriptor, and jer
// writes there. A Log.txt that is not the folder's own is left as it is,
// and the user is told why there is no log.
static void start_log(const std::string& folder)
{
    if (g_log_kind == log_plain && ftruncate(g_working_lock, 0) == 0) {
        jer.attach(g_working_lock);
        return;
    }
    if (g_log_kind != log_foreign) return;
    PLAT_stop_alert(folder + "Log.txt is a link, or not a plain file of this folder's own: it is not written, and "
                             "this run keeps no log.",
                    "Remove it, and the next start writes the log there again.");
}

// A second start from the same folder says so and ends before it touches
// the first one's log.
[[noreturn]] static void already_running(const std::string& folder)
{
    PLAT_stop_alert("Another Skyrova installer is already running from " + folder + ".",
                    "Quit it first, or wait until it is done. This one ends now.");
    std::exit(1);
}

// [SECTION] start-up steps
// The working folder becomes the current directory (relative data paths,
// the memory and crash reports resolve there) and holds the log. When the
// program's own folder cannot be written (a system-wide install), the log
// goes to the user's state folder: the first log line and standard error
// say where, so the user can find it.
static void open_working_folder_and_log()
{
    std::string own, folder;
    PLAT_executable_folder(own);
    const int moved = get_working_folder(folder);
    if (!folder.empty() && chdir(folder.c_str()) != 0) {
        // The working directory stays as it was.
    }
    if (moved >= 0 && !lock_working_folder(folder)) already_running(folder);
    if (moved >= 0) start_log(folder);
    jer.setf(std::ios::fixed, std::ios::floatfield);
    if (moved == 1) {
        const std::string line = "The program's folder " + own + " is not writable: the log is " + folder + "Log.txt";
        jer << line << "\n";
        std::fprintf(stderr, "Skyrova: %s\n", line.c_str());
    } else if (moved < 0) {
        std::fprintf(stderr, "Skyrova: neither the program's folder %s nor the user's state folder is writable: no "
                     "log is kept.\n", own.c_str());
    }
}

// Without a display there is nothing to show the program on: say so once
// and end, before any window is made. A named SDL driver (offscreen for
// tests and the headless demo) counts as a display.
static void require_display()
{
    if (PLAT_display_named()) return;
    const char* const line =
        "no display: DISPLAY and WAYLAND_DISPLAY are not set. Run the installer in a desktop session, or set "
        "DISPLAY to an X server (for example one started with Xvfb); SDL_VIDEODRIVER=offscreen runs it with no "
        "window at all.";
    std::fprintf(stderr, "%s\n", line);
    jer << line << "\n";
    jer.close();
    std::exit(1);
}

static void restore_display()
{
    MACIBM_setres(0);
    if (mnw.second_window_up) MACIBM_nuke_context(1);
    MACIBM_nuke_context(0);
    // Workers that still run keep their contexts: a fatal alert leaves them
    // running, and the process ends right after.
    if (!THREAD_is_inited()) MACIBM_dispose_context_loaders();
}

// A display that is named but cannot be opened, or a window or GL context
// that cannot be made on it: nothing can be shown, so one line says so on
// standard error and in the log, and the run ends.
[[noreturn]] static void no_display(const char* what)
{
    const std::string line = "no display: " + PLAT_display_description() + ": " + what + " (" +
                             PLAT_window_error() + ")";
    std::fprintf(stderr, "%s\n", line.c_str());
    jer << line << "\n";
    restore_display();
    jer.close();
    std::exit(1);
}

static void open_graphics()
{
    mnw.req_w = 1024;
    mnw.req_h = 768;
    mnw.tex_res_level = 5;
    mnw._col_res_req = 32;
    mnw._alias_req = 0;
    mnw._lang = 0;
    MACIBM_finishup_steps steps = MACIBM_get_finishup_steps();
    steps.restore_display = restore_display;
    MACIBM_set_finishup_steps(steps);
    MACIBM_setres(1);
    if (!PLAT_video_running()) no_display("it cannot be opened");
    if (!MACIBM_make_context(0)) no_display("the window or its GL context cannot be made");
}

void MACIBM_init(int argc, const char* const* argv)
{
    UTL_debug_init();
    PLAT_catch_quit_signals();
    MACIBM_set_app_path(&app_path);
    open_working_folder_and_log();
    scratch_array = scratch_array_storage + ((16 - (reinterpret_cast<uintptr_t>(scratch_array_storage) & 15)) & 15);
    MACIBM_fill_tables();
    seed_for_the_run();
    jer << MACIBM_log_header();
    jer.flush();
    cmdline.init_unix(argc, argv);
    require_display();
    THREAD_init();
    open_graphics();
    OGL_pix_specs(0);
    glExt.init_extensions();
    THREAD_make_workers(g_workers_gl);
    jer.flush();
    tman_register_blank();
    if (const MACIBM_artwork_step artwork = g_artwork_step.get()) artwork();
    MACIBM_clear_menus(1);
    MACIBM_startwind(-1);
    OGL_pix_specs(0);
    ogl_inited = 1;
    MACIBM_setupforlang();
    MACIBM_show_init("Will init plugins.", nullptr);
    MACIBM_show_init("Starting application.", nullptr);
}
