// ins_leftovers: removing our own temporary files left by a killed run.
#include "ins_leftovers.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "bk_globals.h"

// [SECTION] names
// Reads decimal digits at p (at least one); false when there are none.
static bool take_digits(const char*& p, long* value)
{
    const char* start = p;
    long v = 0;
    for (; *p >= '0' && *p <= '9' && v < 1L << 30; ++p) v = v * 10 + (*p - '0');
    *value = v;
    return p != start;
}

static bool take(const char*& p, const char* text)
{
    const size_t n = std::strlen(text);
    if (std::strncmp(p, text, n) != 0) return false;
    p += n;
    return true;
}

// The process id of a ".skyzip-PID-N.tmp" name, or 0 for another name.
static long zip_temp_owner(const std::string& name)
{
    const char* p = name.c_str();
    long pid = 0, serial = 0;
    if (!take(p, ".skyzip-") || !take_digits(p, &pid) || !take(p, "-") || !take_digits(p, &serial) ||
        !take(p, ".tmp") || *p)
        return 0;
    return pid;
}

static bool is_part_name(const std::string& name)
{
    const char* p = name.c_str();
    (void)take(p, "._");
    return take(p, ".skyrova-") && *p >= '0' && *p <= '9' && (++p, take(p, ".zip.part")) && !*p;
}

bool LEFT_is_own_temp_name(const std::string& name) { return is_part_name(name) || zip_temp_owner(name) > 0; }

// A ".skyzip-" temporary of a process that still runs may be in use.
static bool owner_running(const std::string& name)
{
    const long pid = zip_temp_owner(name);
    return pid > 0 && (pid == long(getpid()) || kill(pid_t(pid), 0) == 0 || errno != ESRCH);
}

// [SECTION] cleaning
int LEFT_clean_folder(const std::string& folder)
{
    const int dir_fd = open((app_path + folder).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir_fd < 0) return 0;
    DIR* dir = fdopendir(dir_fd);
    if (!dir) {
        close(dir_fd);
        return 0;
    }
    int removed = 0;
    while (dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (!LEFT_is_own_temp_name(name) || owner_running(name)) continue;
        struct stat st;
        if (fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        if (unlinkat(dir_fd, name.c_str(), 0) != 0) continue;
        jer << "Removed a temporary file left by an earlier run: " << folder << name << "\n";
        ++removed;
    }
    closedir(dir);
    return removed;
}
