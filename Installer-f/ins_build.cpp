// ins_build: the builder's run over the releases of one release type, the
// building of one release, its history and removed-file lines, and the
// checklist of required folders and files.
#include "ins_build.h"

#include <cctype>
#include <cstdio>

#include "UTL_convert.h"
#include "bk_alert.h"
#include "bk_globals.h"
#include "bk_string.h"
#include "ins_directory.h"
#include "ins_globals.h"
#include "ins_release.h"
#include "io_output.h"
#include "io_utils.h"
#include "io_zip.h"

// [SECTION] globals
build_class bld;

// Strict ordering that ignores case, so names differing only in case count as the same key. When
// one name is the start of the other, the shorter sorts first. The casts matter because tolower is
// undefined for negative char values.
bool no_case_compare_string::operator()(const std::string& a, const std::string& b) const
{
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        const int ca = std::tolower((unsigned char)a[i]), cb = std::tolower((unsigned char)b[i]);
        if (ca != cb) return ca < cb;
    }
    return a.size() < b.size();
}

// [SECTION] checklist items
struct check_item {
    const char* top;   // top source folder
    const char* text;  // below it; "" for the top folder itself
    const char* shown; // the text the checklist alert names
};

// Indexed by the chk_ constants, so the rows must keep the order of that enum. Folder rows end in
// a slash and file rows do not, and BLD_check_path passes that on unchanged.
static const check_item check_items[chk_count] = {
    {"All", "", "!found_all_fold"},
    {"Macintosh", "", "!found_apl_fold"},
    {"Windows", "", "!found_win_fold"},
    {"Linux", "", "!found_X86_fold"},
    {"All", "Instructions/", "!found_ins_fold"},
    {"All", "Weapons/", "!found_wpn_fold"},
    {"All", "Airfoils/", "!found_afl_fold"},
    {"All", "Aircraft/", "!found_acf_fold"},
    {"All", "Resources/", "!found_res_fold"},
    {"All", "Output/", "!found_out_fold"},
    {"All", "Custom Scenery/", "!found_cus_fold"},
    {"All", "Resources/plugins/", "!found_plug\t "},
    {"All", "Resources/default scenery/900 red terrain/", "!found_redt\t "},
    {"All", "Resources/bitmaps/Earth Orbit Textures/", "!found_orbt\t "},
    {"All", "Resources/menus/English/Skyrova.txt", "!found_men_file"},
    {"All", "Resources/text/English/Skyrova.txt", "!found_tex_file"},
};

// The result is the source folder, the top folder, a slash and the text. A row with empty text
// gives the top folder with its trailing slash, such as "All/" below src_fold.
std::string BLD_check_path(int item)
{
    if (item < 0 || item >= chk_count) {
        MACIBM_ALERT(0, "Bad BLD_check_path call!", "", "", "", t_exit);
        return std::string();
    }
    return bld.src_fold + check_items[item].top + "/" + check_items[item].text;
}

// The red terrain and orbit texture folders may be missing when install_type is 0; every other
// item is required for all builds.
bool BLD_check_required(int item)
{
    return (item != chk_redt && item != chk_orbt) || bld.install_type != 0;
}

// An own_version of 0 means none was set, and the program's version_number stands in.
int BLD_own_version() { return bld.own_version != 0 ? bld.own_version : version_number; }

// Release 0 is named after the version string; 1 to 10 are regions, shifted by one into
// region_names, so release 8 reads entry 7.
std::string BLD_release_name(int reg)
{
    if (reg == 0) return version_string;
    if (reg >= 1 && reg <= 10) return region_names[reg - 1];
    MACIBM_ALERT(0, "Bad BLD_release_name call!", "", "", "", t_exit);
    return std::string();
}

// Reads the found flags, so it has to run after the source scan in sub_install. Each missing item
// raises a fatal alert naming the path that was expected.
static void run_checklist()
{
    for (int item = 0; item < chk_count; ++item)
        if (BLD_check_required(item) && !bld.found[item])
            MACIBM_ALERT(0, "YOU IDIOT!", check_items[item].shown, BLD_check_path(item), "", t_exit);
}

