// io_locate: the package list, the index's ownership and registration, and
// the scan that ties them together. The library file reader is in
// io_locate_library.cpp, the reports in io_locate_report.cpp, the lookups
// and resource search in io_locate_lookup.cpp, the tile name in
// io_locate_tile.cpp.
#include "io_locate.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <unordered_map>

#include "bk_globals.h"
#include "io_listing.h"
#include "io_locate_internal.h"

// [SECTION] globals
std::vector<std::string> scenery_packages;
std::vector<int> package_problems;
std::vector<int> package_is_custom;
std::map<std::string, lib_entry*> dsf_library;
std::map<std::string, lib_region*> dsf_regions;

const std::string cus_path = "Custom Scenery/";
const std::string def_path = "Resources/default scenery/";
const std::string obj_path = "Resources/objects/";
const std::string def_ovr_str = "-global overlays-";
const std::string def_ter_str = "-global terrain-";

// The regions the index owns (entries share them), by address so that a
// file's unused regions are released in O(1) each.
static std::unordered_map<const lib_region*, std::unique_ptr<lib_region>> g_regions;
static int g_region_maps = 0;             // live maps, 0..dsf_max_region_maps
static bool g_map_refused = false;        // a map was refused since the last clear
// Virtual path -> its last entry without the backup bit, present exactly
// while the path's head lacks it: registering stays O(1) however many
// entries one path gets.
static std::unordered_map<std::string, lib_entry*> g_last_plain;

// [SECTION] ownership
void DSF_ClearLibrary()
{
    for (auto& path : dsf_library) {
        for (lib_entry* e = path.second; e;) {
            lib_entry* next = e->next;
            delete e;
            e = next;
        }
    }
    dsf_library.clear();
    g_last_plain.clear();
    dsf_regions.clear();
    g_regions.clear();
    g_region_maps = 0;
    g_map_refused = false;
    scenery_packages.clear();
    package_problems.clear();
    package_is_custom.clear();
    dsf_packages_changed();
}

lib_region* dsf_new_region(const std::string& name)
{
    lib_region* region = new lib_region;
    region->name = name;
    g_regions[region].reset(region);
    return region;
}

void dsf_release_region(lib_region* region)
{
    auto found = g_regions.find(region);
    if (found == g_regions.end()) return;
    if (region->map) --g_region_maps;
    g_regions.erase(found);
}

bool dsf_give_region_map(lib_region* region)
{
    if (region->map) return true;
    if (g_region_maps >= dsf_max_region_maps) return false;
    region->map.reset(new uint8_t[dsf_region_map_bytes]());
    ++g_region_maps;
    return true;
}

bool dsf_first_map_refusal()
{
    const bool first = !g_map_refused;
    g_map_refused = true;
    return first;
}

// [SECTION] region tests
bool DSF_RegionHolds(const lib_region* region, int lon, int lat)
{
    if (lon < -180 || lon > 179 || lat < -90 || lat > 89 || region->unmade) return false;
    const int col = lon + 180, row = lat + 90;
    if (region->map) {
        const int i = col * 180 + row;
        return (region->map[i / 8] >> (i % 8)) & 1;
    }
    for (const lib_rect& r : region->rects)
        if (col >= r.west && col <= r.east && row >= r.south && row <= r.north) return true;
    return false;
}

// [SECTION] registration
void DSF_RegisterEntry(const std::string& virtual_path, lib_entry* entry)
{
    const bool backup = (entry->weight_flags & lib_backup_bit) != 0;
    auto found = dsf_library.find(virtual_path);
    if (found == dsf_library.end() || !found->second) {
        entry->next = nullptr;
        dsf_library[virtual_path] = entry;
        if (!backup) g_last_plain[virtual_path] = entry;
        return;
    }
    lib_entry*& head = found->second;
    if (head->weight_flags & lib_backup_bit) {
        // Only backups so far: a plain entry goes before them, a backup is
        // the latest and so the first of them.
        entry->next = head;
        head = entry;
        if (!backup) g_last_plain[virtual_path] = entry;
        return;
    }
    lib_entry*& last = g_last_plain[virtual_path];
    entry->next = last->next;
    last->next = entry;
    if (!backup) last = entry;
}

// [SECTION] package list
// Scenery paths use '\' and ':' as separators (library paths are turned to
// '/'), and the program's own relative data paths may not hold them, so a
// package whose folder name holds one cannot be addressed.
static bool name_addressable(const std::string& name)
{
    return name.find_first_of("\\:") == std::string::npos;
}

static void list_folders(const std::string& folder, std::vector<std::string>& names)
{
    std::vector<int> codes;
    opensave_getitems(folder, file_type_folder, names, codes);
    std::vector<std::string> kept;
    for (std::string& name : names) {
        if (name_addressable(name)) {
            kept.push_back(std::move(name));
            continue;
        }
        jer << "Scenery package folder '" << folder << dsf_printable(name)
            << "' is passed over: its name holds '\\' or ':'.\n";
    }
    names.swap(kept);
}

static void add_package(const std::string& folder, int is_custom)
{
    dsf_packages_changed();
    scenery_packages.push_back(folder);
    package_problems.push_back(0);
    package_is_custom.push_back(is_custom);
}

static void build_package_list()
{
    std::vector<std::string> names;
    list_folders(cus_path, names);
    bool overlays = false, terrain = false;
    for (const std::string& name : names) {
        if (name == def_ovr_str) {
            overlays = true;
        } else if (name == def_ter_str) {
            terrain = true;
        } else {
            add_package(cus_path + name + "/", 1);
        }
    }
    if (overlays) add_package(cus_path + def_ovr_str + "/", 1);
    if (terrain) add_package(cus_path + def_ter_str + "/", 1);

    list_folders(def_path, names);
    for (const std::string& name : names) add_package(def_path + name + "/", 0);
}

static void log_package_list()
{
    jer << "I found the following scenery packages (prioritized in this order):\n";
    char index[16];
    for (size_t i = 0; i < scenery_packages.size(); ++i) {
        std::snprintf(index, sizeof(index), "%3d", int(i));
        jer << index << " " << dsf_printable(scenery_packages[i]) << "\n";
    }
    jer << "\n";
    jer.flush();
}

// [SECTION] scan
void DSF_ScanSceneryFolder()
{
    DSF_ClearLibrary();
    dsf_forget_roots();
    build_package_list();
    log_package_list();
    dsf_keep_folders(true);
    for (size_t i = 0; i < scenery_packages.size(); ++i) dsf_read_library(int(i));
    dsf_keep_folders(false);
}
