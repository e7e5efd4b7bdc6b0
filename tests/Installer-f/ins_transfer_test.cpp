// The engine's own rules: stream count, completion, progress fraction,
// retry pacing, the reset, an unpacking failure and the rename guard.
#include <fcntl.h>
#include <sys/file.h>

#include <chrono>

#include "../Files/io_zip_test_writer.h"
#include "ins_screen.h"
#include "ins_transfer_fixture.h"

namespace {

using xfer_fixture::release_file;

class TransferEngine : public xfer_fixture::TransferTest {
protected:
    // n entries that need nothing: each finishes in the step that takes it.
    void idle_entries(int n)
    {
        for (int i = 0; i < n; ++i) {
            file_version_struct v;
            v.path = "All/f" + std::to_string(i);
            v.sig_want = std::string(32, 'a');
            v.up_to_date = 1;
            sim_info.push_back(file_history_struct{{v}});
        }
    }
    int active_count() const
    {
        int n = 0;
        for (const xfer_stream& s : next.stream) n += s.state != xfer_idle;
        return n;
    }
};

TEST_F(TransferEngine, WantedStreamsByRate)
{
    const struct {
        float rate;
        int fixed, wanted;
    } rows[] = {{0, 0, 2},   {50, 0, 2},   {50.5f, 0, 4}, {100, 0, 4}, {100.5f, 0, 6},
                {150, 0, 6}, {151, 0, 8},  {200, 0, 8},   {201, 0, 9}, {500, 1, 1}, {0, 3, 3}};
    for (const auto& r : rows) EXPECT_EQ(XFER_wanted_streams(r.rate, r.fixed), r.wanted) << r.rate;
}

// With a fixed count the first finished entries stop or add streams; in
// automatic mode a rate just above 50 KB/s adds one stream per finished
// entry, and exactly 50 adds none.
TEST_F(TransferEngine, StreamCountFollowsThePreferenceAndTheRate)
{
    const struct {
        int fixed;
        float kb_done;  // over one second
        int active_after_one_call;
    } rows[] = {{1, 0, 1}, {3, 0, 3}, {4, 0, 4}, {0, 50, 2}, {0, 50.5f, 4}};
    for (const auto& r : rows) {
        sim_info.clear();
        idle_entries(5000);  // more than one call passes over
        stg.stream_count = r.fixed;
        reset_streams();
        next.start_time = ztim.elapsed - 1;
        next.kb_done_zipped = r.kb_done;
        EXPECT_EQ(grab_files(), 0);
        EXPECT_EQ(active_count(), r.active_after_one_call) << r.fixed << " " << r.kb_done;
    }
}

// Entries that need nothing are passed over, many in one call, and the
// call that hands out the last one ends the transfer. With nothing listed
// the first call ends it.
TEST_F(TransferEngine, CompletionWithNothingToFetch)
{
    reset_streams();
    EXPECT_EQ(grab_files(), 1);
    EXPECT_EQ(next.all_done, 1);

    next.all_done = 0;
    idle_entries(3);
    stg.stream_count = 2;
    reset_streams();
    // A stream goes straight on from an entry it has finished: the three
    // up-to-date entries take one call.
    EXPECT_EQ(grab_files(), 1);
    EXPECT_EQ(stg.file_action, 2);
    EXPECT_EQ(next.hand_out, 3);
    EXPECT_EQ(next.all_done, 1);
}

TEST_F(TransferEngine, FractionInSixtyFourBits)
{
    EXPECT_FLOAT_EQ(XFER_fraction(3000000000LL, 4000000000LL), 0.75f);
    EXPECT_FLOAT_EQ(XFER_fraction(999, 1000), 0.99f);
    EXPECT_FLOAT_EQ(XFER_fraction(0, -1), -0.01f);
    EXPECT_FLOAT_EQ(XFER_fraction(0, 0), 0.0f);
}

// A server that refuses: the stream retries its own entry after 1, 2, 4
// ... seconds, at most 30, on a newly chosen server, without a limit.
TEST_F(TransferEngine, RetriesArePacedWithoutLimit)
{
    sky_test::FakeClock clock;
    prepare(tmp.path());
    const std::vector<release_file> files = {{"All/a.txt", "a"}};
    publish(files);
    serve({"* status=404"});
    stg.server_count = 1;
    ASSERT_EQ(read_directory(temp_path + "directory.txt", "scan"), 3);
    make_dirs();
    ASSERT_EQ(choose_files(), 1);
    stg.stream_count = 1;
    reset_streams();
    std::vector<float> pauses;
    for (int step = 0; step < 4000 && pauses.size() < 7; ++step) {
        clock.advance_seconds(0.05);
        ztim.ztim_update();
        const float before = next.retries[0].at;
        ASSERT_EQ(grab_files(), 0);
        if (next.retries[0].at != before) pauses.push_back(next.retries[0].wait);
        usleep(100);
    }
    const std::vector<float> expected = {1, 2, 4, 8, 16, 30, 30};
    EXPECT_EQ(pauses, expected);
    EXPECT_EQ(stg.server_fail, 1);
    EXPECT_EQ(stg.server_index, 0);
    EXPECT_EQ(next.stream[0].entry, 0);
    EXPECT_EQ(next.hand_out, 1);
}

// The reset drops running downloads with their archives: a stream's old
// download can never be unpacked into another entry.
TEST_F(TransferEngine, ResetCancelsDownloadsAndDeletesPartialArchives)
{
    std::string noise(200000, '\0');
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = char((i * 2654435761u) >> 13);
    const std::vector<release_file> files = {{"All/a.bin", noise}, {"All/b.bin", noise + "b"}};
    publish(files);
    serve({"* chunk=1000 pause-ms=20"});
    ASSERT_EQ(read_directory(temp_path + "directory.txt", "scan"), 3);
    make_dirs();
    ASSERT_EQ(choose_files(), 1);
    reset_streams();
    // Bounded by time, not by calls: a loaded machine (or a sanitizer) makes
    // each call slower.
    const uint64_t give_up = ztim_class::microsecs() + 30000000;
    while (ztim_class::microsecs() < give_up && !(file_exists(temp_path + "0.zip") && file_exists(temp_path + "1.zip"))) {
        ztim.ztim_update();
        ASSERT_EQ(grab_files(), 0);
        usleep(500);
    }
    ASSERT_TRUE(file_exists(temp_path + "0.zip"));
    ASSERT_NE(http.slots[2], nullptr);
    reset_streams();
    for (int k = 0; k < xfer_streams; ++k) EXPECT_EQ(http.slots[xfer_first_slot + k], nullptr);
    EXPECT_FALSE(file_exists(temp_path + "0.zip"));
    EXPECT_FALSE(file_exists(temp_path + "1.zip"));
    EXPECT_FALSE(file_exists(dest_dir_path + "a.bin"));
}

// A file that cannot be put in place (a folder stands there) ends the
// transfer in the same call, with the alert, all_done still 0, the archive
// deleted and the folder untouched. No file is fetched once the failure is
// known, however fast the server answers: c.txt, which only the stream
// that met the failure could take, never comes.
TEST_F(TransferEngine, UnpackingFailureEndsTheTransfer)
{
    const std::vector<release_file> files = {{"All/a.txt", "a"}, {"All/b.txt", "b"}, {"All/c.txt", "c"}};
    publish(files);
    serve();
    xfer_fixture::put(dest_dir_path + "a.txt/inside", "user data", false);
    stg.stream_count = 1;
    ASSERT_EQ(install(), 1);
    EXPECT_EQ(next.all_done, 0);
    EXPECT_EQ(stg.install_error, 1);
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.alerts()[0].lines[0], "The installer cannot extract a file.");
    EXPECT_EQ(alerts.alerts()[0].lines[3], "Destination: " + dest_dir_path + "a.txt");
    EXPECT_EQ(sky_test::read_file(dest_dir_path + "a.txt/inside"), "user data");
    EXPECT_FALSE(file_exists(temp_path + "0.zip"));
    EXPECT_FALSE(file_exists(dest_dir_path + "c.txt"));
}

