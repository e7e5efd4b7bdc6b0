// Library lookups by tile with weights, excludes, exports and backups; the
// weighted pick over many seeds; resource location for every kind in its
// candidate order; package extraction; tile names; the runway flag layout.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cmath>

#include "bk_init.h"
#include "io_locate_fixture.h"

using namespace sky_test;

namespace {

// Makes randrat answer pick k of total for seed k (k < total), through the
// program's random source.
void picks_for(int total)
{
    // Value k lies in the middle of the k-th of total equal slices of the random range, half a
    // slice from either neighbour, so rounding cannot tip the pick. For total 4 the values sit at
    // 0.125, 0.375, 0.625 and 0.875 of the range. Because of the division by 0.9999, total has to
    // stay below 5000: from there on the last value no longer fits an int.
    std::vector<int> values;
    for (int k = 0; k < total; ++k)
        values.push_back(int((double(k) + 0.5) / total * 2147483648.0 / 0.9999));
    // The fake source lives only until this function returns, while the lookups run later. The
    // table therefore has to be filled here, after the fake is made and before it goes.
    FakeRandom random(values);
    MACIBM_fill_tables();
}

// Cuts each path after its first slash and sets one blank between paths: "Custom Scenery/A/a" and
// "Custom Scenery/B/b" become "A/a B/b". An empty list gives an empty string.
std::string joined(const std::vector<std::string>& paths)
{
    std::string out;
    for (const std::string& p : paths) out += (out.empty() ? "" : " ") + p.substr(p.find('/') + 1);
    return out;
}

// A name without a slash comes back whole, because npos + 1 wraps to 0. A lookup that left "v"
// alone thus shows up as "v" in a failed comparison.
std::string short_path(const std::string& p) { return p.substr(p.find('/') + 1); }

}  // namespace

// [SECTION] lookups
TEST_F(SceneryTree, LookupsByTileWithWeightsExcludesAndExports)
{
    // "north" holds the northern hemisphere; tile 10/45 is in it, 10/-45 not.
    const std::string north = "REGION_DEFINE north\nREGION_RECT -180 0 179 89\nREGION north\n";
    // A tile is named by its south-west corner, so the whole Earth ends at 179/89 and not at
    // 180/90. In the same way the southern half ends at latitude -1, the last row below the
    // equator.
    const std::string all = "REGION_DEFINE all\nREGION_RECT -180 -90 179 89\nREGION all\n";
    const std::string south = "REGION_DEFINE south\nREGION_RECT -180 -90 179 -1\nREGION south\n";
    struct Case {
        const char* what;
        std::string a;  // library body of Custom Scenery/A/ (package 0)
        std::string b;  // ... of Custom Scenery/B/ (package 1)
        int lon, lat;
        const char* multiple;  // the weighted list; pick k is its element k
    };
    // An expected "-" means that nothing is found. The ratio row lists a three times and b once,
    // so picks 0 to 2 are a and pick 3 is b. In the boundary row a1 is an export, yet B/b still
    // gets in: the last entry of package A is a2, whose southern region does not hold 10/45, and
    // an entry that is passed over stops nothing.
    const Case cases[] = {
        {"one entry", "EXPORT v a\n", "", 10, -45, "A/a"},
        {"one entry at a corner", "EXPORT v a\n", "", -180, -90, "A/a"},
        {"export hides the next package", "EXPORT v a\n", "EXPORT v b\n", 10, 45, "A/a"},
        {"extend lets it through", "EXPORT_EXTEND v a\n", "EXPORT v b\n", 10, 45, "A/a B/b"},
        {"own package after export", "EXPORT v a1\nEXPORT v a2\n", "EXPORT v b\n", 10, 45, "A/a1 A/a2"},
        {"boundary tested at applicable entries only", "EXPORT v a1\n" + south + "EXPORT v a2\n", "EXPORT v b\n",
         10, 45, "A/a1 B/b"},
        {"ratio", "EXPORT_RATIO 3 v a\nEXPORT v b\n", "", 10, 45, "A/a A/a A/a A/b"},
        {"region applies", north + "EXPORT v n\n", "", 10, 45, "A/n"},
        {"region passed over", north + "EXPORT v n\n", "", 10, -45, "-"},
        {"exclude first", north + "EXPORT_EXCLUDE v x\n" + all + "EXPORT_EXTEND v y\n", "EXPORT v b\n", 10, 45,
         "A/x"},
        {"exclude out of region", north + "EXPORT_EXCLUDE v x\n" + all + "EXPORT_EXTEND v y\n", "EXPORT v b\n", 10,
         -45, "A/y B/b"},
        {"weight 0 never chosen", "EXPORT_RATIO 0 v zero\nEXPORT_EXTEND v a\n", "", 10, 45, "A/a"},
        {"all weights 0", "EXPORT_RATIO 0 v zero\n", "EXPORT_RATIO 0 v zero\n", 10, 45, "-"},
        {"export from a lower package", "EXPORT_EXTEND v a\n", "EXPORT v b\nEXPORT_EXTEND v c\n", 10, 45,
         "A/a B/b B/c"},
        {"backup reached past extends", "EXPORT_EXTEND v a\n", "EXPORT_BACKUP v z\n", 10, 45, "A/a B/z"},
        {"backup hidden by export", "EXPORT v a\n", "EXPORT_BACKUP v z\n", 10, 45, "A/a"},
        {"backup when nothing applies", north + "EXPORT v n\n", "EXPORT_BACKUP v z\n", 10, -45, "B/z"},
        {"tile off the Earth", north + "EXPORT v n\n", "EXPORT_BACKUP v z\n", 500, -500, "B/z"},
    };
    // Both libraries are rewritten and scanned anew for each case, so no entry of the case before
    // is left. The check for alerts comes before the lookups: a mistyped library line would
    // otherwise look like a wrong lookup result.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        library("Custom Scenery/A/", c.a);
        library("Custom Scenery/B/", c.b);
        DSF_ScanSceneryFolder();
        ASSERT_EQ(0u, alerts_.count()) << log_.text();

        // The list starts with a leftover element to prove that the lookup empties it, also when
        // it finds nothing.
        std::vector<std::string> list = {"stale"};
        const bool found = DSF_LookupLibraryResourceMultiple(c.lon, c.lat, "v", list);
        const std::string expected = c.multiple;
        EXPECT_EQ(expected != "-", found);
        EXPECT_EQ(expected == "-" ? "" : expected, joined(list));

        // An empty list still counts as one pick. That keeps the division by total defined and
        // runs the single lookup once, to show that it fails too.
        picks_for(int(std::max<size_t>(list.size(), 1)));
        // Ties the two lookups together: the single pick with seed k must be element k of the
        // weighted list, as a full path. Where nothing is found it must return false and leave the
        // name as it was.
        for (size_t k = 0; k < std::max<size_t>(list.size(), 1); ++k) {
            std::string name = "v";
            const bool picked = DSF_LookupLibraryResource(c.lon, c.lat, name, int(k));
            EXPECT_EQ(found, picked);
            EXPECT_EQ(found ? list[k] : "v", name) << "seed " << k;
        }
    }
}

