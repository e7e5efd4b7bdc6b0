// io_folders: standard folders, file references, system libraries,
// launching, and the large-address flag of Windows programs.
#include "io_folders.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "bk_alert.h"
#include "bk_globals.h"
#include "io_errcodes.h"
#include "plat_folders.h"
#include "plat_launch.h"

// [SECTION] state
struct io_folders_state {
    std::string temp_folder;  // this run's private folder, ending in '/'; empty until made
};
static io_folders_state g_folders;

// NOTE: file paths are limited to 499 characters; a standard folder longer
// than this would leave no room for the names callers put after it, so such
// a folder (from the environment) counts as unavailable.
static const size_t folder_path_max = 400;

// Private temporary folders are named this, the process id, '-' and six
// characters of mkdtemp.
static const char* const temp_prefix = "skyrova-";

// [SECTION] internal helpers
static bool is_folder(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

static bool is_own_private_folder(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
           (st.st_mode & 077) == 0;
}

// An absolute folder path from the environment, ending in '/', or empty.
static std::string env_folder(const char* name)
{
    const char* value = getenv(name);
    if (!value || value[0] != '/') return "";
    std::string path = value;
    if (path.back() != '/') path += '/';
    return path;
}

static bool usable(const std::string& folder) { return !folder.empty() && folder.size() <= folder_path_max; }

static bool find_home(std::string& home) { return PLAT_home_folder(home) == 0 && usable(home); }

// The process id in a private folder's name "skyrova-PID-XXXXXX", or 0.
static pid_t temp_folder_owner(const char* name)
{
    if (std::strncmp(name, temp_prefix, std::strlen(temp_prefix)) != 0) return 0;
    const char* p = name + std::strlen(temp_prefix);
    long pid = 0;
    for (; *p >= '0' && *p <= '9' && pid < 1L << 22; ++p) pid = pid * 10 + (*p - '0');
    if (*p != '-' || std::strlen(p + 1) != 6) return 0;
    return pid_t(pid);
}

// Private folders of this user that runs which ended (killed, crashed) left
// behind; their process id says whether the run is still going.
static void remove_stale_temp_folders(const std::string& parent)
{
    DIR* dir = opendir(parent.c_str());
    if (!dir) return;
    while (dirent* e = readdir(dir)) {
        const pid_t pid = temp_folder_owner(e->d_name);
        if (pid <= 0 || pid == getpid() || kill(pid, 0) == 0 || errno != ESRCH) continue;
        const std::string path = parent + e->d_name;
        if (!is_own_private_folder(path)) continue;
        if (PLAT_remove_tree(path) == 0) jer << "Removed the temporary folder of an ended run: " << path << "\n";
    }
    closedir(dir);
}

static bool find_temp_folder(std::string& out)
{
    if (is_own_private_folder(g_folders.temp_folder)) {
        out = g_folders.temp_folder;
        return true;
    }
    g_folders.temp_folder.clear();
    std::string parents[2] = {env_folder("TMPDIR"), "/tmp/"};
    const std::string prefix = temp_prefix + std::to_string(getpid()) + "-";
    for (const std::string& parent : parents) {
        std::string made;
        if (!usable(parent)) continue;
        remove_stale_temp_folders(parent);
        if (PLAT_make_private_folder(parent, prefix, made) != 0) continue;
        g_folders.temp_folder = made;
        out = made;
        return true;
    }
    return false;
}

static bool find_prefs_folder(std::string& out)
{
    std::string folder = env_folder("XDG_CONFIG_HOME");
    if (folder.empty()) {
        if (!find_home(folder)) return false;
        folder += ".config/";
    }
    // A new configuration folder is the user's alone, as XDG asks.
    if (!usable(folder) || PLAT_make_folders(folder, 0700) != 0) return false;
    out = folder;
    return true;
}

// [SECTION] standard folders
void get_OS_abs_path(int code, std::string& result)
{
    std::string folder, home;
    bool found = false;
    switch (code) {
    case os_dir_this_app:
        found = PLAT_executable_folder(folder) == 0;
        break;
    case os_dir_desktop:
        found = find_home(home);
        folder = found && is_folder(home + "Desktop/") ? home + "Desktop/" : home;
        found = found && is_folder(folder);
        break;
    case os_dir_default_apps:
        found = find_home(folder) && is_folder(folder);
        break;
    case os_dir_temp:
        found = find_temp_folder(folder);
        break;
    case os_dir_prefs:
        found = find_prefs_folder(folder);
        break;
    default:
        break;
    }
    if (found) result = folder;
}

int get_working_folder(std::string& result)
{
    std::string own;
    if (PLAT_executable_folder(own) != 0) return -1;
    result = own;
    if (access(own.c_str(), W_OK) == 0) return 0;
    std::string state = env_folder("XDG_STATE_HOME");
    if (state.empty()) {
        if (!find_home(state)) return -1;
        state += ".local/state/";
    }
    state += "Skyrova Installer/";
    // The log tells what the user did: a folder of the user's alone.
    if (!usable(state) || PLAT_make_folders(state, 0700) != 0 || access(state.c_str(), W_OK) != 0) return -1;
    result = state;
    return 1;
}

void get_default_dest_path(std::string& result)
{
    std::string home;
    if (find_home(home)) result = home + "Skyrova/";
}

void remove_OS_temp_folder()
{
    if (g_folders.temp_folder.empty()) return;
    if (int e = PLAT_remove_tree(g_folders.temp_folder))
        jer << "Could not remove the temporary folder " << g_folders.temp_folder << ": " << strerror(e)
            << "\n";
    g_folders.temp_folder.clear();
}

// [SECTION] file references
int FilePathToFSRefAndName(const char* path, io_file_ref* ref, io_file_name* name)
{
    if (!path || !ref) return EINVAL;
    std::string text = path;
    if (text.empty()) return ENOENT;
    std::string folder = text, leaf;
    if (name) {
        size_t end = text.size();
        if (end >= 2 && text[end - 1] == '/') --end;  // the last folder is the leaf
        size_t slash = end == 0 ? std::string::npos : text.rfind('/', end - 1);
        if (slash == std::string::npos) {
            folder = ".";
            leaf = text.substr(0, end);
        } else {
            folder = slash == 0 ? "/" : text.substr(0, slash);
            leaf = text.substr(slash + 1, end - slash - 1);
        }
        if (leaf.size() > 255) return ENAMETOOLONG;
    }
    std::string node;
    if (int e = PLAT_node_path(folder, node)) return e;
    ref->path = node;
    if (name) name->bytes = leaf;
    return 0;
}

int get_volume_free_bytes(const io_file_ref& ref, uint64_t& bytes)
{
    return PLAT_free_bytes(ref.path, bytes);
}

// [SECTION] system libraries
struct io_bundle {
    std::string name;       // as asked for
    void*       code = nullptr;  // the loaded library
};

// The frameworks the framework asks for, and the library that serves each.
static const struct {
    const char* framework;
    const char* library;
} system_libraries[] = {
    {"OpenGL.framework", "libGL.so.1"},
};

static int bundle_failure(int code, const char* line1, const char* name, int report)
{
    if (report) MACIBM_ALERT(0, line1, "", "", name ? name : "", t_exit);
    return code;
}

int load_bundle_by_filename(const char* name, int report, io_bundle** out)
{
    if (!name || !name[0]) return bundle_failure(err_bundle_bad_name, "Could not make strsing.", name, report);
    const char* library = nullptr;
    for (const auto& entry : system_libraries)
        if (strcmp(entry.framework, name) == 0) library = entry.library;
    if (!library)
        return bundle_failure(err_bundle_not_found, "Could not find bundle in frameworks folder", name, report);
    void* code = dlopen(library, RTLD_LAZY | RTLD_LOCAL);
    if (!code) return bundle_failure(err_bundle_no_code, "Could not load code for framework", name, report);
    io_bundle* bundle = new io_bundle;
    bundle->name = name;
    bundle->code = code;
    if (out) *out = bundle;
    else release_bundle(bundle);
    return 0;
}

void release_bundle(io_bundle* bundle)
{
    if (!bundle) return;
    if (bundle->code) dlclose(bundle->code);
    delete bundle;
}

// [SECTION] launching
int launch_app(const std::string& path, const std::string& arg)
{
    std::string program = path;
    if (!program.empty() && program.back() == '/') program.pop_back();
    program = app_path + program;
    jer << "Launching: " << program << " with " << arg << "\n";
    std::vector<std::string> args = {program};
    if (!arg.empty()) {
        args.push_back("-path");
        args.push_back(arg);
    }
    if (int e = PLAT_spawn(program, args, 0, nullptr)) {
        jer << "Could not launch " << program << ": " << strerror(e) << "\n";
        return e;
    }
    MACIBM_run_shutdown(1);
    exit(1);
}

// [SECTION] Windows programs
static uint32_t read_le32(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

static bool transfer_all(ssize_t done, size_t wanted) { return done >= 0 && size_t(done) == wanted; }

// The file is open; returns the result before closing.
static int patch_pe_header(int fd)
{
    const size_t dos_size = 64, pe_size = 24;      // DOS header; PE signature + COFF header
    const size_t pe_offset_at = 60, flags_at = 22;  // in the DOS header; in the PE block
    unsigned char dos[dos_size], pe[pe_size];
    if (!transfer_all(pread(fd, dos, dos_size, 0), dos_size)) return 5;
    if (dos[0] != 'M' || dos[1] != 'Z') return err_pe_no_mz;
    off_t offset = off_t(read_le32(dos + pe_offset_at));
    if (!transfer_all(pread(fd, pe, pe_size, offset), pe_size)) return 5;
    if (memcmp(pe, "PE\0\0", 4) != 0) return err_pe_no_pe;
    pe[flags_at] |= 0x20;  // IMAGE_FILE_LARGE_ADDRESS_AWARE, low byte of the 16-bit field
    if (!transfer_all(pwrite(fd, pe, pe_size, offset), pe_size)) return 5;
    return 0;
}

int make_file_large_address_aware(std::string path)
{
    int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return errno;
    int result = patch_pe_header(fd);
    if (close(fd) != 0 && result == 0) result = errno;
    return result;
}