// A failure with the last file to install is no completion either: the
// folder is not renamed and the screen is not told the install is done.
TEST_F(TransferEngine, UnpackingFailureWithTheLastFileIsNoCompletion)
{
    publish({{"Macintosh/Sky.app/Contents/MacOS/Sky", "#!/bin/sh\n", 1}});
    serve();
    xfer_fixture::put(dest_dir_path + "Sky.app/Contents/MacOS/Sky/inside", "user data", false);
    stg.rename_folder = 1;
    ASSERT_EQ(install(), 1);
    EXPECT_EQ(this_install_has_exes, 1);
    EXPECT_EQ(next.all_done, 0);
    EXPECT_EQ(stg.install_error, 1);
    EXPECT_EQ(alerts.count(), 1u) << alerts.text();
    EXPECT_EQ(dest_dir_path, root + "dest/Skyrova/");
    EXPECT_TRUE(dir_exists(root + "dest/Skyrova/"));
    EXPECT_FALSE(sky_test::path_exists(root + "dest/R"));
}

// A destination that cannot take files fails every stream and file the
// same way: one alert per kind of failure in a transfer, the rest logged;
// the next transfer shows it again.
TEST_F(TransferEngine, SameUnpackingFailureIsShownOncePerTransfer)
{
    const std::vector<release_file> files = {{"All/a.txt", "a"}, {"All/b.txt", "b"}, {"All/c.txt", "c"}};
    publish(files);
    reset_streams();
    for (int round = 0; round < 2; ++round) {
        for (const release_file& f : files) {
            const std::string name = f.path.substr(4);
            xfer_fixture::put(dest_dir_path + name + "/inside", "user data", false);
            const std::string archive = temp_path + "0.zip";
            ASSERT_EQ(file_to_zip(root + "src/" + f.path, archive), 0);
            EXPECT_EQ(extract_and_delete_file(archive, dest_dir_path + name, xfer_fixture::md5_of(root + "src/" + f.path)),
                      xfer_unpack_failed);
        }
        EXPECT_EQ(alerts.count(), size_t(round + 1)) << alerts.text();
        EXPECT_EQ(stg.install_error, 1);
        reset_streams();
    }
    EXPECT_NE(log.text().find("The installer cannot extract " + dest_dir_path + "c.txt either"), std::string::npos);
}

