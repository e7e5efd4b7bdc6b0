// ins_lock: the destination folder's advisory lock.
#include "ins_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "bk_globals.h"

// [SECTION] state
struct lock_state {
    int fd = -1;         // the locked folder's descriptor, -1 when none is held
    std::string folder;  // its path without the final '/'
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
    if (g_lock.fd < 0) return;
    // Closing the only descriptor of the open folder ends the lock.
    ::close(g_lock.fd);
    jer << "Destination lock released: " << g_lock.folder << "\n";
    g_lock = lock_state();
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
