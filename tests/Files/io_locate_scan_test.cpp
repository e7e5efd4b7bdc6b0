// The scenery package scan and library files on real folder trees: the
// package order and its log, every library form and every error as a table
// of small files, regions, registration order, and the reports' one alert
// per package.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include "TEX_png.h"
#include "io_locate_fixture.h"

using namespace sky_test;

// [SECTION] package list
TEST_F(SceneryTree, PackageOrderAndLog)
{
    // The names are made out of order, so the sorted result cannot come from the order of
    // creation.
    for (const char* name : {"b", "A", "-global terrain-", "-global overlays-", ".hidden", "bad:name"})
        folder("Custom Scenery/" + std::string(name) + "/");
    file("Custom Scenery/notes.txt", "not a package");
    folder("elsewhere/");
    // The link points to a real folder, so it is left out of the list for being a link and not for
    // leading nowhere.
    ASSERT_EQ(0, symlink(full("elsewhere").c_str(), full("Custom Scenery/linked").c_str()));
    folder("Resources/default scenery/z/");
    folder("Resources/default scenery/a/");

    DSF_ScanSceneryFolder();

    // A plain sort by character would put the two "-global" folders first, because '-' comes
    // before the letters. They are expected after the other custom packages, overlays ahead of
    // terrain, and the default scenery follows last with its own sorting.
    const std::vector<std::string> order = {
        "Custom Scenery/A/", "Custom Scenery/b/", "Custom Scenery/-global overlays-/",
        "Custom Scenery/-global terrain-/", "Resources/default scenery/a/", "Resources/default scenery/z/"};
    EXPECT_EQ(order, scenery_packages);
    // The two vectors run parallel to scenery_packages: element i of each belongs to package i.
    // The problem marks all start at 0 and are set by the first report on a package.
    EXPECT_EQ(std::vector<int>({0, 0, 0, 0, 0, 0}), package_problems);
    EXPECT_EQ(std::vector<int>({1, 1, 1, 1, 0, 0}), package_is_custom);
    EXPECT_TRUE(dsf_library.empty());
    // The log is compared as a whole. The hidden folder, the text file and the link must therefore
    // be skipped without a word, while the folder with a colon gets its line ahead of the list.
    EXPECT_EQ("Scenery package folder 'Custom Scenery/bad:name' is passed over: its name holds '\\' or ':'.\n"
              "I found the following scenery packages (prioritized in this order):\n"
              "  0 Custom Scenery/A/\n"
              "  1 Custom Scenery/b/\n"
              "  2 Custom Scenery/-global overlays-/\n"
              "  3 Custom Scenery/-global terrain-/\n"
              "  4 Resources/default scenery/a/\n"
              "  5 Resources/default scenery/z/\n"
              "\n",
              log_.text());
    EXPECT_EQ(0u, alerts_.count());
}

// Ten thousand packages are scanned by the benchmark: making their folders
// takes a loaded disk too long for a unit test.
TEST_F(SceneryTree, NoSceneryFoldersAndManyPackages)
{
    // The tree is still empty at this point: neither of the two scenery folders exists, which must
    // give an empty list and no failure.
    DSF_ScanSceneryFolder();
    EXPECT_TRUE(scenery_packages.empty());

    folder("Custom Scenery/");
    char name[32];
    for (int i = 0; i < 500; ++i) {
        // The number is padded to five digits so that the sorting by name is also the order by
        // number. Package 499 then really has index 499.
        snprintf(name, sizeof(name), "p%05d", i);
        mkdir(full("Custom Scenery/" + std::string(name)).c_str(), 0755);
    }
    file("Custom Scenery/p00499/LIBRARY.TXT", "A\n800 version\nLIBRARY\nEXPORT lib/a.obj a.obj\n");
    // Must be set before the scan, which is what reads the library. The file is written in
    // capitals and has to be found all the same.
    g_case_sensitive = 1;
    DSF_ScanSceneryFolder();
    ASSERT_EQ(500u, scenery_packages.size());
    EXPECT_EQ("Custom Scenery/p00000/", scenery_packages.front());
    EXPECT_NE(std::string::npos, log_.text().find("499 Custom Scenery/p00499/\n"));
    EXPECT_EQ("499:a.obj/e", entries_of("lib/a.obj"));
}

