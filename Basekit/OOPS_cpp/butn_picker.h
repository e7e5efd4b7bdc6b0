// butn_picker: the path and file pickers: a one-line text field showing a
// path (the whole path, or only its last name) with a folder button on its
// left that opens the platform's folder chooser and stores the folder
// chosen. BTN_select_path_stl works on a string, BTN_select_path_chr on a
// fixed character buffer, BTN_select_file_chr on a folder string and a name
// buffer. Each returns 1 on the frame in which a folder was chosen.
// Depends on: butn (labels, hit boxes, help text), butn_text (the field),
// oglp (the button sprite), the folder chooser the shell installs
// (GetFilePathFromUser), UTL_convert (get_path_with_path), mnw, the alert
// channel for wrong calls.
// Does not: keep state between frames; the path lives in the caller's
// variable.
// Threads: main thread only, inside a frame (the chooser is modal).
#pragma once

#include <cstddef>
#include <string>

// What the folder button asks the user with: the shell's chooser in its
// folder mode (GetFilePathFromUser's form without the mode). The shell
// installs it at start-up, so the widgets need nothing of the shell; with
// none installed the button chooses nothing.
typedef int (*BTN_folder_chooser)(const char* message, const char* action_label, int pref_key,
                                  const char* start_location, char* io_path, size_t io_path_size);
void BTN_set_folder_chooser(BTN_folder_chooser chooser);

// What the field shows of a path: file types 20 and 21 the whole path,
// others the last name, a folder keeping its final '/'.
std::string BTN_picker_display(const std::string& path, int file_type);
// A path whose shown last name was edited to `shown`: types 20 and 21
// take it whole, others keep the folder and replace the last name.
std::string BTN_picker_apply_edit(const std::string& path, int file_type, const std::string& shown);

// The picker over a string. window must be 998 or 999 and file_type 0..21
// (fatal alerts otherwise). An edit typed into the field changes *path
// (see BTN_picker_apply_edit) but is not reported.
int BTN_select_path_stl(float x, float y, int window, int file_type, std::string* path, int max_len,
                        std::string label, float w, int auto_focus);
// The same over a buffer of max_len bytes (at most 500); a longer path is
// cut to max_len - 1 characters.
int BTN_select_path_chr(float x, float y, int window, int file_type, char* path, int max_len, std::string label,
                        float w, int auto_focus);
// The field shows *folder's folder part followed by name; a chosen folder
// goes whole into *folder and its last name into name (max_len bytes). A
// name typed into the field is kept in name.
int BTN_select_file_chr(float x, float y, int window, int file_type, char* name, std::string* folder, int max_len,
                        std::string label, float w);
