// ins_build_walk: the builder's walk of the source tree with its name
// checks, the file filters that decide what a release ships, the platform
// keys that match a file with its history, the regions of scenery tiles,
// and the progress strip.
#include <string>
#include <vector>

#include "UTL_convert.h"
#include "bk_alert.h"
#include "bk_globals.h"
#include "ins_build.h"
#include "io_listing.h"
#include "io_utils.h"
#include "oglp.h"
#include "zmap.h"

// [SECTION] settings
static const int files_per_strip = 500;  // the walk shows the strip once per this many files

// Folders allowed directly inside "All".
static const char* const all_folders[] = {"Aircraft/", "Airfoils/", "Instructions/", "Output/",
                                          "install_pfc Aircraft/", "Resources/", "Weapons/", "Custom Scenery/"};

// Paths that never ship: contained anywhere, or at the end.
static const char* const skip_anywhere[] = {"Thumbs.db", "work.", "._", ".DS_Store", ".sandboxinfo", ".xSYM",
                                            "serverlist.txt", "Skyrova Pilot.txt", ".dsf.txt"};
static const char* const skip_at_end[] = {".ovw", ".ac", ".prf", ".fms", ".sit", ".mov", ".bak"};

static BLD_key_source g_key_source = nullptr;

// [SECTION] helpers
static bool contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

