// io_locate_internal: what the io_locate files share among themselves: the
// containment checks of paths that come from scenery files, and the
// library file reader the scan runs per package.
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
// checked; turning it on or off forgets them.
void dsf_keep_folders(bool keep);

// The entry of folder (a full path, empty for the working folder) whose
// name equals name but for letter case, or empty.
std::string dsf_entry_ignoring_case(const std::string& folder, const std::string& name);

// Reads the library file of package index into the index; a missing file
// is passed over silently.
void dsf_read_library(int package);

// A new empty region owned by the index, or null when dsf_max_regions are
// live already.
struct lib_region;
lib_region* dsf_new_region(const std::string& name);
// Releases a region no entry points to.
void dsf_release_region(lib_region* region);
