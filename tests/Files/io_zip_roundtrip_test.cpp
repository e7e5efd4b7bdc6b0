// Packing and unpacking: what file_to_zip stores comes back from
// zip_to_file (modes, times, links, resource forks), archives made by other
// tools unpack with their folders and forks, and packing errors keep the
// archive that was there.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <ctime>

#include "bk_globals.h"
#include "io_errcodes.h"
#include "io_zip.h"
#include "io_utils.h"
#include "io_zip_test_writer.h"
#include "test_support.h"

using namespace zip_fixture;
using sky_test::path_exists;
using sky_test::read_file;
using sky_test::TempDir;
using sky_test::write_file;

namespace {

// Runs the packer and unpacker on real files in temporary folders and judges them by what lies on
// the disk afterwards. Archives come either from file_to_zip or from the fixture's write(), which
// can build entries the packer would not make, while list() shows the stored entries without the
// unpacker being involved. Fork records are compared byte for byte with apple_double(), so that
// helper fixes the layout expected of the packer. The job test drives the same work in steps:
// start, ask for the digest, step until done, read the digest, end.
time_t local_time(int year, int mon, int day, int hour, int min, int sec)
{
    struct tm t = {};
    t.tm_year = year - 1900;
    // Months count from 0 and years from 1900, so March 2019 is stored as 2 and 119.
    t.tm_mon = mon - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = min;
    t.tm_sec = sec;
    // With -1 mktime works out itself whether daylight time applies. A fixed 0 would move summer
    // dates by an hour in zones that have it.
    t.tm_isdst = -1;
    return mktime(&t);
}

// utimes takes the access time first and the modification time second; both get the same value. A
// failed ASSERT here leaves only this helper, and the calling test runs on.
void set_mtime(const std::string& path, time_t when)
{
    struct timeval tv[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(utimes(path.c_str(), tv), 0);
}

// A missing file gives 0, so a comparison with a real date fails instead of reading an unset
// struct. For a link this is the link's own time.
time_t mtime_of(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_mtime : 0;
}

// Eight characters and eight bytes make the 16 that apple_double expects. The second half is an
// initializer list because a C string would end at its first zero byte.
const std::string kFinder = std::string("APPLSkyr") + std::string{'\x01', '\x00', 0, 10, 0, 20, 0, 0};

TEST(ZipRoundTrip, ModesTimesLinksAndForkComeBack)
{
    TempDir t;
    mkdir((t / "src").c_str(), 0755);
    mkdir((t / "dst").c_str(), 0755);
    const char raw_fork[] = "resource fork bytes\0\1\2end";
    // The length is given explicitly so that the zero byte inside the fork is kept; minus 1 drops
    // only the literal's terminator.
    std::string fork(raw_fork, sizeof raw_fork - 1);
    write_file(t / "src/tool", "#!/bin/sh\necho hi\n");
    chmod((t / "src/tool").c_str(), 0750);
    // Zip dates count in steps of two seconds, so the even 8 can come back exactly where a 7 or 9
    // could not.
    time_t when = local_time(2019, 3, 4, 5, 6, 8);
    set_mtime(t / "src/tool", when);
    write_file(t / "src/._tool", apple_double(kFinder, fork));
    ASSERT_EQ(symlink("tool", (t / "src/lnk").c_str()), 0);

    ASSERT_EQ(file_to_zip(t / "src/tool", t / "tool.zip"), 0);
    ASSERT_EQ(file_to_zip(t / "src/lnk", t / "lnk.zip"), 0);

    // The layout other readers rely on.
    auto tool = list(t / "tool.zip");
    ASSERT_EQ(tool.size(), 2u);
    EXPECT_EQ(tool[0].name, "tool");
    // The Unix mode, file type included, sits in the upper 16 bits of the attributes.
    EXPECT_EQ(tool[0].attributes, 0100750u << 16);
    EXPECT_EQ(tool[0].method, unsigned(Z_DEFLATED));
    EXPECT_EQ(tool[1].name, "__MACOSX/._tool");
    EXPECT_EQ(tool[1].attributes, 0u);
    EXPECT_EQ(tool[1].data, apple_double(kFinder, fork));
    auto lnk = list(t / "lnk.zip");
    ASSERT_EQ(lnk.size(), 1u);
    EXPECT_EQ(lnk[0].name, "lnk");
    // 0xA1ED is octal 0120755: the link type with mode 0755. The entry's data is the target text,
    // stored without compression.
    EXPECT_EQ(lnk[0].attributes, 0xA1ED0000u);
    EXPECT_EQ(lnk[0].method, 0u);
    EXPECT_EQ(lnk[0].data, "tool");

    ASSERT_EQ(zip_to_file(t / "tool.zip", t / "dst/", nullptr, 0), 0);
    ASSERT_EQ(zip_to_file(t / "lnk.zip", t / "dst/", nullptr, 0), 0);
    EXPECT_EQ(read_file(t / "dst/tool"), "#!/bin/sh\necho hi\n");
    EXPECT_EQ(file_mode(t / "dst/tool"), 0750u);
    EXPECT_EQ(mtime_of(t / "dst/tool"), when);
    // The entry __MACOSX/._tool lands beside its file as ._tool, which is where the packer looks
    // for it when dst/tool is packed again below.
    EXPECT_EQ(read_file(t / "dst/._tool"), apple_double(kFinder, fork));
    EXPECT_EQ(std::filesystem::read_symlink(t / "dst/lnk").string(), "tool");

    // Packing the unpacked file again gives the same archive entries.
    ASSERT_EQ(file_to_zip(t / "dst/tool", t / "again.zip"), 0);
    auto again = list(t / "again.zip");
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[1].data, tool[1].data);
}

TEST(ZipRoundTrip, ForkRecordFromAnotherLayoutIsRepackedInTheStandardOne)
{
    // Descriptors in the other order, an unknown one, Finder information
    // placed after the fork: the packer finds both through the descriptors.
    TempDir t;
    std::string fork = "FORK";
    std::string r = be32(0x00051607) + be32(0x00020000) + std::string(16, '\0') + std::string{0, 3};
    // The offsets follow from the sizes: a 26-byte header and three 12-byte descriptors end at 62,
    // where the 4-byte fork starts, so the Finder information starts at 66. The unknown descriptor
    // has length 0 and takes no room.
    r += be32(2) + be32(62) + be32(4);
    r += be32(7) + be32(62) + be32(0);
    r += be32(9) + be32(66) + be32(32);
    r += fork + kFinder + std::string(16, '\0');
    write_file(t / "f", "data");
    write_file(t / "._f", r);
    ASSERT_EQ(file_to_zip(t / "f", t / "f.zip"), 0);
    auto entries = list(t / "f.zip");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].data, apple_double(kFinder, fork));
}