TEST_F(SceneryTree, AnywhereLookupsIgnoreTilesAndStopRules)
{
    // The rectangle 0 0 0 0 holds the one tile 0/0, so the tile 10/10 asked for below is outside
    // it and a is skipped there.
    library("Custom Scenery/A/", "REGION_DEFINE r\nREGION_RECT 0 0 0 0\nREGION r\nEXPORT v a\n");
    library("Custom Scenery/B/", "EXPORT_EXCLUDE v b\nEXPORT v c\n");
    DSF_ScanSceneryFolder();
    std::vector<std::string> list;
    ASSERT_TRUE(DSF_LookupLibraryResourceMultiple(10, 10, "v", list));
    EXPECT_EQ("B/b", joined(list));  // a is out of its region, b excludes c
    ASSERT_TRUE(DSF_LookupLibraryResourceAnywhereMultiple("v", list));
    EXPECT_EQ("A/a", joined(list));  // the export still hides package B
    // The three entries have equal weight, so seeds 0, 1 and 2 walk through them in registration
    // order. Here the exclude in package B does not hide c, and the export in package A does not
    // hide B.
    picks_for(3);
    const char* expected[] = {"A/a", "B/b", "B/c"};  // every entry, no stop rules
    for (int k = 0; k < 3; ++k) {
        std::string name = "v";
        ASSERT_TRUE(DSF_LookupLibraryResourceAnywhere(name, k));
        EXPECT_EQ(expected[k], short_path(name));
    }
    // A path that no library exports fails in both lookups, and the caller's string must survive,
    // since it can still be used as a plain file name.
    std::string unknown = "nothing/here";
    EXPECT_FALSE(DSF_LookupLibraryResourceAnywhere(unknown, 0));
    EXPECT_FALSE(DSF_LookupLibraryResource(0, 0, unknown, 0));
    EXPECT_EQ("nothing/here", unknown);
}

