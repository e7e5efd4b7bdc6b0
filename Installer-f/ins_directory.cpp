// ins_directory: reading the directory file, comparing it with the
// destination folder, the progress panel, the newer-format alert and the
// unpacking of the directory archive.
#include "ins_directory.h"

#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <unordered_set>

#include "bk_alert.h"
#include "bk_globals.h"
#include "bk_thread.h"
#include "ins_globals.h"
#include "ins_leftovers.h"
#include "ins_release.h"
#include "ins_web.h"
#include "io_utils.h"
#include "io_zip.h"
#include "zmap.h"
#include "ztim.h"

// [SECTION] settings
static const int directory_versions[] = {840, 900, 0};
static const int lines_per_panel = 500;       // reading: one panel per this many file lines
static const int panels_while_comparing = 200;
static const int max_skips_logged = 100;      // refused records named in the log, then only counted
// NOTE: each panel is a whole frame presented, which a software renderer
// takes many milliseconds to draw; so panels keep the cadences above but
// come no closer together than this, and a long directory costs the same
// few panels per second whatever it holds.
static const uint64_t panel_interval_us = 100000;

static DIR_progress_draw g_progress_draw = nullptr;

double dir_kb_on_disk = 0;
size_t dir_longest_place = 0;

// [SECTION] byte classes
static inline bool is_blank(unsigned char c) { return c == ' ' || c == '\t'; }
static inline bool is_line_end(unsigned char c) { return c == 13 || c == 10 || c == 0; }
static inline bool is_stop(unsigned char c) { return is_blank(c) || is_line_end(c); }

// A cursor over the mapped bytes; every read is bounded by end.
struct dir_scan {
    const unsigned char* p;
    const unsigned char* end;

    void skip_blanks() { while (p < end && is_blank(*p)) ++p; }
    void skip_line_ends() { while (p < end && is_stop(*p)) ++p; }
    void skip_line() { while (p < end && !is_line_end(*p)) ++p; }
    bool keyword(const char* word, size_t n)
    {
        if (size_t(end - p) <= n || std::memcmp(p, word, n) != 0 ||
            !is_blank(p[n]))
            return false;
        p += n;
        return true;
    }
    std::string token()
    {
        skip_blanks();
        const unsigned char* start = p;
        while (p < end && !is_stop(*p)) ++p;
        return std::string(reinterpret_cast<const char*>(start), size_t(p - start));
    }
    std::string rest_of_line()
    {
        skip_blanks();
        const unsigned char* start = p;
        skip_line();
        return std::string(reinterpret_cast<const char*>(start), size_t(p - start));
    }
    // A number field: '-' then '+' may lead; every byte up to the next stop
    // counts as a digit, unchecked, wrapping at 32 bits as written files do.
    int number()
    {
        skip_blanks();
        bool negative = false;
        if (p < end && *p == '-') negative = true, ++p;
        if (p < end && *p == '+') negative = false, ++p;
        uint32_t v = 0;
        while (p < end && !is_stop(*p)) v = v * 10u + uint32_t(*p++ - '0');
        return int(negative ? 0u - v : v);
    }
};

static int clamp_int(int v, int low, int high) { return v < low ? low : (v > high ? high : v); }

// The time gate of one pass's panels: the first is always shown.
struct panel_gate {
    bool     shown = false;  // a panel of this pass was shown
    uint64_t last_us = 0;    // when, clock us
    bool due()
    {
        const uint64_t now = ztim_class::microsecs();
        if (shown && now - last_us < panel_interval_us) return false;
        shown = true;
        last_us = now;
        return true;
    }
};

// [SECTION] reading
// One reading pass: the current folder and the last stored full path.
struct dir_reader {
    dir_scan scan;
    const unsigned char* begin;
    std::string title;
    std::string folder;
    std::string last_path;
    int skipped = 0;  // records refused for their path
    panel_gate gate;
};

// Network releases leave these folders out; a line naming them is dropped.
static bool dropped_from_net_release(const std::string& name)
{
    return is_net && (name.find("900 red terrain") != std::string::npos ||
                      name.find("Earth Orbit Textures") != std::string::npos);
}

// Paces the reading panel. The count lives for the whole run, so a second
// reading continues the cadence where the first left it.
static void pace_reading(dir_reader& r, const std::string& name)
{
    static int file_lines = 0;
    if (file_lines % lines_per_panel == 0 && r.gate.due())
        dir_progress_bar(0, float(r.scan.p - r.begin), float(r.scan.end - r.begin), 0, r.title, name);
    ++file_lines;
}

