// io_listing: one folder's entries, typed, filtered and sorted.
#include "io_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <numeric>

#include "bk_alert.h"
#include "bk_globals.h"

// [SECTION] internal helpers
static const struct {
    // Each extension is four characters with its dot, because opensave_takeit compares just the
    // last four of a name; a longer one would never match.
    const char* extension;  // upper case
    int         code;
} extension_codes[] = {
    {".AFL", file_type_afl}, {".WPN", file_type_wpn}, {".ACF", file_type_acf}, {".OBJ", file_type_obj},
    {".SIT", file_type_sit}, {".SMO", file_type_smo}, {".TXT", file_type_txt}, {".FMS", file_type_fms},
    {".TRA", file_type_tra}, {".CAR", file_type_car}, {".SPA", file_type_spa}, {".REG", file_type_reg},
    {".WAV", file_type_wav}, {".BMP", file_type_bitmap}, {".PNG", file_type_bitmap}, {".FDR", file_type_fdr},
    {".DSF", file_type_dsf}, {".HGT", file_type_hgt},
};

// The panel images' folder; its last three characters ("s-/") are not
// compared, so every folder whose name begins so is excluded.
static const char panel_folder_start[] = "Resources/bitmaps/cockpit/-panel";

// Folds ASCII only, whatever the locale, so the bytes of UTF-8 names pass through unchanged. The
// unsigned parameter turns a negative char into 128 to 255, which puts such names after the ASCII
// ones.
static unsigned char fold(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

static bool equal_folded(const char* a, const char* b, size_t n)
{
    // There is no check for a terminator, so both texts must hold at least n bytes; callers test
    // the length first.
    for (size_t i = 0; i < n; ++i)
        if (fold(a[i]) != fold(b[i])) return false;
    return true;
}

// Listing order: byte by byte after folding ASCII letters, bytes unsigned,
// and a name before the longer names that it begins.
static bool name_sorts_before(const std::string& a, const std::string& b)
{
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char ca = fold(a[i]), cb = fold(b[i]);
        if (ca != cb) return ca < cb;
    }
    return a.size() < b.size();
}

// A panel variant ends in "-1." to "-4." and a three-letter extension.
static bool is_panel_variant(const std::string& path)
{
    // Six characters are the dash, the digit, the dot and the extension: for "gauge-2.png" p
    // points at "-2.png". A shorter path would put p before the start of the text.
    if (path.size() < 6) return false;
    const char* p = path.c_str() + path.size() - 6;
    return p[0] == '-' && p[1] >= '1' && p[1] <= '4' && p[2] == '.';
}

// 1 for a real folder; a link is a file even when it leads to a folder.
static int entry_code(int dir_fd, const dirent* entry)
{
    if (entry->d_type == DT_DIR) return file_type_folder;
    if (entry->d_type != DT_UNKNOWN) return file_type_any;
    struct stat st;
    // Some file systems leave d_type unknown, so the entry itself is asked. Not following links
    // gives the same answer as the d_type branch, and a failed call still lists the entry as a
    // plain file.
    if (fstatat(dir_fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return file_type_any;
    return S_ISDIR(st.st_mode) ? file_type_folder : file_type_any;
}

static MACIBM_hook<io_command_names> g_command_names("command names under a path");

void io_set_command_names(io_command_names names) { g_command_names.set(names); }

static int list_commands(const std::string& folder, int wanted, std::vector<std::string>& names,
                         std::vector<int>& codes)
{
    // For file_type_nothing, or with no hook installed, names stays as the caller cleared it and
    // the count is 0.
    if (wanted == file_type_commands)
        if (io_command_names command_names = g_command_names.get()) command_names(folder, names);
    for (std::string& name : names) {
        // A final '/' marks a level that can be opened: "sim/" becomes "sim" with the folder code,
        // while a name without it gets the wanted code. The hook's order is kept.
        bool level = !name.empty() && name.back() == '/';
        if (level) name.pop_back();
        codes.push_back(level ? file_type_folder : wanted);
    }
    return int(names.size());
}

// Sorts names and codes together, stably.
static void sort_entries(std::vector<std::string>& names, std::vector<int>& codes)
{
    // Sorting indices lets one order serve both lists. The comparison reads names, so the strings
    // may be moved out only after the sort has ended.
    std::vector<size_t> order(names.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return name_sorts_before(names[a], names[b]); });
    std::vector<std::string> sorted_names;
    std::vector<int> sorted_codes;
    sorted_names.reserve(names.size());
    sorted_codes.reserve(names.size());
    for (size_t i : order) {
        sorted_names.push_back(std::move(names[i]));
        sorted_codes.push_back(codes[i]);
    }
    names.swap(sorted_names);
    codes.swap(sorted_codes);
}

// [SECTION] listing
int opensave_takeit(const std::string& folder, const std::string& name, int wanted, int& code)
{
    std::string joined = folder + name;
    // code arrives holding the caller's value, which stands when the name is too short or no
    // extension matches.
    if (name.size() >= 4) {
        const char* ext = name.c_str() + name.size() - 4;
        for (const auto& entry : extension_codes)
            if (equal_folded(ext, entry.extension, 4)) {
                code = entry.code;
                break;
            }
    }
    if (wanted == file_type_panel_free_bitmap) {
        size_t start = strlen(panel_folder_start);
        // The prefix spans folder and name, hence the joined text. It is relative to app_path, so
        // folder must come without app_path in front.
        if (joined.size() >= start && equal_folded(joined.c_str(), panel_folder_start, start)) return 0;
        if (is_panel_variant(joined)) return 0;
    }
    // This also drops the "." and ".." entries that readdir reports.
    if (name.empty() || name[0] == '.') return 0;
    return code == file_type_folder || code == wanted || wanted == file_type_any ||
           (wanted == file_type_panel_free_bitmap && code == file_type_bitmap);
}

int opensave_getitems(const std::string& folder, int wanted, std::vector<std::string>& names,
                      std::vector<int>& codes)
{
    names.clear();
    codes.clear();
    // Command paths are not file paths, so they branch off before app_path is added and the final
    // '/' is demanded.
    if (wanted == file_type_nothing || wanted == file_type_commands)
        return list_commands(folder, wanted, names, codes);

    std::string path = app_path + folder;
    if (path.size() > 1 && path.back() != '/') {
        MACIBM_ALERT(0, "Working path does not appear to be a directory!",
                     "This is not consistent with my labelling practices!",
                     "I need to end all paths with the directory indicator!", path, t_exit);
        return 0;
    }
    DIR* dir = opendir(path.empty() ? "." : path.c_str());
    if (!dir) return 0;
    while (const dirent* entry = readdir(dir)) {
        // The name is copied because a later readdir may overwrite the entry.
        std::string name = entry->d_name;
        int code = entry_code(dirfd(dir), entry);
        if (!opensave_takeit(folder, name, wanted, code)) continue;
        names.push_back(name);
        codes.push_back(code);
    }
    closedir(dir);
    sort_entries(names, codes);
    return int(names.size());
}