// [SECTION] history
static void read_history()
{
    // Only a net build carries history. For the other types sim_info stays empty as reset_build
    // left it, so index_history and write_removed_files have nothing to do.
    if (bld.release_type != build_net) {
        bld.old_dir_path.clear();
        return;
    }
    // The reader also compares the listed files with a destination folder;
    // the builder wants only the histories, so it points the comparison at
    // the release folder, which does not exist yet and makes no work.
    const std::string saved_dest = dest_dir_path;
    dest_dir_path = bld.dst_folder + bld.sim_name + "/";
    const int got = read_directory(bld.old_dir_path, "Scanning old directory text file to get change log!");
    // Restored before the result is checked, so the borrowed path does not outlive the read.
    dest_dir_path = saved_dest;
    if (got != 3)
        MACIBM_ALERT(0, "I could not read the old directory!",
                     "This means that this installer will not delete old files (needed even for the Skyrova / "
                     "USA scenery install).",
                     "It also means I will forget to fix this, and release without an old directory, and think "
                     "that older versions of stuff is all user-modified cause I don't recognize it!",
                     "So fix this.", t_exit);
}

// Maps each history's path, without its platform part, to its position in sim_info. Those
// positions are stored as numbers, so sim_info must not be reordered or have entries removed while
// the index is in use. Each history needs at least one version, as front() is taken unchecked.
static void index_history()
{
    for (size_t i = 0; i < sim_info.size(); ++i) {
        file_version_struct& first = sim_info[i].versions.front();
        std::string key = first.path;
        chop_platform(key, first.platform);
        if (bld.sim_info_index.count(key))
            MACIBM_ALERT(0, "WARNING: you appear to have a file TWICE in an old directory file.", "", "",
                         first.path, t_exit);
        bld.sim_info_index[key] = int(i);
        first.fetch = 1;  // not yet matched by a file of the new release
        for (const file_version_struct& v : sim_info[i].versions) {
            // A history that already lists the version being built would get a second entry for
            // it, so the build stops here.
            if (v.version != BLD_own_version()) continue;
            char text[64];
            std::snprintf(text, sizeof text, "version_number %f", double(BLD_own_version()));
            stl_global = text;
            MACIBM_ALERT(0, "You idiot! I already have a version:", stl_global, "in file ", first.path, t_exit);
        }
    }
}

// [SECTION] directory lines
void BLD_write_folder_line(const std::string& folder)
{
    // Files that follow one another in a folder share one DIR line. Callers must therefore write
    // the folder line before the file lines, and returning to an earlier folder writes its line
    // again.
    if (folder == bld.prev_dir) return;
    bld.prev_dir = folder;
    ouf << "\nDIR " << folder << "\n";
}

// Fields are separated by single spaces, with the name last. The sizes are cut to whole kilobytes,
// so 12.7 is written as 12 and anything below 1 as 0.
void BLD_write_file_line(int medium, int platform, int version, float zip_kb, float size_kb, const std::string& sig,
                         const std::string& name)
{
    ouf << "FILE " << medium << " " << platform << " " << version << " " << (long long)zip_kb << " " << (long long)size_kb
        << " " << sig << " " << name << "\n";
}

// Histories of the previous release that no file of this one took over:
// listed again as read, with a "GONE" line unless they end in one.
static void write_removed_files()
{
    for (const file_history_struct& h : sim_info) {
        const file_version_struct& first = h.versions.front();
        // index_history set this to 1 for every history, so a value still at 1 marks one that was
        // not taken over.
        if (first.fetch != 1) continue;
        const std::string& r = first.path;
        if (!is_good_file(bld.src_fold + r, 0, 0)) continue;
        const size_t slash = r.rfind('/');
        const std::string name = slash == std::string::npos ? r : r.substr(slash + 1);
        // The folder keeps its slash: "Resources/a/b.png" splits into "Resources/a/" and "b.png".
        // A path without a slash belongs to the empty folder name.
        BLD_write_folder_line(slash == std::string::npos ? std::string() : r.substr(0, slash + 1));
        for (const file_version_struct& v : h.versions)
            BLD_write_file_line(v.medium, v.platform, v.version, v.zip_kb, v.size_kb, v.sig_want, name);
        const file_version_struct& last = h.versions.back();
        // The GONE line carries this release's version and zero sizes. A history already ending in
        // one is left as it is, or every later release would add another.
        if (last.sig_want != sig_gone)
            BLD_write_file_line(last.medium, last.platform, BLD_own_version(), 0, 0, sig_gone, name);
    }
}

