// Releases as the builder writes them, read back the way the installer
// reads them: the directory file lists every shipped file with its
// platform, sizes and the source's MD5, each archive unpacks to the source
// file, and a release built over an earlier one carries its history.
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <map>
#include <random>

#include "bk_string.h"
#include "ins_build_fixture.h"
#include "io_utils.h"
#include "io_zip.h"

using build_fixture::BuildTest;
namespace fs = std::filesystem;

namespace {

// The standard fixes the sequence of mt19937, so the same length and seed give the same bytes on
// every run, and different seeds keep the test files distinguishable.
std::string bytes(size_t n, unsigned seed)
{
    std::mt19937 rnd(seed);
    std::string out(n, '\0');
    for (char& c : out) c = char(rnd() & 0xFF);
    return out;
}

// A file the large-address patch accepts: DOS and PE signatures.
std::string windows_exe()
{
    // Random filler with just the fields set that the patch needs. The seed is fixed, so bytes not
    // overwritten here are the same each time.
    std::string exe = bytes(3000, 9);
    exe[0] = 'M', exe[1] = 'Z';
    // Offset 60 of a DOS header holds the position of the PE header as a little-endian number,
    // here 64.
    exe[60] = 64, exe[61] = exe[62] = exe[63] = 0;
    // The length 4 is given explicitly because the signature ends in two zero bytes, which a plain
    // C string would lose.
    exe.replace(64, 4, std::string("PE\0\0", 4));
    // The low byte of the characteristics field, 22 bytes after the start of the PE signature.
    // 0x02 marks an executable image; the large-address bit, 0x20, is left clear so that the build
    // has to set it.
    exe[64 + 22] = 0x02;
    return exe;
}

// An AppleDouble file in the layout the archive writer produces.
std::string apple_double(const std::string& fork)
{
    // The strings contain zero bytes, so each one carries its length. The header adds up to 50
    // bytes: 8 for magic and version, 16 of filler, 2 for the entry count and two entries of 12.
    std::string r("\x00\x05\x16\x07\x00\x02\x00\x00", 8);
    r += std::string(16, '\0');
    r += std::string("\x00\x02", 2);
    // Entry 9 is the Finder info: offset 0x32 = 50, right after the header, and length 0x20 = 32.
    // Entry 2, the resource fork, therefore starts at 0x52 = 82.
    r += std::string("\x00\x00\x00\x09\x00\x00\x00\x32\x00\x00\x00\x20", 12);
    r += std::string("\x00\x00\x00\x02\x00\x00\x00\x52", 8);
    const uint32_t n = uint32_t(fork.size());
    // The length is big-endian, as AppleDouble requires: a fork of 300 bytes is written as 0, 0,
    // 1, 44.
    r += char(n >> 24), r += char(n >> 16), r += char(n >> 8), r += char(n);
    // Type and creator take 8 bytes and the zeros below 24, filling the 32 bytes announced for the
    // Finder info. Changing either means changing the offsets above.
    r += "icnsSKYR";
    r += std::string(24, '\0');
    return r + fork;
}

std::string md5_of(const std::string& path)
{
    // The starting text cannot be mistaken for a digest, so a call that leaves it untouched shows
    // up in a comparison.
    std::string sig = "none";
    calc_file_md5(path, sig);
    return sig;
}

// Sizes are counted in thousands of bytes, not 1024, and rounded down: 1999 bytes give 1 and 999
// give 0.
int kb(const std::string& path) { return int(fs::file_size(path) / 1000); }

struct shipped {
    const char* rel;
    int platform;
};

}  // namespace

