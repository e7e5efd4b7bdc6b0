// ins_release: the release model and the places of a listed file.
#include "ins_release.h"

#include "bk_alert.h"
#include "bk_globals.h"
#include "ins_globals.h"

// [SECTION] globals
std::vector<file_history_struct> sim_info;
std::set<std::string> deleted_files;
int this_install_has_exes = 0;

// [SECTION] platform filter
int want_this_f(int history, int version, int medium)
{
    // The order of the tests matters: a negative index would become a huge number in the cast, and
    // versions may be read only once history is known to be in range.
    if (history < 0 || size_t(history) >= sim_info.size() || version < 0 ||
        size_t(version) >= sim_info[size_t(history)].versions.size()) {
        MACIBM_ALERT(0, "Bad want_this_f call!", "", "", "", t_exit);
        return 0;
    }
    const file_version_struct& v = sim_info[size_t(history)].versions[size_t(version)];
    if (v.medium != medium) return 0;
    // With download_os 3, platforms 0, 3 and 6 pass; with download_os 4 only 0 and 4 do, so that
    // choice takes no plain Linux (3) file.
    return v.platform == plat_all || v.platform == stg.download_os ||
           (v.platform == plat_linux_plugin && stg.download_os == plat_linux);
}

// [SECTION] paths
int path_has_no_file(std::string path) { return !path.empty() && path.back() == '/'; }

void trim_dest_folder(std::string& path)
{
    const size_t slash = path.find('/');
    if (slash != std::string::npos) path.erase(0, slash + 1);
}

std::string REL_relative_path(const std::string& full_path)
{
    std::string relative = full_path;
    trim_dest_folder(relative);
    return relative;
}

// Nothing is put between the two parts, so dest_dir_path must bring its own final '/'.
std::string REL_local_path(const std::string& full_path) { return dest_dir_path + REL_relative_path(full_path); }

float REL_counted_kb(float kb) { return kb < 1.0f ? 1.0f : kb; }

std::string REL_archive_path(int server, const std::string& full_path)
{
    if (server < 0 || server >= max_servers) server = 0;
    // The platform folder stays in the archive's path, unlike in the local one:
    // "All/Resources/notes.txt" is fetched as "All/Resources/notes.txt.zip" but lands in
    // "Resources/notes.txt".
    return server_path[server] + full_path + ".zip";
}

// Compares whole components between slashes, so "a/../b" is caught while "a..b" and "..." pass.
static bool has_dot_dot_component(const std::string& path)
{
    size_t start = 0;
    // start may equal the size, giving an empty last component; the step past it ends the loop
    // before compare could throw on a start beyond the end.
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        if (path.compare(start, slash - start, "..") == 0 && slash - start == 2) return true;
        start = slash + 1;
    }
    return false;
}

const char* REL_path_problem(const std::string& full_path)
{
    if (full_path.empty() || path_has_no_file(full_path)) return "it has no file name";
    if (full_path[0] == '/') return "it is an absolute path";
    if (has_dot_dot_component(full_path)) return "it holds a \"..\" component";
    // The final '/' was refused above, so a name always remains after the platform folder and
    // local is not empty.
    const std::string local = REL_local_path(full_path);
    // app_path counts even for an absolute destination: with 100 characters there, a local path of
    // 399 passes and one of 400 is refused.
    if (full_path.size() > rel_path_limit || app_path.size() + local.size() > rel_path_limit)
        return "it is longer than 499 characters in the destination";
    // NOTE: the mapped reader refuses '\' and ':' in relative data paths
    // with a fatal alert; a file listed from outside must never get there.
    if (local[0] != '/' && local.find_first_of("\\:") != std::string::npos)
        return "it holds '\\' or ':' under a relative destination";
    return nullptr;
}