std::string BLD_decimal(int n)
{
    char buf[16];
    int_to_str(n, buf, 1, 0);
    return buf;
}

// [SECTION] one release
static void reset_build()
{
    // build_install runs several regions through the same bld, so whatever one release left behind
    // would show up in the next. sim_info and its index are emptied together because the index
    // holds positions in sim_info.
    bld.dst_folder = bld.dst_fold_base;
    // No real folder has this name, so the first folder line is written even when the folder is
    // the empty string.
    bld.prev_dir = "---";
    bld.num_files_rec = bld.num_files_use = bld.num_files_com = 0;
    bld.comp_paths.clear();
    bld.comp_files.clear();
    sim_info.clear();
    bld.sim_info_index.clear();
}

// Needs the directory file closed, so that all of its text is on disk. Both calls return 0 on
// success, after which only the archive remains.
static void pack_directory(const std::string& d, const std::string& z)
{
    const int zipped = file_to_zip(d, z);
    const int deleted = delete_file(d);
    if (zipped != 0) MACIBM_ALERT(0, "zip!=0", "", d, z, t_exit);
    if (deleted != 0) MACIBM_ALERT(0, "del!=0", "", "", d, t_exit);
}

// Builds the release that build_install has put into bld.sim_name. The directory file stays open
// from the header to the last removed file, as the steps between write their lines into it.
void sub_install()
{
    reset_build();
    const std::string t = bld.dst_folder + bld.sim_name + "/";
    const std::string d = t + dir_file_name;
    const std::string z = t + dir_archive_name;

    // Comes before make_folder because the comparison inside relies on the release folder not
    // existing yet.
    read_history();
    index_history();

    if (make_folder(t) != 0)
        MACIBM_ALERT(0, "Could not make the target_folder!", t,
                     "THIS MAY SIMPLY BE BECAUSE THE FOLDER ALREADY EXISTS THOUGH!", "", t_exit);

    // A failed open has alerted already; packing then stops the build.
    ouf_open(d, hdr_text, 900, no_copyright);
    ouf << "INSTALLER\n\n";

    // The scan comes first and the checklist straight after it, so a missing item stops the build
    // before any folder is made for the files or anything is compressed.
    pref_level(bld.src_fold);
    run_checklist();
    // Folders are made before the files that are compressed into them.
    for (const std::string& folder : bld.comp_paths) make_folder(folder);
    for (const std::string& s : bld.comp_files) comp_file(s);
    // Has to follow the compression loop: only then is it settled which histories no file has
    // claimed.
    write_removed_files();

    ouf.close();
    pack_directory(d, z);
    jer << "Built release " << t << ": " << bld.num_files_com << " files compressed of "
        << bld.num_files_rec << " met.\n";
}

// [SECTION] the run
void build_install()
{
    // An empty range to start with, so an unknown release type builds nothing and goes straight to
    // the closing alert.
    int first = 1, last = 0;
    switch (bld.release_type) {
        case build_net:
        case build_disc: first = last = 0; break;
        // The ranges are release numbers as BLD_release_name takes them: 0 for the main release, 1
        // to 7 for Earth, 8 and 9 for Mars, 10 for the Moon.
        case build_earth: first = 1, last = 7; break;
        case build_mars: first = 8, last = 9; break;
        case build_moon: first = last = 10; break;
        default: break;
    }
    for (int reg = first; reg <= last; ++reg) {
        // The number and name are set before the call, since sub_install derives the target folder
        // from sim_name.
        bld.reg = reg;
        bld.sim_name = BLD_release_name(reg);
        sub_install();
    }
    MACIBM_ALERT(0, "OK compression is done. Checklist if doing net:",
                 std::string("Copy the version string \"") + version_string + "\" and the version number " +
                     std::to_string(version_number) +
                     " from bk_string.h into serverlist.txt in the internet folder, and deliver that file to the "
                     "web site.",
                 "Upload the -NET uploads- folder stuff.",
                 "Extract directory.txt.zip to the next previous directory file for use next time.", t_alert);
}
