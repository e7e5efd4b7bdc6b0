// io_locate_internal: what the io_locate files share among themselves: the
// containment checks of paths that come from scenery files (with the
// scan's folder listings), the library file reader the scan runs per
// package, the region maps it may hand out, and the log-side helpers of
// the reports.
// Threads: as io_locate.
#pragma once

#include <string>

// True when path, which begins with root (a folder ending in '/', or empty
// for the data folder itself), stays inside root when read as written: not
// absolute where root is empty, and no ".." climbing above root.
bool dsf_path_stays_inside(const std::string& root, const std::string& path);

// True when the file at path, with every link on the way followed, lies
// inside root on disk. A path that does not exist passes (nothing can be
// read through it); a dangling link does not.
bool dsf_link_stays_inside(const std::string& root, const std::string& path);

// Forgets the resolved roots kept by dsf_link_stays_inside (a scan starts).
void dsf_forget_roots();
// While on (during a scan), dsf_link_stays_inside keeps the folders it has
// checked and the folder listings it has read, so a folder is listed once
// per scan however many of its entries differ in letter case or are
// missing; turning it on or off forgets them.
void dsf_keep_folders(bool keep);
// Folder listings read since keeping was last turned on.
long dsf_folder_listings();

// The entry of folder (a full path, empty for the working folder) whose
// name equals name but for letter case (the first in listing order, as a
// case-insensitive reader finds it), or empty.
std::string dsf_entry_ignoring_case(const std::string& folder, const std::string& name);

// name with control characters written as \n, \r, \t or \xHH, for the log.
std::string dsf_printable(const std::string& name);
// The package list changed: the reports' package index is rebuilt.
void dsf_packages_changed();
// Logs a report like __DSF_NonFatalError, without an alert.
void __dsf_log_error(const char* source_file, int source_line, const char* scenery_file, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
#define dsf_log_error(file, ...) __dsf_log_error(__FILE__, __LINE__, (file), __VA_ARGS__)

// Reads the library file of package index into the index; a missing file
// is passed over silently.
void dsf_read_library(int package);

// A new empty region owned by the index.
struct lib_region;
lib_region* dsf_new_region(const std::string& name);
// Releases a region no entry points to.
void dsf_release_region(lib_region* region);
// Gives the region an empty map; false when dsf_max_region_maps are live.
bool dsf_give_region_map(lib_region* region);
// True for the first refused map since the index was last cleared (its
// report gets the alert; later ones go to the log only).
bool dsf_first_map_refusal();