// What the external attributes do to the unpacked file.
TEST(ZipRoundTrip, AttributesDecideModeAndTime)
{
    // The mask can only be read by setting it, so it is set to 0 and put back at once. With a mask
    // of 022, fresh is 0644.
    mode_t mask = umask(0);
    umask(mask);
    unsigned fresh = 0666u & ~unsigned(mask);
    struct row {
        const char* label;
        uint32_t attributes;
        unsigned mode;
        bool entry_time;  // the entry's date, else the time of unpacking
    } rows[] = {
        {"Unix mode", 0100640u << 16, 0640, true},
        {"set-id bits dropped", 0106755u << 16, 0755, true},
        {"never writable by others", 0106777u << 16, 0755, true},
        {"group write dropped, execute kept", 0100775u << 16, 0755, true},
        {"world-writable data file", 0100666u << 16, 0644, true},
        {"owner-only program", 0100700u << 16, 0700, true},
        {"DOS attributes only", 0x21, fresh, true},
        {"no attributes", 0, fresh, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.label);
        // A new folder for each row, so that no f from the row before can lend its mode or time.
        TempDir t;
        entry e = file_entry("f", "x");
        e.attributes = r.attributes;
        // The fields run second, minute, hour, day, month from 0, year: 1 January 2001, 08:20:10.
        e.date = tm_zip{10, 20, 8, 1, 0, 2001};
        write(t / "a.zip", {e});
        time_t before = time(nullptr);
        ASSERT_EQ(zip_to_file(t / "a.zip", t.path(), nullptr, 0), 0);
        // For 0106777 the set-id bits go first, leaving 0777, and then write for group and others,
        // leaving 0755. Without a Unix mode the file gets what the process mask allows.
        EXPECT_EQ(file_mode(t / "f"), r.mode);
        if (r.entry_time)
            EXPECT_EQ(mtime_of(t / "f"), local_time(2001, 1, 1, 8, 20, 10));
        else
            EXPECT_GE(mtime_of(t / "f"), before);
    }
}

// An ordinary user cannot open a 0444 file for writing, so the unpacker cannot simply write into
// the old one.
TEST(ZipRoundTrip, ReadOnlyFileIsReplaced)
{
    TempDir t;
    write_file(t / "ro", "old");
    chmod((t / "ro").c_str(), 0444);
    write(t / "a.zip", {file_entry("ro", "new", 0100444)});
    EXPECT_EQ(zip_to_file(t / "a.zip", t.path(), nullptr, 0), 0);
    EXPECT_EQ(read_file(t / "ro"), "new");
}

