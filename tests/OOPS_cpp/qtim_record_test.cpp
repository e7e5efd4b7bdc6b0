// Movie recording on a real GL context (SDL offscreen on Mesa): frames drawn
// in known colours at known clock times (the fake clock), recorded through
// the recorder's hook and its compressor thread, then read back by ffprobe
// and ffmpeg: stream facts, per-frame durations, decoded colours; take
// numbering, a second recording in the same run, takes one after another
// on a busy machine, frames that reach the compressor without a movie,
// stopping with frames in flight or before any frame, a movie wider than
// the window, the hook's answers, and the refused large window.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../OGL/gl_test_context.h"
#include "bk_alert.h"
#include "bk_globals.h"
#include "bk_thread.h"
#include "TEX_bind.h"
#include "ins_art.h"
#include "oglp.h"
#include "qtim.h"
#include "qtim_probe.h"
#include "test_support.h"
#include "ztim.h"

namespace {

const int win_w = 320, win_h = 240;
const int movie_w = 160, movie_h = 120;

struct Colour {
    int r, g, b;
};

// Keeps half the processors busy while it lives, a thread spinning on each,
// as other programs on a loaded machine do (the machine's other users keep
// the rest).
class BusyProcessors {
public:
    BusyProcessors()
    {
        for (unsigned i = 0; i < std::max(2u, std::thread::hardware_concurrency() / 2); ++i)
            threads_.emplace_back([this] {
                while (!stop_.load(std::memory_order_relaxed)) {
                }
            });
    }
    ~BusyProcessors()
    {
        stop_ = true;
        for (std::thread& t : threads_) t.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

// The recorder on a fresh context and folder, reading back directly.
class QtimRecord : public ::testing::Test {
protected:
    virtual int use_pack_buffer() const { return 0; }

    void SetUp() override
    {
#if !SKY_HAVE_MOVIE
        GTEST_SKIP() << "built with SKY_MOVIE off: nothing records";
#endif
        ASSERT_EQ(1, qtim.enabled) << "the movie libraries offer no JPEG encoder or QuickTime muxer";
        THREAD_init();
        gl = std::make_unique<gl_test::Context>(win_w, win_h);
        ASSERT_TRUE(gl->ok()) << "no GL context: " << gl->error();
        if (scratch_array == nullptr) {
            const uintptr_t p = reinterpret_cast<uintptr_t>(scratch_array_storage);
            scratch_array = scratch_array_storage + ((16 - p % 16) % 16);
        }
        recall_ins_texes();  // the interface font of the recording line
        TEX_reset_bind();
        glExt.init_extensions();  // the buffer-object entry points
        if (use_pack_buffer()) {
            ASSERT_EQ(1, glExt.pbo_avail) << "no pixel-pack buffers to test with";
        }
        glExt.pbo_avail = use_pack_buffer();
        mnw.alias_level = 0;
        saved_app_path = app_path;
        app_path = dir.path();
        ztim_class::reset_for_tests();
        ztim.ztim_update();
        qtim.frames_per_second = 20;
        qtim.movie_width = movie_w;
        qtim_set_last_take(0);
    }
    void TearDown() override
    {
        qtim.stop_thread();
        app_path = saved_app_path;
        gl.reset();
        THREAD_shutdown();
    }

    // One frame: the clock moves on, the window is cleared to the colour,
    // then the shell's end of frame: the hook, and the swap unless it swapped.
    int frame(Colour c, double seconds)
    {
        clock.advance_seconds(seconds);
        ztim.ztim_update();
        gl->clear(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f);
        const int swapped = qtim.mov_per_frame();
        if (!swapped) OGL_sbuff();
        return swapped;
    }

    // The same with the window's left half in one colour and its right half
    // in another.
    int frame_in_halves(Colour left, Colour right, double seconds)
    {
        clock.advance_seconds(seconds);
        ztim.ztim_update();
        gl->clear(left.r / 255.0f, left.g / 255.0f, left.b / 255.0f);
        glEnable(GL_SCISSOR_TEST);
        glScissor(win_w / 2, 0, win_w / 2, win_h);
        gl->clear(right.r / 255.0f, right.g / 255.0f, right.b / 255.0f);
        glDisable(GL_SCISSOR_TEST);
        const int swapped = qtim.mov_per_frame();
        if (!swapped) OGL_sbuff();
        return swapped;
    }

    // Frames a hair over one period apart until the recorder has stopped by itself
    // (state 2, or a toggle waiting for records to come back).
    void frames_until_idle()
    {
        for (int i = 0; i < 400 && qtim.state != qtim_idle; ++i) {
            frame({90, 90, 90}, 0.0501);
            if (i > 20) usleep(2000);  // a loaded machine: let the compressor catch up
        }
        ASSERT_EQ(qtim_idle, qtim.state);
    }

    std::string take(int n) const
    {
        char buf[64];
        return dir / qtim_take_name(n, buf);
    }

    sky_test::TempDir dir;
    sky_test::AlertRecorder alerts;
    sky_test::FakeClock clock{1000000};
    std::unique_ptr<gl_test::Context> gl;
    std::string saved_app_path;
};

// The same through each read-back path: directly, and through the
// pixel-pack buffer, whose frames reach their records one frame late.
class QtimRecordReadBack : public QtimRecord, public ::testing::WithParamInterface<int> {
protected:
    int use_pack_buffer() const override { return GetParam(); }
};

INSTANTIATE_TEST_SUITE_P(Path, QtimRecordReadBack, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& i) { return i.param ? "PackBuffer" : "Direct"; });

TEST_P(QtimRecordReadBack, MovieReadsBackWithItsSizeDurationsAndColours)
{
    const Colour red{220, 40, 30}, green{30, 200, 60}, blue{40, 50, 210};
    qtim.mov_toggle(qtim_recording);
    ASSERT_EQ(qtim_recording, qtim.state);
    EXPECT_EQ(0, frame({0, 0, 0}, 0)) << "the start frame is the shell's to swap";
    EXPECT_EQ(1, frame(red, 0.0501));    // one period at 20 per second: 0.05 s
    EXPECT_EQ(1, frame(green, 0.5));     // a long gap: 0.5 s
    qtim.frames_per_second = 10000;
    EXPECT_EQ(1, frame(blue, 0.00015));  // one period at 10000 per second: 0.0001 s
    qtim.stop_thread();
    EXPECT_EQ(0u, alerts.count()) << alerts.text();

    const qtim_probe::Movie m = qtim_probe::probe(dir, take(1));
    EXPECT_EQ(1, m.streams);
    EXPECT_EQ("mjpeg", m.codec);
    EXPECT_EQ(movie_w, m.width);
    EXPECT_EQ(movie_h, m.height);
    EXPECT_EQ("1/600", m.time_base);
    EXPECT_EQ(3, m.frames);
    EXPECT_EQ((std::vector<int>{30, 60, 1}), m.durations);

    const auto frames = qtim_probe::decode(dir, take(1), movie_w, movie_h);
    ASSERT_EQ(3u, frames.size());
    const Colour want[3] = {red, green, blue};
    for (int i = 0; i < 3; ++i)
        for (const auto& xy : {std::pair<int, int>{movie_w / 2, movie_h / 2}, {5, 5}, {movie_w - 6, movie_h - 6}}) {
            const unsigned char* p = frames[size_t(i)].at(xy.first, xy.second);
            EXPECT_TRUE(qtim_probe::near_rgb(p, want[i].r, want[i].g, want[i].b, 12))
                << "frame " << i << " at " << xy.first << "," << xy.second << ": " << int(p[0]) << " " << int(p[1])
                << " " << int(p[2]);
        }
}

// The picture is not mirrored: the top of the window is the top of the
// movie, and the recording line drawn for the user stays out of the movie.
TEST_P(QtimRecordReadBack, MovieKeepsTheWindowsTopUpAndLeavesTheRecordingLineOut)
{
    qtim.mov_toggle(qtim_recording);
    frame({0, 0, 0}, 0);
    clock.advance_seconds(0.06);
    ztim.ztim_update();
    gl->clear(0, 0, 1);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, win_h / 2, win_w, win_h / 2);
    gl->clear(1, 1, 0);  // the upper half yellow
    glDisable(GL_SCISSOR_TEST);
    ASSERT_EQ(1, qtim.mov_per_frame());
    qtim.stop_thread();