TEST_F(SceneryTree, WeightedPickFollowsTheWeights)
{
    library("Custom Scenery/A/", "EXPORT_RATIO 1 v one\nEXPORT_RATIO 2 v two\nEXPORT_RATIO 7 v seven\n");
    DSF_ScanSceneryFolder();
    MACIBM_fill_tables();  // the generator seeded with 1, as at start-up
    // The weights add up to 10, so 10,000 draws should give 1000, 2000 and 7000. The deviation is
    // the root of n x p x (1 - p): 30 for p = 0.1, 40 for 0.2 and about 46 for 0.7. Three of them
    // give the margins 90, 120 and 140.
    std::map<std::string, int> counts;
    for (int seed = 0; seed < 10000; ++seed) {
        std::string name = "v";
        ASSERT_TRUE(DSF_LookupLibraryResource(0, 0, name, seed));
        ++counts[short_path(name)];
    }
    // Three standard deviations of a binomial count over 10,000 draws.
    EXPECT_NEAR(1000, counts["A/one"], 90);
    EXPECT_NEAR(2000, counts["A/two"], 120);
    EXPECT_NEAR(7000, counts["A/seven"], 140);
    // The same seed always gives the same file; negative seeds and seeds
    // past the table wrap into it.
    for (int seed : {-1, -10001, 12345, INT_MIN, INT_MAX}) {
        // Compares two lookups with each other and not with a fixed file, so it holds for whatever
        // the table contains. INT_MIN is among the seeds because its negative does not fit an int.
        std::string first = "v", again = "v";
        ASSERT_TRUE(DSF_LookupLibraryResource(0, 0, first, seed));
        ASSERT_TRUE(DSF_LookupLibraryResource(0, 0, again, seed));
        EXPECT_EQ(first, again);
    }
}

TEST_F(SceneryTree, HeavyWeightsStayBounded)
{
    // 16777215 is 2^24 - 1, the largest ratio a library line can give without an error. The four
    // weights add up to 50331646, far too many to list one string per unit of weight.
    library("Custom Scenery/A/", "EXPORT_RATIO 16777215 v a\nEXPORT_RATIO 16777215 v b\n"
                                 "EXPORT_RATIO 16777215 v c\nEXPORT_RATIO 1 v d\n");
    DSF_ScanSceneryFolder();
    std::vector<std::string> list;
    ASSERT_TRUE(DSF_LookupLibraryResourceMultiple(0, 0, "v", list));
    // The list is scaled down to its limit, with room for one extra element for each of the four
    // entries. Scaling must not lose an entry or favour one: d, with weight 1, still appears once,
    // and a and c, with equal weights, appear equally often.
    EXPECT_LE(list.size(), size_t(dsf_max_weighted_list) + 4);
    EXPECT_EQ(1, std::count(list.begin(), list.end(), "Custom Scenery/A/d"));
    EXPECT_EQ(std::count(list.begin(), list.end(), "Custom Scenery/A/a"),
              std::count(list.begin(), list.end(), "Custom Scenery/A/c"));
    // 3 x 16777215 + 1 overflows nothing: the lowest and the highest value
    // of the random table pick the first and the last heavy entry.
    {
        // Seed 0 now reads the lowest value and seed 1 the highest. Even the highest gives c and
        // not d, whose share is one part in 50331646 at the very end. The inner block removes the
        // fake before the lookups start.
        FakeRandom random({0, INT_MAX});
        MACIBM_fill_tables();
    }
    for (int seed : {0, 1}) {
        std::string name = "v";
        ASSERT_TRUE(DSF_LookupLibraryResource(0, 0, name, seed));
        EXPECT_EQ(seed == 0 ? "A/a" : "A/c", short_path(name));
    }
}