TEST(ZipOtherTools, FoldersAndForksInSubfolders)
{
    TempDir t;
    std::string rec = apple_double(kFinder, "fork");
    // The order of entries matters: readme comes before its fork, which is kept, but ._early comes
    // before early and is dropped. notes lacks the ._ prefix and is not unpacked at all.
    write(t / "a.zip", {folder_entry("docs/"), folder_entry("__MACOSX/"), folder_entry("__MACOSX/docs/"),
                        file_entry("docs/readme", "hi"), file_entry("__MACOSX/docs/._readme", rec),
                        file_entry("__MACOSX/._early", rec), file_entry("early", "e"),
                        file_entry("__MACOSX/docs/notes", "no fork name")});
    ASSERT_EQ(zip_to_file(t / "a.zip", t / "out/", nullptr, 0), ENOENT) << "no out/ folder yet";
    mkdir((t / "out").c_str(), 0755);
    ASSERT_EQ(zip_to_file(t / "a.zip", t / "out/", nullptr, 0), 0);
    EXPECT_EQ(read_file(t / "out/docs/readme"), "hi");
    EXPECT_EQ(read_file(t / "out/docs/._readme"), rec);
    EXPECT_EQ(read_file(t / "out/early"), "e");
    EXPECT_FALSE(path_exists(t / "out/._early")) << "a fork before its file is dropped";
    EXPECT_FALSE(path_exists(t / "out/__MACOSX"));
    EXPECT_FALSE(path_exists(t / "out/docs/notes"));
}

TEST(ZipOtherTools, FileInAFolderWithoutFolderEntry)
{
    sky_test::LogCapture log;
    TempDir t;
    write(t / "a.zip", {file_entry("sub/x", "x")});
    EXPECT_EQ(zip_to_file(t / "a.zip", t.path(), nullptr, 0), ENOENT);
    // The text stops before the line number, so edits to io_zip.cpp do not break the match. Error
    // 2 is ENOENT.
    EXPECT_NE(log.text().find("Zip to file failed with error 2. file = io_zip.cpp line = "), std::string::npos);
    EXPECT_NE(log.text().find(". inFile=" + t.path() + "sub/x.\n"), std::string::npos);
}

TEST(ZipFirstName, FirstNameAndFlag)
{
    sky_test::LogCapture log;
    TempDir t;
    write(t / "a.zip", {file_entry("one.txt", "1"), file_entry("two.txt", "2")});
    std::string name = "renamed.txt";
    // name works both ways: with the flag set it goes in as the name for the first entry, and it
    // comes back as the name stored in the archive. Later entries keep their own names.
    ASSERT_EQ(zip_to_file(t / "a.zip", t.path(), &name, 1), 0);
    EXPECT_EQ(name, "one.txt");
    EXPECT_EQ(read_file(t / "renamed.txt"), "1");
    EXPECT_EQ(read_file(t / "two.txt"), "2");
    EXPECT_FALSE(path_exists(t / "one.txt"));

    // The caller's name is checked like any other.
    name = "../escape.txt";
    EXPECT_EQ(zip_to_file(t / "a.zip", t.path(), &name, 1), err_zip_read);
    EXPECT_FALSE(path_exists(t / "../escape.txt"));

    // The first name is handed back even when that entry fails.
    write(t / "b.zip", {file_entry("../bad", "x")});
    // With the flag at 0 the entry's own name is used, so the refusal comes from the archive and
    // not from the caller.
    name.clear();
    EXPECT_EQ(zip_to_file(t / "b.zip", t.path(), &name, 0), err_zip_read);
    EXPECT_EQ(name, "../bad");
}

// Bytes that do not compress.
std::string noise(size_t n)
{
    std::string s(n, '\0');
    // The fixed seed gives the same bytes on every run. It must not be zero, since shifts and xors
    // would then give zeros for ever.
    uint32_t x = 2463534242u;
    for (char& c : s) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        c = char(x);
    }
    return s;
}

