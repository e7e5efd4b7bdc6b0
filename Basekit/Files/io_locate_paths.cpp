// io_locate_paths: containment of paths taken from scenery files. A path
// written by a third party must not reach outside the folder it is looked
// up in: lexically (absolute names, "..") and on disk (links). Files are
// found the way every reader finds them: as written, else without regard
// to letter case, so the check looks at the file a reader would open.
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <map>
#include <unordered_map>

#include "bk_globals.h"
#include "findPath.h"
#include "io_locate_internal.h"
#include "io_utils.h"

// [SECTION] types
// A folder of published files: its name as found on disk and whether,
// with every link followed, it lies inside its root (a missing folder
// holds nothing and passes).
struct folder_check {
    std::string found;  // app_path + folder, letter case fixed
    bool        inside = true;
};

// [SECTION] globals
// Resolved roots: app_path + root -> its real path.
static std::map<std::string, std::string> g_real_roots;
// While a scan runs: app_path + folder -> its check. Library files publish
// thousands of files from a few folders; outside a scan nothing is kept.
static std::unordered_map<std::string, folder_check> g_folders;
static bool g_keep_folders = false;

// [SECTION] internal helpers
static std::string case_fixed(const std::string& full)
{
    if (!g_case_sensitive || full.size() >= size_t(io_path_buf_size)) return full;
    char buf[io_path_buf_size];
    full.copy(buf, full.size());
    buf[full.size()] = 0;
    findPath(buf);
    return buf;
}

static std::string real_path_of(const std::string& full)
{
    char resolved[PATH_MAX];
    return realpath(full.empty() ? "." : full.c_str(), resolved) ? std::string(resolved) : std::string();
}

// A root that does not exist yet is not kept: it may appear later.
static std::string real_root(const std::string& root)
{
    const std::string key = app_path + root;
    auto found = g_real_roots.find(key);
    if (found != g_real_roots.end()) return found->second;
    std::string real = real_path_of(case_fixed(key));
    if (!real.empty()) g_real_roots[key] = real;
    return real;
}

static bool within(const std::string& real, const std::string& root_real)
{
    if (root_real == "/") return true;
    return real.size() > root_real.size() && real.compare(0, root_real.size(), root_real) == 0 &&
           real[root_real.size()] == '/';
}

static folder_check check_folder(const std::string& full_folder, const std::string& root_real)
{
    folder_check c;
    c.found = full_folder.empty() ? full_folder : case_fixed(full_folder.substr(0, full_folder.size() - 1)) + "/";
    const std::string real = real_path_of(c.found.empty() ? std::string(".") : c.found);
    c.inside = real.empty() || real == root_real || within(real, root_real);
    return c;
}

static folder_check folder_of(const std::string& full_folder, const std::string& root_real)
{
    if (!g_keep_folders) return check_folder(full_folder, root_real);
    auto found = g_folders.find(full_folder);
    if (found != g_folders.end()) return found->second;
    return g_folders[full_folder] = check_folder(full_folder, root_real);
}

std::string dsf_entry_ignoring_case(const std::string& folder, const std::string& name)
{
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return std::string();
    std::string match;
    while (const dirent* entry = readdir(dir))
        if (strcasecmp(entry->d_name, name.c_str()) == 0) {
            match = entry->d_name;
            break;
        }
    closedir(dir);
    return match;
}

// [SECTION] checks
bool dsf_path_stays_inside(const std::string& root, const std::string& path)
{
    if (path.compare(0, root.size(), root) != 0) return false;
    if (root.empty() && !path.empty() && path[0] == '/') return false;
    int depth = 0;
    size_t start = root.size();
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        const size_t length = slash - start;
        if (length == 2 && path.compare(start, 2, "..") == 0) {
            if (--depth < 0) return false;
        } else if (length > 0 && !(length == 1 && path[start] == '.')) {
            ++depth;
        }
        start = slash + 1;
    }
    return true;
}

bool dsf_link_stays_inside(const std::string& root, const std::string& path)
{
    const std::string root_real = real_root(root);
    if (root_real.empty()) return true;  // no root on disk: nothing under it to read
    const std::string full = app_path + path;
    const size_t slash = full.rfind('/');
    const std::string leaf = slash == std::string::npos ? full : full.substr(slash + 1);
    const folder_check folder = folder_of(slash == std::string::npos ? std::string() : full.substr(0, slash + 1),
                                          root_real);
    if (!folder.inside) return false;

    std::string file = folder.found + leaf;
    struct stat st;
    if (lstat(file.c_str(), &st) != 0) {
        const std::string other = g_case_sensitive ? dsf_entry_ignoring_case(folder.found, leaf) : std::string();
        if (other.empty()) return true;  // missing: nothing can be read through it
        file = folder.found + other;
        if (lstat(file.c_str(), &st) != 0) return true;
    }
    if (!S_ISLNK(st.st_mode)) return true;
    // A link whose target is missing may be pointed anywhere later.
    const std::string real = real_path_of(file);
    return !real.empty() && within(real, root_real);
}

void dsf_forget_roots()
{
    g_real_roots.clear();
    g_folders.clear();
}

void dsf_keep_folders(bool keep)
{
    g_keep_folders = keep;
    g_folders.clear();
}
