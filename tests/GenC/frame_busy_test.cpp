// Frames while the application's work moves the screen on its own (a
// transfer): real frames on a real GL context and a fake clock, with an
// application whose work runs elsewhere (like the installer's transfer on
// its own thread) and whose frame draws a progress bar, at a cost the test
// sets.
#include "shell_fixture.h"

using shell_test::ShownWindowFixture;

namespace {

// The application: busy or not, its bar moving or not, and when its last
// frame saw a key.
struct busy_app {
    bool busy = true;        // its work runs and moves the screen
    bool moving = true;      // the bar grows every frame
    float bar = 10;          // the bar's width, px
    uint64_t draw_us = 15000;  // what its drawing costs, us
    uint64_t key_in_us = 0;    // non-zero: a key comes this long into the next frame, us
    uint64_t key_pressed_us = 0;  // when that key came, clock us
    uint64_t key_seen_us = 0;  // when a frame's step first saw it, clock us
};
busy_app g_app;

struct BusyFixture : ShownWindowFixture {
    void SetUp() override
    {
        ShownWindowFixture::SetUp();
        g_app = busy_app();
        MACIBM_set_app_update(step);
    }
    static void step()
    {
        if (mnw.key_hit && g_app.key_pressed_us && !g_app.key_seen_us) g_app.key_seen_us = ztim_class::microsecs();
        if (g_app.key_in_us) {
            // It comes while this frame works or draws: the pump has run.
            g_app.key_pressed_us = MACIBM_frame_start_us() + g_app.key_in_us;
            g_app.key_in_us = 0;
            PLAT_inject_key(1, 40, 0, "", 0);
            PLAT_inject_key(0, 40, 0, "", 0);
        }
        if (g_app.busy) MACIBM_pace_busy();
        if (g_app.moving) g_app.bar += 1;
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glClear(GL_COLOR_BUFFER_BIT);
        glColor4f(0.2f, 0.8f, 0.2f, 1);
        glBegin(GL_QUADS);
        glVertex2f(10, 10);
        glVertex2f(10 + g_app.bar, 10);
        glVertex2f(10 + g_app.bar, 30);
        glVertex2f(10, 30);
        glEnd();
        clock.advance_us(g_app.draw_us);
    }
    // Frames until the clock has moved on by `seconds`; what they were.
    // (The frame loop's times count from the clock's first use.)
    static MACIBM_frame_counts run_for(double seconds)
    {
        const uint64_t end = clock.now_us() + uint64_t(seconds * 1e6);
        while (clock.now_us() < end) {
            // The pump's wait: a frame that filled its period waits for nothing.
            clock.advance_us(uint64_t(MACIBM_pump_wait_ms()) * 1000);
            MACIBM_event_proc();
        }
        return MACIBM_frame_kind_counts();
    }
};

MACIBM_frame_counts minus(const MACIBM_frame_counts& a, const MACIBM_frame_counts& b)
{
    MACIBM_frame_counts d;
    d.drawn = a.drawn - b.drawn;
    d.predicted = a.predicted - b.predicted;
    d.mispredicted = a.mispredicted - b.mispredicted;
    d.busy = a.busy - b.busy;
    d.busy_drawn = a.busy_drawn - b.busy_drawn;
    return d;
}

}  // namespace

// While busy, frames come at most 20 a second; a moving bar is drawn in
// each, a still screen in none but the first. Where drawing takes longer
// (a loaded machine), frames come three times its cost apart, at most
// 80 ms, or as soon as the drawing allows when it takes longer. Once
// the work is over and all is quiet the frames rest.
TEST_F(BusyFixture, BusyFramesComeTwentyASecondAndAreDrawnOnlyWhenTheScreenChanges)
{
    struct row {
        const char* what;
        bool busy, moving;
        uint64_t draw_us;
        int min_drawn, max_drawn;  // over 2 s
        int max_frames;            // over 2 s
        int period_ms;             // the period after them
    };
    const row rows[] = {
        {"bar moving", true, true, 15000, 38, 41, 41, MACIBM_busy_ms},
        {"still screen", true, false, 15000, 0, 2, 41, MACIBM_busy_ms},
        {"moving again", true, true, 15000, 38, 41, 44, MACIBM_busy_ms},
        {"drawing takes 25 ms: a loaded machine", true, true, 25000, 26, 31, 31, 75},
        {"drawing longer than the longest period", true, true, 90000, 21, 23, 23, MACIBM_busy_slow_ms},
        {"work over, screen still and quiet", false, false, 1000, 0, 1, 21, MACIBM_rest_ms},
    };
    frame();
    frame();
    for (const row& r : rows) {
        g_app.busy = r.busy;
        g_app.moving = r.moving;
        g_app.draw_us = r.draw_us;
        run_for(0.2);  // the change settles
        const MACIBM_frame_counts before = MACIBM_frame_kind_counts();
        const MACIBM_frame_counts d = minus(run_for(2.0), before);
        const uint64_t frames = d.drawn + d.predicted;
        EXPECT_GE(d.drawn, uint64_t(r.min_drawn)) << r.what;
        EXPECT_LE(d.drawn, uint64_t(r.max_drawn)) << r.what;
        EXPECT_LE(frames, uint64_t(r.max_frames)) << r.what;
        EXPECT_EQ(d.busy, r.busy ? frames : 0) << r.what;
        EXPECT_EQ(d.busy_drawn, r.busy ? d.drawn : 0) << r.what;
        EXPECT_NEAR(MACIBM_frame_period_ms(), r.period_ms, 1) << r.what;
    }
}

// A key pressed at any moment of a busy frame, drawn or not, is seen by a
// frame within 100 ms; the pointer moving over the screen leaves the pace
// as it is.
TEST_F(BusyFixture, InputIsAnsweredWithin100MsWhileBusy)
{
    struct row {
        const char* what;
        bool moving;
        uint64_t into_frame_us;  // when the key comes, after the frame began
    };
    const row rows[] = {
        {"as the frame begins, bar moving", true, 1},
        {"in the drawing, bar moving", true, 40000},
        {"as the frame begins, still screen", false, 1},
        {"late in the frame, still screen", false, 49000},
    };
    frame();
    for (const row& r : rows) {
        g_app.moving = r.moving;
        run_for(1.0);
        g_app.key_pressed_us = g_app.key_seen_us = 0;
        g_app.key_in_us = r.into_frame_us;
        run_for(0.2);
        ASSERT_NE(g_app.key_seen_us, 0u) << r.what;
        EXPECT_LE(g_app.key_seen_us - g_app.key_pressed_us, 100000u) << r.what;
        PLAT_inject_mouse_move(300 + int(r.into_frame_us / 1000), 200);
        run_for(0.1);
        EXPECT_EQ(MACIBM_frame_period_ms(), MACIBM_busy_ms) << r.what;
    }
}
