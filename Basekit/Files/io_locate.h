// io_locate: the scenery library. Owns the package list (custom packages,
// the two global packages, then the default packages), the library index
// read from every package's "library.txt" (virtual path -> list of
// lib_entry, each maybe limited to a lib_region of 1-degree tiles), the
// scenery error reports with their one alert per package, the lookups that
// turn a virtual path into a file, the search of candidate folders for a
// resource file, the tile file name, and the runway flag layout.
// Depends on: io_map (library files), io_listing (package folders), io_utils
// (file_exists), randrat (the weighted pick), the alert channel and the log
// jer; the image readers above it through the region-bitmap loader the
// shell installs (DSF_set_bitmap_loader).
// Does not: read scenery tiles or objects, watch the folders (every scan
// rebuilds from disk), or lock: scans, lookups and reports run on one
// thread at a time, and a caller that scans on one thread while another
// looks up must serialise them itself.
// Safety: library files and package folders are written by users and third
// parties. A published file must stay inside its package (no absolute path,
// no "..", no link leading out); a resource found on disk must stay inside
// the folder it was searched in; region maps and weighted lists are capped.
// Names from disk are logged with control characters escaped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// [SECTION] types
// A rectangle of tiles, by column (longitude + 180, 0..359) and row
// (latitude + 90, 0..179), both ends included.
struct lib_rect {
    int16_t west, south, east, north;
};

// A named set of 1-degree tiles. A region of a few rectangles keeps them (a
// few bytes); one set from a bitmap, or of more rectangles, gets a map of
// one bit per tile. The tile whose south-west corner is at integer
// longitude lon (-180..179) and latitude lat (-90..89) is bit i % 8 of map
// byte i / 8, i = (lon + 180) * 180 + (lat + 90). Test with DSF_RegionHolds.
const int dsf_region_tiles = 360 * 180;
const int dsf_region_map_bytes = dsf_region_tiles / 8;
struct lib_region {
    std::string name;
    std::vector<lib_rect> rects;          // the tiles while map is null (at most dsf_max_region_rects)
    std::unique_ptr<uint8_t[]> map;       // dsf_region_map_bytes, or null
    bool unmade = false;                  // no room for its map: holds no tile, gets no entries
};

// Bits of lib_entry::weight_flags.
const uint32_t lib_weight_mask = 0x00FFFFFFu;  // weight 0..16777215
const uint32_t lib_exclude_bit = 1u << 24;     // an applicable entry ends the walk at itself
const uint32_t lib_export_bit = 1u << 25;      // ... ends it when the next entry is another package's
const uint32_t lib_backup_bit = 1u << 26;      // kept after every other entry, latest first

// One publication of a package's file under a virtual path.
struct lib_entry {
    lib_entry*  next = nullptr;         // next entry of the same virtual path
    lib_region* region = nullptr;       // limited to this region; null: everywhere
    int32_t     package = 0;            // index in scenery_packages
    uint32_t    weight_flags = 0;       // weight and the bits above
    std::string real_path;              // relative to the package folder, '/' separated
};

// [SECTION] globals
extern std::vector<std::string> scenery_packages;  // package folders ending in '/', highest priority first
extern std::vector<int> package_problems;          // 1 once a problem of the package was shown
extern std::vector<int> package_is_custom;         // 1 under "Custom Scenery/"
extern std::map<std::string, lib_entry*> dsf_library;   // virtual path -> head of its entry list
extern std::map<std::string, lib_region*> dsf_regions;  // regions of the library file being read

extern const std::string cus_path;     // "Custom Scenery/"
extern const std::string def_path;     // "Resources/default scenery/"
extern const std::string obj_path;     // "Resources/objects/"
extern const std::string def_ovr_str;  // "-global overlays-"
extern const std::string def_ter_str;  // "-global terrain-"

// A region holds this many rectangles without a map.
const int dsf_max_region_rects = 8;
// Region maps live in one scan at most (8100 bytes each: 64 MiB). A region
// that needs one beyond is not made: it is reported (one alert per scan
// for this cause) and the entries limited to it are not registered.
const int dsf_max_region_maps = 8192;
// A weighted candidate list holds at most this many paths; heavier lists
// are scaled down with their proportions kept.
const int dsf_max_weighted_list = 65536;

// [SECTION] scan and index
// Rebuilds the package list and the library index from disk, writes the
// package list to the log and reports library-file problems.
void DSF_ScanSceneryFolder();

// Reads a REGION_BITMAP image as 8-bit alpha, rows bottom-up and stride
// bytes apart, into pixels (nedmalloc memory the caller frees with
// nedfree). 1 read, 0 missing or refused.
typedef int (*DSF_bitmap_loader)(const std::string& path, unsigned char*& pixels, int* dx, int* dy,
                                 size_t* stride);
void DSF_set_bitmap_loader(DSF_bitmap_loader loader);

// Inserts entry (every field but next set) under the virtual path: after
// the path's other plain entries, or first among its backup entries. The
// index owns the entry from then on.
void DSF_RegisterEntry(const std::string& virtual_path, lib_entry* entry);

// Releases the index and its regions and empties the package lists.
void DSF_ClearLibrary();

// Whether the region holds the tile whose south-west corner is at (lon,
// lat); a tile off the Earth is in no region, an unmade region holds none.
bool DSF_RegionHolds(const lib_region* region, int lon, int lat);

