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

// One folder's entries as listed once: lower-case name -> the first entry
// in listing order with that name but for letter case (the one a
// case-insensitive reader opens).
typedef std::unordered_map<std::string, std::string> folder_listing;

// [SECTION] globals
// Resolved roots: app_path + root -> its real path.
static std::map<std::string, std::string> g_real_roots;
// While a scan runs: app_path + folder -> its check, folder -> its listing,
// folder -> its name with letter case fixed. Library files publish
// thousands of files from a few folders, many of them written in another
// letter case or missing; outside a scan nothing is kept.
static std::unordered_map<std::string, folder_check> g_folders;
static std::unordered_map<std::string, folder_listing> g_listings;
static std::unordered_map<std::string, std::string> g_fixed_folders;
static bool g_keep_folders = false;
static long g_listings_made = 0;  // folders opened and read since the last dsf_keep_folders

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

static std::string lower_ascii(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

static folder_listing read_listing(const std::string& folder)
{
    folder_listing listing;
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return listing;
    ++g_listings_made;
    while (const dirent* entry = readdir(dir)) listing.emplace(lower_ascii(entry->d_name), entry->d_name);
    closedir(dir);
    return listing;
}

// The scan's listing of folder, read on first use.
static const folder_listing& listing_of(const std::string& folder)
{
    auto found = g_listings.find(folder);
    if (found != g_listings.end()) return found->second;
    return g_listings[folder] = read_listing(folder);
}

// The folder (ending in '/') with letter case fixed the way findPath fixes
// it, one component at a time: a component that exists as written stays,
// else the first entry of its parent equal but for case, else it and all
// below stay as written. Each folder's listing is read once per scan.
static std::string fixed_folder(const std::string& folder)
{
    if (folder.empty() || folder == "/") return folder;
    auto found = g_fixed_folders.find(folder);
    if (found != g_fixed_folders.end()) return found->second;
    const size_t slash = folder.rfind('/', folder.size() - 2);
    const std::string parent = slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
    const std::string name = folder.substr(parent.size(), folder.size() - parent.size() - 1);
    const std::string fixed_parent = fixed_folder(parent);
    std::string fixed = fixed_parent + name + "/";
    struct stat st;
    if (stat(fixed.c_str(), &st) != 0) {
        const folder_listing& listing = listing_of(fixed_parent);
        auto match = listing.find(lower_ascii(name));
        if (match != listing.end()) fixed = fixed_parent + match->second + "/";
    }
    return g_fixed_folders[folder] = fixed;
}

static folder_check check_folder(const std::string& full_folder, const std::string& root_real)
{
    folder_check c;
    if (full_folder.empty()) {
        c.found = full_folder;
    } else if (g_keep_folders && g_case_sensitive) {
        c.found = fixed_folder(full_folder);
    } else {
        c.found = case_fixed(full_folder.substr(0, full_folder.size() - 1)) + "/";
    }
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
    if (g_keep_folders) {
        const folder_listing& listing = listing_of(folder);
        auto match = listing.find(lower_ascii(name));
        return match == listing.end() ? std::string() : match->second;
    }
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return std::string();
    ++g_listings_made;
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
    g_listings.clear();
    g_fixed_folders.clear();
}

void dsf_keep_folders(bool keep)
{
    g_keep_folders = keep;
    g_folders.clear();
    g_listings.clear();
    g_fixed_folders.clear();
    if (keep) g_listings_made = 0;
}

long dsf_folder_listings() { return g_listings_made; }