    const auto frames = qtim_probe::decode(dir, take(1), movie_w, movie_h);
    ASSERT_EQ(1u, frames.size());
    const qtim_probe::Frame& f = frames[0];
    EXPECT_TRUE(qtim_probe::near_rgb(f.at(movie_w / 2, movie_h - 10), 255, 255, 0, 12)) << "top is yellow";
    EXPECT_TRUE(qtim_probe::near_rgb(f.at(movie_w / 2, 10), 0, 0, 255, 12)) << "bottom is blue";
    EXPECT_TRUE(qtim_probe::near_rgb(f.at(8, 6), 0, 0, 255, 12)) << "no recording line at the bottom left";
}

TEST_F(QtimRecord, TakesSkipExistingFilesAndASecondRecordingTakesTheNext)
{
    sky_test::write_file(take(1), "somebody's movie");
    ASSERT_EQ(0, symlink((dir / "elsewhere.mov").c_str(), take(3).c_str()));  // a dangling link

    for (int recording = 0; recording < 2; ++recording) {
        qtim.mov_toggle(qtim_recording);
        ASSERT_EQ(qtim_recording, qtim.state);
        frame({0, 0, 0}, 0);
        for (int i = 0; i < 4; ++i) frame({200, 100, 0}, 0.0501);
        qtim.state = qtim_stop_requested;
        frames_until_idle();
    }
    EXPECT_EQ(0u, alerts.count()) << alerts.text();
    EXPECT_EQ("somebody's movie", sky_test::read_file(take(1)));
    EXPECT_FALSE(sky_test::path_exists(dir / "elsewhere.mov")) << "the link was not followed";
    EXPECT_GE(qtim_probe::probe(dir, take(2)).frames, 4);
    EXPECT_GE(qtim_probe::probe(dir, take(4)).frames, 4);
    EXPECT_EQ(4, qtim_last_take());
}

// Stopping at once after a burst: every record sent (those still in the
// queue, the one in the pack buffer) reaches the file, which is complete.
TEST_P(QtimRecordReadBack, StopWithFramesInFlightLosesNone)
{
    qtim.mov_toggle(qtim_recording);
    frame({0, 0, 0}, 0);
    for (int i = 0; i < 12; ++i) frame({10, 20 * i, 200}, 0.0501);
    qtim.stop_thread();
    EXPECT_EQ(0u, alerts.count()) << alerts.text();
    const qtim_probe::Movie m = qtim_probe::probe(dir, take(1));
    EXPECT_GE(qtim.returned_count, 3);
    EXPECT_EQ(qtim.returned_count, m.frames);
    EXPECT_EQ(size_t(m.frames), m.durations.size());
    // A frame that finds no free record (the compressor still busy, as on a
    // loaded machine) is not captured and the next sample covers its time:
    // every duration is whole frame periods, and together at most the burst.
    int total = 0;
    for (int d : m.durations) {
        EXPECT_TRUE(d > 0 && d % 30 == 0) << d;
        total += d;
    }
    EXPECT_LE(total, 13 * 30);
}

// Several takes in one run, as a user records one after another: with and
// without the pack buffer, every frame due and at 20 a second, stopped
// either way, while the test keeps the processors busy. Each take's every
// frame shows what was drawn during it (a left and a right colour of its
// own): no take comes out blank, whatever the take before it left behind.
TEST_F(QtimRecord, TakeAfterTakeEachShowsWhatWasDrawn)
{
    const struct {
        int pack_buffer;
        float fps;
        double step;       // clock seconds per frame
        bool stop_thread;  // else a requested stop
        Colour left, right;
    } takes[] = {
        {1, 1000, 0.0501, true, {220, 40, 30}, {30, 60, 200}},
        {1, 20, 0.03, false, {30, 200, 60}, {200, 200, 40}},
        {0, 1000, 0.0501, false, {200, 60, 200}, {40, 40, 40}},
        {0, 20, 0.03, true, {60, 200, 200}, {160, 90, 20}},
    };
    BusyProcessors busy;
    int take_no = 0;
    for (const auto& t : takes) {
        ++take_no;
        SCOPED_TRACE("take " + std::to_string(take_no));
        glExt.pbo_avail = t.pack_buffer;
        qtim.frames_per_second = t.fps;
        qtim.mov_toggle(qtim_recording);
        ASSERT_EQ(qtim_recording, qtim.state);
        frame_in_halves(t.left, t.right, 0);
        for (int i = 0; i < 6; ++i) frame_in_halves(t.left, t.right, t.step);
        // The compressor gets time to hand its records back, so the frame
        // the take ends on is captured, as a user's last frame usually is.
        usleep(100000);
        frame_in_halves(t.left, t.right, t.step);
        if (t.stop_thread) {
            qtim.stop_thread();
        } else {
            qtim.state = qtim_stop_requested;
            for (int i = 0; i < 400 && qtim.state != qtim_idle; ++i) {
                frame_in_halves(t.left, t.right, t.step);
                if (i > 20) usleep(2000);
            }
            ASSERT_EQ(qtim_idle, qtim.state);
        }
    }
    EXPECT_EQ(0u, alerts.count()) << alerts.text();
    take_no = 0;
    for (const auto& t : takes) {
        ++take_no;
        SCOPED_TRACE("take " + std::to_string(take_no));
        const auto frames = qtim_probe::decode(dir, take(take_no), movie_w, movie_h);
        ASSERT_GE(frames.size(), 1u);
        for (size_t i = 0; i < frames.size(); ++i) {
            const unsigned char* l = frames[i].at(movie_w / 4, movie_h / 2);
            const unsigned char* r = frames[i].at(3 * movie_w / 4, movie_h / 2);
            EXPECT_TRUE(qtim_probe::near_rgb(l, t.left.r, t.left.g, t.left.b, 12))
                << "frame " << i << " left: " << int(l[0]) << " " << int(l[1]) << " " << int(l[2]);
            EXPECT_TRUE(qtim_probe::near_rgb(r, t.right.r, t.right.g, t.right.b, 12))
                << "frame " << i << " right: " << int(r[0]) << " " << int(r[1]) << " " << int(r[2]);
        }
    }
}

// A stop before the first frame leaves no file: a movie without its video
// track is no movie. The next recording is a whole movie again.
TEST_F(QtimRecord, StopBeforeAnyFrameLeavesNoFile)
{
    sky_test::LogCapture log;
    qtim.mov_toggle(qtim_recording);
    ASSERT_EQ(qtim_recording, qtim.state);
    qtim.stop_thread();
    EXPECT_EQ(qtim_idle, qtim.state);
    EXPECT_EQ(0u, alerts.count()) << alerts.text();
    EXPECT_FALSE(sky_test::path_exists(take(1)));
    EXPECT_NE(std::string::npos, log.text().find("Movie recording stopped before any frame")) << log.text();

    qtim.mov_toggle(qtim_recording);
    frame({0, 0, 0}, 0);
    frame({200, 100, 0}, 0.0501);
    qtim.stop_thread();
    const qtim_probe::Movie m = qtim_probe::probe(dir, take(2));
    EXPECT_EQ(1, m.streams);
    EXPECT_EQ(1, m.frames);
}

// A movie wider than the window is the window scaled up: every quarter of
// the window fills the same quarter of the movie, edges included.
TEST_P(QtimRecordReadBack, MovieWiderThanTheWindowScalesTheWholeWindow)
{
    qtim.movie_width = 2 * win_w;
    qtim.mov_toggle(qtim_recording);
    frame({0, 0, 0}, 0);
    clock.advance_seconds(0.06);
    ztim.ztim_update();
    const Colour quarters[4] = {{220, 40, 30}, {30, 200, 60}, {40, 50, 210}, {230, 220, 40}};  // bl, br, tl, tr
    for (int q = 0; q < 4; ++q) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(q % 2 * win_w / 2, q / 2 * win_h / 2, win_w / 2, win_h / 2);
        gl->clear(quarters[q].r / 255.0f, quarters[q].g / 255.0f, quarters[q].b / 255.0f);
        glDisable(GL_SCISSOR_TEST);
    }
    ASSERT_EQ(1, qtim.mov_per_frame());
    qtim.stop_thread();
    EXPECT_EQ(0u, alerts.count()) << alerts.text();

