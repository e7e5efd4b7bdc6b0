// The builder's source walk and file filters: which trees stop the build
// and with which alert, which files a release ships, the platform keys,
// the scenery regions and the platform codes.
#include "ins_build_fixture.h"

using build_fixture::BuildTest;
namespace fs = std::filesystem;

namespace {

// One bad item per row. The first two alert lines are compared exactly, blanks and capitals
// included; the path in `named` is checked with the source folder put in front.
struct refused_tree {
    const char* what;
    const char* rel;        // file added to the valid tree ("" none); a name ending in '/' is a folder
    const char* line1;
    const char* line2;
    const char* named;      // the source path the alert names (relative), in line 3 or 4
};

// A `named` ending in '/' expects the walk to stop at the folder itself: "All/Resources/Extra
// /a.txt" is added, but "All/Resources/Extra /" is what the alert names. The copy row differs: the
// folder carries the word, yet the alert names the file inside it. The Extras row has to stay
// last, because the check after the loop reads its alert.
const refused_tree refused_trees[] = {
    {"folder named as a copy", "All/Resources/Old copy/a.txt", "YOU IDIOT!", "found a copy file!",
     "All/Resources/Old copy/a.txt"},
    {"folder ending in a blank", "All/Resources/Extra /a.txt", "YOU IDIOT!",
     "You tried to include a file or directory with a space at the end!", "All/Resources/Extra /"},
    {"file ending in a blank", "All/Resources/a.txt ", "YOU IDIOT!",
     "You tried to include a file or directory with a space at the end!", "All/Resources/a.txt "},
    {"name starting with a blank", "All/Resources/ lead.txt", "YOU IDIOT!",
     "You tried to include a file or directory with a space at the start!", "All/Resources/ lead.txt"},
    {"folder starting with a tab", "All/Resources/\tdir/a.txt", "YOU IDIOT!",
     "You tried to include a file or directory with a space at the start!", "All/Resources/\tdir/"},
    {"line feed in a name", "All/Resources/a\nb.txt", "YOU IDIOT!",
     "You tried to include a file or directory with a line break in its name!", "All/Resources/a\nb.txt"},
    {"carriage return in a folder", "All/Resources/x\ry/a.txt", "YOU IDIOT!",
     "You tried to include a file or directory with a line break in its name!", "All/Resources/x\ry/"},
    {"colon", "All/Resources/a:b.txt", "YOU IDIOT!", "found a  : in the path!", "All/Resources/a:b.txt"},
    {"backslash", "All/Resources/a\\b.txt", "YOU IDIOT!", "found a \\ in the path!", "All/Resources/a\\b.txt"},
    {"source file", "Linux/src/main.cpp", "YOU IDIOT!", "found a .cpp file!", "Linux/src/main.cpp"},
    {"source file in capitals", "Linux/MAIN.CPP", "YOU IDIOT!", "found a .CPP file!", "Linux/MAIN.CPP"},
    {"file directly in All", "All/readme.txt", "YOU IDIOT!",
     "I FOUND A FILE INSIDE THE 'ALL' FOLDER! WE SHOULD ONLY HAVE FOLDERS THERE!", "All/readme.txt"},
    {"folder in All not allowed", "All/Extras/a.txt", "What the hell is THIS doing in here!?!?!?", "Extras",
     "All/Extras/"},
};

}  // namespace