// [SECTION] library forms
TEST_F(SceneryTree, LibraryFormsAndErrors)
{
    struct Case {
        const char* what;
        // The header row is left out on purpose in some cases, so those give the whole file. Since
        // an empty string here means "use the body", the case of an empty file has to be written
        // as a single line break.
        std::string file;      // whole library.txt; empty: the header and body
        // The two cases with a NUL pass the length 42 because a string made from a plain literal
        // would stop at the NUL. The first line has 22 characters, the NUL is one more, and the
        // second line has 19 with its line break.
        std::string body;
        const char* vpath;
        // The form is the package index, a colon and the real path, then /e for export, /x for
        // exclude or /b for backup, and *n for a ratio. An extend has no mark, and "-" means that
        // the path has no entry. Separators come out as slashes, and blanks at the end of a real
        // path are kept.
        const char* entries;   // entries_of(vpath)
        // Only a part of the message has to match, so long texts can be shortened to the words
        // that matter.
        const char* message;   // the one report expected; null: none
    };
    // The three header lines that every library needs. The cases that change one of them expect
    // the whole file to be skipped, including its valid EXPORT line.
    const std::string v = "A\n800 version\nLIBRARY\n";
    // A ratio past the limit is reported but its entry stays, with the low 24 bits as weight: 2^24
    // leaves 0, -1 leaves 16777215, and 10^20 - 1 leaves 2^20 - 1 = 1048575. Rectangle messages
    // show the numbers moved by 180 and 90, so longitudes 10 and 5 appear as 190 and 185. Latitude
    // 90 becomes 180, one past the last row. An unknown region keeps its entry, whereas a path
    // that climbs above its package at some point loses it.
    const Case cases[] = {
        {"export", "", "EXPORT lib/a.obj objects/a.obj\n", "lib/a.obj", "0:objects/a.obj/e", nullptr},
        {"extend", "", "EXPORT_EXTEND lib/a.obj a.obj\n", "lib/a.obj", "0:a.obj", nullptr},
        {"exclude", "", "EXPORT_EXCLUDE lib/a.obj a.obj\n", "lib/a.obj", "0:a.obj/x", nullptr},
        {"backup", "", "EXPORT_BACKUP lib/a.obj a.obj\n", "lib/a.obj", "0:a.obj/b", nullptr},
        {"ratio", "", "EXPORT_RATIO 3 lib/a.obj a.obj\n", "lib/a.obj", "0:a.obj/e*3", nullptr},
        {"ratio 0", "", "EXPORT_RATIO 0 lib/a.obj a.obj\n", "lib/a.obj", "0:a.obj/e*0", nullptr},
        {"ratio 2^24", "", "EXPORT_RATIO 16777216 lib/a.obj a.obj\n", "lib/a.obj", "0:a.obj/e*0",
         "Library error: you cannot have a ratio of more than 2^24 lib items for a.obj -> lib/a.obj."},
        {"ratio -1", "", "EXPORT_RATIO -1 lib/a.obj a.obj\n", "lib/a.obj", "0:a.obj/e*16777215",
         "you cannot have a ratio of more than 2^24"},
        {"ratio wraps", "", "EXPORT_RATIO 99999999999999999999 lib/a.obj a.obj\n", "lib/a.obj",
         "0:a.obj/e*1048575", "you cannot have a ratio of more than 2^24"},
        {"blank and backslash", "", "EXPORT lib\\a.obj  objects\\my file.obj  \r\n", "lib/a.obj",
         "0:objects/my file.obj  /e", nullptr},
        {"colons and tabs", "", "\tEXPORT\tlib:a.obj\tx:a.obj\n", "lib/a.obj", "0:x/a.obj/e", nullptr},
        {"ignored words", "", "export lib/a.obj a.obj\nEXPORTED lib/a.obj a.obj\n# EXPORT lib/a.obj a.obj\n",
         "lib/a.obj", "-", nullptr},
        {"keyword last in file", "", "EXPORT", "lib/a.obj", "-", nullptr},
        {"NUL ends a line", "", std::string("EXPORT lib/a.obj a.obj\0EXPORT lib/b.obj b\n", 42), "lib/a.obj",
         "0:a.obj/e", nullptr},
        {"line after NUL", "", std::string("EXPORT lib/a.obj a.obj\0EXPORT lib/b.obj b\n", 42), "lib/b.obj",
         "0:b/e", nullptr},
        {"endless line", "", std::string(1 << 20, 'x') + "\nEXPORT lib/a.obj a.obj", "lib/a.obj", "0:a.obj/e",
         nullptr},
        {"version 810", "A\n810 version\nLIBRARY\nEXPORT lib/a.obj a.obj\n", "", "lib/a.obj", "-",
         "Incorrect version for scenery library file.  Will skip."},
        {"not LIBRARY", "A\n800 version\nLIBRARX\nEXPORT lib/a.obj a.obj\n", "", "lib/a.obj", "-",
         "Incorrect version for scenery library file.  Will skip."},
        {"first line", "X\n800 version\nLIBRARY\nEXPORT lib/a.obj a.obj\n", "", "lib/a.obj", "-",
         "Incorrect version for scenery library file.  Will skip."},
        {"binary junk", std::string("\x89PNG\r\n\x1a\n\0\0", 10), "", "lib/a.obj", "-",
         "Incorrect version for scenery library file.  Will skip."},
        {"empty file", "\n", "", "lib/a.obj", "-", "Incorrect version"},
        {"no real path", "", "EXPORT lib/a.obj   \n", "lib/a.obj", "-",
         "Library error: an EXPORT line for 'lib/a.obj' has no file path.  Ignoring."},
        {"no paths at all", "", "EXPORT \n", "", "-", "has no file path"},
        {"climbs out", "", "EXPORT lib/a.obj ../other/a.obj\n", "lib/a.obj", "-",
         "Library error: the file ../other/a.obj for lib/a.obj leads outside its scenery package.  Ignoring."},
        {"climbs out deeper", "", "EXPORT lib/a.obj a/../../b.obj\n", "lib/a.obj", "-", "leads outside"},
        {"stays inside", "", "EXPORT lib/a.obj a/../b.obj\n", "lib/a.obj", "0:a/../b.obj/e", nullptr},
        {"absolute", "", "EXPORT lib/a.obj /etc/passwd\n", "lib/a.obj", "-", "is an absolute path"},
        {"too long", "", "EXPORT lib/a.obj " + std::string(600, 'n') + "\n", "lib/a.obj", "-", "is too long"},
        {"endless real path", "", "EXPORT lib/a.obj " + std::string(1 << 20, 'n'), "lib/a.obj", "-", "is too long"},
        {"endless virtual path", "", "EXPORT " + std::string(1 << 20, 'v') + " a.obj\n", "lib/a.obj", "-",
         "Library error: a virtual path of more than 4095 characters.  Ignoring."},
        {"region unknown", "", "REGION nowhere\nEXPORT lib/a.obj a.obj\n", "lib/a.obj", "0:a.obj/e",
         "REGION nowhere - region unknown.  Ingoring"},
        {"region twice", "", "REGION_DEFINE r\nREGION_DEFINE r\n", "", "-",
         "REGION_DEFINE r - region already defined.  Ignoring."},
        {"rect undefined", "", "REGION_RECT 0 0 1 1\n", "", "-",
         "REGION_RECT command used but no region has been defined."},
        {"rect west of east", "", "REGION_DEFINE r\nREGION_RECT 10 0 5 0\n", "", "-",
         "The boundaries to a REGION_RECT command are out of range: 190,90->185,90"},
        {"rect upside down", "", "REGION_DEFINE r\nREGION_RECT 0 10 0 5\n", "", "-",
         "out of range: 180,100->180,95"},
        {"rect off the Earth", "", "REGION_DEFINE r\nREGION_RECT -181 -90 179 90\n", "", "-",
         "out of range: -1,0->359,180"},
        {"rect huge numbers", "", "REGION_DEFINE r\nREGION_RECT 2147483647 0 0 0\n", "", "-", "out of range"},
        {"bitmap undefined", "", "REGION_BITMAP r.png\n", "", "-",
         "REGION_BITMAP used with no region defined.  REGION_BITMAP will be ignored."},
        {"bitmap missing", "", "REGION_DEFINE r\nREGION_BITMAP missing\\r.png\n", "", "-",
         "Unable to load bitmap file 'missing\\r.png' for REGION_BITMAP command - will skip."},
        {"bitmap climbs out", "", "REGION_DEFINE r\nREGION_BITMAP ../r.png\n", "", "-",
         "REGION_BITMAP bitmap ../r.png leads outside its scenery package - will skip."},
        {"bitmap damaged", "", "REGION_DEFINE r\nREGION_BITMAP junk.png\n", "", "-",
         "Unable to load bitmap file 'junk.png'"},
    };
    library("Custom Scenery/P/", "");
    // Starts with a real PNG signature followed by text. The damaged case thus gets past a look at
    // the first bytes and fails in the decoding.
    file("Custom Scenery/P/junk.png", "\x89PNG\r\n\x1a\nnot really");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the library file changes between cases; the package folder and the damaged picture
        // stay. Log and alerts are emptied next, so the counts below belong to one case alone.
        file("Custom Scenery/P/library.txt", c.file.empty() ? v + c.body : c.file);
        log_.clear();
        alerts_.clear();
        DSF_ScanSceneryFolder();
        EXPECT_EQ(c.entries, entries_of(c.vpath));
        const std::string log = log_.text();
        if (!c.message) {
            EXPECT_EQ(std::string::npos, log.find("***Error")) << log;
            EXPECT_EQ(0u, alerts_.count());
            continue;
        }
        // Exactly one report per case: a line that fails must not set off a second complaint, and
        // the rest of the file must not be misread because of it.
        EXPECT_EQ(1, occurrences(log, "***Error with scenery file \"Custom Scenery/P/library.txt\" (")) << log;
        EXPECT_NE(std::string::npos, log.find(c.message)) << log;
        // Stops the test when the count is wrong, because the next line reads the first alert.
        ASSERT_EQ(1u, alerts_.count());
        EXPECT_EQ("Custom Scenery/P/", alerts_.alerts()[0].lines[1]);
    }
}

