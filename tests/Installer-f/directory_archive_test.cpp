// Taking the directory file out of the downloaded archive: only
// "directory.txt" is kept, whatever else the archive holds.
#include <sys/stat.h>

#include <filesystem>

#include "../Files/io_zip_test_writer.h"
#include "ins_fixture.h"
#include "io_errcodes.h"

using namespace ins_fixture;
using namespace zip_fixture;
using sky_test::path_exists;
using sky_test::read_file;

namespace {

// The tests compare the complete contents of the temporary folder with a list, so a stray file
// anywhere in it is a failure, not just a wrong result code.
class DirectoryArchive : public InstallerTest {
protected:
    // Every name in the temporary folder, recursively, relative to it.
    std::vector<std::string> names()
    {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::recursive_directory_iterator(tmp.path()))
            out.push_back(e.path().string().substr(tmp.path().size()));
        // Directory iteration has no fixed order, so the names are sorted before they are
        // compared.
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(DirectoryArchive, OnlyTheDirectoryFileIsTaken)
{
    const std::string text = directory_text(file_line(0, 1, 1, std::string(32, 'a'), "x"));
    struct Case {
        const char* what;
        std::vector<entry> entries;
        int rc;  // -1: any failure code
    } cases[] = {
        {"the directory file alone", {file_entry("directory.txt", text)}, 0},
        {"with other entries", {file_entry("notes.txt", "n"), folder_entry("sub/"), file_entry("sub/x", "x"),
                                file_entry("directory.txt", text), link_entry("l", "/etc/passwd")}, 0},
        {"with an entry that fails", {file_entry("directory.txt", text), file_entry("../escape", "e")}, 0},
        {"without it", {file_entry("Directory.txt.bak", "d")}, ENOENT},
        {"as a link", {link_entry("directory.txt", "/etc/passwd")}, -1},
    };
    for (const Case& c : cases) {
        // Each case starts with an empty target, so a file taken out by an earlier case cannot
        // make a later one pass.
        std::filesystem::remove_all(tmp / "out");
        std::filesystem::create_directory(tmp / "out");
        write(tmp / "directory.txt.zip", c.entries);
        const int rc = DIR_unpack_archive(tmp / "directory.txt.zip", tmp / "out/");
        if (c.rc == -1) {
            EXPECT_NE(rc, 0) << c.what;
        } else {
            EXPECT_EQ(rc, c.rc) << c.what;
        }
        // The list must stay in sorted order to equal names(); "out/directory.txt" sorts after
        // "out", so appending it is enough. An escaped entry, a link or a leftover working folder
        // would show up as an extra name.
        std::vector<std::string> expect = {"directory.txt.zip", "out"};
        if (c.rc == 0) {
            expect.push_back("out/directory.txt");
            EXPECT_EQ(read_file(tmp / "out/directory.txt"), text) << c.what;
        }
        EXPECT_EQ(names(), expect) << c.what;
    }
}

// Two kinds of damage are tried on the same old file: bytes that are no archive at all, then a
// proper archive whose entry has a wrong checksum.
TEST_F(DirectoryArchive, DamagedArchiveKeepsTheOldFile)
{
    std::filesystem::create_directory(tmp / "out");
    sky_test::write_file(tmp / "out/directory.txt", "old");
    sky_test::write_file(tmp / "directory.txt.zip", "not a zip archive");
    EXPECT_NE(DIR_unpack_archive(tmp / "directory.txt.zip", tmp / "out/"), 0);
    entry bad = file_entry("directory.txt", "new bytes");
    // The entry's name is still right, so the failure lies in its data and the old file must
    // survive an attempt that had found its entry.
    bad.bad_crc = true;
    write(tmp / "directory.txt.zip", {bad});
    EXPECT_NE(DIR_unpack_archive(tmp / "directory.txt.zip", tmp / "out/"), 0);
    EXPECT_EQ(read_file(tmp / "out/directory.txt"), "old");
    EXPECT_FALSE(path_exists(tmp / "out/directory_unpack"));
}

}  // namespace
