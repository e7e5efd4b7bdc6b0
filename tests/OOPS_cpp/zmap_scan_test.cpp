// The data-file header check and the text scanners, on real mapped files.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.h"
#include "zmap.h"

using sky_test::AlertRecorder;
using sky_test::FatalAlert;
using sky_test::TempDir;
using sky_test::write_file;

// The unread remainder of the mapping, copied into a string so that a failed comparison prints it.
// Needs a map whose cursor and end belong to the same mapped file.
static std::string at_cursor(const zmap_class& map)
{
    // The length comes from the two pointers, not from a terminator, so NUL bytes in the file do
    // not cut the text short.
    return std::string(reinterpret_cast<const char*>(map.cursor), size_t(map.end - map.cursor));
}

// [SECTION] header check
struct HeaderCase {
    // Printed with each failed expectation, since the whole table runs as a single test.
    const char* name;
    // Held as std::string because some cases contain NUL bytes; those are built with an explicit
    // length.
    std::string bytes;
    int type;
    std::vector<int> versions;  // the 0 that ends the list is added
    // nullptr when the case asks for no magic word.
    const char* magic;
    int result;                 // the version, or 0 when refused
    long cursor;                // offset of the cursor afterwards
    // In the table, 1 goes with order byte 'a' and 0 with 'i'.
    int swapped;                // -1: not looked at
    // The expected text of the version line after the number, without its line end.
    const char* rest;           // nullptr: not looked at
};

static const std::vector<int> prefs = {9001};
static const std::vector<int> directory = {840, 900};
// Deliberately usable out of numeric order: 8000 stands before 810, and a match may be at any
// place before the closing 0.
static const std::vector<int> vehicles = {700, 740, 8000, 810, 830, 840, 860, 900, 901, 902};

// Offsets count from the first byte. In "three LF lines", "I\n" takes 2 bytes and "9001 version\n"
// 13, so the cursor ends at 15, on "body". A refused header leaves the cursor where the check
// stopped: a wrong magic word after "I\n820 version\n" leaves it at 14, on that word. Binary
// headers are an order byte and four value bytes: 29 23 00 00 after 'i' is 0x2329, or 9001, and
// the cursor is at 5. A value cut short by the end of the file reads as if its absent bytes were
// zero.
static const HeaderCase header_cases[] = {
    // Text headers.
    {"three LF lines", "I\n9001 version\nbody\n", hdr_text, prefs, nullptr, 9001, 15, -1, "version"},
    {"CR LF lines", "I\r\n9001 version\r\nbody\r\n", hdr_text, prefs, nullptr, 9001, 17, -1, "version"},
    {"CR lines", "I\r9001 version\rbody", hdr_text, prefs, nullptr, 9001, 15, -1, nullptr},
    {"big-endian letter", "A\n9001 version\nbody", hdr_text, prefs, nullptr, 9001, 15, -1, nullptr},
    {"letter with more text", "Intel\n9001 version\nbody", hdr_text, prefs, nullptr, 9001, 19, -1, nullptr},
    {"blank before letter", " I\n9001 version\nbody", hdr_text, prefs, nullptr, 0, 3, -1, nullptr},
    {"empty line before letter", "\nI\n9001 version\nbody", hdr_text, prefs, nullptr, 0, 1, -1, nullptr},
    {"letter and version on one line", "I 9001 version\nbody\n", hdr_text, prefs, nullptr, 0, 20, -1, nullptr},
    {"lower-case letter", "i\n9001 version\nbody", hdr_text, prefs, nullptr, 0, 2, -1, nullptr},
    {"version against the word", "I\n9001version\nbody", hdr_text, prefs, nullptr, 0, 14, -1, nullptr},
    {"tab after version", "I\n9001\tversion\nbody", hdr_text, prefs, nullptr, 9001, 15, -1, "version"},
    {"blank lines and blanks before version", "I\n\n\r\n  9001 version\n  body", hdr_text, prefs, nullptr, 9001, 22,
     -1, "version"},
    {"version not listed", "I\n9002 version\nbody", hdr_text, prefs, nullptr, 0, 15, -1, "version"},
    {"ends after the digits", "I\n9001", hdr_text, prefs, nullptr, 9001, 6, -1, ""},
    {"ends after line 1", "I\n", hdr_text, prefs, nullptr, 0, 2, -1, nullptr},
    {"one byte", "I", hdr_text, prefs, nullptr, 0, 1, -1, nullptr},
    {"copyright after the word", "I\n900 version(c) maker\nbody", hdr_text, directory, nullptr, 900, 23, -1,
     "version(c) maker"},
    {"empty version list", "I\n9001 version\nbody", hdr_text, {}, nullptr, 0, 15, -1, nullptr},
    {"NUL ends the version", std::string("I\n90\0" "01 version\n", 16), hdr_text, prefs, nullptr, 0, 5, -1,
     nullptr},
    // Magic words.
    {"magic word", "I\n900 version\nINSTALLER\n\nbody", hdr_text, directory, "INSTALLER", 900, 25, -1, nullptr},
    {"magic word then more text", "I\n820 version\nSERVERS more text\n  next", hdr_text, {820}, "SERVERS", 820, 34,
     -1, nullptr},
    {"magic word run on", "I\n820 version\nSERVERSX\nnext", hdr_text, {820}, "SERVERS", 0, 14, -1, nullptr},
    {"magic word in another case", "I\n820 version\nservers\nnext", hdr_text, {820}, "SERVERS", 0, 14, -1, nullptr},
    {"magic word cut short", "I\n820 version\nSERV", hdr_text, {820}, "SERVERS", 0, 14, -1, nullptr},
    {"file ends after magic word", "I\n820 version\nSERVERS", hdr_text, {820}, "SERVERS", 820, 21, -1, nullptr},
    {"empty lines before magic word", "I\n800 version\n\n\n\tLIBRARY\nx", hdr_text, {800}, "LIBRARY", 800, 25, -1,
     nullptr},
    // Binary headers.
    {"binary big-endian", std::string("a\x00\x00\x23\x29rest", 9), hdr_binary, prefs, nullptr, 9001, 5, 1, nullptr},
    {"binary little-endian", std::string("i\x29\x23\x00\x00rest", 9), hdr_binary, prefs, nullptr, 9001, 5, 0,
     nullptr},
    {"binary aircraft versions", std::string("i\xbc\x02\x00\x00", 5), hdr_binary, vehicles, nullptr, 700, 5, 0,
     nullptr},
    {"binary capital order byte", std::string("I\x29\x23\x00\x00", 5), hdr_binary, prefs, nullptr, 0, 1, -1, nullptr},
    {"binary text header", "I\n9001 version\n", hdr_binary, prefs, nullptr, 0, 1, -1, nullptr},
    {"binary cut short", std::string("i\x29\x23", 3), hdr_binary, prefs, nullptr, 9001, 3, 0, nullptr},
    {"binary magic word", std::string("i\x84\x03\x00\x00  ACF rest\nbody", 20), hdr_binary, {900}, "ACF", 900, 16, 0,
     nullptr},
    {"binary magic word missing", std::string("i\x84\x03\x00\x00 XYZ", 9), hdr_binary, {900}, "ACF", 0, 6, 0,
     nullptr},
};

