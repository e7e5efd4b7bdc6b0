// The engine against a loopback server: fresh install, update with
// deletions and kept files, and a mirror that misbehaves.
#include <sys/resource.h>
#include <sys/wait.h>

#include <filesystem>
#include <sstream>

#include "../Files/io_zip_test_writer.h"
#include "UTL_debug.h"

#include "ins_serverlist.h"
#include "ins_transfer_fixture.h"

namespace {

using xfer_fixture::release_file;

class TransferInstall : public xfer_fixture::TransferTest {};

// A release with a file large enough to take many receive steps, a link,
// a program inside a bundle, and files at several depths.
std::vector<release_file> base_release()
{
    std::string big(300000, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = char((i * 7919u) >> 3);
    return {
        {"All/readme.txt", "read me\n"},
        {"All/Resources/notes.txt", "notes, release 2\n", 0, false, {"notes, release 1\n"}},
        {"All/Resources/current.txt", "notes.txt", 0, true},
        {"All/Resources/plugins/big.bin", big},
        {"Macintosh/Sky.app/Contents/MacOS/Sky", "#!/bin/sh\necho sky\n", 1},
        {"Windows/Sky.exe", "MZ not for this platform", 2},
    };
}

TEST_F(TransferInstall, FreshInstallMatchesTheReleaseAndTakesItsName)
{
    std::vector<release_file> files = base_release();
    publish(files);
    serve();
    stg.rename_folder = 1;
    ASSERT_EQ(install(), 1);
    EXPECT_EQ(next.all_done, 1);
    EXPECT_EQ(stg.install_error, 0);
    EXPECT_EQ(dest_dir_path, root + "dest/R/");
    files.pop_back();  // the Windows file is not for this platform
    expect_installed(files);
    EXPECT_EQ(sky_test::read_file(root + "dest/R/Sky.exe"), "");
    struct stat st;
    ASSERT_EQ(stat((dest_dir_path + "Sky.app/Contents/MacOS/Sky").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    EXPECT_NEAR(next.kb_done_expanded, 300, 1);
    EXPECT_EQ(alerts.count(), 0u) << alerts.text();
    EXPECT_NE(log.text().find("EXPANDING file " + root + "dest/Skyrova/readme.txt, with result=0.\n"),
              std::string::npos);
}

// An update: an older copy is replaced without asking, a changed file is
// kept or replaced as the user answers, dropped files are deleted and the
// folders they emptied removed, deepest first.
int g_answers[2];
int g_answer_count = 0;
int scripted(const cho_question&) { return g_answers[g_answer_count++]; }

TEST_F(TransferInstall, UpdateDeletesKeepsAndCleansUp)
{
    std::vector<release_file> files = base_release();
    files.pop_back();
    files.push_back({"All/Resources/mine.cfg", "release cfg\n"});
    files.push_back({"All/Resources/theirs.cfg", "release cfg 2\n"});
    files.push_back({"All/Resources/old/deep/x.dat", "x", 0, false, {}, true});
    files.push_back({"All/Resources/old/y.dat", "y", 0, false, {}, true});
    files.push_back({"All/Resources/changed-gone.dat", "z", 0, false, {}, true});
    publish(files);
    const std::string d = dest_dir_path;
    xfer_fixture::put(d + "Resources/notes.txt", "notes, release 1\n", false);
    xfer_fixture::put(d + "Resources/mine.cfg", "the user's own settings\n", false);
    xfer_fixture::put(d + "Resources/theirs.cfg", "edited\n", false);
    xfer_fixture::put(d + "Resources/old/deep/x.dat", "x", false);
    xfer_fixture::put(d + "Resources/old/y.dat", "y", false);
    xfer_fixture::put(d + "Resources/changed-gone.dat", "changed by the user", false);
    xfer_fixture::put(d + "readme.txt", "read me\n", false);
    serve();
    g_answers[0] = cho_keep;          // mine.cfg
    g_answers[1] = cho_act_folder;    // theirs.cfg, and changed-gone.dat in the same folder
    g_answer_count = 0;
    CHO_set_question(scripted);
    stg.rename_folder = 0;
    const int r = install();
    CHO_set_question(nullptr);
    ASSERT_EQ(r, 1);
    EXPECT_EQ(g_answer_count, 2);
    EXPECT_EQ(sky_test::read_file(d + "Resources/mine.cfg"), "the user's own settings\n");
    files[5].content = "the user's own settings\n";
    expect_installed(files);
    EXPECT_FALSE(file_exists(d + "Resources/changed-gone.dat"));
    EXPECT_FALSE(dir_exists(d + "Resources/old"));
    EXPECT_TRUE(dir_exists(d + "Resources"));
    const std::string text = log.text();
    const size_t deep = text.find("cleanup: DELETING  file " + d + "Resources/old/deep/, with result=0.\n");
    const size_t old = text.find("cleanup: DELETING  file " + d + "Resources/old/, with result=0.\n");
    ASSERT_NE(deep, std::string::npos);
    ASSERT_NE(old, std::string::npos);
    EXPECT_LT(deep, old);
    EXPECT_EQ(text.find("cleanup: DELETING  file " + d + "Resources/,"), std::string::npos);
    // The readme was current: never downloaded.
    EXPECT_EQ(requests_by_path().count("/a/R/All/readme.txt.zip") +
                  requests_by_path().count("/b/R/All/readme.txt.zip"),
              0u);
}

// The unpacking lines of a log: "EXPANDING file F, with result=R." is
// followed by the attribute line "CHMODING  file F, with result=..."
// exactly when R is 0, that is when F was put in place; an attribute line
// never stands alone. Returns the number of unpackings that failed.
int check_attribute_lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    const std::string expanding = "EXPANDING file ", chmoding = "CHMODING  file ", result = ", with result=";
    int failed = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind(chmoding, 0) == 0) {
            EXPECT_TRUE(i > 0 && lines[i - 1].rfind(expanding, 0) == 0) << lines[i];
            continue;
        }
        if (lines[i].rfind(expanding, 0) != 0) continue;
        const size_t at = lines[i].rfind(result);
        const std::string file = lines[i].substr(expanding.size(), at - expanding.size());
        const bool in_place = lines[i].compare(at, std::string::npos, result + "0.") == 0;
        const bool attributes = i + 1 < lines.size() && lines[i + 1].rfind(chmoding + file + result, 0) == 0;
        EXPECT_EQ(attributes, in_place) << lines[i];
        failed += in_place ? 0 : 1;
    }
    return failed;
}

// Mirror a misbehaves for every file; the first choice is mirror a, every
// re-pick mirror b. The install completes from b, every file fetched from
// b exactly once, and nothing wrong is left installed. Only files put in
// place have their attributes logged.
TEST_F(TransferInstall, OneBadMirrorOfTwo)
{
    struct row {
        const char* what;
        const char* rule;        // rule for mirror a's archives, or null
        bool wrong_archives;     // mirror a serves other archives: they are unpacked and refused
    };
    const row rows[] = {
        {"refusing", "status=503", false},
        {"stalling", "stall-after=60", false},
        {"truncating", "close-after=200", false},
        {"serving wrong archives", nullptr, true},
    };
    const std::vector<release_file> files = base_release();
    for (const row& c : rows) {
        SCOPED_TRACE(c.what);
        sky_test::FakeClock clock;  // before the clock's restart in prepare
        prepare(tmp.path() + c.what + "/");
        publish(files);
        std::vector<std::string> rules;
        for (const release_file& f : files) {
            const std::string a = root + ("www/a/R/" + f.path + ".zip");
            if (c.rule) rules.push_back("/a/R/" + f.path + ".zip " + c.rule);
            if (c.wrong_archives) {
                // Another file's archive under the right name, and a cut one.
                const std::string src = root + ("wrong/" + f.path.substr(f.path.rfind('/') + 1));
                xfer_fixture::put(src, f.content + " but not this release's", false);
                ASSERT_EQ(file_to_zip(src, a), 0);
            }
        }
        if (c.wrong_archives) {
            const std::string big = root + "www/a/R/All/Resources/plugins/big.bin.zip";
            const std::string bytes = sky_test::read_file(root + "www/b/R/All/Resources/plugins/big.bin.zip");
            sky_test::write_file(big, bytes.substr(0, bytes.size() / 2));
        }
        serve(rules);
        sky_test::FakeRandom random({2147483647});
        stg.server_index = 0;
        const int ended = install(&clock);
        ASSERT_EQ(ended, 1);
        EXPECT_GT(server_failures("mirror-a.example"), 0);
        EXPECT_EQ(check_attribute_lines(log.text().substr(log_from)) > 0, c.wrong_archives);
        EXPECT_EQ(stg.server_fail, 0);
        EXPECT_EQ(stg.install_error, 0);
        EXPECT_EQ(alerts.count(), 0u) << alerts.text();
        std::vector<release_file> wanted = files;
        wanted.pop_back();
        expect_installed(wanted);
        for (const auto& p : requests_by_path())
            if (p.first.compare(0, 3, "/b/") == 0) {
                EXPECT_EQ(p.second, 1) << p.first;
            }
    }
}

// A mirror that stalls and one that trickles (5 bytes a second, fewer in
// a period than its smallest answer) each hold a stream only until the
// 30-s rule; a failed mirror is then left out, although the random source
// always points back at the first server, and the install completes from
// the good one. With the stalling and the trickling mirror both before
// the good one, a file meets both in turn: two 30-s periods and the
// stream's 1-s pause after its first failure.
// NOTE: what is timed is how long the bad mirrors hold streams, which the
// 30-s rule decides on the fake clock alone. The trickle is paced by the
// same clock: the test lets the trickling mirror send its next 5 bytes
// once a second of it, when the last 5 have gone. The good mirror's part
// takes real time only, so the fake clock stands still while a stream
// downloads from it: however slowly a busy machine lets it answer, the
// 30-s rule never finds it stalled.
TEST_F(TransferInstall, StallingAndTricklingMirrorsAreLeftBehind)
{
    struct row {
        const char* what;
        std::vector<const char*> bad_rules;  // rule for each bad mirror, in server order
        float held_s;                        // fake seconds the bad mirrors may hold the streams
    };
    const row rows[] = {
        {"stalling", {"stall-after=60"}, 31},
        {"trickling", {"chunk=5 trickle"}, 31},
        {"stalling then trickling", {"stall-after=60", "chunk=5 trickle"}, 62},
    };
    const char* const folders[] = {"a", "b", "c"};
    std::vector<release_file> files = base_release();
    files.pop_back();  // nothing to fetch for another platform
    for (const row& c : rows) {
        SCOPED_TRACE(c.what);
        sky_test::FakeClock clock;
        prepare(tmp.path() + c.what + "/");
        publish(files);
        // (The rule's words are split at blanks: the pipe's path has none.)
        sky_test::ServerGate trickle(tmp / ("trickle-" + std::to_string(&c - rows)));
        ASSERT_TRUE(trickle.ok());
        std::vector<std::string> rules;
        for (size_t m = 0; m < c.bad_rules.size(); ++m)
            for (const release_file& f : files) {
                std::string rule = std::string("/") + folders[m] + "/R/" + f.path + ".zip " + c.bad_rules[m];
                const size_t word = rule.find(" trickle") + 1;  // an option, never a path's part
                if (word != 0) rule.replace(word, 7, trickle.option());
                rules.push_back(rule);
            }
        // The good mirror comes after the bad ones.
        const int good = int(c.bad_rules.size());
        if (good == 2) {
            std::filesystem::copy(root + "www/b", root + "www/c", std::filesystem::copy_options::recursive);
            server_name[2] = "mirror-c.example";
            server_path[2] = "/c/R/";
            stg.server_count = 3;
        }
        serve(rules);
        SRV_forget_failures();
        sky_test::FakeRandom random({0});
        stg.server_index = 0;
        const uint64_t start = clock.now_us();
        uint64_t held_until = start;  // last moment a stream was asking a bad mirror
        uint64_t next_piece = start;  // when the trickle may send again
        const auto note_bad_mirrors = [&] {
            for (const xfer_stream& s : next.stream)
                if (s.state == xfer_working && s.server < good) held_until = clock.now_us();
            if (clock.now_us() >= next_piece && trickle.all_taken()) {
                trickle.release();
                next_piece = clock.now_us() + 1000000;
            }
        };
        const auto only_bad_mirrors_asked = [&] {
            for (const xfer_stream& s : next.stream)
                if (s.state == xfer_working && s.server >= good) return false;
            return true;
        };
        ASSERT_EQ(install(&clock, note_bad_mirrors, only_bad_mirrors_asked), 1);
        // Each bad mirror in turn held the streams for one whole period,
        // and no longer than the rule and the pauses allow.
        const float held = float(held_until - start) * 1e-6f;
        EXPECT_GE(held, http_stall_seconds * float(good));
        EXPECT_LT(held, c.held_s);
        EXPECT_EQ(stg.install_error, 0);
        EXPECT_EQ(alerts.count(), 0u) << alerts.text();
        expect_installed(files);
        // Each bad mirror held the two first streams once, and was not
        // asked again.
        std::map<std::string, int> by_mirror;
        for (const auto& p : requests_by_path()) by_mirror[p.first.substr(1, 1)] += p.second;
        for (int m = 0; m < good; ++m) EXPECT_EQ(by_mirror[folders[m]], 2) << folders[m];
        EXPECT_EQ(by_mirror[folders[good]], int(files.size()));
    }
}

// A mirror's archive holds the right bytes but mode 06777, and another of
// its archives holds the wrong bytes with an AppleDouble record. The first
// installs as 0755 (never set-id or writable by others; execute kept), the
// second is refused and leaves no trace (no "._" record, no temporary),
// and comes from the good mirror instead. With the default settings (no
// actions log) the refusal's log line still names the file the archive
// was to become.
TEST_F(TransferInstall, MirrorDecidesNoPermissionsAndARefusedArchiveLeavesNoTrace)
{
    std::vector<release_file> files = base_release();
    files.pop_back();
    publish(files);
    zip_fixture::write(root + "www/a/R/All/readme.txt.zip",
                       {zip_fixture::file_entry("readme.txt", "read me\n", 0106777)});
    zip_fixture::write(root + "www/a/R/All/Resources/notes.txt.zip",
                       {zip_fixture::file_entry("notes.txt", "not these notes\n"),
                        zip_fixture::file_entry("__MACOSX/._notes.txt",
                                                zip_fixture::apple_double(std::string(16, 'f'), "fork"))});
    xfer_fixture::put(dest_dir_path + "Resources/notes.txt", "notes, release 1\n", false);
    serve();
    SRV_forget_failures();
    sky_test::FakeClock clock;
    sky_test::FakeRandom random({0});
    stg.server_index = 0;
    stg.rename_folder = 0;
    stg.log_actions = 0;
    ASSERT_EQ(install(&clock), 1);
    EXPECT_EQ(alerts.count(), 0u) << alerts.text();
    expect_installed(files);
    struct stat st;
    ASSERT_EQ(stat((dest_dir_path + "readme.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    ASSERT_EQ(stat((dest_dir_path + "Sky.app/Contents/MacOS/Sky").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    EXPECT_FALSE(sky_test::path_exists(dest_dir_path + "Resources/._notes.txt"));
    const std::string text = log.text();
    const size_t refused = text.find("Refused archive " + temp_path);
    ASSERT_NE(refused, std::string::npos) << text;
    const std::string line = text.substr(refused, text.find('\n', refused) - refused);
    EXPECT_NE(line.find(".zip for " + dest_dir_path + "Resources/notes.txt: its file has MD5 "), std::string::npos)
        << line;
    EXPECT_EQ(requests_by_path()["/b/R/All/Resources/notes.txt.zip"], 1);
}

// A "bomb": mirror a's archive of an 8-byte file inflates to 64 MB. Under a
// file-size limit of 1 MB (a small disk) in a child process that ignores
// SIGXFSZ as the program does, the entry is cut off at its listed size,
// counts as a bad archive (no alert), and the install completes from
// mirror b. Had more than the limit been written, the write would have
// failed with EFBIG and ended the install with an alert.
TEST_F(TransferInstall, ArchiveLargerThanItsListingFailsOverOnASmallDisk)
{
    std::vector<release_file> files = base_release();
    files.pop_back();
    publish(files);
    zip_fixture::write(root + "www/a/R/All/readme.txt.zip",
                       {zip_fixture::file_entry("readme.txt", std::string(64 << 20, '\0'))});
    serve();
    SRV_forget_failures();
    stg.server_index = 0;
    stg.rename_folder = 0;
    fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        UTL_debug_init();
        struct rlimit small = {1 << 20, 1 << 20};
        setrlimit(RLIMIT_FSIZE, &small);
        sky_test::FakeClock clock;
        sky_test::FakeRandom random({0});
        const int ended = install(&clock);
        std::map<std::string, std::string> tree;
        xfer_fixture::list_tree(dest_dir_path, "", tree);
        const bool ok = ended == 1 && stg.install_error == 0 && alerts.count() == 0 &&
                        tree["readme.txt"] == "read me\n" &&
                        log.text().find("larger than its listing allows") != std::string::npos;
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child died of signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(requests_by_path()["/a/R/All/readme.txt.zip"], 1);
    EXPECT_EQ(requests_by_path()["/b/R/All/readme.txt.zip"], 1);
    expect_installed(files);
}

}  // namespace

namespace {

// A release of small files and one, "All/Resources/broken.bin", whose
// archive every mirror serves damaged (another content under its name).
class DamagedEverywhere : public xfer_fixture::TransferTest {
protected:
    void publish_damaged()
    {
        for (int i = 0; i < 24; ++i) files.push_back({"All/f" + std::to_string(i) + ".txt", std::string(3000, char('a' + i))});
        files.push_back({"All/Resources/broken.bin", "the listed content"});
        publish(files);
        const std::string src = root + "wrong/broken.bin";
        xfer_fixture::put(src, "not the listed content", false);
        for (const char* mirror : {"www/a/R/", "www/b/R/"})
            ASSERT_EQ(file_to_zip(src, root + mirror + "All/Resources/broken.bin.zip"), 0);
        serve({"* pause-ms=2"});
        ASSERT_EQ(read_directory(temp_path + "directory.txt", "scan"), 3);
        make_dirs();
        ASSERT_EQ(choose_files(), 1);
        reset_streams();
    }
    int broken_requests()
    {
        int n = 0;
        for (const auto& p : requests_by_path()) n += p.first.find("broken.bin") != std::string::npos ? p.second : 0;
        return n;
    }
    // Every file but the damaged one is installed; that one is not there.
    void expect_rest_installed()
    {
        std::vector<release_file> rest(files.begin(), files.end() - 1);
        expect_installed(rest);
        EXPECT_FALSE(sky_test::path_exists(dest_dir_path + "Resources/broken.bin"));
    }
    std::vector<release_file> files;
};

const char* const damaged_note =
    "The file Resources/broken.bin could not be installed from any of the 2 servers: the archive they send is "
    "damaged. I keep trying every ";

// Over 60 s of the clock the damaged file waits its own doubling pause
// (tries at 0, 1, 3, 7, 15 and 31 s) while the other files install; every
// server refused it, so the note names it; the transfer does not end.
TEST_F(DamagedEverywhere, FetchedAtItsOwnPaceOnTheClock)
{
    sky_test::FakeClock clock;
    prepare(tmp.path());
    publish_damaged();
    const float start = ztim.elapsed;
    while (ztim.elapsed - start < 60) {
        clock.advance_seconds(0.05);
        ztim.ztim_update();
        for (int i = 0; i < 20; ++i) ASSERT_EQ(grab_files(), 0);
        usleep(200);
    }
    const int asked = broken_requests();
    EXPECT_LE(asked, 8);
    EXPECT_GE(asked, 5);
    expect_rest_installed();
    EXPECT_EQ(XFER_damaged_note().rfind(damaged_note, 0), 0u) << XFER_damaged_note();
    EXPECT_EQ(next.all_done, 0);
    EXPECT_EQ(alerts.count(), 0u) << alerts.text();
}

// The same in real time, the streams driven as the screen drives them:
// over 12 s the damaged file is asked for at most 5 times (0, 1, 3, 7 s).
TEST_F(DamagedEverywhere, FetchedAtItsOwnPaceInRealTime)
{
    publish_damaged();
    const uint64_t end = ztim_class::microsecs() + 12000000;
    while (ztim_class::microsecs() < end) {
        ztim.ztim_update();
        ASSERT_EQ(grab_files(), 0);
        XFER_wait(xfer_wait_us);
    }
    const int asked = broken_requests();
    EXPECT_LE(asked, 5);
    EXPECT_GE(asked, 3);
    expect_rest_installed();
    EXPECT_EQ(XFER_damaged_note().rfind(damaged_note, 0), 0u) << XFER_damaged_note();
}

}  // namespace