// [SECTION] resource location
namespace {

// The candidates a search tried, from its miss lines.
std::vector<std::string> tried(const std::string& log)
{
    // Relies on the form of a miss line: the path stands between "' at '" and a quote that ends
    // the line. The order of the log is kept, and so are repeated paths, because the search order
    // test compares both.
    std::vector<std::string> out;
    const std::string at = "' at '";
    for (size_t p = log.find(at); p != std::string::npos; p = log.find(at, p + 1)) {
        const size_t start = p + at.size();
        out.push_back(log.substr(start, log.find("'\n", start) - start));
    }
    return out;
}

// The three suffixes in the order they are tried, whichever one the name asked for.
std::vector<std::string> textures(const std::string& folder, const std::string& stem)
{
    return {folder + stem + ".dds", folder + stem + ".png", folder + stem + ".bmp"};
}

// Takes its left side by value, so chained sums in the table build on copies. The order of the
// operands is the order of the search.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

TEST_F(SceneryTree, ResourceSearchOrderForEveryKind)
{
    const std::string B = "Custom Scenery/P/objects/";
    const std::string R = "Resources/";
    const std::string T = "Resources/bitmaps/terrain/";
    struct Case {
        int kind;
        int texture_class;   // -1: the search from a base folder, else from a parent file's folder
        std::string name;
        std::vector<std::string> order;
    };
    const std::string K = "Custom Scenery/P/";
    // A texture name has its suffix replaced, so x.bmp is tried as dds, png and bmp in each of
    // five folders, 15 tries. A name with no suffix to replace, such as abc, is tried unchanged
    // three times per folder. A search from a base folder looks for the "custom ..." folders below
    // that base; a search from a parent file looks for them at the package root K. Kind 9 has no
    // folder to fall back on.
    const Case cases[] = {
        {0, -1, "x.txt", {B + "x.txt", R + "x.txt"}},
        {1, -1, "x.bmp",
         textures(B, "x") + textures(B + "custom terrain textures/", "x") +
             textures(B + "custom object textures/", "x") + textures(T, "x") + textures(R, "x")},
        {1, -1, "abc", {B + "abc", B + "abc", B + "abc", B + "custom terrain textures/abc", B + "custom terrain textures/abc",
                        B + "custom terrain textures/abc", B + "custom object textures/abc",
                        B + "custom object textures/abc", B + "custom object textures/abc", T + "abc", T + "abc",
                        T + "abc", R + "abc", R + "abc", R + "abc"}},
        {2, -1, "t.ter", {B + "t.ter", B + "custom terrain textures/t.ter", T + "t.ter", R + "t.ter"}},
        {3, -1, "o.obj", {B + "o.obj", B + "custom objects/o.obj", "Resources/objects/o.obj", R + "o.obj"}},
        {7, -1, "o.obj", {B + "o.obj", B + "custom objects/o.obj", "Resources/objects/o.obj", R + "o.obj"}},
        {9, -1, "o.xyz", {B + "o.xyz"}},
        {0, 0, "x.txt", {B + "x.txt", R + "x.txt"}},
        {1, 2, "x.png", textures(B, "x") + textures(K + "custom terrain textures/", "x") + textures(T, "x") +
                            textures(R, "x")},
        {1, 0, "x.png", textures(B, "x") + textures(K + "custom object textures/", "x") + textures(T, "x") +
                            textures(R, "x")},
        {2, 0, "t.ter", {B + "t.ter", K + "custom terrain textures/t.ter", T + "t.ter", R + "t.ter"}},
        {5, 0, "o.obj", {B + "o.obj", K + "custom objects/o.obj", "Resources/objects/o.obj", R + "o.obj"}},
        {9, 0, "o.xyz", {B + "o.xyz"}},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + std::to_string(c.texture_class) + " " + c.name);
        // A fresh folder tree per case: files made for one case stay out of the next.
        app_path = full("round" + std::to_string(++round) + "/");
        mkdir(app_path.c_str(), 0755);
        // Starts from a leftover value, so an empty result proves that a failed search clears its
        // output.
        auto search = [&](bool log_misses) {
            std::string out = "stale";
            if (c.texture_class < 0) DSF_LocateResourceNoLib(c.kind, c.name, B, log_misses, out);
            else DSF_LocateResourceSecondary(c.kind, c.texture_class, B, c.name, log_misses, out);
            return out;
        };
        log_.clear();
        EXPECT_EQ("", search(true));
        EXPECT_EQ(c.order, tried(log_.text()));
        if (c.texture_class >= 0) {
            EXPECT_NE(std::string::npos, log_.text().find("' (parent = '" + B + "' at '"));
        }
        log_.clear();
        EXPECT_EQ("", search(false));
        EXPECT_EQ("", log_.text());
        // Files appear from the last candidate to the first: each is found
        // as soon as it exists, ahead of every later one.
        for (size_t i = c.order.size(); i-- > 0;) {
            // The file helper gets the path without the prefix of tmp_, so the round folder stays
            // in it. Counting down with i-- > 0 ends at element 0 without wrapping the unsigned
            // index.
            file(app_path.substr(tmp_.path().size()) + c.order[i], "x");
            EXPECT_EQ(c.order[i], search(true)) << i;
        }
        // These searches did ask for misses to be logged, yet the log stays empty: the misses are
        // written only when the whole search fails, not on the way to a hit.
        EXPECT_EQ("", log_.text());
    }
}