// A job asked for the first entry's digest takes it as the bytes are
// written: the digest of the file as it lies on the disk, for entries within
// and across the reader's window, stored and deflated; none for a link (its
// digest is of its target text), an empty file, an entry refused half-way,
// or a job that was not asked.
TEST(ZipJob, FirstEntryDigestIsTheMd5OfTheWrittenFile)
{
    sky_test::LogCapture log;
    TempDir t;
    entry stored_big = file_entry("big.bin", noise(300000));
    stored_big.stored = true;
    struct row {
        const char* what;
        entry       first;
        bool        ask;
        uint64_t    max_bytes;
        bool        digest;
    } rows[] = {
        {"small", file_entry("a.txt", "hello"), true, UINT64_MAX, true},
        {"deflated, several windows", file_entry("big.txt", std::string(400000, 'q') + noise(90000)), true,
         UINT64_MAX, true},
        {"stored, several windows", stored_big, true, UINT64_MAX, true},
        {"empty, as calc_file_md5 has none", file_entry("e.txt", ""), true, UINT64_MAX, false},
        {"link", link_entry("l", "a.txt"), true, UINT64_MAX, false},
        {"refused half-way", file_entry("r.bin", noise(200000)), true, 100000, false},
        {"not asked", file_entry("n.txt", "no"), false, UINT64_MAX, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // The label doubles as the folder name, so it must be unique and hold no slash.
        const std::string out = t / r.what;
        mkdir(out.c_str(), 0755);
        write(t / "a.zip", {r.first, file_entry("second.txt", noise(70000))});
        int err = 0;
        zip_unpack_job* job = zip_job_start(t / "a.zip", out, nullptr, 0, "", r.max_bytes, &err);
        ASSERT_NE(job, nullptr);
        // Asked before the first step, because the digest is built while the bytes are being
        // written.
        if (r.ask) zip_job_hash_first(job);
        // The result of a step is ignored since one row is meant to fail: its 200000 bytes exceed
        // the limit of 100000. The loop relies on done being set after a failure too.
        bool done = false;
        while (!done) (void)zip_job_step(job, 50000, &done);
        std::string hex;
        EXPECT_EQ(zip_job_first_md5(job, &hex), r.digest);
        zip_job_end(job);
        // The remaining checks need a finished first file, which the refused row does not have.
        if (!r.digest) continue;
        std::string on_disk;
        ASSERT_EQ(calc_file_md5(out + "/" + r.first.name, on_disk), 0);
        EXPECT_EQ(hex, on_disk);
        EXPECT_EQ(read_file(out + "/second.txt").size(), 70000u);
    }
}

TEST(ZipPack, ErrorsKeepTheArchiveThatWasThere)
{
    sky_test::LogCapture log;
    TempDir t;
    write_file(t / "empty", "");
    write_file(t / "big", "data");
    write_file(t / "bad", "data");
    write_file(t / "._bad", "not an AppleDouble record at all, just text");
    // A sparse AppleDouble file whose fork is exactly 2^31 bytes.
    std::string rec = apple_double(kFinder, "");
    // The fork's length field is at 46: past the 26-byte header, the 12-byte Finder descriptor,
    // and the id and offset (8 bytes) of the fork's own descriptor.
    rec.replace(26 + 12 + 8, 4, be32(0x80000000u));
    write_file(t / "._big", rec);
    // The file is stretched to the 82 bytes before the fork plus 2^31, so the declared length
    // agrees with the real size and only the size limit can refuse it.
    ASSERT_EQ(truncate((t / "._big").c_str(), off_t(82) + (off_t(1) << 31)), 0);
    struct row {
        const char* source;
        int code;
    } rows[] = {{"empty", err_file_open_read}, {"missing", ENOENT}, {"big", err_zip_fork_too_big},
                {"bad", err_zip_fork_header}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.source);
        // Written anew for each row, so a row that damaged the archive cannot affect the next.
        write_file(t / "out.zip", "OLD");
        EXPECT_EQ(file_to_zip(t / r.source, t / "out.zip"), r.code);
        EXPECT_EQ(read_file(t / "out.zip"), "OLD");
        EXPECT_FALSE(has_temp_files(t.path()));
    }
    EXPECT_NE(log.text().find("file_to_zip failed with error 20005.\nfile = io_zip.cpp line = "), std::string::npos);
}

TEST(ZipPack, EmptyForkAddsNoEntryAndNoArchiveForAnEmptyFile)
{
    TempDir t;
    write_file(t / "f", "data");
    write_file(t / "._f", apple_double(kFinder, ""));
    ASSERT_EQ(file_to_zip(t / "f", t / "f.zip"), 0);
    // The Finder information alone does not earn a __MACOSX entry; the fork must have bytes.
    EXPECT_EQ(list(t / "f.zip").size(), 1u);
    write_file(t / "e", "");
    EXPECT_EQ(file_to_zip(t / "e", t / "e.zip"), err_file_open_read);
    EXPECT_FALSE(path_exists(t / "e.zip"));
}

TEST(ZipPaths, DataPathPrefixComesFirst)
{
    TempDir t;
    mkdir((t / "data").c_str(), 0755);
    write_file(t / "data/f", "x");
    // app_path is global, so it is put back before the results are checked and later tests see the
    // old value.
    std::string saved = app_path;
    app_path = t / "data/";
    int packed = file_to_zip("f", "f.zip");
    int unpacked = zip_to_file("f.zip", "", nullptr, 0, "");
    app_path = saved;
    EXPECT_EQ(packed, 0);
    EXPECT_EQ(unpacked, 0);
    EXPECT_TRUE(path_exists(t / "data/f.zip"));
}

}  // namespace
