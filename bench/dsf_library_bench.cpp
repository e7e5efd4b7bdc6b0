// dsf_library_bench: the scenery scan and library lookups on a generated
// tree that looks like a user's: custom and default packages, each with a
// library file publishing objects and textures (some limited to regions,
// some weighted, a few backups), the published files present on disk.
// Two hostile shapes: one package whose library names CASE files in
// another letter case and MISSING files that are not there, and PACKAGES
// empty packages of which the last has a library file of LINES bad lines.
// Usage: dsf_library_bench gen FOLDER/ CUSTOM DEFAULT ENTRIES
//        dsf_library_bench gen-case FOLDER/ CASE MISSING
//        dsf_library_bench gen-bad FOLDER/ PACKAGES LINES
//        dsf_library_bench run FOLDER/ [REPEATS]
// run prints: packages, entries, virtual paths, ms per scan, folder
// listings per scan, ns per lookup (single, weighted list, resource
// search), peak RSS in KiB.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bk_globals.h"
#include "bk_hooks.h"
#include "bk_init.h"
#include "io_locate.h"
#include "io_locate_internal.h"

static double ms_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

static void make_dirs(const std::string& path)
{
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0755);
}

static void touch(const std::string& path)
{
    make_dirs(path);
    std::ofstream(path) << "x";
}

// [SECTION] generator
// Package p publishes ENTRIES files under virtual paths shared by all
// packages (so lists get long), a quarter of them inside a region of its
// own, one in eight weighted, one in sixteen a backup.
static void generate_package(const std::string& root, const std::string& folder, int p, int entries)
{
    const std::string dir = root + folder;
    make_dirs(dir);
    std::string lib = "A\n800 version\nLIBRARY\n\n";
    const int lon = (p * 7) % 360 - 180, lat = (p * 3) % 170 - 90;
    // Small packages (the ten-thousand-package tree) have no region.
    if (entries >= 8)
        lib += "REGION_DEFINE home\nREGION_RECT " + std::to_string(lon) + " " + std::to_string(lat) + " " +
           std::to_string(std::min(lon + 10, 179)) + " " + std::to_string(std::min(lat + 10, 89)) + "\n";
    for (int e = 0; e < entries; ++e) {
        if (entries >= 8 && e == entries * 3 / 4) lib += "REGION home\n";
        const std::string real = (e % 2 ? "objects/o" : "textures/t") + std::to_string(e) + (e % 2 ? ".obj" : ".png");
        const std::string virt = "lib/" + std::string(e % 2 ? "obj/" : "tex/") + std::to_string((e * 13 + p) % 400);
        const char* form = e % 16 == 0 ? "EXPORT_BACKUP " : e % 8 == 0 ? "EXPORT_RATIO 5 " : "EXPORT_EXTEND ";
        lib += form + virt + " " + real + "\n";
        touch(dir + real);
    }
    std::ofstream(dir + "library.txt") << lib;
}

static int generate(const std::string& root, int custom, int defaults, int entries)
{
    char name[64];
    for (int p = 0; p < custom; ++p) {
        snprintf(name, sizeof(name), "Custom Scenery/Package %04d/", p);
        generate_package(root, name, p, entries);
    }
    for (int p = 0; p < defaults; ++p) {
        snprintf(name, sizeof(name), "Resources/default scenery/default %03d/", p);
        generate_package(root, name, custom + p, entries);
    }
    touch(root + "Resources/objects/shared.obj");
    return 0;
}

// Entries of a library made on a case-insensitive system: files written
// in lower case, named in upper case, and entries whose files are gone.
static int generate_case(const std::string& root, int in_case, int missing)
{
    const std::string dir = root + "Custom Scenery/Case package/";
    make_dirs(dir + "objects/");
    std::string lib = "A\n800 version\nLIBRARY\n\n";
    for (int e = 0; e < in_case; ++e) {
        std::ofstream(dir + "objects/o" + std::to_string(e) + ".obj") << "x";
        lib += "EXPORT lib/case/" + std::to_string(e) + " OBJECTS/O" + std::to_string(e) + ".OBJ\n";
    }
    for (int e = 0; e < missing; ++e)
        lib += "EXPORT lib/gone/" + std::to_string(e) + " objects/gone" + std::to_string(e) + ".obj\n";
    std::ofstream(dir + "library.txt") << lib;
    return 0;
}

