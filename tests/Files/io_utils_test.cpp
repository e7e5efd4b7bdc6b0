// Elementary file operations against real temporary trees.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "bk_globals.h"
#include "io_errcodes.h"
#include "io_errors.h"
#include "io_utils.h"
#include "md5.h"
#include "test_support.h"

using sky_test::AlertRecorder;
using sky_test::FatalAlert;
using sky_test::TempDir;
using sky_test::path_exists;
using sky_test::write_file;

// Sets the case-search flag (or the data-path prefix) for one test.
struct CaseSearch { int saved = g_case_sensitive; explicit CaseSearch(int on) { g_case_sensitive = on; } ~CaseSearch() { g_case_sensitive = saved; } };
// The member initializer runs before the constructor body, so saved holds the old prefix. The
// destructor puts it back even when a failed ASSERT leaves the test early; otherwise later tests
// would look under the wrong folder.
struct Prefix { std::string saved = app_path; explicit Prefix(const std::string& p) { app_path = p; } ~Prefix() { app_path = saved; } };

static std::string md5_of(const std::string& bytes) { return sky_test::md5_hex(bytes); }

// [SECTION] existence
TEST(FileOps, ExistenceTests)
{
    TempDir dir;
    write_file(dir / "file", "x");
    ASSERT_EQ(0, mkdir((dir / "folder").c_str(), 0755));
    // A relative link target is resolved from the folder that holds the link, so these names need
    // no path.
    ASSERT_EQ(0, symlink("file", (dir / "to_file").c_str()));
    ASSERT_EQ(0, symlink("folder", (dir / "to_folder").c_str()));
    ASSERT_EQ(0, symlink("nowhere", (dir / "dangling").c_str()));
    ASSERT_EQ(0, mkfifo((dir / "fifo").c_str(), 0600));
    // Links are followed, so a dangling one is neither file nor folder. A file here means
    // something that exists and is not a folder, which is why the fifo counts as one.
    const struct {
        const char* name;
        bool file, folder;
    } cases[] = {
        {"file", true, false},     {"folder", false, true},   {"folder/", false, true},
        {"to_file", true, false},  {"to_folder", false, true}, {"dangling", false, false},
        {"fifo", true, false},     {"missing", false, false}, {"file/inside", false, false},
    };
    // The answers must be the same with the case search off and on, since it may not invent a
    // match for a missing name.
    for (int fix = 0; fix < 2; ++fix) {
        CaseSearch on(fix);
        for (const auto& c : cases) {
            EXPECT_EQ(c.file, file_exists(dir / c.name)) << c.name << " case search " << fix;
            EXPECT_EQ(c.folder, dir_exists(dir / c.name)) << c.name << " case search " << fix;
        }
    }
}

TEST(FileOps, CaseSearchFindsAPathOnlyByIgnoringCase)
{
    TempDir dir;
    ASSERT_EQ(0, mkdir((dir / "Resources").c_str(), 0755));
    write_file(dir / "Resources/Prefs.TXT", "x");
    std::string path = dir / "resources/PREFS.txt";

    // This needs the flag to be off on entry and a file system that tells case apart. Folder and
    // file name both differ in case, so the search below has to match each part of the path.
    EXPECT_FALSE(file_exists(path));
    CaseSearch on(1);
    EXPECT_TRUE(file_exists(path));
    EXPECT_TRUE(dir_exists(dir / "RESOURCES/"));
    EXPECT_EQ(dir / "resources/PREFS.txt", path);  // the caller's text keeps its case
}

// The relative name is found only through app_path, and the existence test, the digest and the
// delete must each add it. The digest is the well-known MD5 of "abc".
TEST(FileOps, DataPathPrefixGoesBeforeThePath)
{
    TempDir dir;
    write_file(dir / "data.txt", "abc");
    Prefix prefix(dir.path());
    EXPECT_TRUE(file_exists("data.txt"));
    std::string md5;
    EXPECT_EQ(0, calc_file_md5("data.txt", md5));
    EXPECT_EQ("900150983cd24fb0d6963f7d28e17f72", md5);
    EXPECT_EQ(0, delete_file("data.txt"));
    EXPECT_FALSE(path_exists(dir / "data.txt"));
}

// [SECTION] changes
TEST(FileOps, DeleteFilesFoldersAndLinks)
{
    TempDir dir;
    write_file(dir / "file", "x");
    ASSERT_EQ(0, mkdir((dir / "empty").c_str(), 0755));
    ASSERT_EQ(0, mkdir((dir / "full").c_str(), 0755));
    write_file(dir / "full/inside", "x");
    ASSERT_EQ(0, symlink("file", (dir / "link").c_str()));

    EXPECT_EQ(ENOENT, delete_file(""));
    EXPECT_EQ(0, delete_file(dir / "link"));
    EXPECT_TRUE(path_exists(dir / "file"));  // the link goes, not its target
    EXPECT_EQ(0, delete_file(dir / "file"));
    // A folder is removed just when it is empty; the full one below gives ENOTEMPTY and stays.
    EXPECT_EQ(0, delete_file(dir / "empty/"));
    EXPECT_FALSE(path_exists(dir / "empty"));

    // The impossible line number makes sure that the value checked below was set by this failing
    // delete and not by an earlier one.
    sErrLine = -1;
    EXPECT_EQ(ENOTEMPTY, delete_file(dir / "full/"));
    EXPECT_GT(sErrLine, 0);
    EXPECT_NE(std::string(sErrFile).find("io_utils"), std::string::npos);
    EXPECT_EQ("Directory not empty", error_str(ENOTEMPTY));
    EXPECT_EQ(ENOENT, delete_file(dir / "missing"));
    EXPECT_FALSE(show_del_err(ENOTEMPTY));
}