TEST_F(SceneryTree, ResourcesFromTheLibraryFirst)
{
    // The file trees/oak.obj is never made. Finding it below can only come from the library entry.
    library("Custom Scenery/A/", "EXPORT lib/tree.obj trees/oak.obj\n");
    file("Custom Scenery/A/objects/rock.obj", "r");
    file("Resources/objects/rock.obj", "r");
    DSF_ScanSceneryFolder();
    log_.clear();
    std::string out;
    // The library's file is given without looking at the disk.
    DSF_LocateResourcePrimary(0, 0, 3, "lib/tree.obj", "Custom Scenery/A/objects/", true, out, 0);
    EXPECT_EQ("Custom Scenery/A/trees/oak.obj", out);
    DSF_LocateResourcePrimary(0, 0, 3, "rock.obj", "Custom Scenery/A/objects/", true, out, 0);
    EXPECT_EQ("Custom Scenery/A/objects/rock.obj", out);

    std::vector<std::string> list;
    DSF_LocateResourcePrimaryMultiple(0, 0, 3, "lib/tree.obj", "Custom Scenery/A/objects/", true, list);
    EXPECT_EQ(std::vector<std::string>({"Custom Scenery/A/trees/oak.obj"}), list);
    EXPECT_EQ("", log_.text());  // misses not logged: the library had it
    // With an empty base folder the copy beside the package is out of reach, and the search falls
    // through to Resources/objects.
    DSF_LocateResourcePrimaryMultiple(0, 0, 3, "rock.obj", "", true, list);
    EXPECT_EQ(std::vector<std::string>({"Resources/objects/rock.obj"}), list);
    // The parent folder comes before the name here, the other way round than in the primary calls
    // above.
    DSF_LocateResourceSecondaryMultipleWithLibrary(0, 0, 3, 0, "Custom Scenery/A/objects/", "lib/tree.obj", true,
                                                   list);
    EXPECT_EQ(std::vector<std::string>({"Custom Scenery/A/trees/oak.obj"}), list);
    log_.clear();
    DSF_LocateResourceSecondaryMultipleWithLibrary(0, 0, 3, 0, "Custom Scenery/A/x/", "none.obj", true, list);
    EXPECT_TRUE(list.empty());
    // The four places are the parent's folder, the custom objects folder of the package,
    // Resources/objects and Resources. The list still held the tree from the call before, so it
    // has to be emptied on a miss.
    EXPECT_EQ(4u, tried(log_.text()).size());
}

