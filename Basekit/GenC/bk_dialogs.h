// bk_dialogs: the platform dialogs the framework uses besides its GL
// windows: the file and folder chooser, a plain stop alert, an OK/Cancel
// question and a progress report; and the byte-order flips of 16- and
// 32-bit values. Texts handed to the dialogs are cut to 255 bytes.
// Depends on: plat_dialog (chooser and message boxes), io_folders (the
// start folder), the log jer, the alert channel (wrong calls only), and
// once the GL window is up the frame loop, the windows module, bk_modal and
// the drawing calls (the panel shown while the chooser is open).
// Does not: remember a chooser's place.
// Threads: main thread; the chooser and the alerts are modal. While the
// chooser runs, the window keeps drawing a panel (window 997) and a quit
// stops the chooser and ends the run as EXIT does.
#pragma once

#include <cstddef>
#include <cstdint>

// The chooser's modes.
enum {
    choose_file_open = 0,  // an existing file
    choose_file_save = 1,  // a name to save under (io_path holds the proposed name)
    choose_folder = 2      // an existing folder
};

// Asks the user for a path. message is the chooser's title; action_label
// and pref_key are kept for the callers' sake (the Linux choosers take no
// button label and remember their own place). start_location, when it
// names an existing folder, is where the chooser opens. On 1 io_path holds
// the chosen absolute path (a folder without its final '/'); a path that
// does not fit in io_path_size bytes with its terminator is refused, not
// cut. 0 on cancel or any failure, with io_path unchanged.
int GetFilePathFromUser(int mode, const char* message, const char* action_label, int pref_key,
                        const char* start_location, char* io_path, size_t io_path_size);

// 1 when the last GetFilePathFromUser found no chooser program at all
// (neither zenity nor kdialog could be started), else 0: callers tell the
// user another way to give the path.
int FilePathChooserMissing();

// A stop alert with the text; 0 once dismissed, -1 when none could be shown.
int DoUserAlert(const char* text);

// A question with an OK and a Cancel button (null labels read "OK" and
// "Cancel"); 1 when the OK button was pressed, else 0.
int ConfirmMessage(const char* message, const char* ok_label, const char* cancel_label);

// Reports progress: the text and, when progress is given, the fraction
// (0..1; negative for "unknown") go to the log. Nothing calls it here.
int ShowProgressMessage(const char* text, const float* progress);

// Reverse the bytes of the value in place.
void EndianFlipShort(int16_t* value);
void EndianFlipLong(int32_t* value);