    const int mw = 2 * win_w, mh = 2 * win_h;
    const qtim_probe::Movie m = qtim_probe::probe(dir, take(1));
    EXPECT_EQ(mw, m.width);
    EXPECT_EQ(mh, m.height);
    const auto frames = qtim_probe::decode(dir, take(1), mw, mh);
    ASSERT_EQ(1u, frames.size());
    for (int q = 0; q < 4; ++q) {
        const int x0 = q % 2 * mw / 2, y0 = q / 2 * mh / 2;  // the quarter's bottom left, rows bottom first
        for (const auto& xy : {std::pair<int, int>{x0 + mw / 4, y0 + mh / 4}, {x0 + 6, y0 + 6},
                               {x0 + mw / 2 - 7, y0 + mh / 2 - 7}}) {
            const unsigned char* p = frames[0].at(xy.first, xy.second);
            EXPECT_TRUE(qtim_probe::near_rgb(p, quarters[q].r, quarters[q].g, quarters[q].b, 12))
                << "quarter " << q << " at " << xy.first << "," << xy.second << ": " << int(p[0]) << " "
                << int(p[1]) << " " << int(p[2]);
        }
    }
}

// A recording started in state 2 writes no movie: its frames reach the
// compressor, are copied and come back without a sample, and the requested
// stop completes by itself.
TEST_F(QtimRecord, FramesWithoutAMovieComeBackWithoutSamples)
{
    qtim.mov_toggle(qtim_stop_requested);
    ASSERT_EQ(qtim_stop_requested, qtim.state);
    frame({0, 0, 0}, 0);
    frames_until_idle();
    EXPECT_GE(qtim.returned_count, 3);
    EXPECT_FALSE(sky_test::path_exists(take(1)));
    EXPECT_EQ(0, qtim_last_take());
    EXPECT_EQ(0u, alerts.count()) << alerts.text();
}

