// bk_modal: what a modal window does when the user quits while it is open.
// A modal loop (an alert, a question, the licence, the preferences, the
// about box, the file browser, the folder chooser) names itself for as long
// as it runs; the quit line of the log then names it ("Quit requested while
// the alert was open."), and the loop ends the whole run on a quit the way
// EXIT does: the application's end-of-run step (preferences written, worker
// threads stopped, temporary folder removed), then exit with its status.
// Owns: the stack of open modal windows' names and the end-of-run step.
// Depends on: bk_finishup (the default end of the run), the log, app_done.
// Does not: draw, pump events, or decide what counts as a quit (the frame
// loop sets app_done on the window manager's close, SIGTERM and SIGINT).
// Threads: main thread only.
#pragma once

// Names the innermost open modal window while it lives ("the alert").
class MACIBM_modal {
public:
    explicit MACIBM_modal(const char* what);
    ~MACIBM_modal();
    MACIBM_modal(const MACIBM_modal&) = delete;
    MACIBM_modal& operator=(const MACIBM_modal&) = delete;
};

// The same for a loop that cannot hold the object (the widgets reach the
// shell through hooks): open names it, close forgets the innermost.
void MACIBM_modal_push(const char* what);
void MACIBM_modal_pop();

// The innermost open modal window's name, or null when none is open.
const char* MACIBM_modal_open();

// The log line of a quit request: it names the open modal window if any.
const char* MACIBM_quit_line();

// Called by a modal loop every pass. When the run is to end (app_done) it
// ends it at once through the end-of-run step and does not return, unless
// that step is already under way (a window opened while the run ends): it
// then answers true and the loop closes as cancelled. Else false.
bool MACIBM_modal_quit_if_asked();

// The application's end of the run (what follows its main loop); answers
// the exit status. Null: MACIBM_finishup with 1 and status 0.
typedef int (*MACIBM_end_run_step)();
void MACIBM_set_end_run(MACIBM_end_run_step step);

// Ends the run through the end-of-run step and exits with its status (a
// step that does not return, as tests install, ends it its own way).
[[noreturn]] void MACIBM_end_run_now();

// Forgets the open windows, the end-of-run step and that it began.
void MACIBM_modal_reset_for_tests();