static void read_file_line(dir_reader& r)
{
    file_version_struct v;
    v.medium = clamp_int(r.scan.number(), 0, medium_max);
    v.platform = clamp_int(r.scan.number(), 0, plat_max);
    v.version = r.scan.number();
    v.zip_kb = float(r.scan.number());
    v.size_kb = float(r.scan.number());
    v.sig_want = r.scan.token();
    const std::string name = r.scan.rest_of_line();
    v.path = r.folder + name;
    if (v.path.size() <= rel_path_limit)
        dir_longest_place = std::max(dir_longest_place, REL_relative_path(v.path).size());

    if (const char* problem = REL_path_problem(v.path)) {
        // A hostile file could hold millions of such lines: the log names
        // the first ones and then gives the count.
        if (++r.skipped <= max_skips_logged)
            jer << "Directory file: skipping the record \"" << v.path << "\": " << problem << ".\n";
        return;
    }
    if (dropped_from_net_release(name)) {
        pace_reading(r, name);
        return;
    }
    if (v.path != r.last_path || sim_info.empty()) {
        sim_info.emplace_back();
        r.last_path = v.path;
    }
    sim_info.back().versions.push_back(std::move(v));
    pace_reading(r, name);
}

static void read_records(dir_reader& r)
{
    dir_scan& s = r.scan;
    s.skip_line_ends();
    while (s.p < s.end) {
        if (s.keyword("DIR", 3)) {
            r.folder = s.rest_of_line();
        } else if (s.keyword("FILE", 4)) {
            read_file_line(r);
        } else {
            s.skip_line();
        }
        s.skip_line_ends();
    }
}

// [SECTION] comparison
// Which names one folder of the destination holds, listed once per folder:
// a file that is not there is then known without a search. NOTE: the path
// search that finds a name in another letter case lists every folder on the
// way each time a path is missing, so a fresh destination cost a listing of
// its parent folders per listed file.
struct folder_names {
    std::string folder;                    // the folder as the directory names it, ending in '/'
    bool exists = false;                   // it could be listed
    std::unordered_set<std::string> names; // its entries, in lower case when case is ignored
};

