// bk_alert: the one alert channel of the program, __MACIBM_alert, and the
// seams around it. An alert is forwarded to the main thread when raised on
// another thread, only logged with "--fps_test", drawn as a modal GL window
// once GL is up (the shell installs that form), else shown as the platform
// stop alert; types 1 and 2 are logged, after a memory report, as they are
// shown (before the user can dismiss them or end the run), and a
// fatal alert (type 2) or one raised while another shows finishes the
// program with exit status 1.
// The channel reaches the layers above it only through the hooks the shell
// installs at start-up (MACIBM_install_hooks): the passage to the main
// thread, the log-only switch, the GL form and the shutdown. With
// bk_globals.h it makes the ground (Basekit/ground), which every folder
// above GenH, memory and platform may include; it also holds MACIBM_hook,
// the one form of every hook through which a lower layer reaches a higher
// one, required or optional.
// Depends on: the log jer, the memory report, the platform stop alert.
// Threads: any thread may raise; only the main thread shows.
#pragma once

#include <atomic>
#include <string>

#include "bk_types.h"

void __MACIBM_alert(int return_window, std::string line1, std::string line2, std::string line3,
                    std::string line4, int type, const char* file, int line);

// Raise an alert with the caller's own source location.
#define MACIBM_ALERT(win, l1, l2, l3, l4, type) \
    __MACIBM_alert((win), (l1), (l2), (l3), (l4), (type), __FILE__, __LINE__)

// [SECTION] hooks
// A hook called before the shell installed it: a fatal alert in the test
// build, one log line per hook in the release build (the caller then goes
// on without it). The build decides through MACIBM_hooks_fatal: the
// library answers false, the tests link an answer of true.
void MACIBM_hook_missing(const char* name);
bool MACIBM_hooks_fatal();

// Whether a program may run without a hook. A required hook is part of
// the framework's own wiring (MACIBM_install_hooks always installs it), so
// calling it missing is reported as above. An optional one stands for a
// part a program may leave out (its artwork, its screen, GL on the worker
// threads, the GL form of alerts before the window exists): missing, the
// caller skips it without a word.
enum MACIBM_hook_kind {
    MACIBM_hook_required,
    MACIBM_hook_optional
};

// One hook: a function pointer a lower layer calls to reach code above it.
// Installed on the main thread before other threads start; read anywhere
// (reading an optional hook is a plain atomic load, safe in a signal
// handler).
template <class Fn>
class MACIBM_hook {
public:
    explicit constexpr MACIBM_hook(const char* name, MACIBM_hook_kind kind = MACIBM_hook_required)
        : name_(name), kind_(kind)
    {
    }
    void set(Fn fn) { fn_.store(fn, std::memory_order_release); }
    bool installed() const { return fn_.load(std::memory_order_acquire) != nullptr; }
    // The installed function, or null: a required hook reports that first.
    Fn get() const
    {
        Fn fn = fn_.load(std::memory_order_acquire);
        if (!fn && kind_ == MACIBM_hook_required) MACIBM_hook_missing(name_);
        return fn;
    }

private:
    const char* name_;
    MACIBM_hook_kind kind_;
    std::atomic<Fn> fn_{nullptr};
};

// Passes an alert raised off the main thread to it (a fatal one ends the
// raising thread); false on the main thread or before the thread layer runs.
typedef bool (*MACIBM_alert_forward)(const std::string lines[4], int type, const char* file, int line);
void MACIBM_set_alert_forward(MACIBM_alert_forward forward);
// True when alerts are only logged (the frame-rate test run).
typedef bool (*MACIBM_alert_log_only)();
void MACIBM_set_alert_log_only(MACIBM_alert_log_only log_only);

// The GL form of the alert (an optional hook: a program without a GL
// window has none), used once the shell's window exists (ogl_inited):
// draws the modal alert window and returns when it is dismissed.
typedef void (*MACIBM_alert_gl_form)(int return_window, const std::string lines[4], int type,
                                     const std::string& location);
void MACIBM_set_alert_gl_form(MACIBM_alert_gl_form form);

// The shutdown sequence (MACIBM_finishup), installed by the shell at
// start-up: save non-zero writes the user's settings and stops the worker
// threads. A fatal alert runs it with 0 before the program ends.
typedef void (*MACIBM_shutdown_fn)(int save);
void MACIBM_set_alert_shutdown(MACIBM_shutdown_fn shutdown);
// Runs the installed shutdown. For code that ends the program itself
// (starting another program in its place).
void MACIBM_run_shutdown(int save);

// Test seam: a hook that sees every alert raised on the main thread before
// it is shown. Returning true means the hook handled it: nothing is shown,
// logged or ended. A hook may throw to unwind out of a fatal alert.
typedef bool (*MACIBM_alert_hook)(int return_window, const std::string lines[4], int type,
                                  const char* file, int line);
void MACIBM_set_alert_hook(MACIBM_alert_hook hook);

// The location text of an alert: "(" file " line " line ")".
std::string MACIBM_alert_location(const char* file, int line);
