// plat_folders: the file-system facts the framework asks the platform for:
// the folder that holds the running program, the user's home folder,
// folders made with their parents, a private folder of our own, removing a
// tree without following links, the absolute path of an existing node, and
// the free space of the volume that holds a path.
// Owns no state. Depends on POSIX only. Does not: decide which folder serves
// which purpose (io_folders does), or raise alerts.
// Threads: any thread.
// Every call returns 0 or the errno value of the first failing system call.
#pragma once

#include <cstdint>
#include <string>

// The folder of /proc/self/exe (links resolved), ending in '/'.
int PLAT_executable_folder(std::string& out);

// $HOME when it is an absolute path, else the password entry's home folder;
// ending in '/'.
int PLAT_home_folder(std::string& out);

// Creates the folder and any missing parents with the mode (the file
// creation mask still applies); an existing folder is success, an existing
// non-folder is ENOTDIR.
int PLAT_make_folders(const std::string& path, unsigned mode);

// Makes a fresh folder only this user can enter (mode 0700) inside parent,
// named prefix + six random characters; out receives its path ending in '/'.
int PLAT_make_private_folder(const std::string& parent, const std::string& prefix, std::string& out);

// Removes the folder and everything below it. Links are removed, never
// followed, so nothing outside the tree is touched. A missing path is
// success. On failures it goes on with the rest and returns the first error.
int PLAT_remove_tree(const std::string& path);
// The same for the name in the open folder dir_fd (AT_FDCWD: a path).
int PLAT_remove_tree_at(int dir_fd, const std::string& name);

// The absolute path of an existing node: the folders on the way are
// resolved, but a final link stays the link itself. A path ending in '/'
// must name a folder (then links are followed). No trailing '/' in out
// except for the root.
int PLAT_node_path(const std::string& path, std::string& out);

// Bytes an ordinary user may still write on the volume that holds path.
int PLAT_free_bytes(const std::string& path, uint64_t& bytes);