static std::string name_key(const char* name)
{
    std::string key = name;
    if (g_case_sensitive)
        for (char& c : key) c = char(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

static void list_folder(folder_names& f, const std::string& folder)
{
    f.folder = folder;
    f.exists = false;
    f.names.clear();
    char buf[io_path_buf_size];
    if (!zmap_full_path(folder.substr(0, folder.size() - 1), buf)) return;
    DIR* dir = opendir(buf);
    if (!dir) return;
    f.exists = true;
    while (const dirent* entry = readdir(dir)) f.names.insert(name_key(entry->d_name));
    closedir(dir);
}

// False when the file is certainly missing; true when an entry of that name
// (in any letter case, when case is ignored) is there to be read.
static bool may_exist(folder_names& f, const std::string& local)
{
    const size_t slash = local.rfind('/');
    if (slash == std::string::npos || slash == 0) return true;
    const std::string folder = local.substr(0, slash + 1);
    if (folder != f.folder) list_folder(f, folder);
    return f.exists && f.names.count(name_key(local.c_str() + slash + 1)) > 0;
}

// A file to fetch counts at least one kilobyte: sizes are written truncated
// to whole kilobytes, and a release of small changes must not read as
// nothing to do.
static double counted_kb(float kb) { return double(REL_counted_kb(kb)); }

// The block size of the volume that holds the destination (or its nearest
// existing folder), bytes.
static double destination_block_bytes()
{
    std::string probe = dest_dir_path;
    while (!probe.empty()) {
        struct statvfs vs;
        if (statvfs((app_path + probe).c_str(), &vs) == 0) {
            const unsigned long b = vs.f_frsize ? vs.f_frsize : vs.f_bsize;
            return b >= 512 ? double(b) : 4096.0;
        }
        const size_t slash = probe.find_last_of('/', probe.size() > 1 ? probe.size() - 2 : 0);
        if (slash == std::string::npos) break;
        probe = probe.substr(0, slash + 1);
    }
    return 4096.0;
}

// A file of the listed size as it takes the disk: whole blocks.
static double on_disk_kb(float kb, double block)
{
    return std::ceil(counted_kb(kb) * 1000.0 / block) * block / 1000.0;
}

// What the main thread does for each current version before it is hashed:
// a killed run's temporaries are no user's files, so they go before
// anything counts the folder's contents; then whether the file is there.
struct compare_walk {
    std::set<std::string> cleaned;  // folders cleaned of leftovers
    folder_names listed;            // the folder listed last
    bool may_exist(const std::string& local)
    {
        const std::string folder = local.substr(0, local.rfind('/') + 1);
        if (cleaned.insert(folder).second) LEFT_clean_folder(folder);
        return ::may_exist(listed, local);
    }
};

// The local copy's MD5 of every current version, one after another, with a
// panel at the comparison's cadence.
static void hash_in_turn(const std::string& title)
{
    const size_t n = sim_info.size();
    const size_t step = n / panels_while_comparing > 0 ? n / panels_while_comparing : 1;
    panel_gate gate;
    compare_walk walk;
    for (size_t i = 0; i < n; ++i) {
        file_version_struct& v = sim_info[i].versions.back();
        const std::string local = REL_local_path(v.path);
        const bool there = walk.may_exist(local);
        if (i % step == 0 && gate.due()) dir_progress_bar(0, float(i), float(n), 1, title, local);
        v.sig_have = sig_none;
        if (there) calc_file_md5(local, v.sig_have);
    }
}

// One worker's share of the hashing: the present files [begin, end) of the
// list, in order. Each call writes only its own versions' sig_have.
struct hash_share {
    const std::vector<size_t>* present = nullptr;  // indexes into sim_info of the files that exist
    size_t begin = 0, end = 0;                     // this share of present
    std::atomic<size_t>* hashed = nullptr;         // files hashed by all shares
    THREAD_call* call = nullptr;
};

static void* hash_share_on_worker(void* arg)
{
    hash_share* h = static_cast<hash_share*>(arg);
    for (size_t j = h->begin; j < h->end; ++j) {
        file_version_struct& v = sim_info[(*h->present)[j]].versions.back();
        calc_file_md5(REL_local_path(v.path), v.sig_have);
        ++*h->hashed;
    }
    return nullptr;
}

// The same on the workers: the main thread cleans and lists each folder,
// shares the files that are there out, and keeps the panel going.
static void hash_on_workers(const std::string& title, int workers)
{
    const size_t n = sim_info.size();
    std::vector<size_t> present;
    compare_walk walk;
    for (size_t i = 0; i < n; ++i) {
        file_version_struct& v = sim_info[i].versions.back();
        v.sig_have = sig_none;
        if (walk.may_exist(REL_local_path(v.path))) present.push_back(i);
    }
    std::atomic<size_t> hashed{0};
    std::vector<hash_share> shares(size_t(std::max(1, std::min(workers, 8))));
    for (size_t s = 0; s < shares.size(); ++s) {
        shares[s] = {&present, present.size() * s / shares.size(), present.size() * (s + 1) / shares.size(),
                     &hashed, nullptr};
        shares[s].call = THREAD_run_async(hash_share_on_worker, &shares[s]);
    }
    panel_gate gate;
    for (hash_share& h : shares) {
        while (!THREAD_is_done(h.call, 20)) {
            const size_t k = std::min(hashed.load(), present.size() - 1);
            if (!present.empty() && gate.due())
                dir_progress_bar(0, float(present[k]), float(n), 1, title,
                                 REL_local_path(sim_info[present[k]].versions.back().path));
        }
        THREAD_cleanup(h.call);
    }
}

static void compare_with_destination(const std::string& title)
{
    // NOTE: workers pay off only for many files; a short list is hashed
    // here, with its panels at their usual cadence.
    const int workers = THREAD_worker_count();
    if (workers > 0 && sim_info.size() >= 64) hash_on_workers(title, workers);
    else hash_in_turn(title);
    const double block = destination_block_bytes();
    double to_fetch = 0, to_install = 0, on_disk = 0;
    for (size_t i = 0; i < sim_info.size(); ++i) {
        file_version_struct& v = sim_info[i].versions.back();
        v.up_to_date = v.sig_want == v.sig_have;
        if (v.sig_want == sig_gone || v.up_to_date ||
            !want_this_f(int(i), int(sim_info[i].versions.size() - 1), v.medium))
            continue;
        to_fetch += counted_kb(v.zip_kb);
        to_install += counted_kb(v.size_kb);
        on_disk += on_disk_kb(v.size_kb, block);
        if (v.platform == plat_mac || v.platform == plat_windows || v.platform == plat_linux)
            this_install_has_exes = 1;
    }
    stg.kb_to_fetch = to_fetch;
    stg.kb_to_install = to_install;
    dir_kb_on_disk = on_disk;
}

int read_directory(const std::string& path, std::string title)
{
    deleted_files.clear();
    stg.kb_to_fetch = 0;
    stg.kb_to_install = 0;
    dir_kb_on_disk = 0;
    dir_longest_place = 0;
    sim_info.clear();

    zmap_class map(path);
    if (!map.begin) {
        // NOTE: the file comes from a download; a missing or empty one is a
        // failed release, not a reason to end the program.
        jer << "Directory file missing or empty: " << path << "\n";
        MACIBM_ALERT(0, "I tried to read a directory file that does not exist!", "The file is:", path, "",
                     t_alert);
        return 2;
    }
    if (map.check_file(hdr_text, directory_versions, "INSTALLER", nullptr) == 0) {
        if (is_net) new_format(path);
        return 2;
    }
    dir_reader r{{map.cursor, map.end}, map.begin, title, std::string(), std::string(), 0, panel_gate()};
    read_records(r);
    if (r.skipped > 0) jer << "Directory file: " << r.skipped << " records skipped for their paths.\n";
    compare_with_destination(title);
    jer << "Directory file read: " << sim_info.size() << " files; to download " << std::llround(stg.kb_to_fetch)
        << " KB, to install " << std::llround(stg.kb_to_install) << " KB.\n";
    return 3;
}

// [SECTION] progress panel
dir_progress_panel DIR_panel_layout(float low, float value, float high, int mode, const std::string& title,
                                    const std::string& detail)
{
    dir_progress_panel panel;
    panel.mode_text = mode == 0 ? "Currently SCANNING the directory text file."
                                : (mode == 1 ? "Currently EXAMINING the hard disk." : "");
    panel.title = title;
    panel.detail = detail;
    if (low == high) {
        panel.fraction = 0.52f;
    } else {
        float f = 0.04f + (0.96f / (high - low)) * (value - low);
        panel.fraction = f < 0.04f ? 0.04f : (f > 1.0f ? 1.0f : f);
    }
    panel.x0 = (float(mnw.window_w) - 512.0f) * 0.5f;
    panel.y0 = (float(mnw.window_h) - 138.0f) * 0.5f;
    panel.bar_left = panel.x0 + 30.0f;
    panel.bar_right = panel.x0 + 512.0f - 30.0f;
    panel.fill_end = panel.bar_left + panel.fraction * (panel.bar_right - panel.bar_left);
    return panel;
}

void dir_progress_bar(float low, float value, float high, int mode, std::string title, std::string detail)
{
    if (!g_progress_draw) return;
    g_progress_draw(DIR_panel_layout(low, value, high, mode, title, detail));
}

void DIR_set_progress_draw(DIR_progress_draw draw) { g_progress_draw = draw; }

// [SECTION] newer format
void new_format(std::string path)
{
    MACIBM_ALERT(0,
                 "OK I am checking the Corvane servers and I am finding file formats that are newer than I can "
                 "understand!",
                 "In other words, you need to get a new installer!",
                 "No problem... grab it at the download section of " + web.site_name + ".", path, t_alert);
    WEB_open_page(web.download_page);
    stg.phase = 2;
    app_done = 1;
}

// [SECTION] directory archive
// Removes a folder and everything in it, never following a link.
static int remove_entry(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

static void remove_tree(const std::string& folder)
{
    struct stat st;
    if (lstat(folder.c_str(), &st) != 0) return;
    if (!S_ISDIR(st.st_mode)) {
        remove(folder.c_str());
        return;
    }
    nftw(folder.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

int DIR_unpack_archive(const std::string& zip_path, const std::string& folder)
{
    // The archive is unpacked, with the zip reader's containment, into a
    // folder of its own; only the directory file is taken from there.
    const std::string scratch = folder + "directory_unpack/";
    remove_tree(app_path + scratch.substr(0, scratch.size() - 1));
    int rc = make_folder(app_path + scratch);
    if (rc != 0) return rc;
    rc = zip_to_file(zip_path, scratch, nullptr, 0);
    struct stat st;
    const std::string unpacked = app_path + scratch + dir_file_name;
    if (lstat(unpacked.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        // Entries the archive holds besides the directory file are ignored,
        // and so is a failure to unpack one of them.
        if (rc != 0) jer << "Directory archive " << zip_path << ": an entry besides " << dir_file_name
                         << " failed (" << rc << "); it is ignored.\n";
        rc = rename_file(app_path, scratch + dir_file_name, folder + dir_file_name);
    } else if (rc == 0) {
        jer << "Directory archive " << zip_path << " holds no " << dir_file_name << ".\n";
        rc = ENOENT;
    }
    remove_tree(app_path + scratch.substr(0, scratch.size() - 1));
    return rc;
}
