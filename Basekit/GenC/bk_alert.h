// bk_alert: the one alert channel of the program, __MACIBM_alert, and the
// seams around it. An alert is forwarded to the main thread when raised on
// another thread, only logged with "--fps_test", drawn as a modal GL window
// once GL is up (the shell installs that form), else shown as the platform
// stop alert; types 1 and 2 are then logged after a memory report, and a
// fatal alert (type 2) or one raised while another shows finishes the
// program with exit status 1.
// The channel reaches the shell only through the hooks the shell installs
// at start-up: the GL form and the shutdown. With bk_globals.h this header
// is the common ground every folder may include.
// Depends on: the log jer, the command line, the thread layer's queries,
// the memory report, the platform stop alert.
// Threads: any thread may raise; only the main thread shows.
#pragma once

#include <string>

#include "bk_types.h"

void __MACIBM_alert(int return_window, std::string line1, std::string line2, std::string line3,
                    std::string line4, int type, const char* file, int line);

// Raise an alert with the caller's own source location.
#define MACIBM_ALERT(win, l1, l2, l3, l4, type) \
    __MACIBM_alert((win), (l1), (l2), (l3), (l4), (type), __FILE__, __LINE__)

// The GL form of the alert, installed by the shell once its window exists:
// draws the modal alert window and returns when it is dismissed.
typedef void (*MACIBM_alert_gl_form)(int return_window, const std::string lines[4], int type,
                                     const std::string& location);
void MACIBM_set_alert_gl_form(MACIBM_alert_gl_form form);

// The shutdown sequence (MACIBM_finishup), installed by the shell at
// start-up: save non-zero writes the user's settings and stops the worker
// threads. A fatal alert runs it with 0 before the program ends.
typedef void (*MACIBM_shutdown_fn)(int save);
void MACIBM_set_alert_shutdown(MACIBM_shutdown_fn shutdown);
// Runs the installed shutdown; nothing before one is installed. For code
// that ends the program itself (starting another program in its place).
void MACIBM_run_shutdown(int save);

// Test seam: a hook that sees every alert raised on the main thread before
// it is shown. Returning true means the hook handled it: nothing is shown,
// logged or ended. A hook may throw to unwind out of a fatal alert.
typedef bool (*MACIBM_alert_hook)(int return_window, const std::string lines[4], int type,
                                  const char* file, int line);
void MACIBM_set_alert_hook(MACIBM_alert_hook hook);

// The location text of an alert: "(" file " line " line ")".
std::string MACIBM_alert_location(const char* file, int line);
