// io_locate_lookup: virtual paths turned into files through the library
// index (region, exclude, export and package rules, then a weighted pick),
// and the search of a resource file through the candidate folders and
// texture extensions of its kind.
#include <algorithm>
#include <cstdint>

#include "bk_globals.h"
#include "io_locate.h"
#include "io_locate_internal.h"
#include "io_utils.h"

// [SECTION] types
struct candidate {
    std::string root;  // the folder the file must stay inside
    std::string path;
};

// [SECTION] library walk
static uint32_t weight_of(const lib_entry* e) { return e->weight_flags & lib_weight_mask; }

// An entry applies at a tile when it has no region or its region holds the
// tile; a tile off the Earth is in no region.
static bool applies(const lib_entry* e, int lon, int lat)
{
    return !e->region || DSF_RegionHolds(e->region, lon, lat);
}

static bool stops_walk(const lib_entry* e)
{
    if (e->weight_flags & lib_exclude_bit) return true;
    return (e->weight_flags & lib_export_bit) && e->next && e->next->package != e->package;
}

// The candidates of the virtual path in list order. With at_tile only the
// entries that apply at (lon, lat) count; with stop_rules an applicable
// exclude entry, or export entry before another package's entry, ends it.
static void walk(const std::string& virtual_path, bool at_tile, int lon, int lat, bool stop_rules,
                 std::vector<const lib_entry*>& out)
{
    out.clear();
    auto found = dsf_library.find(virtual_path);
    if (found == dsf_library.end()) return;
    for (const lib_entry* e = found->second; e; e = e->next) {
        if (at_tile && !applies(e, lon, lat)) continue;
        out.push_back(e);
        if (stop_rules && stops_walk(e)) break;
    }
}

// The entry's file: its package folder and real path; false for an entry
// registered with a package index the list does not have.
static bool entry_path(const lib_entry* e, std::string& out)
{
    if (e->package < 0 || size_t(e->package) >= scenery_packages.size()) return false;
    out = scenery_packages[size_t(e->package)] + e->real_path;
    return true;
}

// [SECTION] weighted pick
// The candidate at randrat[seed mod 10000] of the weights' range, or null
// when they weigh nothing. Sums run in 64 bits: a library may publish many
// entries of weight 2^24 - 1.
static const lib_entry* pick(const std::vector<const lib_entry*>& cands, int seed)
{
    int64_t total = 0;
    for (const lib_entry* e : cands) total += weight_of(e);
    if (total == 0) return nullptr;
    int index = seed % 10000;
    if (index < 0) index += 10000;
    int64_t at = int64_t(float(total) * randrat[index]);
    if (at >= total) at = total - 1;
    if (at < 0) at = 0;
    int64_t running = 0;
    for (const lib_entry* e : cands) {
        running += weight_of(e);
        if (at < running) return e;
    }
    return nullptr;
}

static bool pick_into(const std::vector<const lib_entry*>& cands, std::string& name, int seed)
{
    const lib_entry* chosen = pick(cands, seed);
    std::string path;
    if (!chosen || !entry_path(chosen, path)) return false;
    name = path;
    return true;
}

// Each candidate's path as many times as its weight; a list heavier than
// dsf_max_weighted_list is scaled down (each weighted candidate at least
// once) so that a library cannot make a caller's list grow without bound.
static bool list_into(const std::vector<const lib_entry*>& cands, std::vector<std::string>& out)
{
    out.clear();
    uint64_t total = 0;
    for (const lib_entry* e : cands) total += weight_of(e);
    const bool scaled = total > uint64_t(dsf_max_weighted_list);
    std::string path;
    for (const lib_entry* e : cands) {
        uint64_t times = weight_of(e);
        if (times == 0 || !entry_path(e, path)) continue;
        if (scaled) times = std::max<uint64_t>(1, times * uint64_t(dsf_max_weighted_list) / total);
        out.insert(out.end(), size_t(times), path);
    }
    return !out.empty();
}

// [SECTION] library lookups
bool DSF_LookupLibraryResource(int lon, int lat, std::string& name, int seed)
{
    std::vector<const lib_entry*> cands;
    walk(name, true, lon, lat, true, cands);
    return pick_into(cands, name, seed);
}