TEST(CheckFile, HeaderTable)
{
    TempDir dir;
    for (const HeaderCase& c : header_cases) {
        write_file(dir / "file", c.bytes);
        zmap_class map(dir / "file");
        // The cursor offset below is meaningless without a mapping, so a failure here ends the
        // whole table.
        ASSERT_NE(nullptr, map.begin) << c.name;
        map.cursor = map.end;  // the check starts from the first byte whatever the cursor
        std::vector<int> versions = c.versions;
        // The list has no length of its own; the closing 0 marks its end. An empty list becomes
        // just {0} and accepts nothing.
        versions.push_back(0);
        std::string rest = "unset";
        EXPECT_EQ(c.result, map.check_file(c.type, versions.data(), c.magic, &rest)) << c.name;
        // Checked for refused headers too, so a change in how far a failing check reads shows up
        // here.
        EXPECT_EQ(c.cursor, map.cursor - map.begin) << c.name;
        if (c.swapped >= 0) {
            EXPECT_EQ(c.swapped, map.swapped) << c.name;
        }
        // Skipped where the table gives nullptr, which also keeps a null pointer out of the string
        // comparison.
        if (c.rest) {
            EXPECT_EQ(c.rest, rest) << c.name;
        }
    }
}

TEST(CheckFile, VersionNumbers)
{
    TempDir dir;
    const struct {
        const char* line;
        // The one version offered to the check, and what it must return. A listed -12 comes back
        // as -12, so refusal is exactly 0 and not just any value below 1.
        int listed, result;
    } cases[] = {
        {"-12 version", -12, -12},
        {"+900 version", 900, 900},
        {"-+5 version", 5, 5},          // a '+' after the '-' makes it positive again
        {"0900 version", 900, 900},
        {"99999999999999999999 version", 9001, 0},  // far past 32 bits: refused, no fault
        {"9x01 version", 9001, 0},      // bytes are not checked for being digits
        {"- version", 9001, 0},
    };
    for (const auto& c : cases) {
        write_file(dir / "file", std::string("I\n") + c.line + "\nbody");
        zmap_class map(dir / "file");
        const int versions[] = {c.listed, 0};
        EXPECT_EQ(c.result, map.check_file(hdr_text, versions, nullptr, nullptr)) << c.line;
    }
}

TEST(CheckFile, NothingMappedAndBadTypes)
{
    // An empty name gives an object with nothing mapped; both header types must then return 0,
    // with or without a magic word.
    zmap_class none("");
    const int versions[] = {9001, 0};
    EXPECT_EQ(0, none.check_file(hdr_text, versions, "X", nullptr));
    EXPECT_EQ(0, none.check_file(hdr_binary, versions, nullptr, nullptr));

    AlertRecorder alerts;
    // Set by hand because no file was opened; the alert must carry this name as its second line.
    none.map_name = "prefs file";
    // 10002 is no header type. The alert is fatal even with nothing mapped, so an absent file does
    // not hide a wrong type.
    EXPECT_THROW(none.check_file(10002, versions, nullptr, nullptr), FatalAlert);
    EXPECT_EQ("Bad check_file type!", alerts.alerts().at(0).lines[0]);
    EXPECT_EQ("prefs file", alerts.alerts().at(0).lines[1]);
}

