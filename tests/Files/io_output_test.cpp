// The output file of the system's data files and its header.
#include <sys/stat.h>

#include <string>

#include <gtest/gtest.h>

#include "bk_globals.h"
#include "io_output.h"
#include "test_support.h"
#include "zmap.h"

using sky_test::AlertRecorder;
using sky_test::FatalAlert;
using sky_test::TempDir;
using sky_test::path_exists;
using sky_test::read_file;

TEST(OufOpen, HeadersAsWritten)
{
    TempDir dir;
    const struct {
        const char* name;
        int type, version;
        // The binary rows give the length 5 because a string built from the bare literal would end
        // at its first zero byte.
        std::string copyright, bytes;
    } cases[] = {
        {"prefs.prf", hdr_text, 9001, no_copyright, "I\n9001 version\n"},
        {"dir.txt", hdr_text, 900, " (c) maker", "I\n900 version (c) maker\n"},
        {"data.bin", hdr_binary, 900, no_copyright, std::string("i\x84\x03\x00\x00", 5)},
        {"neg.bin", hdr_binary, -2, no_copyright, std::string("i\xfe\xff\xff\xff", 5)},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(1, ouf_open(dir / c.name, c.type, c.version, c.copyright)) << c.name;
        ouf.close();
        EXPECT_EQ(c.bytes, read_file(dir / c.name)) << c.name;
    }
}

TEST(OufOpen, TextFilesWriteFixedNotationAndReadBack)
{
    TempDir dir;
    ASSERT_EQ(1, ouf_open(dir / "servers.txt", hdr_text, 820, no_copyright));
    // The stream is set to fixed notation with six decimals, so 2.5 is stored as 2.500000.
    ouf << "SERVERS\n\n" << 2.5f << " mirror\n";
    ouf.close();
    EXPECT_EQ("I\n820 version\nSERVERS\n\n2.500000 mirror\n", read_file(dir / "servers.txt"));

    zmap_class map(dir / "servers.txt");
    // No count goes with this array; the 0 marks its end.
    const int versions[] = {820, 0};
    EXPECT_EQ(820, map.check_file(hdr_text, versions, "SERVERS", nullptr));
    std::string token;
    // check_file has read past the SERVERS heading, so the next token is the number.
    map.TXT_str_scan_space(&token);
    EXPECT_EQ("2.500000", token);
}

// The rule goes by position: the last three characters are lowered and the rest keep their case.
// ABCD has no dot and still becomes Abcd.
TEST(OufOpen, ThreeLetterExtensionIsWrittenInLowerCase)
{
    TempDir dir;
    const struct {
        const char* asked;
        const char* on_disk;
    } cases[] = {{"PREFS.PRF", "PREFS.prf"}, {"ABCD", "Abcd"}, {"Name.Txt", "Name.txt"}, {"x.TxT", "x.txt"}};
    for (const auto& c : cases) {
        ASSERT_EQ(1, ouf_open(dir / c.asked, hdr_text, 1, no_copyright)) << c.asked;
        ouf.close();
        EXPECT_TRUE(path_exists(dir / c.on_disk)) << c.asked;
    }
}

TEST(OufOpen, MissingFolderIsMadeOneLevelDeep)
{
    TempDir dir;
    AlertRecorder alerts;
    ASSERT_EQ(1, ouf_open(dir / "new/file.txt", hdr_text, 1, no_copyright));
    ouf.close();
    EXPECT_EQ("I\n1 version\n", read_file(dir / "new/file.txt"));
    EXPECT_EQ(0u, alerts.count());
}

TEST(OufOpen, UncreatableFileAlertsOnceAndLeavesOufFailed)
{
    TempDir dir;
    sky_test::write_file(dir / "plain", "x");
    // Making one folder level helps neither path, so the retry that serves a single missing parent
    // fails here too.
    const std::string paths[] = {dir / "a/b/file.txt", dir / "plain/file.txt"};  // grandparent missing; parent is a file
    for (const std::string& path : paths) {
        AlertRecorder alerts;
        EXPECT_EQ(0, ouf_open(path, hdr_text, 1, no_copyright)) << path;
        ASSERT_EQ(1u, alerts.count()) << path;
        const auto& a = alerts.alerts()[0];
        EXPECT_EQ(t_alert, a.type);
        EXPECT_EQ(0u, a.lines[0].find("I could not save the file!"));
        EXPECT_EQ(path, a.lines[1]);
        EXPECT_FALSE(ouf.is_open());
        EXPECT_FALSE(ouf.good());
    }
    // The failed attempt must not leave the upper folder behind.
    EXPECT_FALSE(path_exists(dir / "a"));
}

// There is one global ouf, so a second open has to flush and close the first file. The first is
// read back while the second is still open, with no close by the caller.
TEST(OufOpen, OpeningASecondFileClosesTheFirst)
{
    TempDir dir;
    ASSERT_EQ(1, ouf_open(dir / "one.txt", hdr_text, 1, no_copyright));
    ouf << "body of one\n";
    ASSERT_EQ(1, ouf_open(dir / "two.txt", hdr_text, 2, no_copyright));
    EXPECT_EQ("I\n1 version\nbody of one\n", read_file(dir / "one.txt"));
    ouf.close();
}

TEST(OufOpen, CallerErrorsAreFatal)
{
    TempDir dir;
    AlertRecorder alerts;
    EXPECT_THROW(ouf_open(dir / "x.txt", 10002, 1, no_copyright), FatalAlert);
    EXPECT_EQ("Bad ouf_open type!", alerts.alerts().at(0).lines[0]);
    // The padding alone is 500 characters, so the path is over the limit however short the
    // temporary folder's name is.
    EXPECT_THROW(ouf_open(dir.path() + std::string(500, 'x'), hdr_text, 1, no_copyright), FatalAlert);
    EXPECT_EQ("String too long!", alerts.alerts().at(1).lines[0]);
}
