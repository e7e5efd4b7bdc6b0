// ins_lock: the advisory locks of the destination folder and of the folders
// above it.
#include "ins_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bk_globals.h"
#include "ins_directory.h"
#include "ins_dirs.h"
#include "ins_globals.h"
#include "ins_tidy.h"

// [SECTION] state
struct lock_state {
    int fd = -1;                     // the destination's descriptor, locked exclusive; -1 when none is held
    std::vector<int> above;          // descriptors of the existing folders above it, locked shared
    std::string folder;              // the destination as given, without the final '/'; empty: nothing held
    int busy = 0;                    // another installer held the destination at the last try
    std::string busy_folder;         // the folder it held, a real path
    int compared_locked = 0;         // the last comparison ran with the destination locked
};
static lock_state g_lock;

static std::string without_slash(std::string path)
{
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// The folder above path, lexically: "/a/b" -> "/a", "/a" -> "/"; "" above
// the root.
static std::string folder_above(const std::string& path)
{
    if (path == "/" || path == ".") return "";
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

static std::string real_path(const std::string& path)
{
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) return "";
    std::string out = real;
    std::free(real);
    return out;
}

// NOTE: close-on-exec, so a child (the folder chooser, the browser
// starter) never inherits a lock and keeps it after we end.
static int open_folder(const std::string& path)
{
    return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// [SECTION] lock
int LOCK_held_on(const std::string& folder) { return g_lock.fd >= 0 && g_lock.folder == without_slash(folder); }

// Closing the only descriptor of an open folder ends its lock.
static void close_all(lock_state& s)
{
    for (const int fd : s.above) ::close(fd);
    s.above.clear();
    if (s.fd >= 0) ::close(s.fd);
    s.fd = -1;
}

// Where the folder open on fd is now, a real path; "" when that cannot be
// told. The descriptor follows the folder through any rename, the path it
// was opened by does not.
static std::string descriptor_path(int fd)
{
    char path[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), path, sizeof(path));
    if (n <= 0 || size_t(n) >= sizeof(path) || path[0] != '/') return "";
    return std::string(path, size_t(n));
}

// Where the held destination is now (through the end-of-install rename).
static std::string held_path_now(const lock_state& s)
{
    const std::string now = descriptor_path(s.fd);
    return now.empty() ? s.folder : now;
}

void LOCK_release()
{
    g_lock.compared_locked = 0;
    if (g_lock.fd >= 0) jer << "Destination lock released: " << held_path_now(g_lock) << "\n";
    close_all(g_lock);
    g_lock.folder.clear();
}

// The shared locks of real_top and every folder above it; false when
// another process holds one of them exclusive (its path in busy_folder).
// A folder that cannot be opened, or that refuses locks, is passed over.
static bool take_above(const std::string& real_top, lock_state& s)
{
    for (std::string f = real_top; !f.empty(); f = folder_above(f)) {
        const int fd = open_folder(f);
        if (fd < 0) continue;
        if (::flock(fd, LOCK_SH | LOCK_NB) == 0) {
            s.above.push_back(fd);
            continue;
        }
        const int e = errno;
        ::close(fd);
        if (e != EWOULDBLOCK) continue;
        s.busy_folder = f;
        return false;
    }
    return true;
}

// The nearest existing folder at or above path, as a real path; "" when none.
static std::string nearest_existing(const std::string& path)
{
    for (std::string f = path; !f.empty(); f = folder_above(f)) {
        const std::string real = real_path(f);
        if (!real.empty()) return real;
    }
    return "";
}

// The destination path's own lock (exclusive) into s: lock_held, lock_busy
// (its real path in busy_folder), lock_absent or lock_failed.
static int take_destination(const std::string& path, lock_state& s)
{
    const int fd = open_folder(path);
    if (fd < 0) return errno == ENOENT ? lock_absent : lock_failed;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int e = errno;
        ::close(fd);
        if (e == EWOULDBLOCK) {
            s.busy_folder = real_path(path);
            return lock_busy;
        }
        jer << "Destination lock: " << path << ": " << std::strerror(e) << "\n";
        return lock_failed;
    }
    s.fd = fd;
    return lock_held;
}

int LOCK_take(const std::string& folder)
{
    if (LOCK_held_on(folder)) return lock_held;
    LOCK_release();
    const std::string path = without_slash(folder);
    lock_state s;
    int lock = take_destination(path, s);
    if (lock == lock_failed) return lock;
    if (lock != lock_busy) {
        // NOTE: the held folder's place comes from its descriptor: by name
        // it may already be gone (renamed or removed since it was opened),
        // and a lock held without the folders above it would let another
        // installer take one of them. All or nothing.
        const std::string real = lock == lock_held ? descriptor_path(s.fd) : nearest_existing(path);
        const std::string top = lock == lock_held ? folder_above(real) : real;
        if (lock == lock_held && real.empty()) lock = lock_failed;
        else if (!real.empty() && !take_above(top, s)) lock = lock_busy;
    }
    if (lock == lock_failed) {
        jer << "Destination lock: " << path << ": cannot tell where the folder is.\n";
        close_all(s);
        return lock;
    }
    if (lock == lock_busy) {
        g_lock.busy_folder = s.busy_folder;
        close_all(s);
        return lock;
    }
    g_lock.fd = s.fd;
    g_lock.above = std::move(s.above);
    g_lock.folder = path;
    if (lock == lock_held) jer << "Destination locked: " << path << "\n";
    return lock;
}

int LOCK_rename_destination(const std::string& base, const std::string& old_name, const std::string& new_name)
{
    const std::string from = base + old_name, to = base + new_name;
    // NOTE: a plain rename(2) replaces an empty folder of the new name, one
    // another installer may hold or a user may have made; whatever has the
    // name keeps it.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL) return errno;
    // A file system without the no-replace form: the name is looked at first.
    struct stat st;
    if (::lstat(to.c_str(), &st) == 0) return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// [SECTION] the screen's steps

int LOCK_busy() { return g_lock.busy; }

// Another installer holds the destination, or no longer does; the line is
// logged once each time it begins.
static void set_busy(int busy)
{
    if (busy && !g_lock.busy) jer << LOCK_busy_text << " (" << g_lock.busy_folder << ")\n";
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
    int lock = LOCK_take(dest_dir_path);
    if (lock != lock_busy) {
        if (INS_make_destination() != 0) return false;
        lock = LOCK_take(dest_dir_path);
    }
    if (lock == lock_busy) {
        // The folder is the other installer's (it may have made and taken
        // it while this one made its folders below): the empty folders made
        // inside it are taken back, it and those above it stay, and the
        // screen waits to compare again once it is free.
        TIDY_remove_made_folders_inside(g_lock.busy_folder);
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