// Empty packages and, last, one whose library file repeats a bad line:
// every line is a report.
static int generate_bad(const std::string& root, int packages, int lines)
{
    char name[64];
    for (int p = 0; p < packages; ++p) {
        snprintf(name, sizeof(name), "Custom Scenery/Package %04d/", p);
        make_dirs(root + name);
    }
    std::string lib = "A\n800 version\nLIBRARY\n\n";
    for (int i = 0; i < lines; ++i) lib += "REGION nowhere\n";
    std::ofstream(root + name + "library.txt") << lib;
    return 0;
}

// [SECTION] timing
static int run(const std::string& root, int repeats)
{
    // As the program runs: from its own folder, data paths relative to it.
    if (chdir(root.c_str()) != 0) {
        perror(root.c_str());
        return 1;
    }
    app_path.clear();
    g_case_sensitive = 1;
    MACIBM_fill_tables();
    jer.open("/dev/null");
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < repeats; ++i) DSF_ScanSceneryFolder();
    const double scan_ms = ms_since(start) / repeats;
    const long listings = dsf_folder_listings();

    size_t entries = 0;
    for (const auto& path : dsf_library)
        for (const lib_entry* e = path.second; e; e = e->next) ++entries;

    const int lookups = 200000;
    std::string name;
    int hits = 0;
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < lookups; ++i) {
        name = "lib/" + std::string(i % 2 ? "obj/" : "tex/") + std::to_string(i % 400);
        hits += DSF_LookupLibraryResource((i * 7) % 360 - 180, (i * 3) % 180 - 90, name, i);
    }
    const double single_ns = ms_since(start) * 1e6 / lookups;

    std::vector<std::string> list;
    const int multiples = 20000;
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < multiples; ++i)
        DSF_LookupLibraryResourceMultiple((i * 7) % 360 - 180, (i * 3) % 180 - 90,
                                          "lib/obj/" + std::to_string(i % 400), list);
    const double multiple_ns = ms_since(start) * 1e6 / multiples;

    const int searches = 20000;
    std::string out;
    int found = 0;
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < searches; ++i) {
        DSF_LocateResourceNoLib(3, i % 2 ? "shared.obj" : "objects/o1.obj", "Custom Scenery/Package 0000/", false, out);
        found += !out.empty();
    }
    const double search_ns = ms_since(start) * 1e6 / searches;

    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    printf("packages=%zu entries=%zu virtual_paths=%zu scan_ms=%.1f listings=%ld lookup_ns=%.0f (hits %d of %d) "
           "multiple_ns=%.0f search_ns=%.0f (found %d of %d) peak_rss_kib=%ld\n",
           scenery_packages.size(), entries, dsf_library.size(), scan_ms, listings, single_ns, hits, lookups,
           multiple_ns, search_ns, found, searches, usage.ru_maxrss);
    return 0;
}

int main(int argc, char** argv)
{
    MACIBM_install_hooks();
    const std::string mode = argc > 2 ? argv[1] : "";
    if (mode == "gen" && argc == 6) return generate(argv[2], atoi(argv[3]), atoi(argv[4]), atoi(argv[5]));
    if (mode == "gen-case" && argc == 5) return generate_case(argv[2], atoi(argv[3]), atoi(argv[4]));
    if (mode == "gen-bad" && argc == 5) return generate_bad(argv[2], atoi(argv[3]), atoi(argv[4]));
    if (mode == "run") return run(argv[2], argc > 3 ? std::max(1, atoi(argv[3])) : 3);
    fprintf(stderr,
            "usage: %s gen FOLDER/ CUSTOM DEFAULT ENTRIES | gen-case FOLDER/ CASE MISSING | "
            "gen-bad FOLDER/ PACKAGES LINES | run FOLDER/ [REPEATS]\n",
            argv[0]);
    return 2;
}