// Adds the way back to the builder tests: read_release unpacks a finished release's directory file
// and reads it with the installer's own reader, and set_time gives source files a known age before
// a build.
class BuildReleaseTest : public BuildTest {
protected:
    // Reads the release's packed directory file the way the installer does;
    // the local comparison runs against an empty folder.
    std::map<std::string, file_history_struct> read_release(const std::string& release_folder)
    {
        // The unpacking folder is shared by all calls and wiped first, so a second release in the
        // same test is not mixed with the first.
        const std::string unpack = tmp / "unpacked/";
        fs::remove_all(unpack);
        fs::create_directories(unpack + "dest");
        EXPECT_EQ(DIR_unpack_archive(release_folder + "directory.txt.zip", unpack), 0);
        // Set before the reading, because read_directory also compares the listed files with this
        // folder.
        dest_dir_path = unpack + "dest/";
        EXPECT_EQ(read_directory(unpack + "directory.txt", "reading"), 3);
        std::map<std::string, file_history_struct> out;
        // The histories are copied out of the global sim_info, so a map returned earlier stays
        // usable after another release has been read.
        for (const file_history_struct& h : sim_info) {
            // Checked before the assignment, which would otherwise silently replace a first
            // history with a second one of the same path.
            EXPECT_EQ(out.count(h.versions.front().path), 0u) << h.versions.front().path;
            out[h.versions.front().path] = h;
        }
        return out;
    }

    void set_time(const std::string& rel, time_t when)
    {
        // Access and modification time are set alike, and on a link the link itself is changed,
        // not its target.
        struct timespec times[2] = {{when, 0}, {when, 0}};
        utimensat(AT_FDCWD, (src + rel).c_str(), times, AT_SYMLINK_NOFOLLOW);
    }
};

TEST_F(BuildReleaseTest, DirectoryTextIsExactlyTheFormatTheReaderTakes)
{
    // 1999 bytes are listed as size 1, which shows the rounding down. The same letter repeated
    // packs to well under 1000 bytes, so the archive size is listed as 0.
    file("All/Resources/notes.txt", std::string(1999, 'a'));
    build_install();
    ASSERT_EQ(alerts.count(), 1u);  // the closing checklist
    EXPECT_EQ(alerts.alerts()[0].type, t_alert);
    EXPECT_EQ(alerts.alerts()[0].lines[0], "OK compression is done. Checklist if doing net:");

    ASSERT_EQ(zip_to_file(release() + "directory.txt.zip", tmp.path(), nullptr, 0), 0);
    const std::string line_tail = " 90015 0 0 " + md5_of(src + "All/Resources/menus/English/Skyrova.txt");
    // The folder lines show the walk: menus, then notes.txt, then text. All/Resources/ gets its
    // line when its own file comes up, after the menus below it, and the empty folders of the
    // fixture get none.
    const std::string expected =
        "I\n900 version\nINSTALLER\n\n"
        "\nDIR All/Resources/menus/English/\n"
        "FILE 0 0" + line_tail + " Skyrova.txt\n"
        "\nDIR All/Resources/\n"
        "FILE 0 0 90015 0 1 " + md5_of(src + "All/Resources/notes.txt") + " notes.txt\n"
        "\nDIR All/Resources/text/English/\n"
        "FILE 0 0 90015 0 0 " + md5_of(src + "All/Resources/text/English/Skyrova.txt") + " Skyrova.txt\n";
    EXPECT_EQ(sky_test::read_file(tmp / "directory.txt"), expected);
    // The plain text is a working file; a finished release keeps just the packed one.
    EXPECT_FALSE(fs::exists(release() + "directory.txt"));
}

