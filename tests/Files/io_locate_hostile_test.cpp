// The scenery scan on hostile trees: a library file of ten thousand
// entries in another letter case and as many naming missing files,
// thousands of packages each limiting entries to tiles of their own, and
// a library file of a hundred thousand bad lines. Making ten thousand
// package folders takes a loaded disk too long for a unit test, so the
// trees here are as large as the faults need and the benchmark scans the
// testers' ten thousand packages; the work is checked by counts (and by a
// ratio of times measured side by side), not by wall-clock bounds.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "io_locate_fixture.h"
#include "io_locate_internal.h"

using namespace sky_test;

namespace {

std::string package_name(int p)
{
    char name[64];
    std::snprintf(name, sizeof(name), "Custom Scenery/p%05d/", p);
    return name;
}

// 300 packages limit 10 entries each to one tile of their own: 3,000 live
// regions. Tile (100, 50) belongs to the last region of the last package.
const int regional_packages = 300, regions_per_package = 10;
bool is_last(int p, int r) { return p == regional_packages - 1 && r == regions_per_package - 1; }
void tile_of(int p, int r, int& lon, int& lat)
{
    const int n = p * regions_per_package + r;
    lon = is_last(p, r) ? 100 : n % 360 - 180;
    lat = is_last(p, r) ? 50 : n / 360 - 90;
}

}  // namespace

// [SECTION] letter case and missing files
TEST_F(SceneryTree, CaseAndMissingEntriesListEachFolderOnce)
{
    g_case_sensitive = 1;
    const int n = 10000;
    std::string body;
    folder("Custom Scenery/P/objects/");
    for (int i = 0; i < n; ++i) {
        const std::string k = std::to_string(i);
        write_file(full("Custom Scenery/P/objects/o" + k + ".obj"), "x");
        body += "EXPORT lib/c" + k + " OBJECTS/O" + k + ".OBJ\n";
        body += "EXPORT lib/m" + k + " objects/gone" + k + ".obj\n";
    }
    // Missing folders too, each of its own.
    for (int i = 0; i < 100; ++i) body += "EXPORT lib/d" + std::to_string(i) + " Missing" + std::to_string(i) + "/x.obj\n";
    // Among them, links: checked in the file a reader would open.
    file("outside/secret.obj", "secret");
    ASSERT_EQ(0, symlink(full("outside/secret.obj").c_str(), full("Custom Scenery/P/objects/leak.obj").c_str()));
    ASSERT_EQ(0, symlink("o1.obj", full("Custom Scenery/P/objects/near.obj").c_str()));
    body += "EXPORT lib/leak OBJECTS/LEAK.OBJ\nEXPORT lib/near objects/NEAR.obj\n";
    library("Custom Scenery/P/", body);

    DSF_ScanSceneryFolder();
    EXPECT_EQ("0:OBJECTS/O7.OBJ/e", entries_of("lib/c7"));
    EXPECT_EQ("0:objects/gone9999.obj/e", entries_of("lib/m9999"));
    EXPECT_EQ("0:Missing99/x.obj/e", entries_of("lib/d99"));
    EXPECT_EQ("-", entries_of("lib/leak"));
    EXPECT_EQ("0:objects/NEAR.obj/e", entries_of("lib/near"));
    EXPECT_EQ(size_t(2 * n + 100 + 1), dsf_library.size());
    EXPECT_EQ(1, occurrences(log_.text(), "is a link leading outside its scenery package"));
    // Each folder is read once in the scan: the package folder (for OBJECTS
    // and the missing folders) and objects/ (for every other entry).
    EXPECT_EQ(2, dsf_folder_listings());
}

