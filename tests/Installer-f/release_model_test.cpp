// The release model's small operations: the platform filter, the mapping of
// a full path to its place in the destination and on a server, and the
// rule that says which listed paths may be used at all.
#include "ins_fixture.h"

using namespace ins_fixture;

namespace {

class ReleaseModel : public InstallerTest {};

TEST_F(ReleaseModel, PlatformFilterByDownloadChoice)
{
    // Every platform code 0..6 as one history each.
    for (int p = 0; p <= plat_max; ++p) {
        file_history_struct h;
        file_version_struct v;
        v.platform = p;
        h.versions.push_back(v);
        sim_info.push_back(h);
    }
    struct Case {
        int download_os;
        const char* wanted;  // one character per platform code 0..6
    } cases[] = {
        {1, "1100000"},  // Macintosh: every platform and its own
        {2, "1010000"},  // Windows
        {3, "1001001"},  // Linux: also the Linux plug-ins kept under All
        {4, "1000100"},  // Linux Pentium 3: only its own code besides every platform
        {5, "1000010"},  // Linux Athlon XP
    };
    for (const Case& c : cases) {
        stg.download_os = c.download_os;
        for (int p = 0; p <= plat_max; ++p)
            EXPECT_EQ(want_this_f(p, 0, 0) != 0, c.wanted[p] == '1') << "choice " << c.download_os << " platform " << p;
    }
    // The medium must match as well.
    stg.download_os = 1;
    EXPECT_FALSE(want_this_f(0, 0, 1));
}

TEST_F(ReleaseModel, BadIndexIsAWrongCall)
{
    EXPECT_THROW(want_this_f(0, 0, 0), sky_test::FatalAlert);
    EXPECT_EQ(alerts.alerts().at(0).lines[0], "Bad want_this_f call!");
}

TEST_F(ReleaseModel, PathsUnderDestinationAndOnServer)
{
    struct Case {
        const char* full;
        const char* trimmed;
    } cases[] = {
        {"All/Resources/a.txt", "Resources/a.txt"},
        {"a.txt", "a.txt"},
        {"All/", ""},
        {"Macintosh/A.app/Contents/MacOS/A", "A.app/Contents/MacOS/A"},
    };
    for (const Case& c : cases) {
        std::string p = c.full;
        trim_dest_folder(p);
        EXPECT_EQ(p, c.trimmed) << c.full;
    }
    EXPECT_TRUE(path_has_no_file("All/Resources/"));
    EXPECT_FALSE(path_has_no_file("All/Resources/a.txt"));
    EXPECT_FALSE(path_has_no_file(""));

    dest_dir_path = "/home/u/Skyrova/";
    EXPECT_EQ(REL_local_path("All/Resources/notes.txt"), "/home/u/Skyrova/Resources/notes.txt");
    server_path[1] = "/pub/skyrova/9.00r1/";
    EXPECT_EQ(REL_archive_path(1, "All/Resources/notes.txt"), "/pub/skyrova/9.00r1/All/Resources/notes.txt.zip");
}

TEST_F(ReleaseModel, PathProblems)
{
    dest_dir_path = "/dest/";
    const std::string long_name(rel_path_limit, 'x');
    struct Case {
        std::string full;
        bool usable;
    } cases[] = {
        {"All/Resources/a.txt", true},
        {"All/Custom Scenery/old map.png", true},
        {"All/..a/b..", true},           // dots inside names are fine
        {"All/a:b\\c", true},            // an absolute destination takes any byte
        {"", false},
        {"All/Resources/", false},       // no file name
        {"/etc/passwd", false},
        {"All/../../etc/passwd", false},
        {"..", false},
        {"All/x/..", false},
        {"All/" + long_name, false},     // too long in the destination
        {"All/" + std::string(rel_path_limit - 6, 'y'), true},       // exactly 499 in the destination
        {"All/" + std::string(rel_path_limit - 5, 'y'), false},      // 500
    };
    for (const Case& c : cases)
        EXPECT_EQ(REL_path_problem(c.full) == nullptr, c.usable) << c.full.substr(0, 60);

    dest_dir_path = "relative/";
    EXPECT_NE(REL_path_problem("All/a:b"), nullptr);
    EXPECT_NE(REL_path_problem("All/a\\b"), nullptr);
    EXPECT_EQ(REL_path_problem("All/ab"), nullptr);
}

}  // namespace