TEST_F(BuildReleaseTest, RoundTripListsEveryFileAndUnpacksItAsTheSource)
{
    file("All/Resources/notes.txt", bytes(1999, 1));
    // Blanks in folder and file names must survive the directory line, the archive name and the
    // unpacking.
    file("All/Aircraft/My Plane/c4 panel.png", bytes(4321, 2));
    file("Linux/run", bytes(2500, 3), 0755);
    link("Linux/run link", "run");
    file("Macintosh/App/icon.icns", bytes(1200, 4), 0600);
    // The "._" companion is missing from the table below on purpose: it has no directory line of
    // its own and must come back out of icon.icns's archive.
    file("Macintosh/App/._icon.icns", apple_double(bytes(300, 5)));
    file("All/Resources/plugins/TOVA.so", bytes(2100, 6), 0755);
    file("All/Resources/plugins/PluginAdminWin.tvp", bytes(900, 7));
    file("Windows/Sky.exe", windows_exe(), 0755);
    file("All/Resources/skipped.bak", "backup\n");
    // A fixed time in the past, set after the files are written and before the build, so an
    // unpacked file stamped with the current time would fail the comparison.
    const time_t when = 1600000000;
    for (const char* rel : {"All/Resources/notes.txt", "All/Aircraft/My Plane/c4 panel.png", "Linux/run",
                            "Macintosh/App/icon.icns"})
        set_time(rel, when);

    build_install();
    ASSERT_EQ(alerts.count(), 1u) << alerts.text();

    // The platform does not follow from the top folder alone: two plug-ins below All are listed
    // for Linux and for Windows.
    const shipped files[] = {
        {"All/Resources/notes.txt", plat_all},
        {"All/Aircraft/My Plane/c4 panel.png", plat_all},
        {"Linux/run", plat_linux},
        {"Linux/run link", plat_linux},
        {"Macintosh/App/icon.icns", plat_mac},
        {"All/Resources/plugins/TOVA.so", plat_linux_plugin},
        {"All/Resources/plugins/PluginAdminWin.tvp", plat_windows},
        {"Windows/Sky.exe", plat_windows},
        {"All/Resources/menus/English/Skyrova.txt", plat_all},
        {"All/Resources/text/English/Skyrova.txt", plat_all},
    };
    const std::map<std::string, file_history_struct> listed = read_release(release());
    // The exact count catches extra lines, such as one for the "._" file or the .bak file.
    EXPECT_EQ(listed.size(), sizeof files / sizeof files[0]);
    // The large-address bit went into the source before it was packed.
    EXPECT_EQ(sky_test::read_file(src + "Windows/Sky.exe")[64 + 22], char(0x22));

    for (const shipped& f : files) {
        SCOPED_TRACE(f.rel);
        const std::string source = src + f.rel;
        const std::string archive = release() + f.rel + ".zip";
        ASSERT_EQ(listed.count(f.rel), 1u);
        const std::vector<file_version_struct>& versions = listed.at(f.rel).versions;
        ASSERT_EQ(versions.size(), 1u);
        const file_version_struct& v = versions[0];
        EXPECT_EQ(v.medium, 0);
        EXPECT_EQ(v.platform, f.platform);
        EXPECT_EQ(v.version, version_number);
        EXPECT_EQ(int(v.zip_kb), kb(archive));
        // For the link, the listed size is that of the file it points to: "run link" shows the
        // 2500 bytes of run as 2.
        EXPECT_EQ(int(v.size_kb), kb(fs::canonical(source)));
        EXPECT_EQ(v.sig_want, md5_of(source));

        // Each file unpacks into a folder named after its place in the table. The resource fork
        // check after the loop uses out/4, the place of icon.icns, so a row inserted above that
        // one means changing the number there.
        const std::string out = tmp / ("out/" + std::to_string(&f - files) + "/");
        fs::create_directories(out);
        const std::string name = fs::path(f.rel).filename();
        ASSERT_EQ(zip_to_file(archive, out, nullptr, 0), 0);
        struct stat want, got;
        // lstat looks at the link itself; stat would follow it and hide a link that was unpacked
        // as an ordinary file.
        ASSERT_EQ(lstat(source.c_str(), &want), 0);
        ASSERT_EQ(lstat((out + name).c_str(), &got), 0);
        if (S_ISLNK(want.st_mode)) {
            EXPECT_TRUE(S_ISLNK(got.st_mode));
            EXPECT_EQ(fs::read_symlink(out + name), fs::read_symlink(source));
            // The content, permission and time checks below are for ordinary files; for a link its
            // target is what counts.
            continue;
        }
        EXPECT_EQ(sky_test::read_file(out + name), sky_test::read_file(source));
        EXPECT_EQ(got.st_mode & 0777, want.st_mode & 0777);
        // Zip's classic time stamps count in steps of two seconds, hence the tolerance.
        EXPECT_LE(std::abs(double(got.st_mtime - want.st_mtime)), 2.0);
    }
    // The resource fork travels inside its file's archive.
    EXPECT_EQ(sky_test::read_file(tmp / "out/4/._icon.icns"), sky_test::read_file(src + "Macintosh/App/._icon.icns"));
    EXPECT_FALSE(fs::exists(release() + "All/Resources/skipped.bak.zip"));
}

