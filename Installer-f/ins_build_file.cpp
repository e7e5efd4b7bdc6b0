// ins_build_file: the builder's work on one selected file: the Windows
// large-address patch, the archive, the sizes, the MD5, the platform code
// and the file's lines of the directory file with its carried history.
#include <cstdio>
#include <string>

#include "bk_alert.h"
#include "bk_globals.h"
#include "bk_string.h"
#include "ins_build.h"
#include "ins_release.h"
#include "io_errors.h"
#include "io_folders.h"
#include "io_utils.h"
#include "io_zip.h"
#include "zmap.h"

// [SECTION] settings
static const int files_per_strip = 20;  // compression shows the strip once per this many files

// Plug-in libraries kept in "All/Resources/plugins/" that belong to one
// platform; checked in order, the last match wins.
struct plugin_rule {
    const char* text;
    int platform;
};
static const plugin_rule plugin_rules[] = {
    {"All/Resources/plugins/TOVA.shlb", plat_mac},
    {"All/Resources/plugins/TOVAWidgets.shlb", plat_mac},
    {"All/Resources/plugins/TOVA.framework/TOVA", plat_mac},
    {"All/Resources/plugins/TOVAWidgets.framework/TOVAWidgets", plat_mac},
    {"All/Resources/plugins/TOVA.dll", plat_windows},
    {"All/Resources/plugins/TOVAWidgets.dll", plat_windows},
    {"All/Resources/plugins/TOVA.so", plat_linux_plugin},
    {"All/Resources/plugins/TOVAWidgets.so", plat_linux_plugin},
    {"All/Resources/plugins/PluginAdminMac.tvp", plat_mac},
    {"All/Resources/plugins/PluginAdminWin.tvp", plat_windows},
    {"All/Resources/plugins/PluginAdminLin.tvp", plat_linux_plugin},
};

// [SECTION] helpers
static bool contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

// Whole kilobytes of 1000 bytes, rounded down; 0 for what cannot be mapped.
static int mapped_kb(const std::string& path)
{
    zmap_class map(path);
    if (!map.begin) return 0;
    return int(double(map.end - map.begin) * 0.001);
}


static void check_name_written(const std::string& name, const char* where)
{
    if (name.empty())
        MACIBM_ALERT(0, "0-size filename!", "Now how am I supposed to deal with this?", where, name, t_exit);
}

// [SECTION] platform code
int BLD_platform_code(const std::string& s, const std::string& r)
{
    const std::string top = r.substr(0, r.find('/'));
    int code = -1;
    if (top == "All") code = plat_all;
    if (top == "Macintosh") code = plat_mac;
    if (top == "Windows") code = plat_windows;
    if (top == "Linux") code = plat_linux;
    if (code < 0) {
        MACIBM_ALERT(0, "WHAT THE FUCK? I CAN'T TELL WHAT TYPE OF FILE THIS IS!", r.substr(0, r.rfind('/') + 1), top,
                     "", t_exit);
        return plat_all;
    }
    if (contains(s, "All/Resources/plugins/"))
        for (const plugin_rule& rule : plugin_rules)
            if (contains(s, rule.text)) code = rule.platform;
    return code;
}

// [SECTION] one file
static void patch_windows_exe(const std::string& s)
{
    if (!contains(s, (bld.src_fold + "Windows/").c_str()) || !contains(s, ".exe")) return;
    // A link is packed as its target text: there is nothing of it to
    // patch, and patching through it would change a file outside the tree.
    if (is_sim_link(s.c_str(), nullptr)) return;
    const int err = make_file_large_address_aware(s);
    if (err == 0) return;
    char text[64];
    std::snprintf(text, sizeof text, "error# %f", double(err));
    stl_global = text;
    MACIBM_ALERT(0, "Oops! We could not make a windows exe file large-address-aware!", stl_global, s, "", t_exit);
}

// The older versions of the file from the previous release, oldest first,
// less those with the new content or a "GONE" signature; the history is
// then taken over and not listed as removed.
static void write_history(const std::string& r, int platform, const std::string& sig, const std::string& name)
{
    std::string key = r;
    chop_platform(key, platform);
    const auto found = bld.sim_info_index.find(key);
    if (found == bld.sim_info_index.end()) return;
    file_history_struct& h = sim_info[size_t(found->second)];
    for (const file_version_struct& v : h.versions) {
        if (v.sig_want == sig || v.sig_want == sig_gone) continue;
        BLD_write_file_line(v.medium, v.platform, v.version, v.zip_kb, v.size_kb, v.sig_want, name);
        check_name_written(name, "This is in the OLD file list.");
    }
    h.versions.front().fetch = 0;
}

void comp_file(std::string s)
{
    const std::string r = s.substr(bld.src_fold.size());
    const size_t slash = r.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : r.substr(0, slash + 1);
    const std::string name = r.substr(slash == std::string::npos ? 0 : slash + 1);
    const std::string z = bld.dst_folder + bld.sim_name + "/" + r + ".zip";

    patch_windows_exe(s);
    const int err = file_to_zip(s, z);
    if (err != 0) MACIBM_ALERT(0, "I could not zip a file!", error_str(err), s, z, t_exit);
    const int zip_kb = mapped_kb(z);
    const int size_kb = mapped_kb(s);

    // NOTE: a file whose digest cannot be taken has no signature to list;
    // writing another file's would make installers take a wrong copy for
    // the current one, so the build stops.
    std::string sig;
    if (calc_file_md5(s, sig) != 0) MACIBM_ALERT(0, "Could not MD5 file!", s, "", "", t_exit);

    BLD_write_folder_line(folder);
    const int platform = BLD_platform_code(s, r);
    write_history(r, platform, sig, name);
    BLD_write_file_line(bld.release_type, platform, BLD_own_version(), float(zip_kb), float(size_kb), sig, name);
    check_name_written(name, "This is in the NEW file loop");

    ++bld.num_files_com;
    if (bld.num_files_com % files_per_strip == 0)
        BLD_progress_strip("reg: " + BLD_decimal(bld.reg) + ": total files to compress: " + BLD_decimal(bld.num_files_use) +
                               ". now doing: " + BLD_decimal(bld.num_files_com) + ".",
                           z);
}