// The settings window stops a running recording as soon as it may; a width
// typed meanwhile waits for the next recording.
TEST_F(QtimRecord, SettingsWindowStopsTheRecordingAndTheSizeHoldsUntilThen)
{
    qtim.mov_toggle(qtim_recording);
    frame({0, 0, 0}, 0);
    qtim.movie_width = 64;
    for (int i = 0; i < 400 && qtim.returned_count < 3; ++i) {
        frame({0, 120, 0}, 0.0501);
        if (i > 20) usleep(2000);
    }
    ASSERT_GE(qtim.returned_count, 3);
    qtim.qtim_wind();
    EXPECT_EQ(qtim_idle, qtim.state);
    EXPECT_EQ(0u, alerts.count()) << alerts.text();
    const qtim_probe::Movie m = qtim_probe::probe(dir, take(1));
    EXPECT_EQ(movie_w, m.width);
    EXPECT_EQ(movie_h, m.height);
    EXPECT_EQ(qtim.returned_count, m.frames);
}

TEST_F(QtimRecord, HookAnswersAndEarlyToggleKeepsRecording)
{
    EXPECT_EQ(0, frame({0, 0, 0}, 0.1)) << "idle: the shell swaps";
    qtim.mov_toggle(qtim_recording);
    EXPECT_EQ(0, frame({0, 0, 0}, 0));
    EXPECT_EQ(1, frame({0, 0, 0}, 0.06));
    EXPECT_EQ(1, frame({0, 0, 0}, 0.01)) << "no frame due: the recorder still swaps";
    qtim.mov_toggle(qtim_idle);  // fewer than 3 records back
    EXPECT_EQ(qtim_recording, qtim.state);
    qtim.stop_thread();
    EXPECT_EQ(qtim_idle, qtim.state);
    EXPECT_EQ(0, frame({0, 0, 0}, 0.1));

    qtim.enabled = 0;
    qtim.mov_toggle(qtim_recording);
    qtim.enabled = 1;
    EXPECT_EQ(qtim_idle, qtim.state) << "a disabled recorder does not start";
}