TEST_F(SceneryTree, LinkLeavingThePackageIsRefused)
{
    file("outside/secret.obj", "secret");
    file("Custom Scenery/P/inside.obj", "ok");
    folder("Custom Scenery/P/sub/");
    ASSERT_EQ(0, symlink(full("outside/secret.obj").c_str(), full("Custom Scenery/P/leak.obj").c_str()));
    ASSERT_EQ(0, symlink(full("outside").c_str(), full("Custom Scenery/P/leakdir").c_str()));
    // A relative link is resolved from the folder it lies in, so this one leads from sub/ to
    // inside.obj in the same package. It shows that links as such are allowed.
    ASSERT_EQ(0, symlink("../inside.obj", full("Custom Scenery/P/sub/ok.obj").c_str()));
    // The target does not exist, but the link still points out of the package, so it is refused.
    // The plain missing file not/there.obj below is registered: a file that is absent is no reason
    // to drop an entry.
    ASSERT_EQ(0, symlink(full("outside/gone.obj").c_str(), full("Custom Scenery/P/dangling.obj").c_str()));
    library("Custom Scenery/P/",
            "EXPORT lib/leak.obj leak.obj\n"
            "EXPORT lib/leakdir.obj leakdir/secret.obj\n"
            "EXPORT lib/ok.obj sub/ok.obj\n"
            "EXPORT lib/dangling.obj dangling.obj\n"
            "EXPORT lib/missing.obj not/there.obj\n"
            "EXPORT lib/case.obj LEAK.OBJ\n"
            "EXPORT lib/casedir.obj LEAKDIR/secret.obj\n");
    // Readers find a file written in another letter case: so does the check.
    g_case_sensitive = 1;
    DSF_ScanSceneryFolder();
    EXPECT_EQ("-", entries_of("lib/case.obj"));
    EXPECT_EQ("-", entries_of("lib/casedir.obj"));
    EXPECT_EQ("-", entries_of("lib/leak.obj"));
    EXPECT_EQ("-", entries_of("lib/leakdir.obj"));
    EXPECT_EQ("-", entries_of("lib/dangling.obj"));
    EXPECT_EQ("0:sub/ok.obj/e", entries_of("lib/ok.obj"));
    EXPECT_EQ("0:not/there.obj/e", entries_of("lib/missing.obj"));
    // The five are leak, leakdir, dangling and the two written in capitals, each with its own line
    // in the log. They all belong to one package, hence the single alert.
    EXPECT_EQ(5, occurrences(log_.text(), "is a link leading outside its scenery package"));
    EXPECT_EQ(1u, alerts_.count());
}

