// ins_start: the installer's start-up after the shell is up, and the choice
// of the destination folder: the standard folders in the log, the default
// destination ($HOME/Skyrova/), the start values of the installer's stg
// fields, a destination given as "-path FOLDER" (made absolute and ending in
// '/'), the folder chooser, and the test whether a folder already holds an
// installation (then it is updated in place).
// Owns: the folder chooser seam, and whether the chooser was found missing. Depends on: the standard folders
// (io_folders), the folder listing (io_listing), the installer globals, stg,
// the log jer. Does not: read or write the preferences file (the shell
// does), draw, or create any folder.
// Threads: main thread only.
#pragma once

#include <string>

// The longest destination the folder chooser hands back (its buffer holds
// 2048 bytes with the final NUL); a longer choice is refused.
const size_t dest_path_limit = 2047;

// Writes the five standard folders to the log, one "label=path" line each,
// then an empty line.
void INS_log_standard_folders();

// dest_dir_path = the default destination, logged as "dest_dir_path=...";
// temp_path = the temporary folder of this run; install_name = "Not Yet
// Scanned"; the alert button's label "OK".
void INS_set_default_paths();

// The installer's stg fields at their start values (before the
// preferences file may replace the preference fields).
void INS_set_start_values();

// A folder given on the command line as the first two arguments "-path"
// FOLDER becomes the destination: relative to start_dir (the working folder
// the program was started in, ending in '/') unless absolute, and ending in
// '/'. 1 when taken; 0 when absent or empty; -1 when refused as too long
// (then dest_dir_path does not change and INS_refused_destination names
// the folder until pick_dest_path takes one). argv[0] is the program.
int INS_take_path_argument(int argc, const char* const* argv, const std::string& start_dir);

// The folder "-path" named and that was refused; empty when none was, or
// once a destination has been chosen.
const std::string& INS_refused_destination();

// path when it has at most `most` characters, else its start, "..." and its
// end, `most` characters in all: a path too long to show whole.
std::string INS_shortened_path(const std::string& path, size_t most);

// The folder chooser as the screen and start-up use it: the message, the
// button label, the starting folder; 1 and the chosen folder in *out, or 0
// when cancelled or failed.
typedef int (*INS_folder_chooser)(const std::string& message, const std::string& button,
                                  const std::string& start, std::string* out);
// Test seam: what asks for a folder; null restores the platform's chooser.
void INS_set_folder_chooser(INS_folder_chooser chooser);

// 1 once the platform's folder chooser was found missing (neither zenity
// nor kdialog): the screen then tells how to give the destination instead.
int INS_no_folder_chooser();
const char* const INS_no_chooser_text =
    "No folder chooser (zenity or kdialog) is installed: to choose the destination, start the installer with -path "
    "FOLDER.";

// Asks the user for a destination. 1 when one was chosen: a folder that
// holds an installation becomes the destination itself, any other gets
// "Skyrova/" appended. 0 when cancelled, failed or too long (nothing
// changes).
int pick_dest_path();

// 1 when dest_dir_path holds an installation: among its sub-folders (not
// links) the names contain "Airfoils", "Instructions", "Output" and
// "Resources", in any folders.
int path_is_to_a_sim();

// Application hooks the shell calls; nothing to do in this program.
void function_key(int key);
void APP_handlemenu(int item_code);
