// io_utils: the elementary file operations every file user stands on:
// existence tests, deletion, renaming, folder creation, the executable bit,
// the symbolic-link test, the MD5 text of a file, and the rules that say
// whether a deletion or folder-creation error is worth showing. Owns the
// location of the last failing statement (sErrFile, sErrLine).
// Paths are '/'-separated; a path ending in '/' names a folder. The data-path
// prefix app_path (bk_globals) goes before the path where noted; a path
// copied into a platform buffer holds at most 499 characters, more is the
// fatal alert "String too long!".
// Depends on: bk_globals (app_path, g_case_sensitive), bk_alert, findPath,
// io_map (the mapped reader), md5. Does not: log, or show errors (callers do).
// Threads: main thread (sErrFile and sErrLine are plain globals).
#pragma once

#include <string>
#include <vector>

// Source location of the statement whose failure was last returned by
// delete_file, rename_file, make_folder or a zip routine; never cleared.
extern const char* sErrFile;  // "" until the first failure
extern int sErrLine;          // -1 until the first failure

// Records the caller's location as the last failing statement.
#define IO_SET_ERR_LOC() (sErrFile = __FILE__, sErrLine = __LINE__)

// A platform path buffer: 499 characters and the terminator.
const int io_path_buf_size = 500;

// Copies text into buf; a text of more than 499 characters raises the fatal
// alert "String too long!" with the text, copies nothing and answers false.
bool io_copy_path(char (&buf)[io_path_buf_size], const std::string& text);

// True when app_path + path exists and is not a folder (links are followed).
// Case-fixed through findPath while g_case_sensitive is set.
bool file_exists(std::string path);
// True when app_path + path, less one final '/', exists and is a folder.
bool dir_exists(std::string path);

// Removes app_path + path: a folder (it must be empty) when the path ends in
// '/', else the file or the link itself. 0 or the errno value; ENOENT for an
// empty joined path.
int delete_file(std::string path);
// Renames base + old_name to base + new_name (an existing file of the new
// name is replaced). No prefix. 0 or the errno value.
int rename_file(const std::string& base, const std::string& old_name, const std::string& new_name);
// Creates the last component of path (one final '/' dropped) with mode 0755;
// its parent must exist. No prefix. 0 or the errno value (EEXIST when the
// name exists).
int make_folder(const std::string& path);
// While a list is set, every folder make_folder makes is appended to it
// as it was given (so an operation that made folders can take them back);
// null stops the noting.
void io_note_made_folders(std::vector<std::string>* list);
// Sets mode 0755 on the file at app_path + path itself, never through a
// link: a link there (which has no mode of its own) is EOPNOTSUPP and the
// file it points at is left as it is. 0 or the errno value.
int make_file_executable(const char* path);

// True when app_path + path is a symbolic link; its target text then goes
// into *target when target is given. Every failure reads as false.
bool is_sim_link(const char* path, std::string* target);

// The MD5 of app_path + path as 32 lower-case hex digits in result: of the
// link's target text for a symbolic link, else of the file's bytes (found by
// the mapped reader's path rules, case search included). 0, or
// err_file_open_read when the file is missing, unreadable, empty, not a
// regular file or fails while it is read; result is then untouched.
int calc_file_md5(const std::string& path, std::string& result);

// Deletion errors are never shown to the user.
bool show_del_err(int code);
// Folder-creation errors are shown except for success and "already exists".
bool show_make_dir_err(int code);