// [SECTION] regions
namespace {

// A single-channel PNG at app_path + path whose pixels are set where pick
// says; row 0 is the bottom row.
template <typename Pick>
void write_bitmap(const std::string& path, int dx, int dy, Pick pick)
{
    // Rows follow each other without padding, one byte per pixel, as the single-channel format
    // below expects. The sizes are widened before they are multiplied.
    std::vector<unsigned char> pixels(size_t(dx) * size_t(dy));
    for (int row = 0; row < dy; ++row)
        for (int col = 0; col < dx; ++col) pixels[size_t(row) * size_t(dx) + size_t(col)] = pick(col, row) ? 255 : 0;
    TEX_image_desc desc;
    desc.format = GL_ALPHA;
    desc.dx = dx;
    desc.dy = dy;
    // A failed ASSERT leaves only this helper, not the test that called it. It also requires the
    // function to return void.
    ASSERT_EQ(1, TEX_save_png(path, desc, pixels.data()));
}

// Asks for each of the 360 x 180 = 64800 tiles by its south-west corner. The count shows at once
// whether a region is too small or too large, where a few single checks could miss a stray tile.
int tiles_of(const lib_region* r)
{
    int n = 0;
    for (int lon = -180; lon < 180; ++lon)
        for (int lat = -90; lat < 90; ++lat) n += DSF_RegionHolds(r, lon, lat);
    return n;
}

// Looks at the first entry of the path only. A null result stands both for a path that is not
// registered and for an entry that belongs to no region, that is, to the whole Earth.
const lib_region* region_of(const std::string& vpath)
{
    auto found = dsf_library.find(vpath);
    return found == dsf_library.end() ? nullptr : found->second->region;
}

}  // namespace

