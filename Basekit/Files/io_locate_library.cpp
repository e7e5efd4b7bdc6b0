// io_locate_library: one package's "library.txt": the header, the EXPORT
// forms that publish the package's files under virtual paths, and the
// regions (REGION_DEFINE, REGION_RECT, REGION_BITMAP, REGION) that limit
// them to tiles. Every problem is reported through DSF_NonFatalError and the
// scan goes on; a line never makes the reader stop or read out of bounds.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <set>

#include "bk_alert.h"
#include "bk_globals.h"
#include "bk_memory.h"
#include "io_locate.h"
#include "io_locate_internal.h"
#include "io_utils.h"
#include "io_map.h"

// [SECTION] types
// The state of one library file being read.
struct library_reader {
    io_map_class  map;
    int         package = 0;
    std::string folder;                  // the package folder, ending in '/'
    std::string file;                    // folder + "library.txt", named in reports
    lib_region* current = nullptr;       // the region new entries get; null: everywhere
    lib_region* defining = nullptr;      // the region REGION_RECT and REGION_BITMAP change
    std::vector<lib_region*> made;       // regions this file defined
    std::set<lib_region*> used;          // ... of which entries point to these
};

typedef void (*keyword_proc)(library_reader& r);

// [SECTION] internal helpers
static inline bool is_blank(unsigned char c) { return c == ' ' || c == '\t'; }
static inline bool is_line_end(unsigned char c) { return c == 13 || c == 10 || c == 0; }

static void skip_blanks(io_map_class& m)
{
    while (m.cursor < m.end && is_blank(*m.cursor)) ++m.cursor;
}

// A keyword stands at the cursor when its characters are followed by a
// blank (so never as the file's last bytes).
static bool keyword_at(const io_map_class& m, const char* word, size_t length)
{
    if (size_t(m.end - m.cursor) <= length) return false;
    return std::memcmp(m.cursor, word, length) == 0 && is_blank(m.cursor[length]);
}

// Library paths may use the other systems' separators.
static std::string normalised(std::string path)
{
    for (char& c : path)
        if (c == '\\' || c == ':') c = '/';
    return path;
}

// Arguments are kept up to this length; the rest of a longer one is passed
// over, so an endless line costs no memory (a longer path is refused).
static const size_t max_argument = 4096;

static std::string kept(const unsigned char* start, const unsigned char* stop)
{
    const size_t length = std::min(size_t(stop - start), max_argument);
    return std::string(reinterpret_cast<const char*>(start), length);
}

// A token as written in the file.
static std::string raw_token(io_map_class& m)
{
    skip_blanks(m);
    const unsigned char* start = m.cursor;
    m.TXT_str_scan_space(nullptr);
    return kept(start, m.cursor);
}

static std::string token(io_map_class& m) { return normalised(raw_token(m)); }

static std::string rest_of_line(io_map_class& m)
{
    skip_blanks(m);
    const unsigned char* start = m.cursor;
    while (m.cursor < m.end && !is_line_end(*m.cursor)) ++m.cursor;
    std::string line = normalised(kept(start, m.cursor));
    m.TXT_str_scan_eoln(nullptr);  // over the line ends and blanks that follow
    return line;
}

// Digits are taken without a check, as the files have always been read;
// arithmetic wraps at 32 bits.
static int integer(io_map_class& m)
{
    skip_blanks(m);
    if (m.cursor >= m.end) return 0;
    bool negative = false;
    if (*m.cursor == '-') negative = true, ++m.cursor;
    if (m.cursor < m.end && *m.cursor == '+') negative = false, ++m.cursor;
    uint32_t value = 0;
    while (m.cursor < m.end && !is_blank(*m.cursor) && !is_line_end(*m.cursor))
        value = value * 10u + uint32_t(*m.cursor++ - '0');
    return int32_t(negative ? 0u - value : value);
}

// The file at folder + path, when it stays inside the package; else the
// reason it does not, for the report.
static const char* outside_reason(const library_reader& r, const std::string& path)
{
    const std::string full = r.folder + path;
    if (path[0] == '/') return "is an absolute path";
    if (app_path.size() + full.size() > size_t(io_path_buf_size - 1)) return "is too long";
    if (!dsf_path_stays_inside(r.folder, full)) return "leads outside its scenery package";
    if (!dsf_link_stays_inside(r.folder, full)) return "is a link leading outside its scenery package";
    return nullptr;
}

// [SECTION] EXPORT forms
static void export_entry(library_reader& r, uint32_t weight_flags, const std::string& virtual_path,
                         const std::string& real_path)
{
    if (virtual_path.size() >= max_argument) {
        DSF_NonFatalError(r.file.c_str(), "Library error: a virtual path of more than %d characters.  Ignoring.",
                          int(max_argument - 1));
        return;
    }
    if (virtual_path.empty() || real_path.empty()) {
        DSF_NonFatalError(r.file.c_str(), "Library error: an EXPORT line for '%s' has no file path.  Ignoring.",
                          virtual_path.c_str());
        return;
    }
    if (const char* reason = outside_reason(r, real_path)) {
        DSF_NonFatalError(r.file.c_str(), "Library error: the file %.500s for %.500s %s.  Ignoring.", real_path.c_str(),
                          virtual_path.c_str(), reason);
        return;
    }
    // Limited to a region that could not be made: registering it for
    // everywhere would put it on every tile of the Earth.
    if (r.current && r.current->unmade) return;
    lib_entry* entry = new lib_entry;
    entry->region = r.current;
    entry->package = r.package;
    entry->weight_flags = weight_flags;
    entry->real_path = real_path;
    if (r.current) r.used.insert(r.current);
    DSF_RegisterEntry(virtual_path, entry);
}

