// The transfer with worker threads: archives are unpacked, checked and put
// in place on the workers while the main thread goes on. The outcomes must
// be those of the single-threaded engine: the same files and checks, the
// failover on a bad archive, each file's log lines in order; a reset waits
// for the calls, and parallel streams never share a temporary name.
#include "ins_transfer_fixture.h"

namespace {

using xfer_fixture::release_file;

class TransferWorkers : public xfer_fixture::WorkersTransferTest {
protected:
    // Every file of the release arrived once, whole, with no archive refused.
    void expect_each_once(const std::vector<release_file>& files)
    {
        EXPECT_EQ(log.text().find("Refused"), std::string::npos);
        expect_installed(files);
        for (const auto& p : requests_by_path()) EXPECT_EQ(p.second, 1) << p.first;
    }
};

using sky_test::noise;

// Many files in two folders (so streams unpack side by side into one
// folder), a link and a program inside a bundle.
std::vector<release_file> busy_release(size_t size)
{
    std::vector<release_file> files;
    for (unsigned i = 0; i < 12; ++i)
        files.push_back({std::string(i % 2 ? "All/one/" : "All/two/") + "f" + std::to_string(i) + ".bin",
                         noise(size, i)});
    files.push_back({"All/one/link", "f1.bin", 0, true});
    files.push_back({"Macintosh/Sky.app/Contents/MacOS/Sky", "#!/bin/sh\necho sky\n", 1});
    return files;
}

TEST_F(TransferWorkers, InstallMatchesTheReleaseWithEachFilesLinesInOrder)
{
    ASSERT_GT(THREAD_worker_count(), 0);
    const std::vector<release_file> files = busy_release(150000);
    publish(files);
    serve();
    stg.stream_count = 4;
    stg.rename_folder = 0;
    ASSERT_EQ(install(), 1);
    EXPECT_EQ(stg.install_error, 0);
    expect_installed(files);
    struct stat st;
    ASSERT_EQ(stat((dest_dir_path + "Sky.app/Contents/MacOS/Sky").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    EXPECT_NEAR(next.kb_done_expanded, 12 * 150, 1);
    EXPECT_EQ(alerts.count(), 0u) << alerts.text();
    const std::string text = log.text();
    EXPECT_EQ(text.find("Refused"), std::string::npos) << text;
    for (const release_file& f : files) {
        const std::string dest = dest_dir_path + REL_relative_path(f.path);
        const size_t expanding = text.find("EXPANDING file " + dest + ", with result=0.\n");
        ASSERT_NE(expanding, std::string::npos) << dest;
        const size_t chmoding = text.find("\n", expanding) + 1;
        EXPECT_EQ(text.compare(chmoding, 16 + dest.size(), "CHMODING  file " + dest + ","), 0) << dest;
        const size_t deleting = text.find("\n", chmoding) + 1;
        EXPECT_EQ(text.compare(deleting, 15 + temp_path.size(), "DELETING  file " + temp_path), 0) << dest;
    }
}

// Mirror a serves archives of other contents (and one cut short); the
// workers refuse them, and every file comes whole from mirror b.
TEST_F(TransferWorkers, BadArchiveOnAWorkerFailsOver)
{
    const std::vector<release_file> files = busy_release(20000);
    sky_test::FakeClock clock;
    prepare(tmp.path());
    publish(files);
    for (const release_file& f : files) {
        const std::string src = root + ("wrong/" + f.path.substr(f.path.rfind('/') + 1));
        xfer_fixture::put(src, f.content + " but not this release's", false);
        ASSERT_EQ(file_to_zip(src, root + ("www/a/R/" + f.path + ".zip")), 0);
    }
    const std::string cut = root + "www/a/R/All/two/f0.bin.zip";
    sky_test::write_file(cut, sky_test::read_file(root + "www/b/R/All/two/f0.bin.zip").substr(0, 5000));
    serve();
    sky_test::FakeRandom random({2147483647});
    stg.server_index = 0;
    ASSERT_EQ(install(&clock), 1);
    EXPECT_GT(server_failures("mirror-a.example"), 0);
    EXPECT_EQ(stg.server_fail, 0);
    EXPECT_EQ(stg.install_error, 0);
    EXPECT_EQ(alerts.count(), 0u) << alerts.text();
    EXPECT_NE(log.text().find("Refused archive "), std::string::npos);
    expect_installed(files);
}

// A reset (EXIT, a new destination) while workers unpack: each call is let
// finish, so a file is whole and checked or not there at all, nothing is
// left under a temporary name, and no call is left behind.
TEST_F(TransferWorkers, ResetWhileUnpackingLeavesOnlyWholeFiles)
{
    const std::vector<release_file> files = busy_release(1000000);
    publish(files);
    serve();
    stg.stream_count = 4;
    begin_install();
    for (int i = 0; i < 200000 && XFER_unpacking() == 0; ++i) {
        ztim.ztim_update();
        ASSERT_EQ(grab_files(), 0);
    }
    ASSERT_GT(XFER_unpacking(), 0);
    reset_streams();
    EXPECT_EQ(XFER_unpacking(), 0);
    std::map<std::string, std::string> tree;
    xfer_fixture::list_tree(dest_dir_path, "", tree);
    for (const release_file& f : files) {
        const auto it = tree.find(REL_relative_path(f.path));
        if (it != tree.end() && !f.link) {
            EXPECT_TRUE(it->second == f.content) << f.path << " is not whole";
        }
    }
    for (const auto& e : tree) {
        EXPECT_EQ(e.first.find(".skyrova-"), std::string::npos) << e.first;
        EXPECT_EQ(e.first.find(".skyzip-"), std::string::npos) << e.first;
    }
    std::map<std::string, std::string> temp;
    xfer_fixture::list_tree(temp_path, "", temp);
    for (const auto& e : temp) EXPECT_EQ(e.first.find(".zip"), std::string::npos) << e.first;
}

// A stream does not wait for its worker: it downloads its next archive
// (under its other name) while a worker unpacks its last one, and every
// file still arrives once and whole.
TEST_F(TransferWorkers, StreamDownloadsItsNextArchiveWhileAWorkerUnpacks)
{
    std::vector<release_file> files;
    for (unsigned i = 0; i < 6; ++i) files.push_back({"All/big/f" + std::to_string(i), noise(2000000, i)});
    publish(files);
    serve();
    stg.stream_count = 2;
    begin_install();
    bool overlapped = false;
    int r = 0;
    for (int i = 0; i < 400000 && r == 0; ++i) {
        ztim.ztim_update();
        r = grab_files();
        for (int k = 0; k < xfer_streams; ++k)
            overlapped |= next.stream[k].unpacking.worker != nullptr && http.slots[xfer_first_slot + k] != nullptr;
    }
    ASSERT_EQ(r, 1);
    EXPECT_TRUE(overlapped);
    expect_each_once(files);
}

// Four streams unpacking into one folder at once: were two to write the
// same temporary name, one file would fail its check and be fetched again.
TEST_F(TransferWorkers, StreamsInOneFolderNeverShareATemporaryName)
{
    std::vector<release_file> files;
    for (unsigned i = 0; i < 16; ++i) files.push_back({"All/same/f" + std::to_string(i), noise(300000, i)});
    publish(files);
    serve();
    stg.stream_count = 4;
    ASSERT_EQ(install(), 1);
    EXPECT_EQ(server_failures(), 0);
    expect_each_once(files);
}

}  // namespace
