// The mapped file reader: what it maps, what it refuses, byte-order reads,
// write mode and the parse-error log line.
#include <sys/stat.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "bk_globals.h"
#include "test_support.h"
#include "zmap.h"

using sky_test::AlertRecorder;
using sky_test::FatalAlert;
using sky_test::LogCapture;
using sky_test::TempDir;
using sky_test::read_file;
using sky_test::write_file;

// Member initialisers run before the constructor body, so saved holds the old setting by the time
// g_case_sensitive is overwritten. The destructor puts it back even when an ASSERT leaves the test
// early, so the change can't leak into the next test.
struct CaseSearch { int saved = g_case_sensitive; explicit CaseSearch(int on) { g_case_sensitive = on; } ~CaseSearch() { g_case_sensitive = saved; } };
// Works like CaseSearch for app_path: the old prefix is copied before the new one is assigned and
// restored at scope end.
struct Prefix { std::string saved = app_path; explicit Prefix(const std::string& p) { app_path = p; } ~Prefix() { app_path = saved; } };

// The length comes from end - begin rather than from a terminator, so NUL bytes survive. An
// unmapped reader also gives "", so a test that must tell the two apart has to look at begin.
static std::string mapped_text(const zmap_class& map)
{
    return map.begin ? std::string(reinterpret_cast<const char*>(map.begin), size_t(map.end - map.begin)) : "";
}

// [SECTION] mapping
TEST(Zmap, MapsARegularFileWhole)
{
    TempDir dir;
    // The explicit length keeps the embedded NUL: 9 bytes up to the line feed, 1 NUL, 6 for
    // "binary" and 1 for 0xff make 17. Without it the string would stop after "line one\n".
    const std::string bytes("line one\n\0binary\xff", 17);
    write_file(dir / "data", bytes);
    zmap_class map(dir / "data");
    ASSERT_NE(nullptr, map.begin);
    EXPECT_EQ(map.begin, map.cursor);
    EXPECT_EQ(bytes, mapped_text(map));
    EXPECT_NE(-1, map.fd);
}

TEST(Zmap, WhatIsNotARegularFileReadsAsNotFound)
{
    TempDir dir;
    write_file(dir / "empty", "");
    ASSERT_EQ(0, mkdir((dir / "folder").c_str(), 0755));
    ASSERT_EQ(0, mkfifo((dir / "fifo").c_str(), 0600));  // must not wait for a writer
    // The empty file is a regular one, yet it is expected to give the same three null pointers as
    // a missing path.
    const std::string paths[] = {"", dir / "missing", dir / "empty", dir / "folder", dir / "fifo", "/dev/null"};
    for (const std::string& path : paths) {
        // Both recorders must exist before the map, because the constructor already does the
        // opening that could raise an alert or write to the log.
        AlertRecorder alerts;
        LogCapture log;
        zmap_class map(path);
        EXPECT_EQ(nullptr, map.begin) << path;
        EXPECT_EQ(nullptr, map.cursor) << path;
        EXPECT_EQ(nullptr, map.end) << path;
        EXPECT_EQ(0u, alerts.count()) << path;
        EXPECT_EQ("", log.text()) << path;
    }
}

TEST(Zmap, RetryReleasesTheOldMappingFirst)
{
    TempDir dir;
    write_file(dir / "one", "first");
    write_file(dir / "two", "second");
    zmap_class map(dir / "one");
    EXPECT_NE(nullptr, map.retry(dir / "two"));
    EXPECT_EQ("second", mapped_text(map));
    // A failed retry does not fall back to the previous file: "second" is gone, and the reader is
    // left with null pointers and fd -1.
    EXPECT_EQ(nullptr, map.retry(dir / "missing"));
    EXPECT_EQ(nullptr, map.begin);
    EXPECT_EQ(nullptr, map.end);
    EXPECT_EQ(-1, map.fd);
}