TEST_F(BuildReleaseTest, SecondReleaseCarriesHistoryAndListsRemovedFiles)
{
    file("All/Resources/keep.txt", "same in both releases\n");
    file("All/Resources/change.txt", "first content\n");
    file("All/Resources/gone.txt", "only in the first release\n");
    file("Macintosh/Resources/plugins/TOVA.shlb", "moves into All\n");
    // The first release is numbered 90014, so the second, built as 90015, finds it as an earlier
    // version. Setting own_version back to 0 later brings the normal number back.
    bld.own_version = 90014;
    build_install();
    ASSERT_EQ(alerts.count(), 1u) << alerts.text();
    const std::map<std::string, file_history_struct> first = read_release(release());

    // The previous directory file, as the operator unpacks it, plus older
    // histories: one already removed, one the filters now refuse, and one
    // whose content comes back to an earlier version.
    fs::create_directories(tmp / "previous");
    ASSERT_EQ(DIR_unpack_archive(release() + "directory.txt.zip", tmp / "previous/"), 0);
    // Written after the first build, so its past comes solely from the lines appended below. They
    // hold the present digest at 90012, after a removal at 90011; the new release is expected to
    // keep 90010 and list that content once, as 90015.
    file("All/Resources/Legacy/revert.txt", "version B\n");
    const std::string sig_b = md5_of(src + "All/Resources/Legacy/revert.txt");
    const std::string a = std::string(32, 'a'), c = std::string(32, 'c');
    {
        // The inner block closes the stream, so the appended lines are on disk before the second
        // build reads the file.
        std::ofstream prev(tmp / "previous/directory.txt", std::ios::app);
        prev << "\nDIR All/Resources/Legacy/\n"
             << "FILE 0 0 90010 1 2 " << a << " old map.png\nFILE 0 0 90012 0 0 GONE old map.png\n"
             << "FILE 0 0 90010 1 1 " << c << " notes.bak\n"
             << "FILE 0 0 90010 3 4 " << a << " revert.txt\nFILE 0 0 90011 0 0 GONE revert.txt\n"
             << "FILE 0 0 90012 3 4 " << sig_b << " revert.txt\n";
    }

    fs::remove(src + "All/Resources/gone.txt");
    file("All/Resources/change.txt", "second content\n");
    file("All/Resources/added.txt", "new in the second release\n");
    // The plug-in leaves the Macintosh folder and appears under All with new content, which must
    // be taken for one file that moved and changed, not for a removal and an addition.
    fs::remove_all(src + "Macintosh/Resources");
    file("All/Resources/plugins/TOVA.shlb", "moved into All, and changed\n");
    bld.own_version = 0;
    bld.old_dir_path = tmp / "previous/directory.txt";
    // The release folder name is the same as before, and an existing target folder stops a build,
    // so the second release needs its own base.
    bld.dst_fold_base = dst + "second/";
    fs::create_directories(bld.dst_fold_base);
    // Drops the closing checklist of the first build, so the count of one below belongs to the
    // second.
    alerts.clear();
    build_install();
    ASSERT_EQ(alerts.count(), 1u) << alerts.text();
    const std::map<std::string, file_history_struct> second = read_release(bld.dst_fold_base + BLD_release_name(0) + "/");

    struct expected_version {
        int version;
        std::string sig;
    };
    const std::string r = "All/Resources/";
    // An unchanged file has a single line with the new number: keep.txt shows 90015 and no 90014.
    // A changed file keeps its old line and gains one, and a removed file gains a GONE line at
    // 90015, unless it was already gone, as old map.png was at 90012. The refused notes.bak has no
    // row, so the size check fails if it is carried over.
    const std::map<std::string, std::vector<expected_version>> expected = {
        {r + "keep.txt", {{90015, first.at(r + "keep.txt").versions[0].sig_want}}},
        {r + "change.txt",
         {{90014, first.at(r + "change.txt").versions[0].sig_want}, {90015, md5_of(src + r + "change.txt")}}},
        {r + "gone.txt", {{90014, first.at(r + "gone.txt").versions[0].sig_want}, {90015, "GONE"}}},
        {r + "added.txt", {{90015, md5_of(src + r + "added.txt")}}},
        {r + "plugins/TOVA.shlb",
         {{90014, first.at("Macintosh/Resources/plugins/TOVA.shlb").versions[0].sig_want},
          {90015, md5_of(src + r + "plugins/TOVA.shlb")}}},
        {r + "Legacy/old map.png", {{90010, a}, {90012, "GONE"}}},
        {r + "Legacy/revert.txt", {{90010, a}, {90015, sig_b}}},
        {"All/Resources/menus/English/Skyrova.txt", {{90014, ""}, {90015, ""}}},
        {"All/Resources/text/English/Skyrova.txt", {{90014, ""}, {90015, ""}}},
    };
    EXPECT_EQ(second.size(), expected.size());
    for (const auto& e : expected) {
        SCOPED_TRACE(e.first);
        ASSERT_EQ(second.count(e.first), 1u);
        const std::vector<file_version_struct>& got = second.at(e.first).versions;
        // Rows with an empty signature take this branch: a single line numbered 90015 is required,
        // and the versions in the row are not compared.
        if (e.second[0].sig.empty()) {  // unchanged file: its own line only
            ASSERT_EQ(got.size(), 1u);
            EXPECT_EQ(got[0].version, 90015);
            continue;
        }
        // Must hold before the loop, which uses one index for both lists.
        ASSERT_EQ(got.size(), e.second.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].version, e.second[i].version) << i;
            EXPECT_EQ(got[i].sig_want, e.second[i].sig) << i;
        }
    }
    // The plug-in kept its Macintosh history across the move (and left no
    // removed-file lines behind); the GONE line of a removed file has no
    // sizes.
    EXPECT_EQ(second.at(r + "plugins/TOVA.shlb").versions[0].platform, plat_mac);
    EXPECT_EQ(second.count("Macintosh/Resources/plugins/TOVA.shlb"), 0u);
    EXPECT_EQ(second.at(r + "gone.txt").versions[1].zip_kb, 0);
    EXPECT_EQ(second.at(r + "gone.txt").versions[1].size_kb, 0);
}