TEST(FileOps, RenameReplacesAndReportsMissing)
{
    TempDir dir;
    write_file(dir / "old", "new content");
    write_file(dir / "new", "old content");
    EXPECT_EQ(0, rename_file(dir.path(), "old", "new"));
    EXPECT_EQ("new content", sky_test::read_file(dir / "new"));
    EXPECT_FALSE(path_exists(dir / "old"));
    // The first rename used up "old", so the same source is now missing.
    EXPECT_EQ(ENOENT, rename_file(dir.path(), "old", "other"));
}

TEST(FileOps, MakeFolderCreatesOneLevel)
{
    TempDir dir;
    write_file(dir / "plain", "x");
    // The rows run in order and build on each other: the first makes "one", the second finds it
    // taken, and the third needs it as a parent. The 300-character name breaks the file system's
    // limit for one name while the whole path stays below the 500 that would be fatal.
    const struct {
        std::string path;
        int code;
    } cases[] = {
        {dir / "one/", 0},
        {dir / "one", EEXIST},
        {dir / "one/two", 0},
        {dir / "a/b", ENOENT},              // missing parent
        {dir / "x/y/z/", ENOENT},           // missing grandparent
        {dir / "plain/sub", ENOTDIR},       // the parent is a file
        {dir / std::string(300, 'n'), ENAMETOOLONG},
    };
    for (const auto& c : cases) EXPECT_EQ(c.code, make_folder(c.path)) << c.path;
    EXPECT_TRUE(dir_exists(dir / "one/two"));

    struct stat st;
    ASSERT_EQ(0, stat((dir / "one").c_str(), &st));
    // The write bits of group and others are masked out on both sides, so the usual umasks 022 and
    // 002 both pass: 0775 and 0755 each come down to 0755.
    EXPECT_EQ(0755 & ~0022, st.st_mode & 0777 & ~0022);
}

// Success and an already existing folder need no message, and -48 is kept quiet as well; the other
// codes are shown.
TEST(FileOps, WhichFolderErrorsAreShown)
{
    const struct {
        int code;
        bool shown;
    } cases[] = {{0, false}, {EEXIST, false}, {-48, false}, {ENOENT, true}, {EACCES, true}, {ENOTDIR, true}};
    for (const auto& c : cases) EXPECT_EQ(c.shown, show_make_dir_err(c.code)) << c.code;
}

TEST(FileOps, MakeFileExecutable)
{
    TempDir dir;
    write_file(dir / "tool", "#!/bin/sh\n");
    // Starting from 0600 proves that the whole mode is set. Merely adding the execute bits would
    // give 0711, not 0755.
    ASSERT_EQ(0, chmod((dir / "tool").c_str(), 0600));
    EXPECT_EQ(0, make_file_executable((dir / "tool").c_str()));
    struct stat st;
    ASSERT_EQ(0, stat((dir / "tool").c_str(), &st));
    EXPECT_EQ(0755, st.st_mode & 0777);
    EXPECT_EQ(ENOENT, make_file_executable((dir / "missing").c_str()));
    // A link there is not followed: the file it points at keeps its mode.
    write_file(dir / "other", "data");
    ASSERT_EQ(0, chmod((dir / "other").c_str(), 0600));
    ASSERT_EQ(0, symlink((dir / "other").c_str(), (dir / "link").c_str()));
    EXPECT_EQ(EOPNOTSUPP, make_file_executable((dir / "link").c_str()));
    ASSERT_EQ(0, stat((dir / "other").c_str(), &st));
    // Had the link been followed, this would read 0755.
    EXPECT_EQ(0600, st.st_mode & 0777);
}

// [SECTION] links and digests
TEST(FileOps, SymbolicLinkTest)
{
    TempDir dir;
    write_file(dir / "file", "x");
    ASSERT_EQ(0, symlink("sub/target name", (dir / "link").c_str()));
    // The preset text shows that a false answer leaves the caller's string alone.
    std::string target = "untouched";
    EXPECT_FALSE(is_sim_link((dir / "file").c_str(), &target));
    EXPECT_FALSE(is_sim_link((dir / "missing").c_str(), &target));
    EXPECT_EQ("untouched", target);
    EXPECT_TRUE(is_sim_link((dir / "link").c_str(), &target));  // dangling: still a link
    EXPECT_EQ("sub/target name", target);
    // A null target is allowed when the caller just wants to know whether the path is a link.
    EXPECT_TRUE(is_sim_link((dir / "link").c_str(), nullptr));
}