TEST(Zmap, CaseSearchAndDataPathPrefix)
{
    TempDir dir;
    ASSERT_EQ(0, mkdir((dir / "Menus").c_str(), 0755));
    write_file(dir / "Menus/English.TXT", "menus");
    {
        // The inner scope ends the case-insensitive setting before the prefix check, which then
        // uses the exact spelling on disk.
        CaseSearch on(1);
        zmap_class map(dir / "menus/english.txt");
        EXPECT_EQ("menus", mapped_text(map));
    }
    Prefix prefix(dir.path());
    // The relative name is found only through app_path, since the folder Menus was made inside the
    // temporary directory.
    zmap_class map("Menus/English.TXT");
    EXPECT_EQ("menus", mapped_text(map));
}

TEST(Zmap, PathRulesBeforeAnyFileIsTouched)
{
    TempDir dir;
    write_file(dir / "odd:name\\here", "user's own file");
    {
        // A user's absolute path may hold ':' and '\'.
        AlertRecorder alerts;
        zmap_class map(dir / "odd:name\\here");
        EXPECT_EQ("user's own file", mapped_text(map));
        EXPECT_EQ(0u, alerts.count());
    }
    // Each row is a path that must stop the program with one alert. The row of 'n' characters is
    // filled up to exactly 500 characters in total. The last two rows already contain the prefix
    // "/base/", once in the middle and once at the start, and both are refused.
    const struct {
        std::string prefix, path, line1;
    } fatal[] = {
        {"", "Resources/a:b.txt", "OOPS!"},
        {"", "Resources\\a.txt", "OOPS!"},
        {"/base/", "Resources/a:b.txt", "OOPS!"},  // relative to the prefix: still a data path
        {"", dir.path() + std::string(500 - dir.path().size(), 'n'), "String too long!"},
        {"/base/", "data/base/x.txt", "retry: We are getting a file string that is not Aerodeck relative!"},
        {"/base/", "/base/x.txt", "retry: We are getting a file string that is not Aerodeck relative!"},
    };
    for (const auto& c : fatal) {
        Prefix prefix(c.prefix);
        AlertRecorder alerts;
        EXPECT_THROW(zmap_class map(c.path), FatalAlert) << c.path;
        // ASSERT rather than EXPECT, because the next lines index the first alert.
        ASSERT_EQ(1u, alerts.count());
        EXPECT_EQ(c.line1, alerts.alerts()[0].lines[0]);
        EXPECT_EQ(t_exit, alerts.alerts()[0].type);
    }
}

// [SECTION] byte-order reads
TEST(Zmap, ReadNRev)
{
    TempDir dir;
    write_file(dir / "bin", std::string("\x01\x02\x03\x04\x05\x06", 6));
    // With swapped set, the first four bytes are reversed as one unit and the two left over keep
    // their file order: 01 02 03 04 05 06 becomes 04 03 02 01 05 06.
    const struct {
        int swapped;
        const char* expected;
    } cases[] = {{0, "\x01\x02\x03\x04\x05\x06"}, {1, "\x04\x03\x02\x01\x05\x06"}};
    for (const auto& c : cases) {
        zmap_class map(dir / "bin");
        map.swapped = c.swapped;
        unsigned char out[6] = {};
        map.read_n_rev(out, 6);
        EXPECT_EQ(0, std::memcmp(c.expected, out, 6)) << "swapped " << c.swapped;
        EXPECT_EQ(map.end, map.cursor);
    }

    zmap_class map(dir / "bin");
    AlertRecorder alerts;
    unsigned char out[8] = {};
    // Takes 2 of the 6 bytes, so 4 remain and the request for 5 is one too many.
    map.read_n_rev(out, 2);
    EXPECT_THROW(map.read_n_rev(out, 5), FatalAlert);
    EXPECT_EQ("Invalid read_n_rev read!", alerts.alerts().at(0).lines[0]);
    EXPECT_EQ(map.begin + 2, map.cursor);  // nothing was read
    // A negative count is refused as well, although the cursor still has bytes ahead of it.
    EXPECT_THROW(map.read_n_rev(out, -1), FatalAlert);
    zmap_class none("");
    EXPECT_THROW(none.read_n_rev(out, 1), FatalAlert);
}

