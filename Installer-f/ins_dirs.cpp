// ins_dirs: destination folder creation.
#include "ins_dirs.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

#include <sys/stat.h>
#include <unistd.h>

#include "bk_alert.h"
#include "bk_globals.h"
#include "ins_directory.h"
#include "ins_globals.h"
#include "ins_release.h"
#include "io_errors.h"
#include "io_utils.h"

// [SECTION] fixed folders
// Working folders the simulator writes into, made in this order.
static const char* const working_folders[] = {
    "Output", "Output/FMS plans", "Output/logbooks", "Output/movies", "Output/situations",
    "Resources", "Resources/preferences"};

static const char* const framework_versions[] = {"Resources/plugins/TOVA.framework/Versions/",
                                                 "Resources/plugins/TOVAWidgets.framework/Versions/"};
static const char* const framework_tops[] = {"Resources/plugins/TOVA.framework/",
                                             "Resources/plugins/TOVAWidgets.framework/"};

// [SECTION] errors
void make_dir_error(std::string path, int code)
{
    MACIBM_ALERT(0,
                 "I am unable to install or update Skyrova. An error occurred while creating new folders. "
                 "Make sure you are installing to a directory that you have access to!",
                 "Error: " + error_str(code), "Install Location: " + dest_dir_path, "Install Path:" + path,
                 t_alert);
}

void make_shortcut() {}

// [SECTION] room for the release
// ".skyzip-" + a process id + "-" + a serial + ".tmp", and "._" + a name.
static const size_t temp_name_room = 31;

size_t INS_room_needed()
{
    size_t longest = std::strlen("Resources/preferences");
    longest = std::max(longest, dir_longest_place);
    return longest + temp_name_room;
}

bool INS_destination_fits(const std::string& dest) { return dest.size() + INS_room_needed() <= rel_path_limit; }

void INS_destination_too_long(const std::string& dest)
{
    jer << "Destination refused: its path of " << dest.size() << " characters leaves no room for the release's "
        << INS_room_needed() << ".\n";
    MACIBM_ALERT(0,
                 "The path of this destination is too long: Skyrova's files would not fit under it (a path may "
                 "have at most " + std::to_string(rel_path_limit) + " characters).",
                 "Please choose a folder with a shorter path.", "Install Location: " + dest.substr(0, 300),
                 "", t_alert);
}

// [SECTION] before making
int INS_destination_blocked(const std::string& dest, std::string* where)
{
    std::string p = dest;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    bool is_dest = true;
    for (;;) {
        struct stat st;
        int code = 0;
        if (::stat(p.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) code = ENOTDIR;
            // The nearest existing folder must take the first one made in it.
            else if (!is_dest && ::access(p.c_str(), W_OK | X_OK) != 0) code = errno;
            if (code && where) *where = p;
            return code;
        }
        code = errno;
        // Missing, or under something that is not a folder: look higher.
        if (code != ENOENT && code != ENOTDIR) {
            if (where) *where = p;
            return code;
        }
        const size_t slash = p.rfind('/');
        if (slash == std::string::npos || p == "/") return 0;
        p.erase(slash == 0 ? 1 : slash);
        is_dest = false;
    }
}

// [SECTION] steps
// Makes one folder; on a failure shows it and answers its code.
static int make_one(const std::string& path)
{
    const int r = make_folder(path);
    if (!show_make_dir_err(r)) return 0;
    make_dir_error(path, r);
    return r;
}

// The destination and each of its ancestors below the root, outermost
// first; stops at the first failure.
static int make_destination_chain()
{
    if (dest_dir_path.empty()) return 0;
    const std::string p = dest_dir_path.substr(0, dest_dir_path.size() - 1);
    size_t i = p.find('/');
    if (i == std::string::npos) i = 0;
    for (;;) {
        i = p.find('/', i + 1);
        const std::string step = p.substr(0, i);
        if (!step.empty())
            if (const int r = make_one(step)) return r;
        if (i == std::string::npos) return 0;
    }
}

// Every folder that holds a wanted file of the release, relative to the
// destination; sorted, so each comes before its subfolders.
static std::set<std::string> release_folders()
{
    std::set<std::string> folders;
    for (size_t i = 0; i < sim_info.size(); ++i) {
        const file_history_struct& h = sim_info[i];
        const file_version_struct& v = h.versions.back();
        if (v.sig_want == sig_gone || !want_this_f(int(i), int(h.versions.size()) - 1, v.medium)) continue;
        std::string rel = REL_relative_path(v.path);
        for (size_t slash = rel.rfind('/'); slash != std::string::npos; slash = rel.rfind('/')) {
            rel.erase(slash);
            if (!rel.empty()) folders.insert(rel);
        }
    }
    return folders;
}

// A framework entry that is a real folder or file (not the link a framework
// should hold) is moved aside under "_" + its name.
static void move_aside_unless_link(const std::string& base, const char* name)
{
    const std::string path = base + name;
    if (!is_sim_link(path.c_str(), nullptr)) (void)rename_file(base, name, std::string("_") + name);
}

// NOTE: a destination that cannot take one folder (read-only, full, not a
// folder) cannot take the next either: the first failure is shown and the
// rest is not tried, so the user sees one alert and can choose another
// destination.
int INS_make_destination()
{
    if (!INS_destination_fits(dest_dir_path)) {
        INS_destination_too_long(dest_dir_path);
        return ENAMETOOLONG;
    }
    return make_destination_chain();
}

int make_dirs()
{
    if (const int r = INS_make_destination()) return r;
    for (const std::string& f : release_folders())
        if (const int r = make_one(dest_dir_path + f)) return r;
    for (const char* w : working_folders)
        if (const int r = make_one(dest_dir_path + w)) return r;
    for (const char* v : framework_versions) move_aside_unless_link(dest_dir_path + v, "Current");
    for (const char* t : framework_tops) move_aside_unless_link(dest_dir_path + t, "Resources");
    return 0;
}