TEST(FileOps, Md5OfFilesAndLinks)
{
    TempDir dir;
    std::string big;
    // Without the i / 256 term each block of 256 bytes would be the same, and mixed-up pieces
    // could go unnoticed. The odd length leaves a partial last piece.
    for (int i = 0; i < 300001; ++i) big += char(i * 7 + i / 256);  // spans many read pieces
    write_file(dir / "abc", "abc");
    write_file(dir / "big", big);
    ASSERT_EQ(0, symlink("abc", (dir / "link").c_str()));

    std::string md5;
    EXPECT_EQ(0, calc_file_md5(dir / "abc", md5));
    EXPECT_EQ("900150983cd24fb0d6963f7d28e17f72", md5);
    EXPECT_EQ(0, calc_file_md5(dir / "big", md5));
    EXPECT_EQ(md5_of(big), md5);
    EXPECT_EQ(0, calc_file_md5(dir / "link", md5));
    EXPECT_EQ(md5_of("abc"), md5);  // the link's text, which here equals its target's bytes
    // The first link cannot tell its text from its target's content, as both are "abc". Here the
    // digest must be that of the three letters "big", not of the 300001 bytes.
    ASSERT_EQ(0, symlink("big", (dir / "link2").c_str()));
    EXPECT_EQ(0, calc_file_md5(dir / "link2", md5));
    EXPECT_EQ(md5_of("big"), md5);
}

TEST(FileOps, Md5OfWhatCannotBeReadLeavesTheResult)
{
    TempDir dir;
    write_file(dir / "empty", "");
    ASSERT_EQ(0, mkdir((dir / "folder").c_str(), 0755));
    ASSERT_EQ(0, mkfifo((dir / "fifo").c_str(), 0600));  // must not wait for a writer
    // An empty file is reported like an unreadable one. The device would never reach an end if it
    // were read, so it has to be turned down by its kind.
    const std::string paths[] = {dir / "missing", dir / "empty", dir / "folder", dir / "fifo", "/dev/zero"};
    for (const std::string& p : paths) {
        std::string md5 = "kept";
        EXPECT_EQ(err_file_open_read, calc_file_md5(p, md5)) << p;
        EXPECT_EQ("kept", md5) << p;
    }
}

TEST(FileOps, Md5FindsAPathByIgnoringCase)
{
    TempDir dir;
    write_file(dir / "Data.BIN", "abc");
    CaseSearch on(1);
    std::string md5;
    EXPECT_EQ(0, calc_file_md5(dir / "data.bin", md5));
    EXPECT_EQ("900150983cd24fb0d6963f7d28e17f72", md5);
}

// [SECTION] path length
TEST(FileOps, PathsOf499CharactersPassAnd500AreFatal)
{
    TempDir dir;
    CaseSearch on(1);
    AlertRecorder alerts;
    // Pads the folder's path to exactly the given length. The folder's own path must be shorter
    // than that, or the unsigned subtraction wraps round.
    const auto path_of = [&](size_t length) { return dir.path() + std::string(length - dir.path().size(), 'p'); };
    // 499 characters reach the platform (and fail there: the name is too long).
    EXPECT_FALSE(file_exists(path_of(499)));
    EXPECT_FALSE(is_sim_link(path_of(499).c_str(), nullptr));
    EXPECT_EQ(ENAMETOOLONG, make_file_executable(path_of(499).c_str()));
    EXPECT_EQ(0u, alerts.count());

    // 500 is the first length refused. Each of the five calls below raises one alert, which
    // arrives here as an exception so that the test can go on.
    const std::string over = path_of(500);
    EXPECT_THROW(file_exists(over), FatalAlert);
    EXPECT_THROW(dir_exists(over), FatalAlert);
    EXPECT_THROW(is_sim_link(over.c_str(), nullptr), FatalAlert);
    EXPECT_THROW(make_file_executable(over.c_str()), FatalAlert);
    std::string md5;
    EXPECT_THROW(calc_file_md5(over, md5), FatalAlert);
    ASSERT_EQ(5u, alerts.count());
    EXPECT_EQ("String too long!", alerts.alerts()[0].lines[0]);
    EXPECT_EQ(over, alerts.alerts()[0].lines[1]);
    EXPECT_EQ(t_exit, alerts.alerts()[0].type);
}

TEST(FileOps, PrefixAndPathAreCheckedApart)
{
    // The prefix alone past the limit is fatal even before the join.
    Prefix prefix(std::string(500, 'q'));
    AlertRecorder alerts;
    EXPECT_THROW(is_sim_link("x", nullptr), FatalAlert);
    // The alert names the 500 characters of the prefix alone. A check made after the join would
    // have shown 501, with the "x" at the end.
    EXPECT_EQ(std::string(500, 'q'), alerts.alerts().at(0).lines[1]);
}