TEST_F(BuildReleaseTest, InconsistentInputStopsTheBuildBeforeAnythingIsPacked)
{
    const std::string s32 = std::string(32, 'b');
    struct stop_case {
        const char* what;
        std::string previous;  // directory text ("-" for no file)
        bool target_exists;
        const char* line1;
        std::string line4;
    };
    // Each row is one reason to stop, with the first and fourth lines of the final alert. The
    // TOVA.shlb row counts as a duplicate because the Macintosh plug-in folder is mapped onto the
    // one in All, where both lines then name the same file. A.txt and a.txt collide because paths
    // are compared without regard to case.
    const stop_case cases[] = {
        {"target folder exists", ins_fixture::directory_text(""), true, "Could not make the target_folder!", ""},
        {"own version listed",
         ins_fixture::directory_text("DIR All/Resources/\nFILE 0 0 90010 1 1 " + s32 + " a.txt\nFILE 0 0 90015 1 1 " +
                                     s32 + " a.txt\n"),
         false, "You idiot! I already have a version:", "All/Resources/a.txt"},
        {"one plug-in under two top folders",
         ins_fixture::directory_text("DIR Macintosh/Resources/plugins/\nFILE 0 1 90010 1 1 " + s32 +
                                     " TOVA.shlb\nDIR All/Resources/plugins/\nFILE 0 1 90010 1 1 " + s32 +
                                     " TOVA.shlb\n"),
         false, "WARNING: you appear to have a file TWICE in an old directory file.",
         "All/Resources/plugins/TOVA.shlb"},
        {"paths differing in case",
         ins_fixture::directory_text("DIR All/Resources/\nFILE 0 0 90010 1 1 " + s32 + " A.txt\nFILE 0 0 90010 1 1 " +
                                     s32 + " a.txt\n"),
         false, "WARNING: you appear to have a file TWICE in an old directory file.", "All/Resources/a.txt"},
        {"refused header", "I\n700 version\nINSTALLER\n\n", false, "I could not read the old directory!",
         "So fix this."},
        {"missing file", "-", false, "I could not read the old directory!", "So fix this."},
    };
    for (const stop_case& c : cases) {
        SCOPED_TRACE(c.what);
        alerts.clear();
        // A release folder left by an earlier case would stop the next one with the target folder
        // message instead of its own.
        fs::remove_all(dst);
        fs::create_directories(dst);
        fs::remove(bld.old_dir_path);
        // The old file was removed just above, so "-" leaves no previous directory at all.
        if (c.previous != "-") sky_test::write_file(bld.old_dir_path, c.previous);
        if (c.target_exists) fs::create_directories(release());
        EXPECT_THROW(sub_install(), sky_test::FatalAlert);
        ASSERT_GT(alerts.count(), 0u);
        // The last alert is the one examined, and the count is merely above zero, since the reader
        // raises an alert of its own for a refused header or a missing file before the build
        // stops.
        const sky_test::RecordedAlert& a = alerts.alerts().back();
        EXPECT_EQ(a.type, t_exit);
        EXPECT_EQ(a.lines[0], c.line1);
        EXPECT_EQ(a.lines[3], c.line4);
        EXPECT_FALSE(fs::exists(release() + "directory.txt.zip"));
    }
    EXPECT_EQ(alerts.alerts().back().lines[0], "I could not read the old directory!");
}