static void export_with(library_reader& r, uint32_t flag)
{
    const std::string virtual_path = token(r.map);
    const std::string real_path = rest_of_line(r.map);
    export_entry(r, flag | 1u, virtual_path, real_path);
}

static void kw_export(library_reader& r) { export_with(r, lib_export_bit); }
static void kw_export_extend(library_reader& r) { export_with(r, 0); }
static void kw_export_exclude(library_reader& r) { export_with(r, lib_exclude_bit); }
static void kw_export_backup(library_reader& r) { export_with(r, lib_backup_bit); }

static void kw_export_ratio(library_reader& r)
{
    const uint32_t ratio = uint32_t(integer(r.map));
    const std::string virtual_path = token(r.map);
    const std::string real_path = rest_of_line(r.map);
    if (ratio > lib_weight_mask)
        DSF_NonFatalError(r.file.c_str(), "Library error: you cannot have a ratio of more than 2^24 lib items for %s -> %s.",
                          real_path.c_str(), virtual_path.c_str());
    export_entry(r, (ratio & lib_weight_mask) | lib_export_bit, virtual_path, real_path);
}

// [SECTION] regions
static void set_tile(lib_region* region, int i, bool in)
{
    const uint8_t bit = uint8_t(1u << (i % 8));
    region->map[i / 8] = in ? uint8_t(region->map[i / 8] | bit) : uint8_t(region->map[i / 8] & ~bit);
}

static void paint(lib_region* region, const lib_rect& rect)
{
    for (int x = rect.west; x <= rect.east; ++x)
        for (int y = rect.south; y <= rect.north; ++y) set_tile(region, x * 180 + y, true);
}

// Gives the region its map (its rectangles painted in). When the scenery
// has no room for another, the region is left unmade: it holds no tile and
// gets no entries. The first such report of a scan alerts the user; the
// rest go to the log, however many packages they come from.
static bool with_map(library_reader& r, lib_region* region)
{
    if (region->map) return true;
    if (dsf_give_region_map(region)) {
        for (const lib_rect& rect : region->rects) paint(region, rect);
        region->rects.clear();
        return true;
    }
    region->unmade = true;
    region->rects.clear();
    static const char refused[] = "Region %s needs a map of its tiles but the scenery has %d already.  Entries "
                                  "limited to it are ignored.";
    if (dsf_first_map_refusal())
        DSF_NonFatalError(r.file.c_str(), refused, region->name.c_str(), dsf_max_region_maps);
    else
        dsf_log_error(r.file.c_str(), refused, region->name.c_str(), dsf_max_region_maps);
    return false;
}

static void kw_region(library_reader& r)
{
    const std::string name = token(r.map);
    auto found = dsf_regions.find(name);
    if (found == dsf_regions.end()) {
        DSF_NonFatalError(r.file.c_str(), "REGION %s - region unknown.  Ingoring", name.c_str());
        return;
    }
    r.current = found->second;
}

static void kw_region_define(library_reader& r)
{
    const std::string name = token(r.map);
    r.defining = nullptr;
    if (dsf_regions.count(name)) {
        DSF_NonFatalError(r.file.c_str(), "REGION_DEFINE %s - region already defined.  Ignoring.", name.c_str());
        return;
    }
    lib_region* region = dsf_new_region(name);
    r.made.push_back(region);
    dsf_regions[name] = region;
    r.defining = region;
}

static void kw_region_rect(library_reader& r)
{
    if (!r.defining) {
        DSF_NonFatalError(r.file.c_str(), "REGION_RECT command used but no region has been defined.");
        return;
    }
    // Tile columns and rows from the south-west corner of the Earth; east
    // and north name the last tile included.
    const int w = int(uint32_t(integer(r.map)) + 180u);
    const int s = int(uint32_t(integer(r.map)) + 90u);
    const int e = int(uint32_t(integer(r.map)) + 180u);
    const int n = int(uint32_t(integer(r.map)) + 90u);
    if (w < 0 || s < 0 || e > 359 || n > 179 || s > n || w > e) {
        DSF_NonFatalError(r.file.c_str(), "The boundaries to a REGION_RECT command are out of range: %d,%d->%d,%d", w,
                          s, e, n);
        return;
    }
    lib_region* region = r.defining;
    const lib_rect rect = {int16_t(w), int16_t(s), int16_t(e), int16_t(n)};
    if (region->unmade) return;
    if (!region->map && region->rects.size() < size_t(dsf_max_region_rects)) {
        region->rects.push_back(rect);
        return;
    }
    if (with_map(r, region)) paint(region, rect);
}

