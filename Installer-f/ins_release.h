// ins_release: the in-memory model of a release as its directory file lists
// it: every file's history of versions (sim_info), the folders that lost a
// file during an installation (deleted_files) and whether platform-specific
// files are fetched (this_install_has_exes); the medium and platform codes;
// and where a listed file lives: under the destination folder, and as an
// archive on a download server.
// A full path is the folder of a record followed by its name, for example
// "All/Resources/notes.txt"; its first component is the platform folder
// ("All", "Macintosh", "Windows", "Linux"), which the installation drops.
// Depends on: the installer globals (destination, server table), stg
// (download_os). Does not: read the directory file (ins_directory) or touch
// the disk.
// Threads: main thread only.
#pragma once

#include <set>
#include <string>
#include <vector>

// Medium codes: 0 the network release, 1..4 the builder's disc types.
enum { medium_net = 0, medium_max = 4 };

// Platform codes of a file version.
enum {
    plat_all = 0,           // every platform (everything under "All")
    plat_mac = 1,           // Macintosh
    plat_windows = 2,       // Windows
    plat_linux = 3,         // Linux
    plat_linux_p3 = 4,      // the download choice "Linux Pentium 3" only
    plat_linux_athlon = 5,  // the download choice "Linux Athlon XP" only
    plat_linux_plugin = 6,  // Linux plug-in libraries under "All/Resources/plugins/"
    plat_max = 6
};

// The signature of a version that removes its file, and the signature of a
// local copy that is missing or unreadable.
static const char* const sig_gone = "GONE";
static const char* const sig_none = "NONE";

// One file line of the directory file.
struct file_version_struct {
    int         medium = 0;      // 0..4
    int         platform = 0;    // 0..6
    int         version = 0;     // release number of the build that wrote the line, as read
    float       zip_kb = 0;      // size of the file's archive, kilobytes of 1000 bytes
    float       size_kb = 0;     // size of the file itself, kilobytes of 1000 bytes
    std::string sig_want;        // 32 lower-case hex digits, or "GONE"
    std::string sig_have;        // current version only: the local copy's digest or "NONE"
    std::string path;            // full path: folder + name
    int         up_to_date = 0;  // the local copy is this version
    int         fetch = 0;       // the engine downloads and unpacks this version
    int         nuke = 0;        // the engine deletes the local file
};

// One file: its versions in file order, oldest first; the last is current.
struct file_history_struct {
    std::vector<file_version_struct> versions;
};

extern std::vector<file_history_struct> sim_info;  // all histories in file order
extern std::set<std::string> deleted_files;         // absolute folders that lost a file, each ending in '/'
extern int this_install_has_exes;                   // platform-specific files are to be fetched

// The longest path the file functions take (their buffers hold 500 bytes).
const size_t rel_path_limit = 499;

// True when the version is for the given medium and for every platform or
// for the download choice stg.download_os (platform 6 also for choice 3).
// The indexes must name an existing version.
int want_this_f(int history, int version, int medium);

// True when the path ends in '/' (it names a folder, not a file).
int path_has_no_file(std::string path);

// Removes the platform folder: everything up to and including the first
// '/'. A path without '/' stays as it is.
void trim_dest_folder(std::string& path);

// The full path without its platform folder: the place under the
// destination folder.
std::string REL_relative_path(const std::string& full_path);
// dest_dir_path + the relative path.
std::string REL_local_path(const std::string& full_path);
// The archive of a version on server i: its folder (ending with the
// release name and '/') + the full path + ".zip".
std::string REL_archive_path(int server, const std::string& full_path);

// The kilobytes a listed size counts for in the release's totals and in
// the transfer's progress: every file at least 1, so the two meet.
float REL_counted_kb(float kb);

// Why a full path from a directory file must not be used, or null when it
// may: it is empty or ends in '/' (no file name), begins with '/', holds a
// ".." component, or it or its place under the destination is longer than
// the file functions take (or, for a relative destination, holds a
// character that relative data paths refuse).
const char* REL_path_problem(const std::string& full_path);