// A program inside a bundle ends with mode 0755 exactly, whatever its
// archive says; any other file keeps the archive's mode. A program shipped
// as a link is put in place as a link and no mode is set through it: the
// file it leads to keeps its own, also when that is a link another
// program put inside the destination, leading out of it.
TEST_F(TransferEngine, ProgramModeIsSetOnTheWrittenFileOnly)
{
    struct row {
        const char* what;
        const char* dest;      // below the destination folder
        const char* target;    // link entry's target, or null for a plain file
        uint32_t    mode;      // a plain file's mode in the archive
        uint32_t    expected;  // its mode once installed
    };
    const row rows[] = {
        {"program", "Sky.app/Contents/MacOS/Sky", nullptr, 0100600, 0755},
        {"set-id program", "Sky.app/Contents/MacOS/Sky", nullptr, 0104777, 0755},
        {"other file", "Sky.app/Contents/Resources/notes.txt", nullptr, 0100640, 0640},
        {"program linked to a file inside", "Sky.app/Contents/MacOS/Sky", "../Resources/data.txt", 0, 0},
        {"program linked out through a planted link", "Sky.app/Contents/MacOS/Sky", "../Resources/out", 0, 0},
    };
    const std::string victim = root + "victim.txt", data = dest_dir_path + "Sky.app/Contents/Resources/data.txt";
    for (const row& c : rows) {
        SCOPED_TRACE(c.what);
        const std::string dest = dest_dir_path + c.dest, leaf = dest.substr(dest.rfind('/') + 1);
        xfer_fixture::put(victim, "not the installer's", false);
        xfer_fixture::put(data, "the release's data", false);
        xfer_fixture::put(dest_dir_path + "Sky.app/Contents/Resources/out", victim, true);
        xfer_fixture::make_parent(dest);
        ASSERT_EQ(chmod(victim.c_str(), 0600), 0);
        ASSERT_EQ(chmod(data.c_str(), 0644), 0);
        const std::string archive = temp_path + "0.zip";
        const std::string content = c.target ? c.target : "#!/bin/sh\necho sky\n";
        zip_fixture::write(archive, {c.target ? zip_fixture::link_entry(leaf, content)
                                              : zip_fixture::file_entry(leaf, content, c.mode)});
        const size_t log_from = log.text().size();
        ASSERT_EQ(extract_and_delete_file(archive, dest, sky_test::md5_hex(content)), xfer_unpacked);
        struct stat st;
        ASSERT_EQ(lstat(dest.c_str(), &st), 0);
        ASSERT_EQ(stat(victim.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        ASSERT_EQ(stat(data.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0644u);
        const std::string text = log.text().substr(log_from);
        EXPECT_NE(text.find("CHMODING  file " + dest + ", with result=0.\n"), std::string::npos) << text;
        if (c.target) {
            EXPECT_EQ(is_sim_link(dest.c_str(), nullptr), true);
            EXPECT_NE(text.find("Not made executable: " + dest + " is a symbolic link"), std::string::npos) << text;
        } else {
            ASSERT_EQ(lstat(dest.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, c.expected);
        }
        unlink(dest.c_str());
    }
}

// The bytes written beside the destination's files under temporary names.
off_t temporary_bytes(const std::string& folder)
{
    off_t total = 0;
    std::map<std::string, std::string> tree;
    xfer_fixture::list_tree(folder, "", tree);
    for (const auto& e : tree)
        if (e.first.rfind(".skyzip-", 0) == 0 || e.first.rfind(".skyrova-", 0) == 0) total += off_t(e.second.size());
    return total;
}

// A large file is unpacked a slice per call, so the frame that calls the
// engine goes on while it unpacks: the file under its temporary name grows
// by at most a slice a call, and replaces the old one only at the end.
TEST_F(TransferEngine, LargeFileUnpacksASliceAPerCall)
{
    std::string big(8 << 20, '\0');
    for (size_t i = 0; i < big.size(); i += 4096) big[i] = char(i >> 12);
    const std::vector<release_file> files = {{"All/big.bin", big}};
    publish(files);
    serve();
    ASSERT_EQ(read_directory(temp_path + "directory.txt", "scan"), 3);
    ASSERT_EQ(make_dirs(), 0);
    ASSERT_EQ(choose_files(), 1);
    stg.stream_count = 1;
    reset_streams();
    off_t last = 0, largest_step = 0;
    int calls_unpacking = 0, r = 0;
    for (int i = 0; i < 200000 && r == 0; ++i) {
        ztim.ztim_update();
        r = grab_files();
        if (next.stream[0].unpacking.job) {
            ++calls_unpacking;
            const off_t now = temporary_bytes(dest_dir_path);
            largest_step = std::max(largest_step, now - last);
            last = now;
            EXPECT_FALSE(file_exists(dest_dir_path + "big.bin"));
        } else {
            usleep(100);
        }
    }
    ASSERT_EQ(r, 1);
    EXPECT_GE(calls_unpacking, 7);
    EXPECT_LE(largest_step, off_t(xfer_unpack_slice + (256 << 10)));
    EXPECT_EQ(sky_test::read_file(dest_dir_path + "big.bin"), big);
    EXPECT_EQ(temporary_bytes(dest_dir_path), 0);
}

// A reset half-way through an unpacking leaves the old file as it was and
// nothing beside it.
TEST_F(TransferEngine, ResetDuringUnpackingLeavesTheOldFile)
{
    const std::string big(4 << 20, 'z');
    publish({{"All/big.bin", big, 0, false, {"the old file"}}});
    serve();
    ASSERT_EQ(read_directory(temp_path + "directory.txt", "scan"), 3);
    ASSERT_EQ(make_dirs(), 0);
    xfer_fixture::put(dest_dir_path + "big.bin", "the old file", false);
    ASSERT_EQ(read_directory(temp_path + "directory.txt", "scan"), 3);
    ASSERT_EQ(choose_files(), 1);
    stg.stream_count = 1;
    reset_streams();
    for (int i = 0; i < 200000 && !next.stream[0].unpacking.job; ++i) {
        ztim.ztim_update();
        ASSERT_EQ(grab_files(), 0);
        usleep(100);
    }
    ASSERT_NE(next.stream[0].unpacking.job, nullptr);
    ASSERT_GT(temporary_bytes(dest_dir_path), 0);
    reset_streams();
    EXPECT_EQ(sky_test::read_file(dest_dir_path + "big.bin"), "the old file");
    EXPECT_EQ(temporary_bytes(dest_dir_path), 0);
    EXPECT_FALSE(file_exists(temp_path + "0.zip"));
}

// Bytes that deflate about ratio:1: in every 1000, 1000 / ratio of noise
// and zeros for the rest.
std::string compressible(size_t n, int ratio, unsigned seed)
{
    std::string s(n, '\0');
    uint32_t x = seed * 2654435761u + 1;
    const size_t noisy = 1000 / size_t(ratio);
    for (size_t i = 0; i < n; ++i) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        if (i % 1000 < noisy) s[i] = char(x);
    }
    return s;
}

// What the engine has taken in of the server's pieces: the files installed
// and each stream's response bytes. It changes only when a piece is read.
std::vector<int64_t> taken_in()
{
    int64_t installed = 0;
    for (const file_history_struct& h : sim_info) installed += h.versions.back().up_to_date;
    std::vector<int64_t> seen = {installed};
    for (int k = 0; k < xfer_streams; ++k) {
        const down_class* d = http.slots[xfer_first_slot + k];
        seen.push_back(d ? d->bytes_in : 0);
    }
    return seen;
}

// The progress is one quantity, installed kilobytes of those to install:
// on releases that compress 1:1, 2:1 and 100:1 alike it stays within the
// share of files installed (and the two downloads running), never falls
// back, and is the whole exactly when the last file is in place. The
// server sends each piece of 2000 bytes only when the test lets it, and
// the next only once the engine has read it, so every piece is a step the
// engine takes on its own, however fast the machine.
TEST_F(TransferEngine, ProgressCountsInstalledKilobytesWhateverTheCompression)
{
    for (int ratio : {1, 2, 100}) {
        SCOPED_TRACE("ratio " + std::to_string(ratio));
        sky_test::FakeClock clock;
        prepare(tmp / ("r" + std::to_string(ratio) + "/"));
        list_archive_sizes = true;
        const int count = 8;
        std::vector<release_file> files;
        for (int i = 0; i < count; ++i)
            files.push_back({"All/f" + std::to_string(i), compressible(200000, ratio, unsigned(i))});
        publish(files);
        sky_test::ServerGate gate(root + "gate");
        ASSERT_TRUE(gate.ok());
        serve({"* chunk=2000 " + gate.option()});
        ASSERT_EQ(read_directory(temp_path + "directory.txt", "scan"), 3);
        ASSERT_EQ(make_dirs(), 0);
        ASSERT_EQ(choose_files(), 1);
        EXPECT_GE(stg.kb_to_install, stg.kb_to_fetch * float(ratio) / 2);
        stg.stream_count = 2;
        reset_streams();
        float last = 0;
        int points = 0;  // figures seen between the first and the last
        const auto look = [&] {
            int installed = 0;
            for (const file_history_struct& h : sim_info) installed += h.versions.back().up_to_date;
            const float done = XFER_progress_kb() / stg.kb_to_install;
            EXPECT_GE(done + 1e-4f, float(installed) / count);
            EXPECT_LE(done, float(installed + 2) / count + 1e-4f);
            EXPECT_GE(done + 1e-5f, last);
            points += done > last && done > 0 && done < 1;
            last = std::max(last, done);
        };
        int r = 0;
        for (int piece = 0; piece < 100000 && r == 0 && !HasFailure(); ++piece) {
            clock.advance_seconds(0.01);
            gate.release();
            const std::vector<int64_t> before = taken_in();
            // The deadline only ends a test that hangs.
            const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (r == 0 && taken_in() == before) {
                ASSERT_LT(std::chrono::steady_clock::now(), give_up) << "no piece read after piece " << piece;
                ztim.ztim_update();
                r = grab_files();
                if (r == 0) look();
                XFER_wait(xfer_wait_us);
            }
        }
        ASSERT_EQ(r, 1);
        // Several figures between the first and the last: each piece read
        // is one, and even a 100:1 archive takes a piece or two.
        EXPECT_GE(points, 4);
        EXPECT_FLOAT_EQ(XFER_progress_kb(), stg.kb_to_install);
        EXPECT_FLOAT_EQ(SCR_target_fraction(XFER_progress_kb(), stg.kb_to_install), 1.0f);
        reset_streams();
        server.reset();
    }
}

// The folder takes the release name only when that name is one plain
// folder name, platform files were fetched and the preference is on.
// Whatever already has that name keeps it, an empty folder or one another
// installer holds included.
TEST_F(TransferEngine, RenameOnlyToAPlainReleaseName)
{
    enum { no_folder, empty_folder, held_folder };  // what already has the release name
    const struct {
        const char* name;
        int has_exes, preference, there;
        bool renamed;
    } rows[] = {{"R9", 1, 1, no_folder, true},      {"../R9", 1, 1, no_folder, false},
                {"a/b", 1, 1, no_folder, false},    {"..", 1, 1, no_folder, false},
                {"R9", 0, 1, no_folder, false},     {"R9", 1, 0, no_folder, false},
                {"R9", 1, 1, empty_folder, false},  {"R9", 1, 1, held_folder, false}};
    for (const auto& r : rows) {
        prepare(tmp.path() + std::to_string(&r - rows) + "/");
        xfer_fixture::make_parent(dest_dir_path);
        const std::string there = root + "dest/R9/";
        int other = -1;  // another installer's hold on it
        if (r.there != no_folder) {
            ASSERT_EQ(mkdir(there.c_str(), 0755), 0);
        }
        if (r.there == held_folder) {
            other = open(there.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
        }
        install_name = r.name;
        this_install_has_exes = r.has_exes;
        stg.rename_folder = r.preference;
        reset_streams();
        EXPECT_EQ(grab_files(), 1);
        EXPECT_EQ(dest_dir_path, r.renamed ? there : root + "dest/Skyrova/") << r.name;
        EXPECT_TRUE(dir_exists(dest_dir_path)) << r.name;
        if (r.there != no_folder) {
            EXPECT_TRUE(dir_exists(there)) << r.name;
        }
        if (other >= 0) {
            // Its folder is still its own, under its name.
            struct stat held, named;
            EXPECT_TRUE(fstat(other, &held) == 0 && stat(there.c_str(), &named) == 0 && held.st_ino == named.st_ino);
            close(other);
        }
    }
}

}  // namespace
