// butn_opensave: the system's own modal file browser, BTN_opensave, drawn
// with the widgets in dialog window 998 (open, with a preview of the
// selected file) or 999 (save, with a name field). It lists one kind of file
// (a file type, 0 to 21) in a folder relative to the application folder,
// lets the user move down into folders, back up, or to any level above
// through a pop-up, and hands back the chosen path. File type 21 browses
// the command table's paths instead of files. The two item callbacks hand
// the listing to the scrolling list.
// The browser runs its own loop: each pass draws the whole dialog and then
// runs one frame of the shell, so the widgets of a pass read the input of
// the frame before.
// Owns: the pop-up's current level (kept between calls) and the test seam
// that sees every pass. Depends on: io_listing (the listings), butn_list,
// butn_button, butn_preview (background and preview), oglp, the shell's
// window switch and frame (hooks the shell installs at start-up), key
// flags, string table and alert channel.
// Does not: check that a chosen file can be read or written (the caller
// opens it), or follow links into folders (a link lists as a file).
// Threads: main thread only; modal.
#pragma once

#include <string>
#include <vector>

// The shell's window switch (MACIBM_startwind) and one frame of it
// (MACIBM_event_proc), which the dialog's loop runs. The shell installs
// them at start-up, so the widgets need nothing of the shell. Required
// hooks: without them the dialog cannot show and answers "cancelled"
// (after the missing hook's report).
typedef void (*BTN_startwind_fn)(int window);
typedef void (*BTN_frame_fn)();
void BTN_opensave_set_shell(BTN_startwind_fn startwind, BTN_frame_fn frame);

// The shell's handling of a quit in a modal window (bk_modal): the dialog
// names itself while open, and asks every pass whether the run ends (the
// call ends it and does not return, or answers true while the run already
// ends). Required hooks; without them (after the report) a quit (app_done)
// closes the dialog as cancelled.
struct BTN_modal_hooks {
    void (*open)(const char* what) = nullptr;  // the dialog is now open
    void (*close)() = nullptr;                 // ... and now closed
    bool (*quit_if_asked)() = nullptr;         // each pass
};
void BTN_opensave_set_modal(const BTN_modal_hooks& hooks);

const int BTN_open_window = 998;
const int BTN_save_window = 999;

// The state of the running dialog, as the test seam sees it after a pass.
struct BTN_opensave_state {
    int window = 0, file_type = 0;
    std::string folder;               // shown folder: empty or ending in '/', never holding ".."
    std::vector<std::string> names;   // its listing, sorted; folders carry no '/'
    std::vector<int> types;           // one type code per name (1 a folder)
    int count = 0;                    // names.size()
    int scroll = 0, sel = 0;          // the list's centre row and selected item
    std::string name;                 // the save dialog's name field
    std::string refusal;              // why the last Save was refused; empty when it was not
    std::string refused_name;         // the name that refusal was about
    std::vector<std::string> levels;  // folder-level strings: "" then each folder above and the folder
    std::string popup;                // the pop-up's items, '-'-separated
};

// The modal dialog. open_save 998 or 999 (also the window made current),
// file_type 0..21 (wrong values are fatal alerts naming the call); *path
// in: a start path relative to the application folder, or empty; out: the
// chosen path, written only when 1 is returned. 0: cancelled, the run is
// already ending, or another window was made current meanwhile. A quit
// while it is open ends the run as EXIT does (bk_modal).
int BTN_opensave(int open_save, int file_type, std::string* path);

// The list's item callbacks: element index of the vector of strings, or of
// ints, that ref points to (the list asks only for indexes in range).
std::string BTN_name_from_vector(int index, void* ref);
int BTN_type_from_vector(int index, void* ref);

// ---- the logic, without GL ----
// A file type's start folder and the extension Save appends ("" for none).
const char* BTN_opensave_start_folder(int file_type);
const char* BTN_opensave_save_extension(int file_type);
// The folder the dialog opens: the type's start folder for an empty path,
// the application folder for a name without '/', else the path's folder
// part. A path that is absolute, holds a ".." component or is too long for
// the file layer opens the start folder (logged).
std::string BTN_opensave_first_folder(int file_type, const std::string& path);
// The folder above: the part up to the '/' before the last name ("" above
// a single name).
std::string BTN_opensave_parent(const std::string& folder);
// The folder-level strings of folder and the pop-up's items: "Aerodeck
// folder", then each name with '-' and '|' shown as ' ' (the pop-up
// separates its items by '-' and refuses '|'). At most 300 levels.
void BTN_opensave_levels(const std::string& folder, std::vector<std::string>* levels,
                         std::vector<std::string>* shown_names, std::string* popup);
// The path Save stores for the typed name: a four-character extension is
// cut, the type's extension appended, the folder put before it. Returns
// why the name is refused ("" when it is taken): empty, a '/', a last name
// of "." or "..", or a path too long for the file layer.
std::string BTN_opensave_save_path(const std::string& folder, const std::string& name, int file_type,
                                   std::string* out);
// The listing of folder for the type, without the entries whose path the
// file layer could not take (too long). Returns the count.
int BTN_opensave_list(const std::string& folder, int file_type, std::vector<std::string>* names,
                      std::vector<int>* types);

// ---- test seam ----
// Called once per pass after the dialog has drawn and before the shell's
// frame runs, so a scripted user can look at the screen and queue the
// input of the next frame. Null: none.
typedef void (*BTN_opensave_pass_fn)(const BTN_opensave_state& state);
void BTN_opensave_set_pass_hook(BTN_opensave_pass_fn fn);
// The pop-up's current level, kept between calls.
int BTN_opensave_level();