// [SECTION] scanning
enum Op { space, eoln };
struct Step {
    Op op;
    std::string value;
    // Offset from the start of the file after the step.
    long cursor;
};

// A token scan never crosses a line end: in "  first second\nthird" the third scan gives an empty
// string and stays at 14, until the line scan steps over the newline to 15. A line scan also
// passes the empty lines and leading blanks that follow, so in the second case it moves from 0
// straight to 25, where "next" begins.
TEST(TextScan, TokensValuesAndEndsOfFile)
{
    TempDir dir;
    const struct {
        const char* name;
        std::string bytes;
        // Run in order on one map, each step starting where the previous one left the cursor.
        std::vector<Step> steps;
    } cases[] = {
        {"tokens stop at a line end",
         "  first second\nthird",
         {{space, "first", 7}, {space, "second", 14}, {space, "", 14}, {eoln, "", 15}, {space, "third", 20},
          {space, "", 20}, {eoln, "", 20}}},
        {"rest of line keeps inner and trailing blanks",
         "  first second \t\r\n\r\n \t\n  next",
         {{eoln, "first second \t", 25}, {eoln, "next", 29}}},
        {"NUL ends a value like a line end", std::string("abc\0def", 7), {{eoln, "abc", 4}, {space, "def", 7}}},
        {"NUL ends a token", std::string("ab\0 cd", 6), {{space, "ab", 2}, {space, "", 2}, {eoln, "", 4}}},
        {"tab separates tokens", "key\tvalue\n", {{space, "key", 3}, {space, "value", 9}}},
        {"token then the rest", "tok\r\nx y", {{space, "tok", 3}, {eoln, "", 5}, {eoln, "x y", 8}}},
        {"no final line end", "last token", {{space, "last", 4}, {eoln, "token", 10}, {eoln, "", 10}}},
        {"only blanks", "   \t", {{space, "", 4}, {eoln, "", 4}}},
    };
    for (const auto& c : cases) {
        write_file(dir / "file", c.bytes);
        zmap_class map(dir / "file");
        ASSERT_NE(nullptr, map.begin) << c.name;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            // A marker value, so a scanner that finds nothing must be seen to clear the string and
            // not merely leave it alone.
            std::string out = "unset";
            if (s.op == space) map.TXT_str_scan_space(&out);
            else map.TXT_str_scan_eoln(&out);
            EXPECT_EQ(s.value, out) << c.name << ", step " << i;
            EXPECT_EQ(s.cursor, map.cursor - map.begin) << c.name << ", step " << i;
        }
    }
}

TEST(TextScan, NullOutputAndNothingMapped)
{
    TempDir dir;
    write_file(dir / "file", "skip this\nkeep");
    zmap_class map(dir / "file");
    // With no output string the scanners still advance: this one passes "skip", the next the rest
    // of that line and its newline.
    map.TXT_str_scan_space(nullptr);
    map.TXT_str_scan_eoln(nullptr);
    EXPECT_EQ("keep", at_cursor(map));

    zmap_class none("");
    std::string out = "unset";
    none.TXT_str_scan_space(&out);
    EXPECT_EQ("", out);
    out = "unset";
    none.TXT_str_scan_eoln(&out);
    EXPECT_EQ("", out);
    // Scanning an unmapped object leaves the cursor null as well as giving empty strings.
    EXPECT_EQ(nullptr, none.cursor);
}

TEST(TextScan, ReaderWalksABodyLineByLine)
{
    // The way every text reader goes: header, then a token and the rest per line.
    TempDir dir;
    write_file(dir / "servers.txt",
               "I\r\n820 version\r\nSERVERS\r\n\r\nmirror1  /files/  Main site\r\nmirror2 /x/ Backup\r\n");
    zmap_class map(dir / "servers.txt");
    const int versions[] = {820, 0};
    // The magic word check also passes the empty line after SERVERS, so the loop starts on
    // "mirror1".
    ASSERT_EQ(820, map.check_file(hdr_text, versions, "SERVERS", nullptr));
    std::vector<std::string> fields;
    // The last line scan consumes the final CR LF and reaches the end, so no empty third record is
    // read.
    while (map.cursor < map.end) {
        std::string name, path, desc;
        map.TXT_str_scan_space(&name);
        map.TXT_str_scan_space(&path);
        // Must come last: it takes the description with its inner blank, as in "Main site", and
        // moves on to the next line. Without it the token scans would stay at the line end and the
        // loop would not finish.
        map.TXT_str_scan_eoln(&desc);
        fields.insert(fields.end(), {name, path, desc});
    }
    EXPECT_EQ((std::vector<std::string>{"mirror1", "/files/", "Main site", "mirror2", "/x/", "Backup"}), fields);
}