// Each row adds one bad item to the valid tree, runs the whole build, and expects exactly one
// fatal alert, which arrives here as an exception so that the loop can go on.
TEST_F(BuildTest, WalkRefusesBadTreesWithTheAlertNamingTheItem)
{
    for (const refused_tree& c : refused_trees) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dst);
        fs::create_directories(dst);
        // Cleared before the run and not after it, so the count below covers this row alone and
        // the last row's alert is still there once the loop ends.
        alerts.clear();
        file(c.rel, "content\n");
        EXPECT_THROW(sub_install(), sky_test::FatalAlert);
        // An ASSERT, because the next line indexes the first alert.
        ASSERT_EQ(alerts.count(), 1u) << alerts.text();
        const sky_test::RecordedAlert& a = alerts.alerts()[0];
        EXPECT_EQ(a.type, t_exit);
        EXPECT_EQ(a.lines[0], c.line1);
        EXPECT_EQ(a.lines[1], c.line2);
        // The path's place depends on the alert: for the Extras row the fourth line holds the
        // folder's name, so the path has to be in the third.
        EXPECT_TRUE(a.lines[2] == src + c.named || a.lines[3] == src + c.named) << a.lines[2] << "|" << a.lines[3];
        // The offending item goes again, so the next case starts valid.
        fs::remove_all(src + c.named);
        // For a row that names a folder, the line above has already removed this file with it;
        // remove_all on a path that is gone does nothing and does not throw.
        fs::remove_all(src + c.rel);
    }
    // The folder in All shows its name with '/' in the last line.
    EXPECT_EQ(alerts.alerts().back().lines[3], "Extras/");
}

// Moves one required item out of the valid tree at a time, builds, and puts it back. The alert
// must give the item's checklist name and the full path where it was expected.
TEST_F(BuildTest, ChecklistNamesTheFirstMissingItem)
{
    struct missing {
        const char* rel;
        // Compared exactly, so the tab and blank at the end of "!found_plug\t " count.
        const char* shown;
    };
    const missing cases[] = {
        {"Linux", "!found_X86_fold"},
        {"All/Output", "!found_out_fold"},
        {"All/Resources/plugins", "!found_plug\t "},
        {"All/Resources/text/English/Skyrova.txt", "!found_tex_file"},
    };
    for (const missing& c : cases) {
        SCOPED_TRACE(c.shown);
        fs::remove_all(dst);
        fs::create_directories(dst);
        // The marks live in the global build state. They are cleared here so that an item found in
        // the previous round cannot count as found in this one.
        for (int& f : bld.found) f = 0;
        alerts.clear();
        const std::string path = src + c.rel;
        const std::string saved = tmp / "saved";
        // A rename takes a folder away with its contents, so the same two calls serve for folders
        // and for the single text file.
        fs::rename(path, saved);
        EXPECT_THROW(sub_install(), sky_test::FatalAlert);
        // Put back before any ASSERT can leave the test, and before is_directory below, which has
        // to find the item in its place.
        fs::rename(saved, path);
        ASSERT_EQ(alerts.count(), 1u) << alerts.text();
        EXPECT_EQ(alerts.alerts()[0].lines[0], "YOU IDIOT!");
        EXPECT_EQ(alerts.alerts()[0].lines[1], c.shown);
        const bool folder = fs::is_directory(path);
        // A missing folder is shown with a closing '/', a missing file without: "Linux/" but
        // "Skyrova.txt".
        EXPECT_EQ(alerts.alerts()[0].lines[2], path + (folder ? "/" : ""));
    }
}

// The same tree is built twice: it passes with the fixture's install type and is refused with type
// 1, so the missing terrain folder alone makes the difference.
TEST_F(BuildTest, TerrainFoldersAreRequiredOnlyForTheFullProduct)
{
    EXPECT_NO_THROW(sub_install());
    EXPECT_EQ(alerts.count(), 0u) << alerts.text();

    fs::remove_all(dst);
    fs::create_directories(dst);
    bld.install_type = 1;
    EXPECT_THROW(sub_install(), sky_test::FatalAlert);
    EXPECT_EQ(alerts.alerts().back().lines[1], "!found_redt\t ");
}

