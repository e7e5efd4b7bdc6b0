// ins_dirs: making the destination's folders before anything is fetched:
// the destination folder and its ancestors, every folder that will hold a
// wanted file of the release, and the fixed working folders; and moving the
// plug-in frameworks' "Current" and "Resources" entries aside when they are
// real folders or files rather than symbolic links. The first failure is
// shown with make_dir_error (an alert the run survives) and ends the work.
// Depends on: the release model, the installer globals, the file
// operations (make_folder, is_sim_link, rename_file), error_str, the
// alert channel. Does not: delete anything, or make folders for files that
// are gone or not wanted on this platform.
// Threads: main thread only.
#pragma once

#include <string>

// Makes the destination's folders (see above). 0, or the code of the
// first folder that could not be made (shown; nothing after it is tried).
int make_dirs();

// The destination folder and its ancestors only (the first step of
// make_dirs, so the folder can be locked before anything goes into it).
// 0, or the code of the folder that could not be made (shown).
int INS_make_destination();

// The alert for a folder that could not be made (type 1; the run goes on).
void make_dir_error(std::string path, int code);

// Room a destination must leave under the 499-character limit of the file
// functions: the longest place of the release's files (dir_longest_place,
// at least the working folders'), plus the longest temporary name the
// transfer puts beside a file.
size_t INS_room_needed();

// True when the destination (a folder path ending in '/') leaves that room.
bool INS_destination_fits(const std::string& dest);

// The alert for a destination whose path is too long (type 1).
void INS_destination_too_long(const std::string& dest);

// Whether the destination (a folder path ending in '/') can be had, found
// without making anything: 0 when it is a folder or can be made; else the
// code make_dirs would meet (ENOTDIR when an existing part of its path is
// not a folder; EACCES, EROFS... when the nearest existing folder cannot
// take a new one), and in *where (when not null) that part of the path.
int INS_destination_blocked(const std::string& dest, std::string* where);

// Nothing: kept for the callers of the framework's interface.
void make_shortcut();
