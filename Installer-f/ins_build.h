// ins_build: the release builder. It turns a source tree (the product folder
// with its top folders "All", "Macintosh", "Windows" and "Linux") into a
// release folder that a download server serves: one zip archive per shipped
// file, and the directory file "directory.txt.zip" that lists every file
// with its history, sizes and MD5. A network release carries each file's
// history forward from the previous release's directory file and lists the
// files it no longer ships with a "GONE" line.
// Owns: the builder's record bld (configuration and the state of one
// build). Split by concern: ins_build.cpp (the run, one release, the
// checklist), ins_build_walk.cpp (the source walk, the file filters, the
// platform keys, the scenery regions, the progress strip), ins_build_file.cpp
// (one file's archive and directory lines).
// Depends on: the directory reader and the release model (ins_directory,
// ins_release: sim_info), the file operations, listings, the mapped reader,
// zip writing, ouf_open and the stream ouf, the 2-D drawing calls, the alert
// channel. Does not: run inside the installer (nothing in its flow calls
// it; the command-line program tools/skyrova_build does), roll back a
// half-written release (every inconsistency is a fatal alert that leaves
// what was written).
// Threads: main thread only; it holds the thread for the whole run.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

// Release types: what a run builds, and the medium code of its new lines.
enum {
    build_net = 0,    // the network release, with history and removed-file lines
    build_disc = 1,   // the base disc release, no history
    build_earth = 2,  // the Earth scenery discs, regions 1 to 7
    build_mars = 3,   // the Mars scenery, regions 8 and 9
    build_moon = 4    // the Moon scenery, region 10
};

// The required folders and files of the checklist, in checking order.
enum {
    chk_all_fold, chk_apl_fold, chk_win_fold, chk_LIN_fold, chk_ins_fold, chk_wpn_fold, chk_afl_fold,
    chk_acf_fold, chk_res_fold, chk_out_fold, chk_cus_fold, chk_plug, chk_redt, chk_orbt, chk_men_file,
    chk_tex_file, chk_count
};

// Keys compared letter by letter after tolower: names that differ only in
// letter case are one key.
struct no_case_compare_string {
    bool operator()(const std::string& a, const std::string& b) const;
};

struct build_class {
    // ---- configuration (set before build_install) ----
    int release_type = 0;      // build_net .. build_moon (the build constant is_dvd)
    int install_type = 0;      // non-zero: red terrain and orbit textures are required
    std::string old_dir_path;  // previous release's unpacked directory file (type 0 only)
    std::string src_fold;      // source tree root, absolute, ending in '/'
    std::string dst_fold_base; // target volume root, absolute, ending in '/'
    int own_version = 0;       // number written on new lines; 0 means version_number

    // ---- found flags of the checklist: 0 until the walk meets the item ----
    int found[chk_count] = {};

    // ---- state of one build ----
    int reg = 0;                           // region number, 0 for a base release
    std::string sim_name;                  // release name of reg
    std::string dst_folder;                // the target base of this build
    std::string prev_dir;                  // folder of the last "DIR" line written; "---" at start
    int num_files_rec = 0;                 // files met by the walk
    int num_files_use = 0;                 // files selected for the release
    int num_files_com = 0;                 // files compressed
    std::vector<std::string> comp_files;   // selected source paths, walk order
    std::set<std::string> comp_paths;      // target folders to create, no final '/'
    std::map<std::string, int, no_case_compare_string> sim_info_index;  // platform key -> history of sim_info
};

extern build_class bld;

// The number the builder writes on its new lines: bld.own_version, or the
// program's version_number when that is 0. A previous directory that lists
// it already stops the build.
int BLD_own_version();
// The release name of region reg: 0 the version string, 1..10 the regions.
std::string BLD_release_name(int reg);
// The source path of a checklist item: src_fold + top folder + '/' + text.
std::string BLD_check_path(int item);
// Whether the checklist requires the item (the two terrain items only with
// install_type set).
bool BLD_check_required(int item);

// ---- the run (ins_build.cpp) ----
// Builds every release of bld.release_type, then shows the closing
// checklist alert.
void build_install();
// Builds the one release named by bld.reg and bld.sim_name under
// bld.dst_fold_base.
void sub_install();

// ---- the walk and the filters (ins_build_walk.cpp) ----
// Walks folder (a full path ending in '/') and everything below it: refuses
// bad names, sets the found flags, collects the selected files and their
// target folders.
void pref_level(const std::string& folder);
// Whether the file at the full source path belongs to the release. With a
// == 0 and b != 0 an empty (unmappable) file that is not a link is refused.
int is_good_file(std::string path, int a, int b);
// Replaces a release path by its platform key ("ALL_os/..." and so on).
void chop_platform(std::string& path, int platform);
// Whether the scenery tile named by the path's last component lies in the
// region.
int want_reg(int region, std::string path);
// The Earth region (1..7) of a tile at whole-degree latitude and longitude.
int BLD_earth_region(int lat, int lon);

// The progress strip: two lines at the bottom of the window, presented at
// once (only while the GL window exists), then one pending key: 'q' stops
// the build with a fatal alert.
void BLD_progress_strip(const std::string& line1, const std::string& line2);

// Where the strip takes one pending key from: the character typed, or 0
// when none is pending. Null: no keys are looked at.
typedef int (*BLD_key_source)();
void BLD_set_key_source(BLD_key_source source);

// ---- directory lines (ins_build.cpp) ----
// "DIR" line, preceded by an empty line, when folder differs from
// bld.prev_dir (which then becomes folder).
void BLD_write_folder_line(const std::string& folder);
// "FILE" line: the seven fields separated by single blanks, the sizes as
// whole kilobytes truncated toward zero.
void BLD_write_file_line(int medium, int platform, int version, float zip_kb, float size_kb, const std::string& sig,
                         const std::string& name);
// A count in plain decimal, as the strip shows it.
std::string BLD_decimal(int n);

// ---- one file (ins_build_file.cpp) ----
// Packs the selected source file s into its archive, measures it, takes its
// MD5 and writes its lines of the directory file (folder line, older
// versions, new version).
void comp_file(std::string s);
// The platform code of the file at source path s whose release path is r.
int BLD_platform_code(const std::string& s, const std::string& r);