// Runs the walk alone on a tree with one item for each reason to leave a file out, then checks the
// file list, the two counters, the target folders and the checklist marks.
TEST_F(BuildTest, WalkSelectsShippedFilesAndTheirTargetFolders)
{
    file("All/Resources/readme.txt", "shipped\n");
    file("All/install_pfc Aircraft/plane.acf", "walked, never shipped\n");
    file("All/Resources/empty.dat", "");
    link("All/Resources/dangling", "nowhere");
    file("All/Resources/default scenery/900 red terrain/red.ter", "not in a network release\n");
    sky_test::write_file(src + "All/Resources/.hidden", "not listed\n");

    // The walk is called directly, not through sub_install, so the test itself sets the
    // destination and release name that the target folders are built from.
    bld.dst_folder = dst;
    bld.sim_name = BLD_release_name(0);
    pref_level(src);
    // Compared as a vector, so the order counts too: by path, with the dangling link listed like a
    // file.
    std::vector<std::string> expected = {
        src + "All/Resources/dangling",
        src + "All/Resources/menus/English/Skyrova.txt",
        src + "All/Resources/readme.txt",
        src + "All/Resources/text/English/Skyrova.txt",
    };
    EXPECT_EQ(bld.comp_files, expected);
    // Seven files are counted: the four shipped plus plane.acf, empty.dat and red.ter. The hidden
    // file is not among them.
    EXPECT_EQ(bld.num_files_rec, 7);
    EXPECT_EQ(bld.num_files_use, 4);
    const std::string r = release();
    // Target folders carry no closing '/', hence the substr for the release folder. Every parent
    // of a shipped file is present, but a folder whose files were all left out, such as "900 red
    // terrain", is not.
    std::set<std::string> folders = {r.substr(0, r.size() - 1), r + "All", r + "All/Resources",
                                     r + "All/Resources/menus", r + "All/Resources/menus/English",
                                     r + "All/Resources/text", r + "All/Resources/text/English"};
    EXPECT_EQ(bld.comp_paths, folders);
    // The checklist mark is set although red.ter is not shipped: finding an item and shipping it
    // are separate.
    EXPECT_EQ(bld.found[chk_redt], 1);
    EXPECT_EQ(bld.found[chk_men_file], 1);
}

// Judges paths by name, release type and region. The files are not created; the last argument 0
// leaves the content test out, so they need not exist.
TEST_F(BuildTest, FileFiltersByNameAndReleaseType)
{
    struct filter_case {
        const char* rel;
        int type, reg;
        int shipped;
    };
    // Many rows come in pairs that differ in one thing. "notes.bak" is refused but "bakery.txt"
    // passes, so "bak" within a name is not enough. The red terrain file is left out of build_net
    // and shipped in build_disc. The tile +45-073 ships for earth region 2 and not for 1.
    const filter_case cases[] = {
        {"All/Aircraft/cockpit.ac", build_net, 0, 0},
        {"All/Aircraft/notes.bak", build_net, 0, 0},
        {"All/Aircraft/ac_panel.png", build_net, 0, 1},
        {"All/Aircraft/bakery.txt", build_net, 0, 1},
        {"Linux/work.txt", build_net, 0, 0},
        {"All/Aircraft/My work.doc", build_net, 0, 0},
        {"All/Resources/Thumbs.db", build_net, 0, 0},
        {"All/Resources/serverlist.txt", build_net, 0, 0},
        {"All/Resources/default scenery/900 red terrain/a.ter", build_net, 0, 0},
        {"All/Resources/default scenery/900 red terrain/a.ter", build_disc, 0, 1},
        {"All/Resources/bitmaps/Earth Orbit Textures/e.png", build_net, 0, 0},
        {"All/Custom Scenery/-global terrain-/+40-080/+45-073.dsf", build_net, 0, 0},
        {"All/Custom Scenery/-global terrain-/+40-080/+45-073.dsf", build_disc, 0, 0},
        {"All/Custom Scenery/-global terrain-/+40-080/+45-073.dsf", build_earth, 2, 1},
        {"All/Custom Scenery/-global terrain-/+40-080/+45-073.dsf", build_earth, 1, 0},
        {"All/Custom Scenery/-global overlays-/apt.dat", build_earth, 4, 1},
        {"All/Custom Scenery/DSF 900 Mars World-Wide/+10-020.dsf", build_mars, 8, 1},
        {"All/Custom Scenery/DSF 900 Mars World-Wide/+10+020.dsf", build_mars, 8, 0},
        {"All/Custom Scenery/DSF 900 Mars World-Wide/+10+020.dsf", build_mars, 9, 1},
        {"All/Custom Scenery/DSF 900 Moon World-Wide/-30+100.dsf", build_moon, 10, 1},
        {"All/Resources/a.txt", build_earth, 2, 0},
    };
    for (const filter_case& c : cases) {
        SCOPED_TRACE(std::string(c.rel) + " type " + std::to_string(c.type));
        bld.release_type = c.type;
        bld.reg = c.reg;
        EXPECT_EQ(is_good_file(src + c.rel, 0, 0), c.shipped);
    }
    // A release type the filter does not know is fatal, not a quiet "not shipped".
    bld.release_type = 7;
    EXPECT_THROW(is_good_file(src + "All/Resources/a.txt", 0, 0), sky_test::FatalAlert);
    EXPECT_EQ(alerts.alerts().back().lines[0], "I can not tell what type of install this is!");
}

