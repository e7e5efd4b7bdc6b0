// ins_start: start-up steps and the destination choice.
#include "ins_start.h"

#include <sys/stat.h>

#include <vector>

#include "UTL_convert.h"
#include "bk_dialogs.h"
#include "bk_globals.h"
#include "bk_string.h"
#include "ins_dirs.h"
#include "ins_globals.h"
#include "ins_release.h"
#include "io_folders.h"
#include "io_listing.h"

// [SECTION] start-up steps

void INS_log_standard_folders()
{
    static const char* const labels[5] = {"os_dir_this_app\t\t=", "os_dir_desktop\t\t=", "os_dir_default_apps\t=",
                                          "os_dir_temp\t\t\t=", "os_dir_prefs\t\t\t="};
    for (int n = 0; n < 5; ++n) {
        std::string path;
        get_OS_abs_path(n, path);
        jer << labels[n] << path << "\n";
    }
    jer << "\n";
}

void INS_set_default_paths()
{
    get_default_dest_path(dest_dir_path);
    jer << "dest_dir_path=" << dest_dir_path << "\n";
    get_OS_abs_path(os_dir_temp, temp_path);
    stls[603] = "OK";
    install_name = no_install_name;
}

void INS_set_start_values()
{
    stg.dir_state = 0;
    stg.phase = 0;
    stg.server_fail = 0;
    stg.install_error = 0;
    stg.server_count = -1;
    stg.server_index = 0;
    stg.file_action = 3;
    stg.file_fraction = 0;
    stg.kb_to_fetch = 0;
    stg.kb_to_install = 0;
    // This program runs on Linux: the files to fetch by default are the
    // generic Linux ones.
    stg.download_os = 3;
    stg.use_max_cpu = 0;
    stg.rename_folder = 1;
    stg.stream_count = 0;
    stg.always_ask_dir = 0;
}

// A folder path as the installer keeps it: ending in '/'.
static std::string with_slash(std::string path)
{
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

static std::string refused_dest;  // the destination "-path" named and was refused; empty when none

int INS_take_path_argument(int argc, const char* const* argv, const std::string& start_dir)
{
    if (argc < 3 || std::string(argv[1]) != "-path") return 0;
    std::string path = argv[2];
    if (path.empty()) {
        jer << "-path: no folder given, argument ignored.\n";
        return 0;
    }
    if (path[0] != '/') path = with_slash(start_dir) + path;
    path = with_slash(path);
    // NOTE: a folder the user named is never replaced by another one: the
    // screen shows it refused and installs nothing until one is chosen.
    if (path.size() > dest_path_limit || !INS_destination_fits(path)) {
        refused_dest = path;
        jer << "-path refused: its path of " << path.size() << " characters leaves no room for the release's "
            << INS_room_needed() << " (at most " << rel_path_limit << "); no destination until one is chosen: "
            << INS_shortened_path(path, 200) << "\n";
        return -1;
    }
    dest_dir_path = path;
    return 1;
}

const std::string& INS_refused_destination() { return refused_dest; }

std::string INS_shortened_path(const std::string& path, size_t most)
{
    if (path.size() <= most || most < 8) return path;
    const size_t head = (most - 3) / 2, tail = most - 3 - head;
    return path.substr(0, head) + "..." + path.substr(path.size() - tail);
}

// [SECTION] destination choice

static INS_folder_chooser chooser_seam = nullptr;

void INS_set_folder_chooser(INS_folder_chooser chooser) { chooser_seam = chooser; }

// The chooser opens where the destination is, or as near as exists: a
// new installation's folder is not made yet.
static std::string nearest_existing_folder(std::string path)
{
    struct stat st;
    while (!path.empty() && !(stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))) {
        std::string up;
        get_path_with_path(up, path);
        if (up == path) return "";
        path = up;
    }
    return path;
}

static int no_chooser = 0;  // the platform's chooser was found missing

int INS_no_folder_chooser() { return no_chooser; }

// The platform's folder chooser (zenity, else kdialog).
static int INS_platform_choose_folder(const std::string& message, const std::string& button, const std::string& start,
                                      std::string* out)
{
    char path[dest_path_limit + 1] = "";
    const int chosen = GetFilePathFromUser(choose_folder, message.c_str(), button.c_str(), 1,
                                           nearest_existing_folder(start).c_str(), path, sizeof(path));
    if (FilePathChooserMissing() && !no_chooser) {
        no_chooser = 1;
        jer << INS_no_chooser_text << "\n";
    }
    if (!chosen) return 0;
    *out = path;
    return 1;
}

int pick_dest_path()
{
    std::string chosen;
    INS_folder_chooser ask = chooser_seam ? chooser_seam : INS_platform_choose_folder;
    if (!ask("Pick a folder to install Skyrova to! Be sure to pick your existing folder if you already have one!",
             "This is my Skyrova destination", dest_dir_path, &chosen))
        return 0;
    if (chosen.empty()) return 0;
    if (chosen != "/") chosen = with_slash(chosen);
    if (chosen.size() + 8 > dest_path_limit) {
        jer << "The chosen folder's path is too long, destination unchanged: " << chosen.substr(0, 200) << "...\n";
        return 0;
    }
    const std::string old = dest_dir_path;
    dest_dir_path = chosen;
    if (!path_is_to_a_sim()) dest_dir_path += "Skyrova/";
    if (!INS_destination_fits(dest_dir_path)) {
        INS_destination_too_long(dest_dir_path);
        dest_dir_path = old;
        return 0;
    }
    refused_dest.clear();
    return 1;
}

int path_is_to_a_sim()
{
    std::vector<std::string> names;
    std::vector<int> codes;
    if (dest_dir_path.empty() || dest_dir_path.back() != '/') return 0;
    if (opensave_getitems(dest_dir_path, file_type_any, names, codes) == 0) return 0;
    static const char* const words[4] = {"Airfoils", "Instructions", "Output", "Resources"};
    bool found[4] = {false, false, false, false};
    for (size_t i = 0; i < names.size(); ++i) {
        if (codes[i] != file_type_folder) continue;
        for (int w = 0; w < 4; ++w)
            if (names[i].find(words[w]) != std::string::npos) found[w] = true;
    }
    return found[0] && found[1] && found[2] && found[3];
}

// [SECTION] application hooks

void function_key(int) {}
void APP_handlemenu(int) {}
