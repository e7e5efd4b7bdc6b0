// ins_lock: the destination folder's advisory lock.
#include "ins_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include "bk_globals.h"
#include "ins_directory.h"
#include "ins_dirs.h"
#include "ins_globals.h"
#include "ins_tidy.h"

// [SECTION] state
struct lock_state {
    int fd = -1;           // the locked folder's descriptor, -1 when none is held
    std::string folder;    // its path without the final '/'
    int busy = 0;          // another installer held the destination at the last try
    int compared_locked = 0;  // the last comparison ran with the destination locked
};
static lock_state g_lock;

static std::string without_slash(std::string path)
{
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// [SECTION] lock
int LOCK_held_on(const std::string& folder) { return g_lock.fd >= 0 && g_lock.folder == without_slash(folder); }

void LOCK_release()
{
    g_lock.compared_locked = 0;
    if (g_lock.fd < 0) return;
    // Closing the only descriptor of the open folder ends the lock.
    ::close(g_lock.fd);
    jer << "Destination lock released: " << g_lock.folder << "\n";
    g_lock.fd = -1;
    g_lock.folder.clear();
}

int LOCK_take(const std::string& folder)
{
    if (LOCK_held_on(folder)) return lock_held;
    LOCK_release();
    const std::string path = without_slash(folder);
    // NOTE: close-on-exec, so a child (the folder chooser, the browser
    // starter) never inherits the lock and keeps it after we end.
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? lock_absent : lock_failed;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int e = errno;
        ::close(fd);
        if (e == EWOULDBLOCK) return lock_busy;
        jer << "Destination lock: " << path << ": " << std::strerror(e) << "\n";
        return lock_failed;
    }
    g_lock.fd = fd;
    g_lock.folder = path;
    jer << "Destination locked: " << path << "\n";
    return lock_held;
}

// [SECTION] the screen's steps

int LOCK_busy() { return g_lock.busy; }

// Another installer holds the destination, or no longer does; the line is
// logged once each time it begins.
static void set_busy(int busy)
{
    if (busy && !g_lock.busy) jer << LOCK_busy_text << " (" << dest_dir_path << ")\n";
    g_lock.busy = busy;
}

void LOCK_forget()
{
    LOCK_release();
    set_busy(0);
}

void LOCK_compare_destination()
{
    const int lock = LOCK_take(dest_dir_path);
    set_busy(lock == lock_busy);
    if (lock == lock_busy) return;
    g_lock.compared_locked = lock == lock_held;
    stg.dir_state = read_directory(temp_path + dir_file_name,
                                   "Scanning directory text file to see if you already have Skyrova installed...");
    jer << "Directory " << (stg.dir_state == 3 ? "read and compared" : "unreadable") << ": "
        << std::llround(stg.kb_to_fetch) << " KB to download, " << std::llround(stg.kb_to_install)
        << " KB to install.\n";
}

bool LOCK_for_install()
{
    if (LOCK_held_on(dest_dir_path) && g_lock.compared_locked) return true;
    if (INS_make_destination() != 0) return false;
    const int lock = LOCK_take(dest_dir_path);
    if (lock == lock_busy) {
        // The folder is the other installer's: nothing made here is taken
        // back, and the screen waits to compare again once it is free.
        set_busy(1);
        stg.dir_state = 1;
        return false;
    }
    if (lock != lock_held || g_lock.compared_locked) return true;
    LOCK_compare_destination();
    return stg.dir_state == 3;
}

void LOCK_undo_install_start()
{
    TIDY_remove_made_folders();
    struct stat st;
    if (LOCK_held_on(dest_dir_path) && ::stat(dest_dir_path.c_str(), &st) != 0) LOCK_release();
}