TEST_F(SceneryTree, RegionRectsBitmapsAndScope)
{
    // Made before the bitmap, which is written straight into this folder.
    folder("Custom Scenery/P/maps/");
    // Tiles of longitude 10 to 19 (columns 190..199), every latitude, and
    // the tile at -180/-90 (row 0 is the bottom row, latitude -90).
    write_bitmap("Custom Scenery/P/maps/band.png", 360, 180,
                 [](int col, int row) { return (col >= 190 && col < 200) || (col == 0 && row == 0); });
    // A tenth of the needed size in both directions. Every pixel is set, so if the picture were
    // used despite its size the region would hold tiles; it is expected to hold none.
    write_bitmap("Custom Scenery/P/small.png", 36, 18, [](int, int) { return true; });
    // The band region first gets a rectangle of 11 x 11 tiles and then a bitmap, which replaces it
    // instead of adding to it. The colon in maps:band.png is read as a folder separator. The
    // EXPORT behind the rectangle of south_row stands before the first REGION line, so it belongs
    // to no region.
    library("Custom Scenery/P/",
            "REGION_DEFINE origin\nREGION_RECT 0 0 0 0\n"
            "REGION_DEFINE earth\nREGION_RECT -180 -90 179 89\n"
            "REGION_DEFINE band\nREGION_RECT -180 -90 -170 -80\nREGION_BITMAP maps:band.png\n"
            "REGION_DEFINE south_row\nREGION_RECT -180 -90 179 -90 EXPORT lib/same_line.obj s.obj\n"
            "REGION_DEFINE small\nREGION_BITMAP small.png\n"
            "EXPORT lib/before.obj before.obj\n"
            "REGION origin\nEXPORT lib/origin.obj o.obj\n"
            "REGION earth\nEXPORT lib/earth.obj e.obj\n"
            "REGION band\nEXPORT lib/band.obj b.obj\n"
            "REGION south_row\nEXPORT lib/south.obj s.obj\n"
            "REGION small\nEXPORT lib/small.obj sm.obj\n");
    // The name origin is defined in package P only. Used here it is unknown and gets reported, but
    // the entry after it is still registered.
    library("Custom Scenery/Q/", "REGION origin\nEXPORT lib/q.obj q.obj\n");
    DSF_ScanSceneryFolder();

    EXPECT_EQ(nullptr, region_of("lib/before.obj"));
    // What follows a region line's arguments is read as a new line.
    EXPECT_EQ("0:s.obj/e", entries_of("lib/same_line.obj"));
    const lib_region* origin = region_of("lib/origin.obj");
    ASSERT_NE(nullptr, origin);
    // Both corners of a rectangle belong to it, so equal corners still hold one tile.
    EXPECT_EQ(1, tiles_of(origin));
    EXPECT_TRUE(DSF_RegionHolds(origin, 0, 0));
    EXPECT_EQ(360 * 180, tiles_of(region_of("lib/earth.obj")));
    const lib_region* band = region_of("lib/band.obj");
    // Ten columns of 180 rows plus the single corner tile make 1801.
    EXPECT_EQ(10 * 180 + 1, tiles_of(band));
    EXPECT_TRUE(DSF_RegionHolds(band, 10, -90));
    EXPECT_TRUE(DSF_RegionHolds(band, -180, -90));
    EXPECT_FALSE(DSF_RegionHolds(band, -179, -89));  // the rect before the bitmap is gone
    EXPECT_EQ(360, tiles_of(region_of("lib/south.obj")));
    EXPECT_EQ(0, tiles_of(region_of("lib/small.obj")));

    const std::string log = log_.text();
    EXPECT_NE(std::string::npos,
              log.find("REGION_BITMAP with bitmap small.png has a size of 36, 18 but need sa size of 360x180."));
    // Region names belong to the file that defines them.
    EXPECT_NE(std::string::npos, log.find("\"Custom Scenery/Q/library.txt\""));
    EXPECT_NE(std::string::npos, log.find("REGION origin - region unknown."));
    EXPECT_EQ("1:q.obj/e", entries_of("lib/q.obj"));
    // One alert for package P, caused by the small bitmap, and one for Q, caused by the unknown
    // region.
    EXPECT_EQ(2u, alerts_.count());
}

namespace {

// A region of more rectangles than it keeps as such gets a map of its
// tiles: name, then one one-tile rectangle per column from -180 on.
std::string map_region(const std::string& name)
{
    // The loop runs up to and including the limit, which gives one rectangle more than a region
    // keeps as such. The tiles lie in row 0 at longitudes -180 to -180 + dsf_max_region_rects. The
    // limit must stay below 360, or the last rectangles would leave the Earth and be reported
    // instead.
    std::string text = "REGION_DEFINE " + name + "\n";
    for (int i = 0; i <= dsf_max_region_rects; ++i) text += "REGION_RECT " + std::to_string(i - 180) + " 0 " +
                                                             std::to_string(i - 180) + " 0\n";
    return text;
}

}  // namespace