static bool ends_with(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

static bool is_blank(char c) { return c == ' ' || c == '\t'; }

static std::string all_path(const char* text) { return bld.src_fold + "All/" + text; }


// [SECTION] name checks
// The directory file keeps a name from after the blanks that follow the
// signature to the line end: a name that starts with a blank would lose it,
// and a CR or LF would end the record inside the name.
static void check_record_safe(const std::string& name, const std::string& p)
{
    if (!name.empty() && is_blank(name[0]))
        MACIBM_ALERT(0, "YOU IDIOT!", "You tried to include a file or directory with a space at the start!", "",
                     p, t_exit);
    if (name.find_first_of("\r\n") != std::string::npos)
        MACIBM_ALERT(0, "YOU IDIOT!", "You tried to include a file or directory with a line break in its name!",
                     "", p, t_exit);
}

static void check_name(const std::string& name, const std::string& p)
{
    if (!name.empty() && is_blank(name.back()))
        MACIBM_ALERT(0, "YOU IDIOT!", "You tried to include a file or directory with a space at the end!", "", p,
                     t_exit);
    check_record_safe(name, p);
    if (contains(p, ":")) MACIBM_ALERT(0, "YOU IDIOT!", "found a  : in the path!", p, "", t_exit);
    if (contains(p, "\\")) MACIBM_ALERT(0, "YOU IDIOT!", "found a \\ in the path!", p, "", t_exit);
}

// [SECTION] the walk
static void walk_folder(const std::string& folder, const std::string& name, const std::string& p)
{
    for (int item = 0; item < chk_count; ++item)
        if (item != chk_men_file && item != chk_tex_file && p == BLD_check_path(item)) bld.found[item] = 1;
    if (folder == BLD_check_path(chk_all_fold)) {
        bool allowed = false;
        for (const char* ok : all_folders) allowed = allowed || name + "/" == ok;
        if (!allowed) MACIBM_ALERT(0, "What the hell is THIS doing in here!?!?!?", name, p, name + "/", t_exit);
    }
    pref_level(folder + name + "/");
}

// Every folder from the release folder down to the archive's own.
static void add_target_folders(const std::string& s)
{
    std::string t = bld.dst_folder + bld.sim_name + "/" + s.substr(bld.src_fold.size());
    for (size_t slash = t.rfind('/'); slash != std::string::npos; slash = t.rfind('/')) {
        t.erase(slash);
        if (!t.empty() && t.size() >= bld.dst_fold_base.size()) bld.comp_paths.insert(t);
    }
}

static void walk_file(const std::string& folder, const std::string& name, const std::string& p)
{
    if (p == BLD_check_path(chk_men_file)) bld.found[chk_men_file] = 1;
    if (p == BLD_check_path(chk_tex_file)) bld.found[chk_tex_file] = 1;
    if (contains(p, "copy")) MACIBM_ALERT(0, "YOU IDIOT!", "found a copy file!", p, "", t_exit);
    if (contains(p, ".cpp")) MACIBM_ALERT(0, "YOU IDIOT!", "found a .cpp file!", p, "", t_exit);
    if (contains(p, ".CPP")) MACIBM_ALERT(0, "YOU IDIOT!", "found a .CPP file!", p, "", t_exit);
    if (p.substr(0, p.rfind('/') + 1) == BLD_check_path(chk_all_fold))
        MACIBM_ALERT(0, "YOU IDIOT!", "I FOUND A FILE INSIDE THE 'ALL' FOLDER! WE SHOULD ONLY HAVE FOLDERS THERE!", p,
                     "", t_exit);
    ++bld.num_files_rec;
    const std::string s = folder + name;
    if (is_good_file(s, 0, 1)) {
        ++bld.num_files_use;
        bld.comp_files.push_back(s);
        add_target_folders(s);
    }
    if (bld.num_files_rec % files_per_strip == 0)
        BLD_progress_strip("reg: " + BLD_decimal(bld.reg) + ": total files recursed: " + BLD_decimal(bld.num_files_rec) +
                               ". will compress: " + BLD_decimal(bld.num_files_use) + ".",
                           s);
}

void pref_level(const std::string& folder)
{
    std::vector<std::string> names;
    std::vector<int> codes;
    opensave_getitems(folder, file_type_any, names, codes);
    for (size_t i = 0; i < names.size(); ++i) {
        const bool is_folder = codes[i] == file_type_folder;
        const std::string p = app_path + folder + names[i] + (is_folder ? "/" : "");
        check_name(names[i], p);
        if (is_folder)
            walk_folder(folder, names[i], p);
        else
            walk_file(folder, names[i], p);
    }
}

// [SECTION] filters
static bool skipped_by_name(const std::string& path)
{
    for (const char* text : skip_anywhere)
        if (contains(path, text)) return true;
    for (const char* text : skip_at_end)
        if (ends_with(path, text)) return true;
    return contains(path, all_path("install_pfc Aircraft/"));
}

static bool selected_by_type(const std::string& path)
{
    const bool earth = contains(path, all_path("Custom Scenery/-global overlays-")) ||
                       contains(path, all_path("Custom Scenery/-global terrain-"));
    const bool mars = contains(path, all_path("Custom Scenery/DSF 900 Mars World-Wide"));
    const bool moon = contains(path, all_path("Custom Scenery/DSF 900 Moon World-Wide"));
    const bool redt = contains(path, BLD_check_path(chk_redt));
    const bool orbt = contains(path, BLD_check_path(chk_orbt));
    switch (bld.release_type) {
        case build_net: return !earth && !mars && !moon && !redt && !orbt;
        case build_disc: return !earth && !mars && !moon;
        case build_earth: return earth && want_reg(bld.reg, path);
        case build_mars: return mars && want_reg(bld.reg, path);
        case build_moon: return moon && want_reg(bld.reg, path);
        default: break;
    }
    MACIBM_ALERT(0, "I can not tell what type of install this is!", "", "", "", t_exit);
    return false;
}

int is_good_file(std::string path, int a, int b)
{
    if (a == 0 && b != 0 && !is_sim_link(path.c_str(), nullptr)) {
        zmap_class map(path);
        if (!map.begin) return 0;
    }
    if (skipped_by_name(path)) return 0;
    return selected_by_type(path);
}

// [SECTION] platform keys
void chop_platform(std::string& path, int platform)
{
    const size_t slash = path.find('/');
    if (slash == std::string::npos) {
        MACIBM_ALERT(0, "Could not find the dir char!", path, "", "", t_exit);
        return;
    }
    static const char* const prefixes[] = {"ALL_os", "APL_os", "IBM_os", "LIN_os"};
    path.erase(0, slash);
    if (platform >= 0 && platform <= 3) path.insert(0, prefixes[platform]);
}

// [SECTION] scenery regions
int BLD_earth_region(int lat, int lon)
{
    if (lon <= -20) return lat <= 20 ? 1 : (lat <= 48 ? 2 : 3);
    if (lon <= 58) return lat <= 24 ? 4 : 5;
    if (lon <= 102) return 6;
    if (lat <= 20) return lon > 154 ? 1 : 7;
    if (lat <= 48) return lon > 154 ? 2 : 7;
    return lon > 139 ? 3 : 7;
}

// Mars is cut at the prime meridian: West Mars (8) takes the tiles west of
// it, East Mars (9) the others; the Moon (10) is one release of every tile.
static int tile_region(int region, int lat, int lon)
{
    if (region == 8 || region == 9) return lon < 0 ? 8 : 9;
    if (region == 10) return 10;
    return BLD_earth_region(lat, lon);
}

int want_reg(int region, std::string path)
{
    if (!path.empty() && path.back() == '/') path.pop_back();
    const std::string name = path.substr(path.rfind('/') + 1);
    // A name too short for a latitude names no tile.
    if (name.size() < 3) return 0;
    const int lat = str_to_int(name.substr(0, 3));
    if (lat < -90 || lat > 90) MACIBM_ALERT(0, "Out of range lat!", path, name, "", t_exit);
    const int lon = str_to_int(name.substr(3, 4));
    if (lon < -180 || lon > 180) MACIBM_ALERT(0, "Out of range lon!", path, name, "", t_exit);
    if (region == 0) return 0;
    return tile_region(region, lat, lon) == region;
}

// [SECTION] progress strip
void BLD_set_key_source(BLD_key_source source) { g_key_source = source; }

void BLD_progress_strip(const std::string& line1, const std::string& line2)
{
    if (ogl_inited) {
        OGL_fillrect(0, 1, 0, 0, 1024, 30);
        OGL_string(12, 10, 17, line1, 9999, charset_UI_diff_space, 0);
        OGL_string(12, 10, 7, line2, 9999, charset_UI_diff_space, 0);
        OGL_sbuff();
    }
    // One pending key: the operator's way to stop a build.
    if (g_key_source && g_key_source() == 'q') MACIBM_ALERT(0, "You hit Q dumbass!", "", "", "", t_exit);
}
