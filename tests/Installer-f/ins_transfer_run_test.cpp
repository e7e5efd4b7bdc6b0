// The transfer on its own thread: it goes on while the frame rests, never
// steps while the frame holds it, logs and alerts in the order the engine
// on the main thread does, and a stop (EXIT) leaves only whole files.
#include <algorithm>
#include <cstring>
#include <sstream>

#include "bk_thread.h"
#include "ins_transfer_fixture.h"
#include "ins_transfer_run.h"

namespace {

using xfer_fixture::release_file;
using sky_test::noise;

class TransferThread : public xfer_fixture::WorkersTransferTest {
protected:
    void TearDown() override
    {
        XRUN_stop_and_reset();
        XRUN_give();
        WorkersTransferTest::TearDown();
    }
    // Reads, makes the folders and decides as install() does, then starts
    // the thread; the test is then the frame, holding the engine.
    void begin_install()
    {
        WorkersTransferTest::begin_install();
        stg.install_error = 0;
        XRUN_start();
    }
    // Frames of frame_us each, the engine given up between their work,
    // until the thread reports the end; the number of frames it took, or
    // -1 after limit_s.
    int frames_until_end(int frame_us, double limit_s)
    {
        const uint64_t start = ztim_class::microsecs();
        for (int frames = 1;; ++frames) {
            XRUN_give();
            usleep(useconds_t(frame_us));
            XRUN_take();
            ztim.ztim_update();
            XRUN_publish();
            if (XRUN_result() != 0) {
                XRUN_give();
                return frames;
            }
            if (double(ztim_class::microsecs() - start) * 1e-6 > limit_s) return -1;
        }
    }
};

std::vector<release_file> many_files(int n, size_t size)
{
    std::vector<release_file> files;
    for (int i = 0; i < n; ++i)
        files.push_back({"All/d" + std::to_string(i % 3) + "/f" + std::to_string(i) + ".bin", noise(size, unsigned(i))});
    return files;
}

// The old engine moved only during the frame's slice: with two frames a
// second, 40 files took many seconds. On its own thread the transfer is
// over within the first rest or two.
TEST_F(TransferThread, GoesOnWhileTheFrameRests)
{
    const std::vector<release_file> files = many_files(40, 50000);
    publish(files);
    serve();
    begin_install();
    const int frames = frames_until_end(500000, 30);
    ASSERT_GT(frames, 0);
    EXPECT_LE(frames, 6);
    EXPECT_EQ(stg.install_error, 0);
    EXPECT_EQ(next.all_done, 1);
    expect_installed(files);
}

// While the frame holds the engine nothing moves: the counters the screen
// reads stay as they are, however long the frame's work takes.
TEST_F(TransferThread, NothingMovesWhileTheFrameHoldsTheEngine)
{
    const std::vector<release_file> files = many_files(60, 40000);
    publish(files);
    serve();
    begin_install();
    int held_checks = 0;
    bool ended = false;
    for (int round = 0; round < 200 && !ended; ++round) {
        XRUN_give();
        usleep(2000);
        XRUN_take();
        const float kb = XFER_progress_kb();
        const int handed = next.hand_out;
        usleep(20000);
        EXPECT_EQ(XFER_progress_kb(), kb);
        EXPECT_EQ(next.hand_out, handed);
        ++held_checks;
        ended = XRUN_result() != 0;
    }
    EXPECT_GT(held_checks, 1);
    if (!ended) {
        ASSERT_GT(frames_until_end(1000, 30), 0);
    }
    expect_installed(files);
}

// The same transfer on the main thread and on its own thread writes the
// same lines, with the alert of an unpacking failure at the same place:
// right where the failing file's lines begin, before the lines that
// follow it. No workers: each archive is put in place by the stream.
std::vector<std::string> sorted_lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // Which of the two streams (and its archive name) is chance.
        for (const char* stream_name : {"Stream ", "temp/"})
            for (size_t at = line.find(stream_name); at != std::string::npos; at = line.find(stream_name, at + 1))
                if (at + std::strlen(stream_name) < line.size()) line[at + std::strlen(stream_name)] = 'K';
        lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

TEST_F(TransferThread, LogAndAlertInTheEnginesOrder)
{
    const std::vector<release_file> files = {
        {"All/a.txt", "a"}, {"All/b.txt", noise(30000, 2)}, {"All/c.txt", "c"}, {"All/d.txt", "d"}};
    THREAD_shutdown();  // no workers: each archive is put in place by the stream's own thread
    THREAD_init();
    struct run {
        std::string log;  // with "[the alert]" where it came
        size_t alerts = 0;
        std::string raised_at;  // the place in the source the alert names
    } runs[2];
    for (int threaded = 0; threaded < 2; ++threaded) {
        const std::string folder = root + (threaded ? "thread/" : "direct/");
        prepare(folder);
        publish(files);
        serve();
        xfer_fixture::put(dest_dir_path + "c.txt/inside", "user data", false);
        stg.stream_count = 1;
        log.clear();
        alerts.clear();
        if (threaded) {
            begin_install();
            ASSERT_GT(frames_until_end(5000, 30), 0);
        } else {
            ASSERT_EQ(install(), 1);
        }
        EXPECT_EQ(stg.install_error, 1);
        run& r = runs[threaded];
        r.log = log.text();
        r.alerts = alerts.count();
        if (r.alerts) {
            const sky_test::RecordedAlert& a = alerts.alerts()[0];
            r.log.insert(size_t(a.log_at), "[the alert]\n");
            r.raised_at = a.file + ":" + std::to_string(a.line);
        }
        for (size_t at; (at = r.log.find(folder)) != std::string::npos;) r.log.replace(at, folder.size(), "ROOT/");
        EXPECT_EQ(sky_test::read_file(dest_dir_path + "c.txt/inside"), "user data");
        XRUN_stop_and_reset();
    }
    for (const run& r : runs) {
        EXPECT_EQ(r.alerts, 1u);
        EXPECT_NE(r.log.find("[the alert]\nEXPANDING file ROOT/dest/Skyrova/c.txt, with result=21"),
                  std::string::npos)
            << r.log;
    }
    // Two streams run side by side, so either may take a file and the runs
    // may interleave their lines differently; the lines are the same.
    EXPECT_EQ(sorted_lines(runs[1].log), sorted_lines(runs[0].log));
    EXPECT_EQ(runs[1].raised_at, runs[0].raised_at);
}

// EXIT while files download and unpack: the thread stops after its step,
// the workers' calls end, and every file is either the release's, whole, or
// not there; nothing half-written is left under any name.
TEST_F(TransferThread, StopLeavesOnlyWholeFiles)
{
    const std::vector<release_file> files = many_files(30, 400000);
    publish(files);
    serve({"* chunk=20000 pause-ms=5"});
    begin_install();
    for (int i = 0; i < 2000 && next.kb_done_expanded == 0; ++i) {
        XRUN_give();
        usleep(2000);
        XRUN_take();
    }
    EXPECT_GT(next.kb_done_expanded, 0);
    XRUN_stop_and_reset();
    EXPECT_FALSE(XRUN_running());
    EXPECT_EQ(XFER_unpacking(), 0);
    std::map<std::string, std::string> tree;
    xfer_fixture::list_tree(dest_dir_path, "", tree);
    std::map<std::string, std::string> want;
    for (const release_file& f : files) want[REL_relative_path(f.path)] = f.content;
    size_t whole = 0;
    for (const auto& e : tree) {
        ASSERT_EQ(want.count(e.first), 1u) << "left behind: " << e.first;
        EXPECT_EQ(e.second, want[e.first]) << e.first;
        ++whole;
    }
    EXPECT_LT(whole, files.size());
    std::map<std::string, std::string> temp;
    xfer_fixture::list_tree(temp_path, "", temp);
    for (const auto& e : temp) EXPECT_EQ(e.first.find(".zip"), std::string::npos) << e.first;
}

}  // namespace
