// bk_alert: the alert channel.
#include "bk_alert.h"

#include <cstdlib>
#include <mutex>
#include <set>

#include "bk_globals.h"
#include "bk_memory.h"
#include "plat_alert.h"

// [SECTION] state
// The GL form is optional: until the window exists the platform form serves.
static MACIBM_hook<MACIBM_alert_gl_form> g_gl_form("alert GL form", MACIBM_hook_optional);
static MACIBM_alert_hook g_hook = nullptr;
static MACIBM_hook<MACIBM_shutdown_fn> g_shutdown("alert shutdown");
static MACIBM_hook<MACIBM_alert_forward> g_forward("alert passage to the main thread");
static MACIBM_hook<MACIBM_alert_log_only> g_log_only("alert log-only switch");

void MACIBM_set_alert_gl_form(MACIBM_alert_gl_form form) { g_gl_form.set(form); }
void MACIBM_set_alert_hook(MACIBM_alert_hook hook) { g_hook = hook; }
void MACIBM_set_alert_shutdown(MACIBM_shutdown_fn shutdown) { g_shutdown.set(shutdown); }
void MACIBM_set_alert_forward(MACIBM_alert_forward forward) { g_forward.set(forward); }
void MACIBM_set_alert_log_only(MACIBM_alert_log_only log_only) { g_log_only.set(log_only); }

void MACIBM_run_shutdown(int save)
{
    if (MACIBM_shutdown_fn shutdown = g_shutdown.get()) shutdown(save);
}

// [SECTION] missing hooks
// NOTE: the fatal alert of a missing hook may itself meet a missing hook
// (the alert's own); that one is only logged, so the report cannot recurse.
static thread_local int g_missing_depth = 0;

static bool first_miss(const char* name)
{
    static std::mutex lock;
    static std::set<std::string> seen;
    std::lock_guard<std::mutex> hold(lock);
    return seen.insert(name ? name : "").second;
}

void MACIBM_hook_missing(const char* name)
{
    const std::string what = std::string("Hook \"") + (name ? name : "") + "\" called before it was installed!";
    if (!MACIBM_hooks_fatal() || g_missing_depth > 0) {
        if (first_miss(name)) jer_here() << what << "\n";
        return;
    }
    ++g_missing_depth;
    struct leave {
        ~leave() { --g_missing_depth; }
    } on_exit;
    __MACIBM_alert(0, what, "MACIBM_install_hooks installs every hook at start-up.", "", "", t_exit, __FILE__,
                   __LINE__);
}

std::string MACIBM_alert_location(const char* file, int line)
{
    return "(" + std::string(file ? file : "") + " line " + std::to_string(line) + ")";
}

// [SECTION] steps
static void log_lines(const std::string lines[4], const std::string& location)
{
    for (int i = 0; i < 4; ++i) jer << lines[i] << "\n";
    jer << location << "\n";
    jer.flush();
}

static void show_platform_form(const std::string lines[4])
{
    PLAT_stop_alert(lines[0] + " " + lines[1], lines[2] + " " + lines[3]);
}

static void report(const std::string lines[4], const std::string& location)
{
    dump_mem_stats(
        "This is the dump_mem_stats call from the following code: "
        "if(type==t_exit || type == t_alert || recursive_error)",
        jer, app_path);
    jer << "\n";
    log_lines(lines, location);
}

// Alerts raised off the main thread travel to it as a record on the thread
// layer's queues; a fatal one ends the raising thread there.
static bool forward_to_main_thread(const std::string lines[4], int type, const char* file, int line)
{
    MACIBM_alert_forward forward = g_forward.get();
    return forward && forward(lines, type, file, line);
}

static bool only_logged()
{
    MACIBM_alert_log_only log_only = g_log_only.get();
    return log_only && log_only();
}

// [SECTION] public
void __MACIBM_alert(int return_window, std::string line1, std::string line2, std::string line3,
                    std::string line4, int type, const char* file, int line)
{
    static int in_alert = 0;
    const std::string lines[4] = {line1, line2, line3, line4};

    if (forward_to_main_thread(lines, type, file, line)) return;
    // What led to the alert is on disk before it is shown (it may never return).
    jer.flush();
    if (g_hook && g_hook(return_window, lines, type, file, line)) return;

    const std::string location = MACIBM_alert_location(file, line);
    if (only_logged()) {
        log_lines(lines, location);
        if (type == t_exit) std::_Exit(1);
        return;
    }

    const bool recursive = in_alert == 1;
    in_alert = 1;

    // Logged as it is shown: a run that ends while it is open (a quit, a
    // kill) still has it in the log.
    if (type == t_alert || type == t_exit || recursive) report(lines, location);

    const bool empty = line1.empty() && line2.empty() && line3.empty() && line4.empty();
    const MACIBM_alert_gl_form gl_form = g_gl_form.get();
    if (ogl_inited && !recursive && gl_form) {
        if (!empty) gl_form(return_window, lines, type, location);
    } else {
        show_platform_form(lines);
    }

    if (type != t_exit && !recursive) {
        in_alert = 0;
        return;
    }
    MACIBM_run_shutdown(0);
    app_done = 1;
    std::exit(1);
}