TEST_F(QtimRecord, WindowOver2048IsRefusedWithAWarning)
{
    for (const auto& size : {std::pair<int, int>{2049, 600}, {800, 2100}}) {
        alerts.clear();
        mnw.window_w = size.first;
        mnw.window_h = size.second;
        qtim.mov_toggle(qtim_recording);
        EXPECT_EQ(qtim_idle, qtim.state);
        ASSERT_EQ(1u, alerts.count());
        EXPECT_EQ(t_alert, alerts.alerts()[0].type);
        EXPECT_EQ("Oops!", alerts.alerts()[0].lines[0]);
        EXPECT_EQ("You can NOT record movies in Skyrova at any Skyrova resolution higher that 2048 x 2048!",
                  alerts.alerts()[0].lines[1]);
    }
    mnw.window_w = win_w;
    mnw.window_h = win_h;
    EXPECT_FALSE(sky_test::path_exists(take(1)));
}

#if !SKY_HAVE_MOVIE
TEST(QtimDisabled, WithoutTheLibrariesTheRecorderStaysIdle)
{
    EXPECT_EQ(0, qtim.enabled);
    qtim.mov_toggle(qtim_recording);
    EXPECT_EQ(qtim_idle, qtim.state);
    EXPECT_EQ(0, qtim.mov_per_frame());
}
#endif

}  // namespace