// [SECTION] scenery error reports
// Logs the message about the scenery file and, the first time for its
// package (every time for a file outside every package), shows the user an
// alert naming the package. The program goes on.
void __DSF_NonFatalError(const char* source_file, int source_line, const char* scenery_file,
                         const char* format, ...) __attribute__((format(printf, 4, 5)));
// Logs the message and ends the program through a fatal alert naming the
// package and what the user can do about it.
void __DSF_FatalError(const char* source_file, int source_line, const char* scenery_file,
                      const char* format, ...) __attribute__((format(printf, 4, 5)));

#define DSF_NonFatalError(file, ...) __DSF_NonFatalError(__FILE__, __LINE__, (file), __VA_ARGS__)
#define DSF_FatalError(file, ...) __DSF_FatalError(__FILE__, __LINE__, (file), __VA_ARGS__)

// [SECTION] library lookups
// Picks one file for the virtual path in name at the tile (lon, lat), by
// weight through randrat[seed mod 10000]; name becomes package folder +
// real path. False (name unchanged) when nothing applies or all weigh 0.
bool DSF_LookupLibraryResource(int lon, int lat, std::string& name, int seed);
// The same with every entry of the path a candidate, without stop rules.
bool DSF_LookupLibraryResourceAnywhere(std::string& name, int seed);
// Every candidate's path, each repeated as many times as its weight.
bool DSF_LookupLibraryResourceMultiple(int lon, int lat, const std::string& name,
                                       std::vector<std::string>& out);
bool DSF_LookupLibraryResourceAnywhereMultiple(const std::string& name, std::vector<std::string>& out);

// [SECTION] resource location
// Resource kinds: what is sought, which selects the folders and names tried.
enum {
    dsf_kind_file = 0,      // its own folder, then "Resources/"
    dsf_kind_texture = 1,   // .dds, .png, .bmp in every folder, terrain and object texture folders
    dsf_kind_terrain = 2,   // kept with terrain textures
    dsf_kind_object = 3,    // 3..7: kept with objects
    dsf_kind_object_last = 7
};
// texture_class value of a terrain texture (others are object textures).
const int dsf_texture_class_terrain = 2;

// Tries base + name and the kind's folders; out is the first that exists,
// else empty (and with log_misses one log line per candidate).
void DSF_LocateResourceNoLib(int kind, const std::string& name, const std::string& base, bool log_misses,
                             std::string& out);
// The same from a referring file's folder parent and its package.
void DSF_LocateResourceSecondary(int kind, int texture_class, const std::string& parent, const std::string& name,
                                 bool log_misses, std::string& out);
// The library's pick when it has one (not tested for existence), else the
// file search.
void DSF_LocateResourcePrimary(int lon, int lat, int kind, const std::string& name, const std::string& base,
                               bool log_misses, std::string& out, int seed);
// The library's weighted list, then the file search's find once.
void DSF_LocateResourcePrimaryMultiple(int lon, int lat, int kind, const std::string& name,
                                       const std::string& base, bool log_misses, std::vector<std::string>& out);
void DSF_LocateResourceSecondaryMultipleWithLibrary(int lon, int lat, int kind, int texture_class,
                                                    const std::string& parent, const std::string& name,
                                                    bool log_misses, std::vector<std::string>& out);

// The package folder that holds path ("Custom Scenery/Alps/" for
// "Custom Scenery/Alps/Earth nav data/x"), or empty.
std::string extract_package(const std::string& path);

// [SECTION] tile file name
// out = the 19-character path of the tile file, such as
// "+40-130/+47-122.dsf" for latitude 47, longitude -122.
void return_latlon_str_dsf(int lat, int lon, std::string* out);

// [SECTION] runway flag layout
// Two packed words per runway: one common word and one per end. An offset
// is the lowest bit of a field; a mask applies after shifting by it.
constexpr int mask_needed[5] = {0, 1, 3, 7, 15};  // masks of 0 to 4 bits
const int rwy_surface_mask = mask_needed[4];   // surface code, bits 0..3 of the common word
const int rwy_shoulder_offset = 4;
const int rwy_shoulder_mask = mask_needed[3];  // shoulder code, bits 4..6
const int roughness_offset = 7;       // roughness, bits 7..18
const int lgt_edge_offset = 19;
const int lgt_edge_mask = mask_needed[2];      // edge lights, bits 19..20
const int rcls_offset = 21;           // centre-line lights, one bit
const int dis_remaining_offset = 22;  // distance-remaining signs, one bit
const int end_sign_offset = 23;       // end sign, one bit
const int sealane_offset = 24;        // sea lane, one bit
const int helipad_offset = 25;        // helipad, one bit
const int common_flags_count = 26;    // bits used in the common word
const int lgt_gls_mask = mask_needed[3];       // glide-slope lights, bits 0..2 of an end's word
const int gls_slope_offset = 3;       // glide-slope angle, bits 3..14
const int lgt_app_offset = 15;
const int lgt_app_mask = mask_needed[4];       // approach lights, bits 15..18
const int rwy_markings_offset = 19;
const int rwy_markings_mask = mask_needed[3];  // markings, bits 19..21
const int tdzl_offset = 22;           // touchdown-zone lights, one bit
const int reil_offset = 23;
const int reil_mask = mask_needed[2];          // runway-end identifier lights, bits 23..24
const int per_side_flags_count = 25;  // bits used in an end's word