bool DSF_LookupLibraryResourceAnywhere(std::string& name, int seed)
{
    std::vector<const lib_entry*> cands;
    walk(name, false, 0, 0, false, cands);
    return pick_into(cands, name, seed);
}

bool DSF_LookupLibraryResourceMultiple(int lon, int lat, const std::string& name, std::vector<std::string>& out)
{
    std::vector<const lib_entry*> cands;
    walk(name, true, lon, lat, true, cands);
    return list_into(cands, out);
}

bool DSF_LookupLibraryResourceAnywhereMultiple(const std::string& name, std::vector<std::string>& out)
{
    std::vector<const lib_entry*> cands;
    walk(name, false, 0, 0, true, cands);
    return list_into(cands, out);
}

// [SECTION] packages
static std::string package_under(const std::string& path, const std::string& prefix)
{
    if (path.compare(0, prefix.size(), prefix) != 0) return std::string();
    const size_t separator = path.find_first_of("\\/:", prefix.size());
    if (separator == std::string::npos) return std::string();
    return path.substr(0, separator + 1);
}

std::string extract_package(const std::string& path)
{
    std::string package = package_under(path, cus_path);
    return package.empty() ? package_under(path, def_path) : package;
}

// A folder's containment root: its package when it lies in one, else the
// folder itself.
static std::string root_of(const std::string& folder)
{
    std::string package = extract_package(folder);
    return package.empty() ? folder : package;
}

// [SECTION] candidate lists
static const std::string res_path = "Resources/";
static const std::string terrain_tex_path = "Resources/bitmaps/terrain/";
static const std::string custom_terrain_tex = "custom terrain textures/";
static const std::string custom_object_tex = "custom object textures/";
static const std::string custom_objects = "custom objects/";

static bool is_object_kind(int kind) { return kind >= dsf_kind_object && kind <= dsf_kind_object_last; }

// The name with its extension replaced by each texture extension; a name of
// four characters or fewer is used unchanged.
static void texture_names(const std::string& name, std::string (&out)[3])
{
    static const char* const extensions[3] = {".dds", ".png", ".bmp"};
    for (int i = 0; i < 3; ++i)
        out[i] = name.size() > 4 ? name.substr(0, name.size() - 4) + extensions[i] : name;
}

static void add(std::vector<candidate>& list, const std::string& root, const std::string& folder,
                const std::string& name)
{
    list.push_back({root, folder + name});
}

static void add_textures(std::vector<candidate>& list, const std::string& root, const std::string& folder,
                         const std::string (&names)[3])
{
    for (const std::string& n : names) add(list, root, folder, n);
}

// The folders every search ends with: the program's own resources.
static void add_resource_tail(std::vector<candidate>& list, int kind, const std::string& name,
                              const std::string (&tex)[3])
{
    if (kind == dsf_kind_file) {
        add(list, res_path, res_path, name);
    } else if (kind == dsf_kind_texture) {
        add_textures(list, res_path, terrain_tex_path, tex);
        add_textures(list, res_path, res_path, tex);
    } else if (kind == dsf_kind_terrain) {
        add(list, res_path, terrain_tex_path, name);
        add(list, res_path, res_path, name);
    } else if (is_object_kind(kind)) {
        add(list, res_path, obj_path, name);
        add(list, res_path, res_path, name);
    }
}

static std::vector<candidate> no_lib_candidates(int kind, const std::string& name, const std::string& base)
{
    std::string tex[3];
    texture_names(name, tex);
    const std::string root = root_of(base);
    std::vector<candidate> list;
    if (kind == dsf_kind_texture) {
        add_textures(list, root, base, tex);
        add_textures(list, root, base + custom_terrain_tex, tex);
        add_textures(list, root, base + custom_object_tex, tex);
    } else {
        add(list, root, base, name);
        if (kind == dsf_kind_terrain) add(list, root, base + custom_terrain_tex, name);
        if (is_object_kind(kind)) add(list, root, base + custom_objects, name);
    }
    add_resource_tail(list, kind, name, tex);
    return list;
}

