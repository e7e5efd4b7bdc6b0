// Case-insensitive path resolution against real folders.
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "findPath.h"
#include "test_support.h"

using sky_test::TempDir;
using sky_test::write_file;

static std::string resolved(const std::string& path)
{
    char buf[500];
    std::strcpy(buf, path.c_str());
    findPath(buf);
    EXPECT_EQ(path.size(), std::strlen(buf)) << "findPath changed the length of " << path;
    return buf;
}

// A tree with mixed letter case: Alpha/Beta/File.TXT and Alpha/data.bin.
static void make_tree(const TempDir& dir)
{
    ASSERT_EQ(0, mkdir((dir / "Alpha").c_str(), 0755));
    ASSERT_EQ(0, mkdir((dir / "Alpha/Beta").c_str(), 0755));
    write_file(dir / "Alpha/Beta/File.TXT", "x");
    write_file(dir / "Alpha/data.bin", "y");
}

TEST(FindPath, AbsolutePaths)
{
    TempDir dir;
    make_tree(dir);
    const std::string base = dir.path();  // exists as written
    const struct {
        const char* written;
        const char* expected;
    } cases[] = {
        {"Alpha/Beta/File.TXT", "Alpha/Beta/File.TXT"},  // exists: unchanged
        {"alpha/beta/file.txt", "Alpha/Beta/File.TXT"},
        {"ALPHA/DATA.BIN", "Alpha/data.bin"},
        {"alpha/BETA/", "Alpha/Beta/"},                 // a folder path
        {"alpha/missing/file.txt", "Alpha/missing/file.txt"},  // the rest stays as written
        {"alpha/beta/nothing", "Alpha/Beta/nothing"},
        {"gamma/beta/file.txt", "gamma/beta/file.txt"},  // first miss stops the search
    };
    for (const auto& c : cases) EXPECT_EQ(base + c.expected, resolved(base + c.written)) << c.written;
}

TEST(FindPath, FirstComponentCorrectedFromTheRoot)
{
    // The first component of an absolute path is searched for in "/".
    EXPECT_EQ("/tmp/no-such-entry-anywhere/x", resolved("/TMP/no-such-entry-anywhere/x"));
}

TEST(FindPath, RelativePathsResolveAgainstTheWorkingDirectory)
{
    TempDir dir;
    make_tree(dir);
    char saved[4096];
    ASSERT_NE(nullptr, getcwd(saved, sizeof(saved)));
    ASSERT_EQ(0, chdir(dir.path().c_str()));
    const std::string a = resolved("ALPHA/beta/FILE.txt");
    const std::string b = resolved("alpha");
    ASSERT_EQ(0, chdir(saved));
    EXPECT_EQ("Alpha/Beta/File.TXT", a);
    EXPECT_EQ("Alpha", b);
}

TEST(FindPath, ExistingPathIsKeptEvenBesideAnotherCase)
{
    TempDir dir;
    write_file(dir / "name", "lower");
    write_file(dir / "NAME", "upper");
    EXPECT_EQ(dir / "name", resolved(dir / "name"));
    EXPECT_EQ(dir / "NAME", resolved(dir / "NAME"));

    // Not found as written: the first entry the folder lists wins.
    std::string first;
    DIR* d = opendir(dir.path().c_str());
    ASSERT_NE(nullptr, d);
    while (const dirent* e = readdir(d))
        if (strcasecmp(e->d_name, "name") == 0) {
            first = e->d_name;
            break;
        }
    closedir(d);
    EXPECT_EQ(dir / first, resolved(dir / "Name"));
}