// The last argument turns the content test on: the same empty file gives 0 with it and 1 without.
TEST_F(BuildTest, ContentTestRefusesEmptyFilesButNotLinks)
{
    file("All/Resources/empty.dat", "");
    file("All/Resources/full.dat", "x");
    link("All/Resources/link", "empty.dat");
    EXPECT_EQ(is_good_file(src + "All/Resources/empty.dat", 0, 1), 0);
    EXPECT_EQ(is_good_file(src + "All/Resources/empty.dat", 0, 0), 1);
    EXPECT_EQ(is_good_file(src + "All/Resources/full.dat", 0, 1), 1);
    // The link leads to empty.dat, which was refused above, so a link is not judged by the size of
    // its target.
    EXPECT_EQ(is_good_file(src + "All/Resources/link", 0, 1), 1);
    // A missing file gives 0 with the content test on, and no alert.
    EXPECT_EQ(is_good_file(src + "All/Resources/missing.dat", 0, 1), 0);
}

// Checks two steps: the code worked out from a file's path, and the key made from a path and a
// code.
TEST_F(BuildTest, PlatformKeysAndCodes)
{
    struct key_case {
        const char* path;
        int platform;
        const char* key;
    };
    // The first folder is replaced in place by the code's prefix. The prefix follows the number
    // and not the folder: "All/Resources/plugins/TOVA.shlb" with 1 starts with "APL_os". Code 6
    // has no prefix, so that key starts with '/'.
    const key_case keys[] = {
        {"All/Resources/a.txt", 0, "ALL_os/Resources/a.txt"},
        {"Macintosh/TOVA.shlb", 1, "APL_os/TOVA.shlb"},
        {"All/Resources/plugins/TOVA.shlb", 1, "APL_os/Resources/plugins/TOVA.shlb"},
        {"Windows/a.dll", 2, "IBM_os/a.dll"},
        {"Linux/run", 3, "LIN_os/run"},
        {"All/Resources/plugins/TOVA.so", 6, "/Resources/plugins/TOVA.so"},
    };
    for (const key_case& c : keys) {
        std::string path = c.path;
        chop_platform(path, c.platform);
        EXPECT_EQ(path, c.key);
    }
    // Without a '/' there is no first folder to replace, which is fatal.
    std::string bare = "no_slash";
    EXPECT_THROW(chop_platform(bare, 0), sky_test::FatalAlert);
    EXPECT_EQ(alerts.alerts().back().lines[0], "Could not find the dir char!");

    struct code_case {
        const char* rel;
        int code;
    };
    // Files under a platform's folder take that platform's code. Under All the code comes from the
    // plug-in's name: "PluginAdminWin.tvp" gives 2, while "other.tvp" stays 0.
    const code_case codes[] = {
        {"All/Resources/plugins/TOVA.so", 6},         {"All/Resources/plugins/PluginAdminWin.tvp", 2},
        {"All/Resources/plugins/PluginAdminMac.tvp", 1}, {"All/Resources/plugins/TOVAWidgets.dll", 2},
        {"All/Resources/plugins/TOVA.framework/TOVA", 1}, {"All/Resources/plugins/other.tvp", 0},
        {"Linux/readme.txt", 3},                       {"Macintosh/A.app/Contents/MacOS/A", 1},
        {"Windows/Skyrova.exe", 2},                    {"All/Resources/a.txt", 0},
    };
    for (const code_case& c : codes) EXPECT_EQ(BLD_platform_code(src + c.rel, c.rel), c.code) << c.rel;
    // A top folder that is none of the known ones is fatal; the alert shows it with and without
    // its '/'.
    EXPECT_THROW(BLD_platform_code(src + "Extras/a.txt", "Extras/a.txt"), sky_test::FatalAlert);
    EXPECT_EQ(alerts.alerts().back().lines[0], "WHAT THE FUCK? I CAN'T TELL WHAT TYPE OF FILE THIS IS!");
    EXPECT_EQ(alerts.alerts().back().lines[1], "Extras/");
    EXPECT_EQ(alerts.alerts().back().lines[2], "Extras");
}