static MACIBM_hook<DSF_bitmap_loader> g_bitmap_loader("region bitmap loader");

void DSF_set_bitmap_loader(DSF_bitmap_loader loader) { g_bitmap_loader.set(loader); }

static int load_bitmap(const std::string& path, unsigned char*& pixels, int* dx, int* dy, size_t* stride)
{
    DSF_bitmap_loader loader = g_bitmap_loader.get();
    return loader ? loader(path, pixels, dx, dy, stride) : 0;
}

static void set_from_bitmap(lib_region* region, const unsigned char* pixels, size_t stride)
{
    // Rows are stored bottom row first: row 0 is latitude -90.
    for (int row = 0; row < 180; ++row)
        for (int col = 0; col < 360; ++col)
            set_tile(region, col * 180 + row, pixels[size_t(row) * stride + size_t(col)] != 0);
}

static void kw_region_bitmap(library_reader& r)
{
    const std::string written = raw_token(r.map);
    const std::string name = normalised(written);
    if (!r.defining) {
        DSF_NonFatalError(r.file.c_str(), "REGION_BITMAP used with no region defined.  REGION_BITMAP will be ignored.");
        return;
    }
    if (r.defining->unmade) return;
    if (const char* reason = outside_reason(r, name)) {
        DSF_NonFatalError(r.file.c_str(), "REGION_BITMAP bitmap %.500s %s - will skip.", written.c_str(), reason);
        return;
    }
    unsigned char* pixels = nullptr;
    int dx = 0, dy = 0;
    size_t stride = 0;
    if (!load_bitmap(r.folder + name, pixels, &dx, &dy, &stride)) {
        DSF_NonFatalError(r.file.c_str(), "Unable to load bitmap file '%s' for REGION_BITMAP command - will skip.",
                          written.c_str());
        return;
    }
    if (dx != 360 || dy != 180) {
        DSF_NonFatalError(r.file.c_str(), "REGION_BITMAP with bitmap %s has a size of %d, %d but need sa size of 360x180.",
                          written.c_str(), dx, dy);
    } else if (with_map(r, r.defining)) {
        set_from_bitmap(r.defining, pixels, stride);
    }
    nedfree(pixels);
}

// [SECTION] body
static const struct {
    const char*  word;
    keyword_proc proc;
} keywords[] = {
    {"EXPORT", kw_export},
    {"EXPORT_EXTEND", kw_export_extend},
    {"EXPORT_EXCLUDE", kw_export_exclude},
    {"EXPORT_BACKUP", kw_export_backup},
    {"EXPORT_RATIO", kw_export_ratio},
    {"REGION", kw_region},
    {"REGION_DEFINE", kw_region_define},
    {"REGION_RECT", kw_region_rect},
    {"REGION_BITMAP", kw_region_bitmap},
};

// One step: a keyword and its arguments, or the rest of an unknown line.
// Every step moves the cursor forward or ends at the end of the file.
static void scan_step(library_reader& r)
{
    io_map_class& m = r.map;
    skip_blanks(m);
    for (const auto& k : keywords) {
        const size_t length = std::strlen(k.word);
        if (!keyword_at(m, k.word, length)) continue;
        m.cursor += length;
        k.proc(r);
        return;
    }
    m.TXT_str_scan_eoln(nullptr);
}

// Regions no entry points to are released, so that packages defining
// regions they never use do not run the scan into its map limit.
static void release_unused_regions(library_reader& r)
{
    std::set<lib_region*> unused;
    for (lib_region* region : r.made)
        if (!r.used.count(region)) unused.insert(region);
    if (unused.empty()) return;
    for (auto it = dsf_regions.begin(); it != dsf_regions.end();)
        it = unused.count(it->second) ? dsf_regions.erase(it) : std::next(it);
    for (lib_region* region : unused) dsf_release_region(region);
}

// [SECTION] library file
// The library file's name in the package folder, any letter case. The
// folder's own name is exact (it was listed): looking only inside it keeps
// a scan of thousands of packages from searching their parent folder for
// every package that has no library.
static bool library_name(const std::string& folder, std::string& name)
{
    name = "library.txt";
    struct stat st;
    if (stat((app_path + folder + name).c_str(), &st) == 0) return true;
    if (!g_case_sensitive) return false;
    name = dsf_entry_ignoring_case(app_path + folder, name);
    return !name.empty();
}

void dsf_read_library(int package)
{
    static const int versions[] = {800, 0};
    library_reader r;
    r.package = package;
    r.folder = scenery_packages[size_t(package)];
    std::string name;
    if (!library_name(r.folder, name)) return;
    r.file = r.folder + name;
    if (app_path.size() + r.file.size() > size_t(io_path_buf_size - 1)) return;  // unaddressable: as missing
    if (!r.map.retry(r.file)) return;
    if (r.map.check_file(hdr_text, versions, "LIBRARY", nullptr) == 0) {
        DSF_NonFatalError(r.file.c_str(), "Incorrect version for scenery library file.  Will skip.");
        return;
    }
    dsf_regions.clear();
    while (r.map.cursor < r.map.end) scan_step(r);
    release_unused_regions(r);
}