// [SECTION] regions of many packages
TEST_F(SceneryTree, ThousandsOfOneTileRegionsStayLimited)
{
    for (int p = 0; p < regional_packages; ++p) {
        std::string body;
        for (int r = 0; r < regions_per_package; ++r) {
            int lon, lat;
            tile_of(p, r, lon, lat);
            const std::string name = "home" + std::to_string(r), rect = std::to_string(lon) + " " + std::to_string(lat);
            body += "REGION_DEFINE " + name + "\nREGION_RECT " + rect + " " + rect + "\nREGION " + name +
                    "\nEXPORT_EXTEND lib/x.obj x" + std::to_string(r) + ".obj\n";
        }
        library(package_name(p), body);
    }
    DSF_ScanSceneryFolder();

    int entries = 0;
    for (const lib_entry* e = dsf_library["lib/x.obj"]; e; e = e->next, ++entries) {
        const int p = e->package, r = std::atoi(e->real_path.c_str() + 1);
        int lon, lat;
        tile_of(p, r, lon, lat);
        ASSERT_NE(nullptr, e->region) << p << " " << r;
        EXPECT_TRUE(DSF_RegionHolds(e->region, lon, lat)) << p << " " << r;
        EXPECT_EQ(is_last(p, r), DSF_RegionHolds(e->region, 100, 50)) << p << " " << r;
    }
    EXPECT_EQ(regional_packages * regions_per_package, entries);
    std::vector<std::string> list;
    ASSERT_TRUE(DSF_LookupLibraryResourceMultiple(100, 50, "lib/x.obj", list));
    EXPECT_EQ(std::vector<std::string>({package_name(regional_packages - 1) + "x9.obj"}), list);
    // Region 2,500 (package 250, its first), at tile (160, -84).
    ASSERT_TRUE(DSF_LookupLibraryResourceMultiple(160, -84, "lib/x.obj", list));
    EXPECT_EQ(std::vector<std::string>({package_name(250) + "x0.obj"}), list);
    EXPECT_FALSE(DSF_LookupLibraryResourceMultiple(0, 0, "lib/x.obj", list));
    EXPECT_EQ(0u, alerts_.count());
    EXPECT_EQ(std::string::npos, log_.text().find("***Error"));
}

// [SECTION] reports beside many packages
TEST_F(SceneryTree, HundredThousandBadLinesGiveOneAlert)
{
    const int packages = 300, lines = 100000;
    for (int p = 0; p < packages - 1; ++p) folder(package_name(p));
    std::string body;
    for (int i = 0; i < lines; ++i) body += "REGION nowhere\n";
    library(package_name(packages - 1), body);
    DSF_ScanSceneryFolder();
    EXPECT_EQ(lines, occurrences(log_.text(), "REGION nowhere - region unknown."));
    ASSERT_EQ(1u, alerts_.count());
    EXPECT_EQ(package_name(packages - 1), alerts_.alerts()[0].lines[1]);
    EXPECT_EQ(1, std::count(package_problems.begin(), package_problems.end(), 1));
    EXPECT_EQ(1, package_problems.back());
}

// The package list of ten thousand packages is set in memory: reports
// only read it, and the folders would take the disk too long.
TEST_F(SceneryTree, ReportCostDoesNotGrowWithPackages)
{
    // The best of three rounds of reports about one file, in seconds.
    auto time_reports = [this](const std::string& file) {
        double best = 1e9;
        for (int round = 0; round < 3; ++round) {
            log_.clear();
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < 20000; ++i) DSF_NonFatalError(file.c_str(), "Bad line %d.", i);
            best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        return best;
    };
    folder(package_name(0));
    DSF_ScanSceneryFolder();
    const double alone = time_reports(package_name(0) + "library.txt");
    for (int p = 1; p < 10000; ++p) {
        scenery_packages.push_back(package_name(p));
        package_problems.push_back(0);
        package_is_custom.push_back(1);
    }
    const double beside = time_reports(package_name(9999) + "library.txt");
    // Searching the list for every report made this about fifty times slower.
    EXPECT_LT(beside, alone * 10 + 0.05) << "alone " << alone << " s, beside 10000 packages " << beside << " s";
    ASSERT_EQ(2u, alerts_.count());
    EXPECT_EQ(package_name(9999), alerts_.alerts()[1].lines[1]);
}