TEST_F(BuildTest, SceneryTilesFallInTheirRegions)
{
    struct tile_case {
        const char* name;
        int region;  // the one region that takes the tile
    };
    // A region need not be one block: +60-100 and +55+150 both belong to 3.
    const tile_case tiles[] = {
        {"+45-073.dsf", 2}, {"+51+000.dsf", 5}, {"-34+151.dsf", 7}, {"+20+160.dsf", 1},
        {"-10-060.dsf", 1}, {"+60-100.dsf", 3}, {"+10+010.dsf", 4}, {"+30+080.dsf", 6},
        {"+55+150.dsf", 3}, {"apt.dat", 4},
    };
    // Trying all seven regions on each tile catches a tile that two regions take as well as one
    // that none takes.
    for (const tile_case& t : tiles)
        for (int region = 1; region <= 7; ++region)
            EXPECT_EQ(want_reg(region, std::string("x/") + t.name), region == t.region) << t.name << " " << region;
    EXPECT_EQ(want_reg(0, "x/+45-073.dsf"), 0);
    // A name ending in '/' is a folder of tiles, judged by the corner in its name, here latitude
    // 40 and longitude -80.
    EXPECT_EQ(want_reg(2, "x/+40-080/"), 2 == BLD_earth_region(40, -80));
    // A name too short to hold coordinates is refused without an alert.
    EXPECT_EQ(want_reg(4, "x/ab"), 0);

    // Coordinates that can be read but lie off the globe (95 north, 190 west) are fatal, unlike
    // the short name above.
    EXPECT_THROW(want_reg(2, "x/+95-073.dsf"), sky_test::FatalAlert);
    EXPECT_EQ(alerts.alerts().back().lines[0], "Out of range lat!");
    EXPECT_THROW(want_reg(2, "x/+45-190.dsf"), sky_test::FatalAlert);
    EXPECT_EQ(alerts.alerts().back().lines[0], "Out of range lon!");
    EXPECT_EQ(alerts.alerts().back().lines[2], "+45-190.dsf");
}

TEST_F(BuildTest, StripLooksAtOnePendingKeyAndQStopsTheBuild)
{
    // Static, so that the key source below can use it without a capture.
    static std::vector<int> keys;
    keys = {'x', 'Q', 'q'};
    BLD_set_key_source([]() {
        if (keys.empty()) return 0;
        const int k = keys.front();
        keys.erase(keys.begin());
        return k;
    });
    // Each call takes one key: 'x' and then 'Q' let the build go on, and the third call's 'q'
    // stops it. The capital does not stop it, whatever the alert's text says.
    EXPECT_NO_THROW(BLD_progress_strip("one", "two"));
    EXPECT_NO_THROW(BLD_progress_strip("one", "two"));
    EXPECT_THROW(BLD_progress_strip("one", "two"), sky_test::FatalAlert);
    EXPECT_EQ(alerts.alerts().back().lines[0], "You hit Q dumbass!");
    EXPECT_TRUE(keys.empty());
}