static std::vector<candidate> secondary_candidates(int kind, int texture_class, const std::string& parent,
                                                   const std::string& name)
{
    std::string tex[3];
    texture_names(name, tex);
    const std::string package = extract_package(parent);
    std::vector<candidate> list;
    if (!parent.empty()) {
        if (kind == dsf_kind_texture) add_textures(list, root_of(parent), parent, tex);
        else add(list, root_of(parent), parent, name);
    }
    if (!package.empty()) {
        if (kind == dsf_kind_terrain) add(list, package, package + custom_terrain_tex, name);
        if (kind == dsf_kind_texture)
            add_textures(list, package,
                         package + (texture_class == dsf_texture_class_terrain ? custom_terrain_tex : custom_object_tex),
                         tex);
        if (is_object_kind(kind)) add(list, package, package + custom_objects, name);
    }
    add_resource_tail(list, kind, name, tex);
    return list;
}

// [SECTION] testing candidates
// The first candidate that exists and stays inside its root. A candidate
// reaching outside its root is passed over and logged: the name came from
// a scenery file.
static std::string first_existing(const std::vector<candidate>& list, const std::string& name)
{
    for (const candidate& c : list) {
        if (app_path.size() + c.path.size() > size_t(io_path_buf_size - 1)) continue;
        if (!dsf_path_stays_inside(c.root, c.path)) {
            jer << "Refused resource '" << name << "' at '" << c.path << "': it leads outside '" << c.root << "'\n";
            continue;
        }
        if (!file_exists(c.path)) continue;
        // Links inside the program's own resources are the installation's,
        // not a scenery author's: only scenery folders are followed.
        if (c.root != res_path && !dsf_link_stays_inside(c.root, c.path)) {
            jer << "Refused resource '" << name << "' at '" << c.path << "': a link leads outside '" << c.root
                << "'\n";
            continue;
        }
        return c.path;
    }
    return std::string();
}

// [SECTION] resource location
void DSF_LocateResourceNoLib(int kind, const std::string& name, const std::string& base, bool log_misses,
                             std::string& out)
{
    const std::vector<candidate> list = no_lib_candidates(kind, name, base);
    out = first_existing(list, name);
    if (!out.empty() || !log_misses) return;
    for (const candidate& c : list) jer << "Failed to find resource '" << name << "' at '" << c.path << "'\n";
}

void DSF_LocateResourceSecondary(int kind, int texture_class, const std::string& parent, const std::string& name,
                                 bool log_misses, std::string& out)
{
    const std::vector<candidate> list = secondary_candidates(kind, texture_class, parent, name);
    out = first_existing(list, name);
    if (!out.empty() || !log_misses) return;
    for (const candidate& c : list)
        jer << "Failed to find resource '" << name << "' (parent = '" << parent << "' at '" << c.path << "'\n";
}

void DSF_LocateResourcePrimary(int lon, int lat, int kind, const std::string& name, const std::string& base,
                               bool log_misses, std::string& out, int seed)
{
    std::string picked = name;
    if (DSF_LookupLibraryResource(lon, lat, picked, seed)) {
        out = picked;
        return;
    }
    DSF_LocateResourceNoLib(kind, name, base, log_misses, out);
}

void DSF_LocateResourcePrimaryMultiple(int lon, int lat, int kind, const std::string& name,
                                       const std::string& base, bool log_misses, std::vector<std::string>& out)
{
    DSF_LookupLibraryResourceMultiple(lon, lat, name, out);
    std::string found;
    DSF_LocateResourceNoLib(kind, name, base, log_misses && out.empty(), found);
    if (!found.empty()) out.push_back(found);
}

void DSF_LocateResourceSecondaryMultipleWithLibrary(int lon, int lat, int kind, int texture_class,
                                                    const std::string& parent, const std::string& name,
                                                    bool log_misses, std::vector<std::string>& out)
{
    DSF_LookupLibraryResourceMultiple(lon, lat, name, out);
    std::string found;
    DSF_LocateResourceSecondary(kind, texture_class, parent, name, log_misses && out.empty(), found);
    if (!found.empty()) out.push_back(found);
}
