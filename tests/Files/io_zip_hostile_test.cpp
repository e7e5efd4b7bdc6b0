// Archives built to hurt the destination: each must be refused (or made
// harmless) with its code, write nothing outside the folder, and leave the
// file it would replace as it was.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "io_errcodes.h"
#include "io_zip.h"
#include "io_zip_test_writer.h"
#include "test_support.h"

using namespace zip_fixture;
using sky_test::read_file;
using sky_test::TempDir;
using sky_test::write_file;

namespace {

// The folder a case runs in: "out/" is unpacked into and holds keep.txt;
// beside it lie "p", "outdir/q" and the archive, which must not change.
struct arena {
    // Members are initialized in the order they are declared, so top must stay first: out and zip
    // are built from its path.
    TempDir top;
    std::string out = top / "out/";
    std::string zip = top / "a.zip";
    arena()
    {
        mkdir(out.c_str(), 0755);
        // The name begins with the same letters as "out", so a containment check that compared
        // bare text without the slash would take it for the inside.
        mkdir((top / "outdir").c_str(), 0755);
        write_file(out + "keep.txt", "old");
        write_file(top / "p", "outside");
        write_file(top / "outdir/q", "outside q");
    }
};

// One row of the table. The entries become the archive and code is what zip_to_file must return.
// An empty setup or check is skipped, so a plain refusal needs just the first three fields.
struct hostile_case {
    std::string label;
    std::vector<entry> entries;
    int code;
    std::function<void(arena&)> setup = nullptr;  // before the archive is written
    std::function<void(arena&)> check = nullptr;  // extra checks after unpacking
    bool cut_in_half = false;                      // keep only the first half of the archive
};

std::string record_with_fork_past_end()
{
    std::string r = apple_double("TEXTttxt", "fork");
    // An AppleDouble header is 26 bytes, followed by descriptors of 12 bytes each: id, offset and
    // length. Skipping the header, one descriptor and the 8 bytes before the second one's length
    // gives 46, so bytes 46 to 49 become 5000, highest byte first.
    r.replace(26 + 12 + 8, 4, be32(5000));  // the fork's length reaches past the record
    return r;
}

// The path of the temporary folder goes into the absolute name alone. The number and order of rows
// must not depend on it, because the test counts them with one path and picks them with another.
std::vector<hostile_case> hostile_cases(const std::string& top)
{
    // One character over the longest name accepted; the row that must pass drops one to reach 255.
    std::string long_name(256, 'n');
    entry short_entry = file_entry("keep.txt", "new");
    // The entry holds 3 bytes but its listing says 100, so the data ends early.
    short_entry.claimed_size = 100;
    entry bad_crc = file_entry("keep.txt", "new content");
    // The damage shows only once the content has been read to its end, so keep.txt may not be
    // replaced before the checksum has been compared.
    bad_crc.bad_crc = true;
    entry dos_only = file_entry("dos.txt", "dos");
    // A zip entry keeps its Unix mode in the upper 16 bits of this field. They are zero here, so
    // the default of 0666 less the umask applies.
    dos_only.attributes = 0x20;  // the DOS archive bit, no Unix mode
    // Seen from out/, the target is the neighbouring outdir, so an entry "evil/q" would overwrite
    // outdir/q if the link were followed.
    auto link_to_outside = [](arena& a) { symlink("../outdir", (a.out + "evil").c_str()); };
    // Names and link targets that lead outside give err_zip_read. The ENOENT row is different:
    // "__MACOSXx.." is an ordinary folder name that does not exist. If the reader skipped nine
    // characters without checking for the slash, "../._p" would remain and climb out. The target
    // with a NUL reads as a harmless "a" in C string calls, while its full ten bytes lead outside,
    // so its whole length has to be examined.
    return {
        {"parent name", {file_entry("../x", "evil")}, err_zip_read},
        {"absolute name", {file_entry(top + "abs", "evil")}, err_zip_read},
        {"climbs out of a folder", {folder_entry("a/"), file_entry("a/../../x", "evil")}, err_zip_read},
        {"empty name", {file_entry("", "evil")}, err_zip_read},
        {"256-character name", {file_entry(long_name, "evil")}, err_zip_read},
        {"255-character name is fine", {file_entry(long_name.substr(1), "ok")}, 0, nullptr,
         [long_name](arena& a) { EXPECT_EQ(read_file(a.out + long_name.substr(1)), "ok"); }},
        {"__MACOSX without slash is a plain file", {file_entry("__MACOSX", "data")}, 0, nullptr,
         [](arena& a) { EXPECT_EQ(read_file(a.out + "__MACOSX"), "data"); }},
        {"__MACOSXx../._p is no fork", {file_entry("f", "x"), file_entry("__MACOSXx../._p", "evil")}, ENOENT},
        {"fork entry climbing out", {file_entry("__MACOSX/../._p", "evil")}, err_zip_read},
        {"link to /", {link_entry("up", "/")}, err_zip_read, nullptr,
         [](arena& a) { EXPECT_FALSE(sky_test::path_exists(a.out + "up")); }},
        {"link to ../../", {link_entry("up", "../../")}, err_zip_read},
        {"link in a folder to ../../p", {folder_entry("sub/"), link_entry("sub/up", "../../p")}, err_zip_read},
        {"link target with a NUL", {link_entry("nul", std::string("a\0/../../p", 10))}, err_zip_read},
        {"link target too long", {link_entry("long", std::string(4096, 'a'))}, err_zip_read},
        {"entry through a link from the same archive", {link_entry("cur", "."), file_entry("cur/x", "evil")},
         err_zip_read, nullptr,
         [](arena& a) {
             // A link to "." stays inside and is kept. The entry that would pass through it is
             // what gets refused.
             EXPECT_EQ(std::filesystem::read_symlink(a.out + "cur").string(), ".");
             EXPECT_FALSE(sky_test::path_exists(a.out + "x"));
         }},
        {"entry through a link already there", {file_entry("evil/q", "evil")}, err_zip_read, link_to_outside},
        {"folder through a link already there", {folder_entry("evil/new/")}, err_zip_read, link_to_outside},
        {"bad AppleDouble header", {file_entry("f", "x"), file_entry("__MACOSX/._f", std::string(100, 'z'))},
         err_zip_fork_header, nullptr,
         [](arena& a) { EXPECT_FALSE(sky_test::path_exists(a.out + "._f")); }},
        {"AppleDouble shorter than its header", {file_entry("f", "x"), file_entry("__MACOSX/._f", std::string("\0\5\26\7", 4))},
         err_zip_fork_header},
        {"AppleDouble descriptor past its end", {file_entry("f", "x"), file_entry("__MACOSX/._f", record_with_fork_past_end())},
         err_zip_fork_header},
        {"DOS-only attributes", {dos_only}, 0, nullptr,
         [](arena& a) {
             // The umask can be read only by setting it, so it is put back at once.
             mode_t mask = umask(0);
             umask(mask);
             EXPECT_EQ(file_mode(a.out + "dos.txt"), 0666u & ~unsigned(mask));
         }},
        {"truncated archive", {file_entry("keep.txt", std::string(5000, 'k'))}, err_zip_open, nullptr, nullptr,
         true},
        {"short entry", {short_entry}, err_zip_read},
        {"damaged CRC", {bad_crc}, UNZ_CRCERROR},
        {"a link standing at the output path is replaced, not written through", {file_entry("victim", "new")}, 0,
         [](arena& a) { symlink("../p", (a.out + "victim").c_str()); },
         [](arena& a) {
             // The mask picks out the file type bits. For a regular file file_mode reports none,
             // as the bare 0666 comparison above shows, so a remainder means another kind of file.
             EXPECT_EQ(file_mode(a.out + "victim") & 0170000, 0u) << "still a link";
             EXPECT_EQ(read_file(a.out + "victim"), "new");
         }},
    };
}

TEST(ZipHostile, EveryCaseRefusedWithItsCodeAndNothingEscapes)
{
    sky_test::LogCapture log;
    // Any path will do for counting; the real list needs the arena's path and is built in the
    // loop.
    size_t count = hostile_cases("/").size();
    for (size_t i = 0; i < count; ++i) {
        // A fresh arena for each row keeps links and files of one case away from the next.
        arena a;
        hostile_case c = hostile_cases(a.top.path())[i];
        SCOPED_TRACE(c.label);
        if (c.setup) c.setup(a);
        write(a.zip, c.entries);
        // A zip's directory lies at its end, so the first half has none and the archive cannot be
        // opened.
        if (c.cut_in_half) write_file(a.zip, read_file(a.zip).substr(0, read_file(a.zip).size() / 2));
        // Taken after the setup and the writing of the archive, so that these do not count as
        // changes. The output folder is left out because some rows rightly add files to it.
        auto before = snapshot(a.top.path(), "out");
        EXPECT_EQ(zip_to_file(a.zip, a.out, nullptr, 0), c.code);
        EXPECT_EQ(snapshot(a.top.path(), "out"), before);
        // This holds for the rows that succeed too, so a new row in this table must not replace
        // keep.txt.
        EXPECT_EQ(read_file(a.out + "keep.txt"), "old");
        EXPECT_FALSE(has_temp_files(a.out));
        if (c.check) c.check(a);
    }
}

TEST(ZipHostile, MissingArchiveLogsItsPathAndTheClosingLine)
{
    sky_test::LogCapture log;
    arena a;
    std::string missing = a.top / "none.zip";
    EXPECT_EQ(zip_to_file(missing, a.out, nullptr, 0), err_zip_open);
    std::string expected = "OK I am about to report that I could not open a zip file for extraction!\n"
                           "That incoming file is " + missing + "\nIn c-form, it is " + missing +
                           "\nThe size is " + std::to_string(missing.size()) + "\n";
    // Just the start of the log is compared, since more lines follow, among them the closing one
    // looked for next.
    EXPECT_EQ(log.text().substr(0, expected.size()), expected);
    EXPECT_NE(log.text().find(", out_directory=" + a.out + "."), std::string::npos);
    EXPECT_STREQ(zip_last_failure().file, "io_zip.cpp");
    EXPECT_GT(zip_last_failure().line, 0);
}

// The root decides where links may point: by default the output folder,
// or a folder above it that the caller names.
TEST(ZipContainment, LinkTargetsAgainstTheRoot)
{
    TempDir top;
    std::string root = top / "root/";
    // The link lies in top/root/app/, and its target is judged from there. ".." is root itself:
    // allowed with the root above, refused when the output folder is the root. "A/../../.." goes
    // into A, back to app, up to root and then to top, so it is outside both. The targets need not
    // exist.
    struct row {
        std::string target;
        int with_root;     // root = top/root/, output folder top/root/app/
        int default_root;  // root = the output folder
    } rows[] = {
        {"A", 0, 0},
        {"./A/./B", 0, 0},
        {"../shared/x", 0, err_zip_read},
        {"..", 0, err_zip_read},
        {"../../x", err_zip_read, err_zip_read},
        {"A/../../..", err_zip_read, err_zip_read},
        {"/", err_zip_read, err_zip_read},
        {root + "shared", 0, err_zip_read},
        {top / "elsewhere", err_zip_read, err_zip_read},
    };
    sky_test::LogCapture log;
    for (const row& r : rows) {
        for (bool explicit_root : {true, false}) {
            SCOPED_TRACE(r.target + (explicit_root ? " (root above)" : " (default root)"));
            // Clears the link of the previous round, which could otherwise pass for the result of
            // this one.
            std::filesystem::remove_all(root);
            std::filesystem::create_directories(root + "app");
            write(top / "l.zip", {link_entry("Current", r.target)});
            // An empty root makes the output folder the limit.
            int code = zip_to_file(top / "l.zip", root + "app/", nullptr, 0, explicit_root ? root : "");
            EXPECT_EQ(code, explicit_root ? r.with_root : r.default_root);
            // An accepted link keeps its text as it was in the archive, so "./A/./B" is not
            // shortened.
            if (code == 0)
                EXPECT_EQ(std::filesystem::read_symlink(root + "app/Current").string(), r.target);
            else
                EXPECT_FALSE(std::filesystem::is_symlink(root + "app/Current"));
        }
    }
}

TEST(ZipContainment, OutputFolderOutsideTheRootIsRefused)
{
    sky_test::LogCapture log;
    TempDir top;
    mkdir((top / "root").c_str(), 0755);
    mkdir((top / "other").c_str(), 0755);
    write(top / "a.zip", {file_entry("x", "data")});
    EXPECT_EQ(zip_to_file(top / "a.zip", top / "other/", nullptr, 0, top / "root/"), err_zip_read);
    // This path starts with the text of the root but ends up in other, so the dots must be
    // resolved before the two are compared.
    EXPECT_EQ(zip_to_file(top / "a.zip", top / "root/../other/", nullptr, 0, top / "root/"), err_zip_read);
    EXPECT_FALSE(sky_test::path_exists(top / "other/x"));
    // Different spellings of the same folder, with "./" or without the closing slash, must still
    // count as equal.
    EXPECT_EQ(zip_to_file(top / "a.zip", top / "root/./", nullptr, 0, top / "root"), 0);
    EXPECT_EQ(read_file(top / "root/x"), "data");
}

// A write that fails part-way (here the file-size limit, as a full disk
// would) keeps the old file and leaves no temporary behind.
TEST(ZipFailure, FailedWriteKeepsTheOldFile)
{
    sky_test::LogCapture log;
    arena a;
    // 1048576 bytes against a limit of 65536, so the write fails after part of the data is out.
    std::string big(1 << 20, 'b');
    write(a.zip, {file_entry("keep.txt", big)});
    struct rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    struct rlimit small = saved;
    // Lowering just the soft limit lets an ordinary process raise it again afterwards.
    small.rlim_cur = 64 * 1024;
    // The signal's default action would end the test program; when it is ignored, the write fails
    // with EFBIG instead.
    void (*old_handler)(int) = signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    int code = zip_to_file(a.zip, a.out, nullptr, 0);
    // The limit holds for the whole process, so it is lifted before the checks, whose own output
    // could run into it.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, old_handler);
    EXPECT_EQ(code, EFBIG);
    EXPECT_EQ(read_file(a.out + "keep.txt"), "old");
    EXPECT_FALSE(has_temp_files(a.out));
    // 27 is the number behind EFBIG.
    EXPECT_NE(log.text().find("Zip to file failed with error 27. file = io_zip.cpp"), std::string::npos);
}

// An entry may write no more than the caller allows: one that claims more
// is refused before it is opened, one that holds more (a stream that
// inflates past its listing) is cut off before the byte past the limit is
// written. A file-size limit at the allowance shows that nothing larger
// was ever written: the answer is then the refusal, never EFBIG.
TEST(ZipLimit, EntriesLargerThanAllowedAreRefusedBeforeTheDiskFills)
{
    sky_test::LogCapture log;
    const uint64_t allowed = 11000;
    entry claims_too_much = file_entry("keep.txt", std::string(12000, 'c'));
    claims_too_much.claimed_size = 12000;
    struct row {
        const char* label;
        std::vector<entry> entries;
        int code;
    } rows[] = {
        {"holds 4 MB of zeros", {file_entry("keep.txt", std::string(4 << 20, '\0'))}, err_zip_read},
        {"claims more than allowed", {claims_too_much}, err_zip_read},
        {"AppleDouble record too large",
         {file_entry("keep.txt", "new"), file_entry("__MACOSX/._keep.txt", apple_double(std::string(16, 'f'), std::string(1 << 20, 'r')))},
         err_zip_read},
        {"exactly the allowance", {file_entry("keep.txt", std::string(allowed, 'e'))}, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.label);
        arena a;
        // The archive is written before the limit drops, because it can itself be larger than the
        // allowance.
        write(a.zip, r.entries);
        struct rlimit saved;
        getrlimit(RLIMIT_FSIZE, &saved);
        struct rlimit small = saved;
        // With both limits at 11000 bytes the last row still fits, which shows that the allowance
        // includes its final byte.
        small.rlim_cur = allowed;
        void (*old_handler)(int) = signal(SIGXFSZ, SIG_IGN);
        setrlimit(RLIMIT_FSIZE, &small);
        const int code = zip_to_file(a.zip, a.out, nullptr, 0, "", allowed);
        setrlimit(RLIMIT_FSIZE, &saved);
        signal(SIGXFSZ, old_handler);
        EXPECT_EQ(code, r.code);
        EXPECT_FALSE(has_temp_files(a.out));
        if (code == 0) {
            EXPECT_EQ(read_file(a.out + "keep.txt").size(), allowed);
        } else if (r.entries.size() == 1) {
            // In the row with two entries keep.txt is itself a valid first entry and is replaced
            // before the record is refused, so the old text is expected just for single entries.
            EXPECT_EQ(read_file(a.out + "keep.txt"), "old");
        }
    }
}

// A first entry written under the caller's name takes its AppleDouble
// record with it, so nothing lands under the real name until the caller
// renames both.
TEST(ZipRename, FirstEntryAndItsRecordGoUnderTheCallersName)
{
    TempDir t;
    write(t / "a.zip", {file_entry("f.txt", "data"), file_entry("__MACOSX/._f.txt", apple_double(std::string(16, 'f'), "fork"))});
    // The string works both ways: it goes in as the name to write under and comes back as the
    // entry's own name, which the caller needs for the rename. The record gets "._" before the
    // caller's name, hence "._.part".
    std::string name = ".part";
    ASSERT_EQ(zip_to_file(t / "a.zip", t.path(), &name, 1), 0);
    EXPECT_EQ(name, "f.txt");
    EXPECT_EQ(read_file(t / ".part"), "data");
    EXPECT_TRUE(sky_test::path_exists(t / "._.part"));
    EXPECT_FALSE(sky_test::path_exists(t / "f.txt"));
    EXPECT_FALSE(sky_test::path_exists(t / "._f.txt"));
}

// Unpacking stops at the first entry that fails and does not undo those before it, so a caller
// that gets an error may find a partly filled folder.
TEST(ZipFailure, EarlierEntriesStayWhenALaterOneFails)
{
    sky_test::LogCapture log;
    arena a;
    write(a.zip, {file_entry("first.txt", "1"), file_entry("../x", "evil"), file_entry("third.txt", "3")});
    EXPECT_EQ(zip_to_file(a.zip, a.out, nullptr, 0), err_zip_read);
    EXPECT_EQ(read_file(a.out + "first.txt"), "1");
    EXPECT_FALSE(sky_test::path_exists(a.out + "third.txt"));
    EXPECT_NE(log.text().find("Refused zip entry \"../x\""), std::string::npos);
    // The 20002 in the log is the value returned above as err_zip_read.
    EXPECT_NE(log.text().find("UNZIP zip_to_file failed with err=20002\n"), std::string::npos);
}

}  // namespace
