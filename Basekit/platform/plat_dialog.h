// plat_dialog: the platform's own dialogs: the file and folder chooser, run
// as a zenity process (else kdialog) started by argument vector, never
// through a shell, its answer read from a pipe; and modal message boxes
// with one or two buttons.
// Owns: the message-box answer hook (a test seam). Depends on: plat_launch
// (spawning), SDL2 message boxes (backend). Does not: log (callers report
// the results), or cut texts (callers do).
// Threads: main thread; the boxes and PLAT_choose_path block until
// answered, a polled chooser does not.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// What the chooser is asked to pick.
enum plat_choose_mode {
    plat_choose_open = 0,   // an existing file
    plat_choose_save = 1,   // a name to save under
    plat_choose_folder = 2  // an existing folder
};

// How a chooser run ended.
enum plat_choice {
    plat_chosen = 0,       // out holds the chosen absolute path
    plat_cancelled,        // the user cancelled
    plat_no_chooser,       // neither zenity nor kdialog could be started
    plat_answer_too_long,  // the answer is longer than max_length: refused, not cut
    plat_answer_bad        // the chooser failed, or answered no absolute path
};

struct plat_choose_request {
    int         mode = plat_choose_folder;  // plat_choose_mode
    std::string title;         // the dialog's title text
    std::string start_folder;  // absolute folder to open in; empty for the chooser's own choice
    std::string default_name;  // save mode: the proposed file name; may be empty
    size_t      max_length = 0;  // longest answer accepted, bytes
};

// Runs the chooser and waits for it. A chosen folder has no final '/'
// (except the root). out is changed only when the answer is plat_chosen.
plat_choice PLAT_choose_path(const plat_choose_request& request, std::string& out);

// A chooser the caller's loop polls, so that its window keeps drawing and a
// quit can end it. The chooser runs in a process group of its own.
struct plat_chooser;
// Starts zenity, else kdialog; null when neither could be started (or the
// mode is not one of plat_choose_mode).
plat_chooser* PLAT_chooser_start(const plat_choose_request& request);
// Takes what the chooser wrote, waiting at most wait_ms for output. True
// once it has ended: *choice then says how (out as for PLAT_choose_path).
bool PLAT_chooser_poll(plat_chooser* chooser, int wait_ms, plat_choice* choice, std::string& out);
// Frees the chooser; one still open is stopped (SIGTERM to its group, then
// SIGKILL after half a second) and reaped first.
void PLAT_chooser_end(plat_chooser* chooser);

// Kinds of message box.
enum plat_box_kind {
    plat_box_stop = 0,    // an error the user acknowledges
    plat_box_caution = 1  // a question
};

// Shows a modal box with the text and the buttons (the first is the
// default, the last answers Escape). Answers the index of the button
// pressed, or -1 when no box could be shown (the text then goes to standard
// error) or it was closed without a button.
int PLAT_message_box(int kind, const std::string& text, const std::vector<std::string>& buttons);

// Test seam: answers every message box instead of the user while set
// (null shows real boxes again).
typedef int (*PLAT_message_box_hook)(int kind, const std::string& text, const std::vector<std::string>& buttons);
void PLAT_set_message_box_hook(PLAT_message_box_hook hook);