TEST_F(SceneryTree, ResourceSearchStaysInsideItsFolders)
{
    file("secret.obj", "s");
    file("Custom Scenery/P/objects/ok.obj", "k");
    file("Custom Scenery/P/shared/tex.png", "t");
    file("Custom Scenery/Q/other.obj", "o");
    // The link itself lies inside the package but its target lies outside. It is asked for with
    // kind 9, which looks in the base folder only.
    ASSERT_EQ(0, symlink(full("secret.obj").c_str(), full("Custom Scenery/P/objects/leak.obj").c_str()));
    folder("Resources/");
    file("elsewhere/lib.obj", "l");
    ASSERT_EQ(0, symlink(full("elsewhere").c_str(), full("Resources/objects").c_str()));
    const std::string B = "Custom Scenery/P/objects/";
    struct Case {
        int kind;
        std::string name;
        const char* base;
        const char* found;
    };
    // Three steps up from Custom Scenery/P/objects/ reach the root and two steps reach the
    // neighbouring package Q; both are refused. One step up stays within P and is allowed, and the
    // found path keeps its "..".
    const Case cases[] = {
        {0, "ok.obj", B.c_str(), "Custom Scenery/P/objects/ok.obj"},
        {1, "../shared/tex.bmp", B.c_str(), "Custom Scenery/P/objects/../shared/tex.png"},
        {0, "../../../secret.obj", B.c_str(), ""},
        {0, "../../Q/other.obj", B.c_str(), ""},
        {9, "leak.obj", B.c_str(), ""},
        {0, "/etc/hostname", "", ""},
        {0, "../secret.obj", "", ""},
        {3, "lib.obj", "", "Resources/objects/lib.obj"},  // the program's own resources may be links
        {0, std::string(600, 'n'), B.c_str(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out = "stale";
        log_.clear();
        DSF_LocateResourceNoLib(c.kind, c.name, c.base, false, out);
        EXPECT_EQ(c.found, out);
        // Refusals are logged although the search was told not to log misses. The name of 600
        // letters is left out of this check; for it only the empty result counts.
        if (*c.found == 0 && c.name.size() < 100) {
            EXPECT_NE(std::string::npos, log_.text().find("Refused resource '")) << log_.text();
        }
    }
    EXPECT_EQ(0u, alerts_.count());
}

// [SECTION] packages and tiles
TEST(SceneryPaths, ExtractPackage)
{
    // The result keeps the separator that ends the package name, be it a slash, a backslash or a
    // colon. Without such a separator there is no package. The leading folder must match in letter
    // case.
    const std::pair<const char*, const char*> cases[] = {
        {"Custom Scenery/Alps/Earth nav data/x.dsf", "Custom Scenery/Alps/"},
        {"Custom Scenery/Alps\\x", "Custom Scenery/Alps\\"},
        {"Custom Scenery/Alps:x", "Custom Scenery/Alps:"},
        {"Resources/default scenery/base/objects/a.obj", "Resources/default scenery/base/"},
        {"Custom Scenery/Alps", ""},
        {"Custom Scenery/", ""},
        {"Resources/objects/a.obj", ""},
        {"custom scenery/Alps/x", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(c.second, extract_package(c.first)) << c.first;
}

TEST(SceneryPaths, TileNames)
{
    // An int has no negative zero, so this is plain 0 and must get plus signs.
    const int negative_zero = -0;
    struct Case {
        int lat, lon;
        const char* name;
    };
    // Latitude comes first here, while the library lookups take longitude first. The folder is the
    // tile rounded down to tens, not towards zero: 47/-122 lies in +40-130, and -1/-1 in -10-010,
    // while -10 stays -10. The row 100/1000 is off the Earth and gives zeros.
    const Case cases[] = {
        {-90, -180, "-90-180/-90-180.dsf"},
        {89, 179, "+80+170/+89+179.dsf"},
        {-90, 179, "-90+170/-90+179.dsf"},
        {89, -180, "+80-180/+89-180.dsf"},
        {0, 0, "+00+000/+00+000.dsf"},
        {negative_zero, negative_zero, "+00+000/+00+000.dsf"},
        {47, -122, "+40-130/+47-122.dsf"},
        {-1, -1, "-10-010/-01-001.dsf"},
        {-10, -10, "-10-010/-10-010.dsf"},
        {-11, 9, "-20+000/-11+009.dsf"},
        {100, 1000, "+00+000/+00+000.dsf"},
    };
    for (const Case& c : cases) {
        std::string out = "stale";
        return_latlon_str_dsf(c.lat, c.lon, &out);
        EXPECT_EQ(c.name, out) << c.lat << " " << c.lon;
    }
    // Values far off the Earth give a name of the same length, and no overflow.
    for (int v : {INT_MIN, INT_MAX, -1000, 99999}) {
        std::string out;
        return_latlon_str_dsf(v, v, &out);
        // Seven characters for the folder, one slash, seven for the tile and four for ".dsf" make
        // 19.
        EXPECT_EQ(19u, out.size());
    }
}

TEST(SceneryPaths, RunwayFlagFieldsTileTheirWords)
{
    // Each field's mask is moved to its offset and all are joined. A gap between fields leaves a 0
    // bit, and a field reaching past the count sets a bit too many; either breaks the equality
    // below. The 4095 is a twelve-bit field written as a number, so it must be changed by hand if
    // that field changes its width.
    const uint32_t common = uint32_t(rwy_surface_mask) | uint32_t(rwy_shoulder_mask) << rwy_shoulder_offset |
                            uint32_t(4095) << roughness_offset | uint32_t(lgt_edge_mask) << lgt_edge_offset |
                            1u << rcls_offset | 1u << dis_remaining_offset | 1u << end_sign_offset |
                            1u << sealane_offset | 1u << helipad_offset;
    EXPECT_EQ((1u << common_flags_count) - 1, common);
    const uint32_t end = uint32_t(lgt_gls_mask) | uint32_t(4095) << gls_slope_offset |
                         uint32_t(lgt_app_mask) << lgt_app_offset | uint32_t(rwy_markings_mask) << rwy_markings_offset |
                         1u << tdzl_offset | uint32_t(reil_mask) << reil_offset;
    EXPECT_EQ((1u << per_side_flags_count) - 1, end);
}
