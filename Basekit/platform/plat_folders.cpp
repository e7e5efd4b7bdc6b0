// plat_folders: POSIX implementation of the platform's folder facts.
#include "plat_folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

// [SECTION] internal helpers
static void end_with_slash(std::string& path)
{
    if (path.empty() || path.back() != '/') path += '/';
}

// The folder part of path (up to its last '/', not included; "/" for the
// root, "." for a bare name).
static std::string parent_of(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

static int resolve(const std::string& path, std::string& out)
{
    char* real = realpath(path.c_str(), nullptr);
    if (!real) return errno;
    out = real;
    free(real);
    return 0;
}

// NOTE: deep trees would run out of descriptors one level per descriptor;
// the folders we remove are ours and shallow, so a bound is no loss.
static const int remove_depth_max = 64;

// Removes everything inside the open folder dir_fd (which it closes).
static int empty_folder(int dir_fd, int depth)
{
    DIR* dir = fdopendir(dir_fd);
    if (!dir) {
        int e = errno;
        close(dir_fd);
        return e;
    }
    int first_error = 0;
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    for (const std::string& name : names) {
        struct stat st;
        int e = 0;
        if (fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            e = errno;
        } else if (S_ISDIR(st.st_mode)) {
            int child = depth < remove_depth_max
                            ? openat(dir_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                            : -1;
            if (child < 0) e = depth < remove_depth_max ? errno : ELOOP;
            else e = empty_folder(child, depth + 1);
            if (unlinkat(dir_fd, name.c_str(), AT_REMOVEDIR) != 0 && !e) e = errno;
        } else if (unlinkat(dir_fd, name.c_str(), 0) != 0) {
            e = errno;
        }
        if (e && !first_error) first_error = e;
    }
    closedir(dir);
    return first_error;
}

// [SECTION] folders
int PLAT_executable_folder(std::string& out)
{
    std::string exe;
    if (int e = resolve("/proc/self/exe", exe)) return e;
    out = parent_of(exe);
    end_with_slash(out);
    return 0;
}

int PLAT_home_folder(std::string& out)
{
    const char* home = getenv("HOME");
    if (home && home[0] == '/') {
        out = home;
        end_with_slash(out);
        return 0;
    }
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
    passwd entry;
    passwd* found = nullptr;
    int e = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found);
    if (e) return e;
    if (!found || !found->pw_dir || found->pw_dir[0] != '/') return ENOENT;
    out = found->pw_dir;
    end_with_slash(out);
    return 0;
}

int PLAT_make_folders(const std::string& path, unsigned mode)
{
    if (path.empty()) return ENOENT;
    // Each '/' after the first character ends a folder that must exist.
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/') continue;
        if (path[i - 1] == '/') continue;
        std::string folder = path.substr(0, i);
        if (mkdir(folder.c_str(), mode) == 0) continue;
        if (errno != EEXIST) return errno;
        struct stat st;
        if (stat(folder.c_str(), &st) != 0) return errno;
        if (!S_ISDIR(st.st_mode)) return ENOTDIR;
    }
    return 0;
}

int PLAT_make_private_folder(const std::string& parent, const std::string& prefix, std::string& out)
{
    std::string pattern = parent;
    end_with_slash(pattern);
    pattern += prefix + "XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    // mkdtemp makes the folder with mode 0700 whatever the creation mask.
    if (!mkdtemp(buffer.data())) return errno;
    out = buffer.data();
    end_with_slash(out);
    return 0;
}

int PLAT_remove_tree(const std::string& path) { return PLAT_remove_tree_at(AT_FDCWD, path); }

int PLAT_remove_tree_at(int dir_fd, const std::string& name)
{
    struct stat st;
    if (fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT ? 0 : errno;
    if (!S_ISDIR(st.st_mode)) return unlinkat(dir_fd, name.c_str(), 0) == 0 ? 0 : errno;
    int tree_fd = openat(dir_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (tree_fd < 0) return errno;
    int e = empty_folder(tree_fd, 0);
    if (unlinkat(dir_fd, name.c_str(), AT_REMOVEDIR) != 0 && !e) e = errno;
    return e;
}

// [SECTION] nodes and volumes
int PLAT_node_path(const std::string& path, std::string& out)
{
    if (path.empty()) return ENOENT;
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    size_t slash = trimmed.rfind('/');
    std::string leaf = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
    // A final '/' asks for a folder, and "." or ".." are folders by name:
    // resolve the whole path then.
    if (trimmed != path || trimmed == "/" || leaf == "." || leaf == "..") return resolve(path, out);

    std::string folder;
    if (int e = resolve(parent_of(trimmed), folder)) return e;
    std::string full = folder == "/" ? "/" + leaf : folder + "/" + leaf;
    struct stat st;
    if (lstat(full.c_str(), &st) != 0) return errno;
    out = full;
    return 0;
}

int PLAT_free_bytes(const std::string& path, uint64_t& bytes)
{
    struct statvfs vs;
    if (statvfs(path.c_str(), &vs) != 0) return errno;
    bytes = uint64_t(vs.f_bavail) * uint64_t(vs.f_frsize);
    return 0;
}
