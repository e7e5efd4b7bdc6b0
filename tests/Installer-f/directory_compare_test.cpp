// Comparing a release with a real destination folder: which current
// versions are up to date (by MD5, links by their target text), the
// platform filter, the download and install totals, and the comparison
// panel's cadence.
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>

#include <cstdlib>

#include "bk_thread.h"
#include "ins_fixture.h"
#include "md5.h"

using namespace ins_fixture;
using sky_test::write_file;

namespace {

std::string md5_text(const std::string& bytes) { return sky_test::md5_hex(bytes); }

std::string upper(std::string s)
{
    for (char& c : s) c = char(std::toupper((unsigned char)c));
    return s;
}

const file_version_struct& current(const std::string& path)
{
    for (const file_history_struct& h : sim_info)
        if (h.versions.back().path == path) return h.versions.back();
    ADD_FAILURE() << "no history for " << path;
    static file_version_struct none;
    return none;
}

class DirectoryCompare : public InstallerTest {
protected:
    void SetUp() override
    {
        InstallerTest::SetUp();
        dest_dir_path = tmp / "dest/";
        ASSERT_EQ(system(("mkdir -p '" + tmp.path() + "dest/Resources/plugins' '" + tmp.path() + "dest/Mac.app'").c_str()), 0);
    }
    void put(const std::string& rel, const std::string& bytes) { write_file(dest_dir_path + rel, bytes); }
    int read(const std::string& body)
    {
        write_file(tmp / "directory.txt", directory_text(body));
        return read_directory(tmp / "directory.txt", "t");
    }
};

TEST_F(DirectoryCompare, UpToDateByDigestAndTotals)
{
    put("Resources/current.txt", "current bytes");
    put("Resources/outdated.txt", "release 1");          // the older listed version
    put("Resources/modified.txt", "the user's own edit");  // matches no listed version
    put("Resources/upper.txt", "upper");
    put("Resources/gone present.txt", "still here");
    ASSERT_EQ(symlink("target.txt", (dest_dir_path + "Resources/link").c_str()), 0);
    ASSERT_EQ(symlink("elsewhere", (dest_dir_path + "Resources/stale link").c_str()), 0);
    put("Resources/target.txt", "elsewhere");  // a link is not hashed through to its file

    const std::string body =
        "DIR All/Resources/\n" +
        file_line(0, 10, 20, md5_text("current bytes"), "current.txt") +
        file_line(0, 1, 2, md5_text("release 1"), "outdated.txt") +
        file_line(0, 3, 7, md5_text("release 2"), "outdated.txt") +
        file_line(0, 1, 2, md5_text("release 1"), "modified.txt") +
        file_line(0, 4, 9, md5_text("release 2"), "modified.txt") +
        file_line(0, 5, 11, md5_text("missing"), "missing.txt") +
        file_line(0, 6, 13, upper(md5_text("upper")), "upper.txt") +
        file_line(0, 30, 90, md5_text("x"), "gone present.txt") +
        file_line(0, 0, 0, "GONE", "gone present.txt") +
        file_line(0, 0, 0, "GONE", "gone absent.txt") +
        file_line(0, 1, 1, md5_text("target.txt"), "link") +
        file_line(0, 2, 3, md5_text("target.txt"), "stale link") +
        file_line(0, 0, 0, md5_text("tiny"), "tiny.txt");  // under 1 KB: written as 0
    ASSERT_EQ(read(body), 3);

    struct Expect {
        const char* path;
        const char* have;  // "NONE", "" for "the digest of the local bytes", or the expected digest's source
        int up_to_date;
    } expect[] = {
        {"All/Resources/current.txt", "current bytes", 1},
        {"All/Resources/outdated.txt", "release 1", 0},
        {"All/Resources/modified.txt", "the user's own edit", 0},
        {"All/Resources/missing.txt", nullptr, 0},
        {"All/Resources/upper.txt", "upper", 0},  // upper-case digits never match
        {"All/Resources/gone present.txt", "still here", 0},
        {"All/Resources/gone absent.txt", nullptr, 0},
        {"All/Resources/link", "target.txt", 1},
        {"All/Resources/stale link", "elsewhere", 0},
        {"All/Resources/tiny.txt", nullptr, 0},
    };
    for (const Expect& e : expect) {
        const file_version_struct& v = current(e.path);
        EXPECT_EQ(v.sig_have, e.have ? md5_text(e.have) : std::string("NONE")) << e.path;
        EXPECT_EQ(v.up_to_date, e.up_to_date) << e.path;
    }
    // Older versions are never compared.
    EXPECT_EQ(sim_info[1].versions[0].sig_have, "");
    EXPECT_EQ(sim_info[1].versions[0].up_to_date, 0);

    // To fetch: outdated, modified, missing, upper, stale link, tiny (at
    // least 1 KB each); nothing for current, link or the GONE files.
    EXPECT_FLOAT_EQ(stg.kb_to_fetch, 3 + 4 + 5 + 6 + 2 + 1);
    EXPECT_FLOAT_EQ(stg.kb_to_install, 7 + 9 + 11 + 13 + 3 + 1);
    EXPECT_EQ(this_install_has_exes, 0);  // every file is of platform 0
    EXPECT_EQ(alerts.count(), 0u);
}

TEST_F(DirectoryCompare, SmallChangesAreNotNothing)
{
    // Every changed file is under 1000 bytes, so its sizes are written as 0.
    put("Resources/a.txt", "old");
    ASSERT_EQ(read("DIR All/Resources/\n" + file_line(0, 0, 0, md5_text("new"), "a.txt") +
                   file_line(0, -40, -90, md5_text("b"), "b.txt")),
              3);
    EXPECT_GT(stg.kb_to_fetch, 0);
    EXPECT_GT(stg.kb_to_install, 0);
    EXPECT_FLOAT_EQ(stg.kb_to_install, 2);
}

// The totals of a release of tens of gigabytes are exact: past 2^24
// kilobytes (16 GiB) a float would round them by kilobytes.
TEST_F(DirectoryCompare, TotalsPastSixteenGigabytesAreExact)
{
    const int big = (1 << 24) - 1;  // each file's listed size is exact
    std::string body = "DIR All/Resources/\n";
    for (int i = 0; i < 3; ++i) body += file_line(0, big - 1000, big, md5_text("b"), "big" + std::to_string(i));
    body += file_line(0, 0, 0, md5_text("t"), "tiny.txt");
    ASSERT_EQ(read(body), 3);
    EXPECT_EQ(stg.kb_to_fetch, 3.0 * (big - 1000) + 1);
    EXPECT_EQ(stg.kb_to_install, 3.0 * big + 1);
    EXPECT_NE(double(float(stg.kb_to_install)), stg.kb_to_install) << "the case a float cannot hold";
}

TEST_F(DirectoryCompare, PlatformFilterAndPlatformFiles)
{
    put("Mac.app/current", "mac");
    const std::string body = "DIR Macintosh/Mac.app/\n" + file_line(1, 100, 200, md5_text("mac2"), "exe") +
                             file_line(1, 1, 1, md5_text("mac"), "current") + "DIR Windows/\n" +
                             file_line(2, 300, 600, md5_text("win"), "x.exe") + "DIR Linux/\n" +
                             file_line(3, 50, 70, md5_text("lin"), "x-linux") + "DIR All/Resources/plugins/\n" +
                             file_line(6, 7, 8, md5_text("plug"), "lin.xpl") +
                             file_line(0, 1, 2, md5_text("every"), "every.txt");
    struct Case {
        int download_os;
        float fetch, install;
        int exes;
    } cases[] = {
        {1, 100 + 1, 200 + 2, 1},
        {2, 300 + 1, 600 + 2, 1},
        {3, 50 + 7 + 1, 70 + 8 + 2, 1},
        {4, 1, 2, 0},  // Linux Pentium 3 takes only its own code and every platform
    };
    for (const Case& c : cases) {
        this_install_has_exes = 0;
        stg.download_os = c.download_os;
        ASSERT_EQ(read(body), 3);
        EXPECT_FLOAT_EQ(stg.kb_to_fetch, c.fetch) << "choice " << c.download_os;
        EXPECT_FLOAT_EQ(stg.kb_to_install, c.install) << "choice " << c.download_os;
        EXPECT_EQ(this_install_has_exes, c.exes) << "choice " << c.download_os;
    }
    // A wanted platform file that is already current sets nothing.
    this_install_has_exes = 0;
    stg.download_os = 1;
    ASSERT_EQ(read("DIR Macintosh/Mac.app/\n" + file_line(1, 1, 1, md5_text("mac"), "current")), 3);
    EXPECT_EQ(this_install_has_exes, 0);
    EXPECT_FLOAT_EQ(stg.kb_to_fetch, 0);
}

TEST_F(DirectoryCompare, LetterCaseOfTheDestinationIsFound)
{
    // Folders are listed once each, in any letter case, and a folder met
    // again after another one is looked at again.
    put("Resources/ReadMe.TXT", "text");
    ASSERT_EQ(mkdir((dest_dir_path + "Other").c_str(), 0755), 0);
    put("Other/Data.bin", "data");
    const std::string body = "DIR All/resources/\n" + file_line(0, 1, 1, md5_text("text"), "readme.txt") +
                             "DIR All/OTHER/\n" + file_line(0, 1, 1, md5_text("data"), "DATA.BIN") +
                             "DIR All/Absent/\n" + file_line(0, 1, 1, md5_text("x"), "x.txt") +
                             "DIR All/Resources/\n" + file_line(0, 1, 1, md5_text("text"), "ReadMe.TXT") +
                             file_line(0, 1, 1, md5_text("y"), "missing.txt");
    struct Case {
        int case_sensitive;
        int up_to_date[5];  // in the order above
    } cases[] = {{1, {1, 1, 0, 1, 0}}, {0, {0, 0, 0, 1, 0}}};
    for (const Case& c : cases) {
        g_case_sensitive = c.case_sensitive;
        ASSERT_EQ(read(body), 3);
        g_case_sensitive = 0;
        ASSERT_EQ(sim_info.size(), 5u);
        for (size_t i = 0; i < 5; ++i) {
            const file_version_struct& v = sim_info[i].versions.back();
            EXPECT_EQ(v.up_to_date, c.up_to_date[i]) << v.path << " case " << c.case_sensitive;
            if (!v.up_to_date) {
                EXPECT_EQ(v.sig_have, "NONE") << v.path;
            }
        }
    }
}

// With worker threads the hashing is shared out: the same digests, flags
// and totals as one after another.
TEST_F(DirectoryCompare, HashingOnWorkersFindsTheSame)
{
    std::string body = "DIR All/Resources/\n";
    for (int i = 0; i < 150; ++i) {
        const std::string name = "f" + std::to_string(i) + ".txt";
        if (i % 3 != 2) put("Resources/" + name, i % 3 ? "changed" : name);  // a third missing
        body += file_line(0, i + 1, 2 * i + 1, md5_text(name), name);
    }
    struct result {
        std::vector<std::string> have;
        std::vector<int> current;
        float fetch, install;
    } in_turn, shared;
    for (result* r : {&in_turn, &shared}) {
        if (r == &shared) {
            THREAD_init();
            THREAD_make_workers();
        }
        ASSERT_EQ(read(body), 3);
        for (const file_history_struct& h : sim_info) {
            r->have.push_back(h.versions.back().sig_have);
            r->current.push_back(h.versions.back().up_to_date);
        }
        r->fetch = stg.kb_to_fetch;
        r->install = stg.kb_to_install;
    }
    THREAD_shutdown();
    EXPECT_EQ(shared.have, in_turn.have);
    EXPECT_EQ(shared.current, in_turn.current);
    EXPECT_EQ(shared.fetch, in_turn.fetch);
    EXPECT_EQ(shared.install, in_turn.install);
    EXPECT_EQ(in_turn.have[0], md5_text("f0.txt"));
    EXPECT_EQ(in_turn.have[2], "NONE");
    EXPECT_EQ(std::count(in_turn.current.begin(), in_turn.current.end(), 1), 50);
}

TEST_F(DirectoryCompare, ReadAgainReplacesTheModel)
{
    ASSERT_EQ(read("DIR All/\n" + file_line(0, 5, 5, md5_text("a"), "a") + file_line(0, 5, 5, md5_text("b"), "b")),
              3);
    deleted_files.insert(dest_dir_path + "Resources/");
    ASSERT_EQ(read("DIR All/\n" + file_line(0, 2, 3, md5_text("c"), "c")), 3);
    EXPECT_EQ(sim_info.size(), 1u);
    EXPECT_TRUE(deleted_files.empty());
    EXPECT_FLOAT_EQ(stg.kb_to_fetch, 2);
}

std::vector<dir_progress_panel> g_panels;
// Panels come no closer together than a tenth of a second: drawing one
// here takes that long, unless the test holds the clock still.
sky_test::FakeClock* g_clock = nullptr;
void record_panel(const dir_progress_panel& p)
{
    g_panels.push_back(p);
    if (g_clock) g_clock->advance_us(100000);
}

TEST_F(DirectoryCompare, ComparisonPanelCadence)
{
    struct Case {
        int files;
        size_t panels;
        int step;
    } cases[] = {{0, 0, 0}, {3, 3, 1}, {399, 399, 1}, {1000, 200, 5}};
    sky_test::FakeClock clock;
    g_clock = &clock;
    DIR_set_progress_draw(record_panel);
    for (const Case& c : cases) {
        std::string body = "DIR All/\n";
        for (int i = 0; i < c.files; ++i) body += file_line(0, 1, 1, md5_text("x"), "f" + std::to_string(i));
        g_panels.clear();
        ASSERT_EQ(read(body), 3);
        std::vector<const dir_progress_panel*> comparing;
        for (const dir_progress_panel& p : g_panels)
            if (p.mode_text == "Currently EXAMINING the hard disk.") comparing.push_back(&p);
        ASSERT_EQ(comparing.size(), c.panels) << c.files << " files";
        for (size_t k = 0; k < comparing.size(); ++k)
            EXPECT_EQ(comparing[k]->detail, dest_dir_path + "f" + std::to_string(int(k) * c.step));
    }
    g_clock = nullptr;
}

// The free-space check counts each file in whole blocks of the
// destination's volume: many small files take far more than their sizes.
TEST_F(DirectoryCompare, DiskNeedCountsWholeBlocks)
{
    struct statvfs vs;
    ASSERT_EQ(statvfs(dest_dir_path.c_str(), &vs), 0);
    const double block = double(vs.f_frsize ? vs.f_frsize : vs.f_bsize);
    std::string body = "DIR All/\n";
    for (int i = 0; i < 100; ++i) body += file_line(0, 0, 0, std::string(32, 'a'), "small" + std::to_string(i));
    body += file_line(0, 50, 50, std::string(32, 'a'), "fifty");
    ASSERT_EQ(read(body), 3);
    EXPECT_FLOAT_EQ(stg.kb_to_install, 150);
    const double small = std::ceil(1000 / block) * block / 1000, fifty = std::ceil(50000 / block) * block / 1000;
    EXPECT_NEAR(dir_kb_on_disk, 100 * small + fifty, 0.01);
    EXPECT_GE(dir_kb_on_disk, stg.kb_to_install);
    // A destination that does not exist yet is measured on its nearest folder.
    dest_dir_path = tmp / "not/yet/";
    ASSERT_EQ(read(body), 3);
    EXPECT_NEAR(dir_kb_on_disk, 100 * small + fifty, 0.01);
}

// A run killed mid-transfer leaves its temporaries in the destination; the
// next comparison removes exactly those (regular files of our own forms,
// of ended processes), never a link, a folder or a user's file.
TEST_F(DirectoryCompare, LeftoversOfAKilledRunAreRemoved)
{
    const pid_t ended = fork();
    if (ended == 0) _exit(0);
    ASSERT_GT(ended, 0);
    waitpid(ended, nullptr, 0);
    const std::string dead = std::to_string(ended), alive = std::to_string(getppid());
    write_file(tmp / "outside", "precious");
    struct row {
        std::string name;
        bool removed;
    } rows[] = {
        {".skyrova-0.zip.part", true},
        {"Resources/._.skyrova-3.zip.part", true},
        {"Resources/plugins/.skyzip-" + dead + "-12.tmp", true},
        {".skyzip-" + alive + "-1.tmp", false},     // its process still runs
        {".skyrova-notes", false},                  // the user's
        {"Resources/.skyrova-10.zip.part", false},  // not a stream's name
        {".skyzip-" + dead + "-1.tmp.bak", false},
    };
    for (const row& r : rows) put(r.name, "x");
    ASSERT_EQ(symlink((tmp / "outside").c_str(), (dest_dir_path + ".skyrova-1.zip.part").c_str()), 0);
    ASSERT_EQ(mkdir((dest_dir_path + ".skyrova-2.zip.part").c_str(), 0755), 0);
    ASSERT_EQ(read("DIR All/\n" + file_line(0, 1, 1, std::string(32, 'a'), "top.txt") + "DIR All/Resources/\n" +
                   file_line(0, 1, 1, std::string(32, 'a'), "r.txt") + "DIR All/Resources/plugins/\n" +
                   file_line(0, 1, 1, std::string(32, 'a'), "p.so")),
              3);
    for (const row& r : rows) EXPECT_EQ(sky_test::path_exists(dest_dir_path + r.name), !r.removed) << r.name;
    EXPECT_TRUE(sky_test::path_exists(dest_dir_path + ".skyrova-1.zip.part"));
    EXPECT_EQ(sky_test::read_file(tmp / "outside"), "precious");
    EXPECT_TRUE(sky_test::path_exists(dest_dir_path + ".skyrova-2.zip.part"));
    EXPECT_NE(log.text().find("Removed a temporary file left by an earlier run: " + dest_dir_path + ".skyrova-0.zip.part"),
              std::string::npos);
}

}  // namespace