TEST_F(SceneryTree, RegionMapLimitKeepsMemoryBounded)
{
    const int limit = dsf_max_region_maps;
    std::string body;
    // The regions numbered 0 to limit - 1 use up the whole allowance, and the last five are one by
    // one too many. Each is named by its own REGION line, so it is in use and cannot be released
    // at the end of the file.
    for (int i = 0; i < limit + 5; ++i) {
        const std::string n = std::to_string(i);
        body += map_region("r" + n) + "REGION r" + n + "\nEXPORT lib/" + n + ".obj a.obj\n";
    }
    library("Custom Scenery/P/", body);
    // Unused regions are released at the end of each file: those of the
    // packages before do not count.
    std::string unused;
    // Three quarters of the limit in each of A and B make one and a half times the limit together.
    // Both packages sort before P, so if their maps were still counted, P would run out of maps
    // far too early and the check of its last region would fail.
    for (int i = 0; i < limit * 3 / 4; ++i) unused += map_region("u" + std::to_string(i));
    library("Custom Scenery/A/", unused);
    library("Custom Scenery/B/", unused);
    // Past the limit, a map region of another package is refused too, while
    // a region of a few rectangles costs no map and is made.
    library("Custom Scenery/Q/", map_region("big") + "REGION big\nEXPORT lib/q_map.obj q.obj\n" +
                                     "REGION_DEFINE small\nREGION_RECT 5 5 5 5\nREGION small\nEXPORT lib/q_rect.obj q.obj\n");
    DSF_ScanSceneryFolder();

    const lib_region* last = region_of("lib/" + std::to_string(limit - 1) + ".obj");
    ASSERT_NE(nullptr, last);
    // The last rectangle of the region lies in this column, and the next column to the east is
    // already outside. The pair of checks shows that the map was drawn to its end and no further.
    EXPECT_TRUE(DSF_RegionHolds(last, -180 + dsf_max_region_rects, 0));
    EXPECT_FALSE(DSF_RegionHolds(last, -179 + dsf_max_region_rects, 0));
    // An entry whose region could not be made is not registered at all:
    // never for the whole Earth, never under another region.
    for (int i = limit; i < limit + 5; ++i) EXPECT_EQ("-", entries_of("lib/" + std::to_string(i) + ".obj")) << i;
    EXPECT_EQ("-", entries_of("lib/q_map.obj"));
    const lib_region* small = region_of("lib/q_rect.obj");
    ASSERT_NE(nullptr, small);
    EXPECT_EQ(1, tiles_of(small));
    EXPECT_TRUE(DSF_RegionHolds(small, 5, 5));

    const std::string log = log_.text();
    // Five refusals from package P and one from Q.
    EXPECT_EQ(6, occurrences(log, "needs a map of its tiles but the scenery has " + std::to_string(limit) + " already"));
    // The unused regions of A and B must be made and released without a report, although the two
    // files together define more than the limit.
    EXPECT_EQ(0, occurrences(log, "\"Custom Scenery/A/library.txt\""));
    EXPECT_EQ(0, occurrences(log, "\"Custom Scenery/B/library.txt\""));
    // One alert for this cause in the whole scan, from the first package.
    ASSERT_EQ(1u, alerts_.count());
    // Package Q has the same trouble and is in the log, but gets no alert of its own. This differs
    // from other errors, which give one alert for each package.
    EXPECT_EQ("Custom Scenery/P/", alerts_.alerts()[0].lines[1]);
}