// [SECTION] read and write modes
TEST(Zmap, IoFileOpenReadsCheckedFilesAndWritesThroughOuf)
{
    TempDir dir;
    write_file(dir / "good.prf", "I\n9001 version\nkey 1\n");
    write_file(dir / "old.prf", "I\n8000 version\nkey 1\n");
    // The call passes no element count with this array, so keep the 0 as its last entry. 9001 is
    // both the version accepted on reading and the one written to the header below.
    int versions[] = {9001, 0};

    zmap_class reader;
    EXPECT_EQ(1, reader.io_file_open(0, dir / "good.prf", versions, hdr_text));
    std::string key;
    // The first word scanned is "key", which shows that a successful open leaves the cursor behind
    // the mode and version lines.
    reader.TXT_str_scan_space(&key);
    EXPECT_EQ("key", key);
    EXPECT_EQ(0, reader.io_file_open(0, dir / "old.prf", versions, hdr_text));
    EXPECT_EQ(0, reader.io_file_open(0, dir / "missing.prf", versions, hdr_text));
    // Mode 2 is neither read nor write and returns 0 even for a file that mode 0 accepts.
    EXPECT_EQ(0, reader.io_file_open(2, dir / "good.prf", versions, hdr_text));

    zmap_class writer;
    ASSERT_EQ(1, writer.io_file_open(1, dir / "out.prf", versions, hdr_text));
    EXPECT_EQ(1, writer.io_mode);
    // The open has already put the two header lines into ouf, so the caller adds only its own
    // data.
    ouf << "key 2\n";
    // Closing must come before read_file, since text still buffered in ouf would not be in the
    // file yet.
    writer.io_file_close();
    EXPECT_FALSE(ouf.is_open());
    EXPECT_EQ("I\n9001 version\nkey 2\n", read_file(dir / "out.prf"));

    AlertRecorder alerts;
    EXPECT_THROW(writer.io_file_open(1, dir / "out.prf", nullptr, hdr_text), FatalAlert);
    EXPECT_EQ("Bad io_file_open call!", alerts.alerts().at(0).lines[0]);
}

// [SECTION] parse-error line
TEST(Zmap, TxtJerLineNamesTheCursorsLine)
{
    TempDir dir;
    // cursor is an offset from begin. In the first row offset 6 is the 'w' of "two", and offset 5
    // is that line's first character. bytes and logged are std::string so that the NUL in the last
    // row is compared too.
    const struct {
        std::string bytes;
        long cursor;
        std::string logged;
    } cases[] = {
        {"one\r\ntwo\r\nthree", 6, "2 \"two\"\n"},      // CR LF ends count once
        {"one\r\ntwo\r\nthree", 5, "2 \"two\"\n"},
        {"one\n", 4, "2 \"\"\n"},                       // after the final line feed
        {"a\rb\rc", 4, "3 \"c\"\n"},                    // CR ends
        {"x\n\ny", 2, "2 \"\"\n"},                      // an empty line
        {"first line", 3, "1 \"first line\"\n"},        // no line end at all
        {std::string("ab\0cd\nz", 7), 1, std::string("1 \"ab\0cd\"\n", 10)},
    };
    for (const auto& c : cases) {
        write_file(dir / "text", c.bytes);
        zmap_class map(dir / "text");
        // The offset may equal the file size, as with "one\n" and 4, where the cursor stands at
        // end and the line is empty.
        map.cursor = map.begin + c.cursor;
        LogCapture log;
        map.TXT_jer_line();
        EXPECT_EQ(c.logged, log.text()) << c.bytes;
    }
}
