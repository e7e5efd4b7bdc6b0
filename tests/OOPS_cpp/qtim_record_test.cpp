// Movie recording on a real GL context (SDL offscreen on Mesa): frames drawn
// in known colours at known clock times (the fake clock), recorded through
// the recorder's hook and its compressor thread, then read back by ffprobe
// and ffmpeg: stream facts, per-frame durations, decoded colours; take
// numbering, a second recording in the same run, frames that reach the
// compressor without a movie, stopping with frames in flight, the hook's
// answers, and the refused large window.
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>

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