// [SECTION] registration
TEST_F(SceneryTree, RegistrationOrderWithBackups)
{
    struct Case {
        const char* body;
        const char* entries;
    };
    // Plain entries keep the order of their lines, while backups stand behind them with the newest
    // first. In the first row a, x, b and y are read in turn: b goes in ahead of x, and y goes in
    // after b but also ahead of x, which gives a, b, y, x.
    const Case cases[] = {
        {"EXPORT v a\nEXPORT_BACKUP v x\nEXPORT v b\nEXPORT_BACKUP v y\n", "0:a/e 0:b/e 0:y/b 0:x/b"},
        {"EXPORT_BACKUP v x\nEXPORT_BACKUP v y\nEXPORT_EXTEND v a\nEXPORT v b\n", "0:a 0:b/e 0:y/b 0:x/b"},
        {"EXPORT_BACKUP v x\n", "0:x/b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        library("Custom Scenery/P/", c.body);
        DSF_ScanSceneryFolder();
        EXPECT_EQ(c.entries, entries_of("v"));
    }
    // Packages in priority order; backups of every package after them.
    library("Custom Scenery/P/", "EXPORT_BACKUP v p_backup\nEXPORT v p\n");
    // Custom packages come before the default scenery, so P is package 0 and D is package 1. D is
    // read later, so its backup lands in front of the one from P, although P has the higher
    // priority.
    library("Resources/default scenery/D/", "EXPORT v d\nEXPORT_BACKUP v d_backup\n");
    DSF_ScanSceneryFolder();
    EXPECT_EQ("0:p/e 1:d/e 1:d_backup/b 0:p_backup/b", entries_of("v"));
}

TEST_F(SceneryTree, ManyEntriesOnOnePathRegisterQuickly)
{
    std::string body;
    // Every seventh line is a backup, starting with the first: 14286 backups among 85714 plain
    // entries. Because they are mixed, nearly every plain entry has to be put in ahead of backups
    // already there, which is the costly case for a simple list.
    for (int i = 0; i < 100000; ++i) body += i % 7 ? "EXPORT_EXTEND v a.obj\n" : "EXPORT_BACKUP v b.obj\n";
    library("Custom Scenery/P/", body);
    // The clock covers the scan alone and leaves out building the text and writing the file. A
    // steady clock is not moved by changes of the system time.
    const auto start = std::chrono::steady_clock::now();
    DSF_ScanSceneryFolder();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    size_t n = 0;
    bool backups = false, ordered = true;
    // Walks the chain once, counting and checking together: after the first backup, no plain entry
    // may follow. The count makes sure that no line was lost or registered twice.
    for (const lib_entry* e = dsf_library["v"]; e; e = e->next, ++n) {
        if (e->weight_flags & lib_backup_bit) backups = true;
        else if (backups) ordered = false;
    }
    EXPECT_EQ(100000u, n);
    EXPECT_TRUE(ordered);
    // A quadratic insert would take minutes here.
    EXPECT_LT(seconds, 20.0);
}

// [SECTION] reports
TEST_F(SceneryTree, OneAlertPerPackageUntilTheNextScan)
{
    folder("Custom Scenery/P/");
    folder("Resources/default scenery/D/");
    DSF_ScanSceneryFolder();
    // Removes the package list that the scan wrote, so that the first report can be expected at
    // position 0.
    log_.clear();

    DSF_NonFatalError("Custom Scenery/P/objects/a.obj", "Bad thing %d in %s.", 7, "a.obj");
    DSF_NonFatalError("Custom Scenery/P/objects/b.obj", "Second.");
    ASSERT_EQ(1u, alerts_.count());
    // The reference points into the recorded alerts, so it is read completely before the next
    // reports add to them.
    const RecordedAlert& a = alerts_.alerts()[0];
    EXPECT_EQ(t_alert, a.type);
    EXPECT_EQ("Error loading the scenery package:", a.lines[0]);
    EXPECT_EQ("Custom Scenery/P/", a.lines[1]);
    EXPECT_EQ("The scenery may not look correct.", a.lines[2]);
    EXPECT_EQ("Please see the log.txt file for detailed error information.", a.lines[3]);
    const std::string log = log_.text();
    const std::string first = "***Error with scenery file \"Custom Scenery/P/objects/a.obj\" (";
    ASSERT_EQ(0u, log.find(first)) << log;
    const size_t tail = log.find(".)\n  Bad thing 7 in a.obj.\n");
    EXPECT_NE(std::string::npos, tail);
    // A report names the source file that raised it, here this test itself. Renaming the file
    // means changing this text as well.
    EXPECT_NE(std::string::npos, log.find("io_locate_scan_test.cpp: "));
    EXPECT_NE(std::string::npos, log.find("\n  Second.\n"));
    // Only P is marked, although both packages were scanned. The mark is what kept the second
    // report from giving another alert; its text still went to the log.
    EXPECT_EQ(std::vector<int>({1, 0}), package_problems);

    // A file of no package: an alert every time.
    DSF_NonFatalError("Elsewhere/x.obj", "Outside.");
    DSF_NonFatalError("Elsewhere/x.obj", "Outside.");
    // One alert from package P and two from the file outside. With no package there is no mark to
    // remember, and the second line of the alert names the file itself.
    ASSERT_EQ(3u, alerts_.count());
    EXPECT_EQ("Elsewhere/x.obj", alerts_.alerts()[2].lines[1]);

    // A long message is cut, not overrun.
    DSF_NonFatalError("Resources/default scenery/D/x", "%s", std::string(10000, 'm').c_str());
    // The message keeps 4095 of its 10,000 characters, and the line break still follows. This is
    // the first report on D, so it also adds the fourth alert.
    EXPECT_NE(std::string::npos, log_.text().find("  " + std::string(4095, 'm') + "\n"));
    EXPECT_EQ(4u, alerts_.count());

    // The new scan clears the marks, so the same package may raise an alert again.
    DSF_ScanSceneryFolder();
    DSF_NonFatalError("Custom Scenery/P/objects/a.obj", "Again.");
    EXPECT_EQ(5u, alerts_.count());
}

TEST_F(SceneryTree, ReportFindsItsPackage)
{
    for (const char* f : {"Custom Scenery/A/", "Custom Scenery/AB/", "Custom Scenery/-global overlays-/",
                          "Resources/default scenery/D/"})
        folder(f);
    DSF_ScanSceneryFolder();
    ASSERT_EQ(4u, scenery_packages.size());
    // The first package whose folder and the file agree over the shorter.
    struct Case {
        const char* file;
        const char* package;  // the alert's second line
    };
    // "Custom Scenery/AB" and "Custom Scenery/A/" are both 17 characters long and differ in the
    // last one, so AB is not taken for A. "Custom Scenery/A" is shorter and agrees in all its 16
    // characters. An empty name agrees with everything and gets the first package. Letter case
    // counts, and Dx is not D; in such cases the alert names the file.
    const Case cases[] = {
        {"Custom Scenery/AB/objects/x.obj", "Custom Scenery/AB/"},
        {"Custom Scenery/A/library.txt", "Custom Scenery/A/"},
        {"Custom Scenery/A", "Custom Scenery/A/"},
        {"Custom Scenery/AB", "Custom Scenery/AB/"},
        {"Custom Scenery/", "Custom Scenery/A/"},
        {"", "Custom Scenery/A/"},
        {"Custom Scenery/-global overlays-/x.dsf", "Custom Scenery/-global overlays-/"},
        {"Resources/default scenery/D/x.dsf", "Resources/default scenery/D/"},
        {"Resources/default scenery/", "Resources/default scenery/D/"},
        {"Resources/default scenery/Dx/a", "Resources/default scenery/Dx/a"},
        {"Custom Scenery/a/x.obj", "Custom Scenery/a/x.obj"},
        {"Elsewhere/A/x.obj", "Elsewhere/A/x.obj"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Without clearing the marks, the second case that leads to the same package would raise
        // no alert, and there would be nothing to compare.
        std::fill(package_problems.begin(), package_problems.end(), 0);
        alerts_.clear();
        DSF_NonFatalError(c.file, "Bad.");
        ASSERT_EQ(1u, alerts_.count());
        EXPECT_EQ(c.package, alerts_.alerts()[0].lines[1]);
    }
}

TEST_F(SceneryTree, NamesWithControlCharactersStayOnTheirLines)
{
    // The unknown region is there to provoke a report, so that the odd folder name passes through
    // the report as well as the package list.
    library("Custom Scenery/New\nLine\x01/", "REGION nowhere\n");
    folder("Custom Scenery/Tab\there/");
    DSF_ScanSceneryFolder();
    const std::string log = log_.text();
    // In the log the line break appears as a backslash and an n, and the byte 1 as a backslash
    // followed by x01. The package still takes up one line.
    EXPECT_NE(std::string::npos, log.find("\n  0 Custom Scenery/New\\nLine\\x01/\n")) << log;
    EXPECT_NE(std::string::npos, log.find("\n  1 Custom Scenery/Tab\\there/\n")) << log;
    EXPECT_NE(std::string::npos, log.find("***Error with scenery file \"Custom Scenery/New\\nLine\\x01/library.txt\""))
        << log;
    // Every line of the log is one of its own kinds.
    for (size_t start = 0; start < log.size();) {
        // Splits the log at its real line breaks. The kinds allowed are an empty line, an indented
        // one, the heading that starts with I, and the stars of a report. A name written out raw
        // would leave a line starting with "Line/" or the like, and that fails here.
        const size_t end = log.find('\n', start);
        const std::string line = log.substr(start, end - start);
        EXPECT_TRUE(line.empty() || line[0] == ' ' || line[0] == 'I' || line.compare(0, 3, "***") == 0) << line;
        // A last line without a line break ends the loop, because start is then set to the end of
        // the log.
        start = end == std::string::npos ? log.size() : end + 1;
    }
    // The user's alert names the folder as it is.
    ASSERT_EQ(1u, alerts_.count());
    EXPECT_EQ("Custom Scenery/New\nLine\x01/", alerts_.alerts()[0].lines[1]);
}

TEST_F(SceneryTree, FatalReportNamesWhatToDo)
{
    folder("Custom Scenery/P/");
    folder("Resources/default scenery/D/");
    DSF_ScanSceneryFolder();
    struct Case {
        const char* file;
        const char* line1;
        const char* line2;
    };
    // The advice depends on where the file lies: remove a custom package, reinstall for the
    // default scenery, and for a file of no package just the statement that it is corrupt. The
    // texts are compared letter by letter, including the double blank.
    const Case cases[] = {
        {"Custom Scenery/P/a.dsf", "Custom Scenery/P/",
         "Skyrova cannot run with this package installed - you may need to remove the custom  scenery package."},
        {"Resources/default scenery/D/a.dsf", "Resources/default scenery/D/",
         "Skyrova cannot run with this package installed - You may need to reinstall Skyrova."},
        {"Other/a.dsf", "Other/a.dsf", "Skyrova cannot run with this corrupt file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        alerts_.clear();
        log_.clear();
        // The fatal report does not come back to its caller; in the test it ends with this
        // exception. The alert and the log have to be complete by then, because they are examined
        // afterwards.
        EXPECT_THROW(DSF_FatalError(c.file, "Broken %s.", "tile"), FatalAlert);
        ASSERT_EQ(1u, alerts_.count());
        const RecordedAlert& a = alerts_.alerts()[0];
        EXPECT_EQ(t_exit, a.type);
        EXPECT_EQ("Error loading the scenery package:", a.lines[0]);
        EXPECT_EQ(c.line1, a.lines[1]);
        EXPECT_EQ(c.line2, a.lines[2]);
        EXPECT_EQ("Please see the log.txt file for detailed error information.", a.lines[3]);
        EXPECT_NE(std::string::npos, log_.text().find("\n  Broken tile.\n"));
    }
    // Fatal reports mark their package too. The third file belongs to none and adds no mark.
    EXPECT_EQ(std::vector<int>({1, 1}), package_problems);
}