TEST_F(BuildReleaseTest, OwnVersionAlertFormatsTheNumber)
{
    sky_test::write_file(bld.old_dir_path, ins_fixture::directory_text("DIR All/\nFILE 0 0 90015 1 1 GONE x\n"));
    EXPECT_THROW(sub_install(), sky_test::FatalAlert);
    // The number is printed as a floating value with six decimals, so 90015 appears as
    // 90015.000000.
    EXPECT_EQ(alerts.alerts().back().lines[1], "version_number 90015.000000");
    EXPECT_EQ(alerts.alerts().back().lines[2], "in file ");
}

TEST_F(BuildReleaseTest, WindowsFileNamedExeThatIsNoProgramStopsTheBuild)
{
    // The name ends in .txt but contains ".exe", which is enough for the builder to try the
    // large-address patch. The text has no DOS signature, so the patch fails and the build stops.
    file("Windows/notes.exe.txt", "not a Windows program\n");
    EXPECT_THROW(build_install(), sky_test::FatalAlert);
    const sky_test::RecordedAlert& a = alerts.alerts().back();
    EXPECT_EQ(a.lines[0], "Oops! We could not make a windows exe file large-address-aware!");
    EXPECT_EQ(a.lines[2], src + "Windows/notes.exe.txt");
}

TEST_F(BuildReleaseTest, DiscReleaseShipsRedTerrainWithoutHistory)
{
    file("All/Resources/default scenery/900 red terrain/red.ter", "terrain\n");
    // This is no valid directory header and would stop a build that read it, so the normal ending
    // shows that a disc release leaves the previous directory alone.
    sky_test::write_file(bld.old_dir_path, "not read for a disc release");
    bld.release_type = build_disc;
    build_install();
    ASSERT_EQ(alerts.count(), 1u) << alerts.text();
    EXPECT_TRUE(bld.old_dir_path.empty());
    const std::map<std::string, file_history_struct> listed = read_release(release());
    const std::string red = "All/Resources/default scenery/900 red terrain/red.ter";
    // The terrain file plus the two Skyrova.txt files that the fixture always writes.
    ASSERT_EQ(listed.size(), 3u);
    ASSERT_EQ(listed.count(red), 1u);
    EXPECT_TRUE(fs::exists(release() + red + ".zip"));
    // Each line carries the release type as its medium, where the earlier round trip expects 0.
    for (const auto& entry : listed) EXPECT_EQ(entry.second.versions[0].medium, build_disc);
}
