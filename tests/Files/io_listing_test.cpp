// Folder listings on real temporary trees: kinds, hidden names, folders,
// links, the panel-image filter, the command listing and the order.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "bk_globals.h"
#include "cmnd.h"
#include "io_listing.h"
#include "test_support.h"

using namespace sky_test;

namespace {

typedef std::vector<std::pair<std::string, int>> Listing;

Listing list(const std::string& folder, int wanted)
{
    std::vector<std::string> names = {"stale"};
    std::vector<int> codes = {99, 98};
    int count = opensave_getitems(folder, wanted, names, codes);
    EXPECT_EQ(size_t(count), names.size());
    EXPECT_EQ(names.size(), codes.size());
    Listing out;
    for (size_t i = 0; i < names.size() && i < codes.size(); ++i) out.push_back({names[i], codes[i]});
    return out;
}

void make_folder(const std::string& path) { ASSERT_EQ(0, mkdir(path.c_str(), 0755)) << path; }

// Points app_path at a folder for one test.
class AppPathGuard {
public:
    explicit AppPathGuard(const std::string& path) : saved_(app_path) { app_path = path; }
    ~AppPathGuard() { app_path = saved_; }

private:
    std::string saved_;
};

}  // namespace

// [SECTION] kinds
TEST(Listing, KindsHiddenNamesAndFolders)
{
    TempDir tmp;
    write_file(tmp / "b.txt", "b");
    write_file(tmp / "A.acf", "a");
    write_file(tmp / ".hidden", "h");
    make_folder(tmp / "c");
    make_folder(tmp / ".git");

    struct Case {
        int wanted;
        Listing expected;
    } cases[] = {
        {file_type_any, {{"A.acf", 3}, {"b.txt", 19}, {"c", 1}}},
        {file_type_acf, {{"A.acf", 3}, {"c", 1}}},
        {file_type_folder, {{"c", 1}}},
        {file_type_obj, {{"c", 1}}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, list(tmp.path(), c.wanted)) << c.wanted;
}

TEST(Listing, EveryExtensionInAnyCaseAndFoldersByTheirName)
{
    TempDir tmp;
    Listing expected = {
        {"a.ACF", 3},  {"b.afl", 4},  {"c.Wpn", 5},  {"d.wav", 6},  {"e.OBJ", 7},  {"f.fdr", 8},
        {"g.sit", 9},  {"h.smo", 10}, {"i.fms", 11}, {"j.bmp", 2},  {"k.PNG", 2},  {"l.tra", 13},
        {"m.car", 14}, {"n.spa", 15}, {"o.reg", 16}, {"p.dsf", 17}, {"q.hgt", 18}, {"r.txt", 19},
        {"s.tx", 0},   {"t.jpeg", 0}, {"u.txt.bak", 0}, {"x", 0},
        {"y.TXT", 19},  // a folder: the extension decides for folders too
        {"z", 1},
    };
    for (const auto& [name, code] : expected) {
        if (name == "y.TXT" || name == "z") make_folder(tmp / name);
        else write_file(tmp / name, name);
    }
    EXPECT_EQ(expected, list(tmp.path(), file_type_any));

    // A folder that carries an extension's code is not listed as a folder.
    EXPECT_EQ((Listing{{"z", 1}}), list(tmp.path(), file_type_folder));
    EXPECT_EQ((Listing{{"r.txt", 19}, {"y.TXT", 19}, {"z", 1}}), list(tmp.path(), file_type_txt));
}

TEST(Listing, LinksAreFiles)
{
    TempDir tmp;
    make_folder(tmp / "real");
    ASSERT_EQ(0, symlink((tmp / "real").c_str(), (tmp / "to_folder").c_str()));
    ASSERT_EQ(0, symlink((tmp / "nowhere").c_str(), (tmp / "dangling").c_str()));
    ASSERT_EQ(0, symlink((tmp / "real").c_str(), (tmp / "model.obj").c_str()));

    EXPECT_EQ((Listing{{"dangling", 0}, {"model.obj", 7}, {"real", 1}, {"to_folder", 0}}),
              list(tmp.path(), file_type_any));
    EXPECT_EQ((Listing{{"real", 1}}), list(tmp.path(), file_type_folder));
}

// [SECTION] panel images
TEST(Listing, PanelImagesAreLeftOutOfTheBitmapChoice)
{
    TempDir tmp;
    AppPathGuard prefix(tmp.path());
    std::string pics = "pics/";
    make_folder(tmp / pics);
    for (const char* name : {"panel.png", "panel-2.png", "panel-5.png", "x-1.BMP", "y-4.png", "z-3.PNG",
                             "gauge.bmp", "plane.acf"})
        write_file(tmp / (pics + name), "img");
    make_folder(tmp / (pics + "sub"));

    EXPECT_EQ((Listing{{"gauge.bmp", 2}, {"panel-5.png", 2}, {"panel.png", 2}, {"sub", 1}}),
              list(pics, file_type_panel_free_bitmap));
    EXPECT_EQ(8u, list(pics, file_type_bitmap).size()) << "only the panel-free choice drops variants";

    // Anything under a folder whose path begins like the panel folder, in any
    // case, is left out, folders included.
    for (std::string panel : {"Resources/bitmaps/cockpit/-panels-/", "resources/BITMAPS/Cockpit/-PANEL_old/"}) {
        SCOPED_TRACE(panel);
        std::filesystem::create_directories(tmp / panel + "sub");
        write_file(tmp / panel + "gauge.png", "img");
        EXPECT_EQ(Listing{}, list(panel, file_type_panel_free_bitmap));
        EXPECT_EQ(2u, list(panel, file_type_any).size());
    }
}

// [SECTION] order
TEST(Listing, OrderFoldsCaseComparesBytesUnsignedAndKeepsTheSystemsOrderForTies)
{
    TempDir tmp;
    // Expected order; names equal but for case are listed together in the
    // order the file system lists them, checked separately below.
    std::vector<std::string> ordered = {
        "10", "9", "[br", "_under",  // '[' and '_' lie between 'Z' and 'a'
        "alph", "Alpha", "alpha.txt",  // a name before the longer names it begins
        "readme",                      // stands for the case-equal group
        "zeta", "Zeta2", "~tilde",
        "\xc3\xa9t\xc3\xa9",  // bytes above 0x7F after all ASCII
        "\xff",
    };
    // Every case form of "readme": enough ties that an unstable sort shows.
    std::vector<std::string> ties;
    for (int mask = 0; mask < 64; ++mask) {
        std::string name = "readme";
        for (int i = 0; i < 6; ++i)
            if (mask & (1 << i)) name[size_t(i)] = char(name[size_t(i)] - 'a' + 'A');
        ties.push_back(name);
    }
    for (const std::string& name : ordered)
        if (name != "readme") write_file(tmp / name, name);
    for (const std::string& name : ties) write_file(tmp / name, name);

    // The file system's own order of the case-equal names.
    std::vector<std::string> system_order;
    DIR* dir = opendir(tmp.path().c_str());
    ASSERT_NE(nullptr, dir);
    while (dirent* e = readdir(dir))
        if (std::find(ties.begin(), ties.end(), e->d_name) != ties.end()) system_order.push_back(e->d_name);
    closedir(dir);

    std::vector<std::string> expected;
    for (const std::string& name : ordered) {
        if (name == "readme") expected.insert(expected.end(), system_order.begin(), system_order.end());
        else expected.push_back(name);
    }
    Listing got = list(tmp.path(), file_type_any);
    std::vector<std::string> names;
    for (const auto& entry : got) names.push_back(entry.first);
    EXPECT_EQ(expected, names);
    // Codes travel with their names.
    auto txt = std::find(names.begin(), names.end(), "alpha.txt");
    ASSERT_NE(names.end(), txt);
    EXPECT_EQ(19, got[size_t(txt - names.begin())].second);
}

// [SECTION] paths and failures
TEST(Listing, FolderPathsMustEndInASlash)
{
    TempDir tmp;
    AppPathGuard prefix(tmp.path());
    make_folder(tmp / "Aircraft");
    write_file(tmp / "Aircraft/plane.acf", "p");
    write_file(tmp / "top.txt", "t");

    AlertRecorder alerts;
    try {
        list("Aircraft", file_type_any);
        ADD_FAILURE() << "expected the fatal alert";
    } catch (const FatalAlert& fatal) {
        EXPECT_EQ("Working path does not appear to be a directory!", fatal.alert.lines[0]);
        EXPECT_EQ("This is not consistent with my labelling practices!", fatal.alert.lines[1]);
        EXPECT_EQ("I need to end all paths with the directory indicator!", fatal.alert.lines[2]);
        EXPECT_EQ(tmp / "Aircraft", fatal.alert.lines[3]);
    }
    alerts.clear();
    EXPECT_EQ((Listing{{"plane.acf", 3}}), list("Aircraft/", file_type_any));
    // The empty path is the prefix folder itself.
    EXPECT_EQ((Listing{{"Aircraft", 1}, {"top.txt", 19}}), list("", file_type_any));
    EXPECT_EQ(0u, alerts.count());
}

TEST(Listing, MissingUnreadableAndHiddenOnlyFoldersListNothing)
{
    TempDir tmp;
    make_folder(tmp / "hidden_only");
    write_file(tmp / "hidden_only/.DS_Store", "x");
    make_folder(tmp / "hidden_only/.cache");
    write_file(tmp / "a_file", "f");

    EXPECT_EQ(Listing{}, list(tmp / "hidden_only/", file_type_any));
    EXPECT_EQ(Listing{}, list(tmp / "missing/", file_type_any));
    EXPECT_EQ(Listing{}, list(tmp / "a_file/", file_type_any));
    if (geteuid() != 0) {  // permissions do not hold back the superuser
        make_folder(tmp / "closed");
        write_file(tmp / "closed/x.txt", "x");
        chmod((tmp / "closed").c_str(), 0);
        EXPECT_EQ(Listing{}, list(tmp / "closed/", file_type_any));
        chmod((tmp / "closed").c_str(), 0755);
    }
}

// [SECTION] command listing
TEST(Listing, CommandsAndTheEmptyKind)
{
    cmnd.add_cmd("listing_test/view/zoom_in", "");
    cmnd.add_cmd("listing_test/view/zoom_out", "");
    cmnd.add_cmd("listing_test/sounds/mute", "");
    cmnd.add_cmd("listing_test/reset", "");

    EXPECT_EQ((Listing{{"reset", 21}, {"sounds", 1}, {"view", 1}}),
              list("listing_test/", file_type_commands));
    EXPECT_EQ((Listing{{"zoom_in", 21}, {"zoom_out", 21}}), list("listing_test/view/", file_type_commands));
    EXPECT_EQ(Listing{}, list("listing_test/", file_type_nothing));
}
