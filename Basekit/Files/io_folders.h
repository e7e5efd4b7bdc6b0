// io_folders: the program's standard folders (its own folder, the desktop,
// the applications folder, the private temporary folder of this run, the
// preferences folder, and the default destination), file references,
// system libraries loaded by name, starting another program in place of
// this one, and the large-address flag of Windows programs.
// Owns: the temporary folder of this run (made on first use, removed by
// remove_OS_temp_folder at shutdown; named "skyrova-" + process id + "-"
// + six random characters, so that the first use of a later run removes
// the folders of this user's runs that ended without removing theirs).
// Depends on: plat_folders, plat_launch, the log jer, the alert channel
// (and through it the shutdown sequence).
// Does not: look paths up without regard to case, or prefix app_path except
// where stated.
// Threads: main thread.
// Codes: 0, an errno value, a negative code of the bundle loader, or
// err_pe_no_mz / err_pe_no_pe (io_errcodes.h).
#pragma once

#include <cstdint>
#include <string>

// ---- standard folders ----
enum {
    os_dir_this_app = 0,      // the folder that holds the program
    os_dir_desktop = 1,       // $HOME/Desktop/, else $HOME/
    os_dir_default_apps = 2,  // $HOME/: where a user's own programs go
    os_dir_temp = 3,          // private to this run, mode 0700
    os_dir_prefs = 4          // $XDG_CONFIG_HOME/, else $HOME/.config/
};

// result becomes the folder's absolute path ending in '/'; the folder
// exists afterwards. Unknown codes, and folders that cannot be found or
// made, leave result as the caller passed it.
void get_OS_abs_path(int code, std::string& result);

// The working folder, where the log "Log.txt", "Resources/" and the
// memory and crash reports go: the program's own folder when this user
// may write there; else (a system-wide install) the user's state folder
// "$XDG_STATE_HOME/Skyrova Installer/" (default "~/.local/state/Skyrova
// Installer/"), made with mode 0700. result ends in '/'. Answers 0 for the
// program's folder, 1 for the state folder, -1 when the state folder could
// not be made either (result is then the program's folder, or unchanged
// when even that is unknown).
int get_working_folder(std::string& result);

// The default destination, $HOME/Skyrova/ (not made here); result is
// unchanged when there is no home folder.
void get_default_dest_path(std::string& result);

// Removes the temporary folder of this run with everything in it; a later
// get_OS_abs_path(os_dir_temp) makes a fresh one. Called at shutdown.
void remove_OS_temp_folder();

// ---- file references ----
// A node of the file system, by its absolute path (no final '/', except
// the root). A final link is the link itself.
struct io_file_ref {
    std::string path;
};

// A leaf name of at most 255 bytes, as the file system stores it.
struct io_file_name {
    std::string bytes;
};

// Without name: ref names the node at path, which must exist. With name:
// the path is split into its folder (which must exist) and its leaf (which
// need not), ref names the folder and name receives the leaf (a final '/'
// dropped). Returns 0 or errno; ref and name are unchanged on failure.
int FilePathToFSRefAndName(const char* path, io_file_ref* ref, io_file_name* name);

// Bytes an ordinary user may still write on the volume that holds ref.
int get_volume_free_bytes(const io_file_ref& ref, uint64_t& bytes);

// ---- system libraries ----
struct io_bundle;

enum {
    err_bundle_bad_name = -50,   // no name given
    err_bundle_not_found = -43,  // no system library of that name
    err_bundle_no_code = -37     // the library is there but will not load
};

// Loads the system library that stands for the named framework ("OpenGL.framework"
// is the GL library). Returns 0 and, when out is not null, the bundle (else
// it is released); or a negative code, after a fatal alert naming the step
// when report is non-zero.
int load_bundle_by_filename(const char* name, int report, io_bundle** out);
void release_bundle(io_bundle* bundle);

// ---- launching ----
// Starts the program at app_path + path (one final '/' dropped) with the
// arguments "-path" and arg (none when arg is empty), logs "Launching: ",
// then finishes up with preferences saved and exits with status 1. Returns
// the error number, and this program goes on, when the program could not be
// started (missing, not executable).
int launch_app(const std::string& path, const std::string& arg);

// ---- Windows programs ----
// Sets the large-address-aware bit (0x20) of the COFF characteristics of
// the PE file at path (used unchanged). Returns 0, errno, 5 for a short
// read or write, err_pe_no_mz or err_pe_no_pe; the file is only written
// when both signatures are there.
int make_file_large_address_aware(std::string path);
