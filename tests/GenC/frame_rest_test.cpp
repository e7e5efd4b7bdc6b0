// Resting frames that repeat the last ones are not rasterised: real frames
// of a small application on a real GL context, each picture compared with
// the one the same frame draws in full.
#include "shell_fixture.h"

#include <vector>

#include "OGL_record.h"

using shell_test::ShownWindowFixture;

namespace {

// What the application draws; the clear colour it leaves at the end is the
// background of the next frame (state one frame hands to the next).
struct scene {
    float grey = 0.5f;       // the first square's grey
    float x = 100;           // the first square's left edge, px
    float next_clear = 0.1f; // the red of the clear colour the frame leaves
    GLuint texture = 0;      // 1x1, drawn on the second square
};
scene g_scene;

void draw(const scene& s)
{
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glColor4f(s.grey, s.grey, s.grey, 1);
    glBegin(GL_QUADS);
    glVertex2f(s.x, 100);
    glVertex2f(s.x + 60, 100);
    glVertex2f(s.x + 60, 160);
    glVertex2f(s.x, 160);
    glEnd();
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, s.texture);
    glColor4f(1, 1, 1, 1);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(300, 100);
    glTexCoord2f(1, 0);
    glVertex2f(360, 100);
    glTexCoord2f(1, 1);
    glVertex2f(360, 160);
    glTexCoord2f(0, 1);
    glVertex2f(300, 160);
    glEnd();
    glDisable(GL_TEXTURE_2D);
    glClearColor(s.next_clear, 0, 0, 1);
}

void app_step() { draw(g_scene); }

// The picture a frame of `s` draws after a frame that left `clear` as the
// clear colour: drawn here in full and read back. What this reading sends
// to GL is taken out of the next frame's signature.
std::vector<gl_test::Pixel> picture(const scene& s, float clear, gl_test::Context& gl)
{
    glClearColor(clear, 0, 0, 1);
    draw(s);
    std::vector<gl_test::Pixel> out = gl.area(0, 0, 400, 200);
    OGL_record_take();
    return out;
}

bool same(const std::vector<gl_test::Pixel>& a, const std::vector<gl_test::Pixel>& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].r != b[i].r || a[i].g != b[i].g || a[i].b != b[i].b) return false;
    return true;
}

GLuint make_texel()
{
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    const unsigned char green[4] = {0, 255, 0, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, green);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return t;
}

struct RestFixture : ShownWindowFixture {
    void SetUp() override
    {
        ShownWindowFixture::SetUp();
        g_scene = scene();
        g_scene.texture = make_texel();
        MACIBM_set_app_update(app_step);
    }
    void TearDown() override
    {
        glDeleteTextures(1, &g_scene.texture);
        ShownWindowFixture::TearDown();
    }
    // One resting frame: a whole period has passed, so the pump waits for
    // nothing.
    static MACIBM_frame_counts rest_frame()
    {
        clock.advance_us(uint64_t(MACIBM_rest_ms) * 1000);
        MACIBM_event_proc();
        return MACIBM_frame_kind_counts();
    }
};

}  // namespace

// Whenever a frame is not rasterised, the picture it would have drawn is
// the one on the screen; when it would have drawn another, the next frame
// comes at once and is drawn. Changes of every kind, among them state one
// frame leaves to the next and a texture written on a worker's context.
TEST_F(RestFixture, AnUndrawnFrameIsOneWhosePictureIsOnTheScreenOrTheNextIsDrawnAtOnce)
{
    struct event {
        int frame;
        const char* what;
        void (*act)();
        bool drawn = false;  // the frame it happens in must be drawn
    };
    const event events[] = {
        {8, "grey", [] { g_scene.grey = 0.75f; }},
        {15, "moved", [] { g_scene.x = 130; }},
        {22, "clear colour left for the next frame", [] { g_scene.next_clear = 0.3f; }},
        // ... and again in the frame drawn at once after that: the frame
        // after it sends the same calls, from another clear colour.
        {23, "clear colour changed again", [] { g_scene.next_clear = 0.5f; }},
        {30, "texture written on a worker", [] {
             const unsigned char red[4] = {255, 0, 0, 255};
             gl_test::upload_texel_from_worker(g_scene.texture, red);
         }},
        {38, "the drawing of the next frame is asked for", [] { MACIBM_draw_next_frame(); }, true},
        {44, "the window was exposed", [] { PLAT_inject_exposed(); }, true},
    };
    frame();
    clock.advance_seconds(MACIBM_quiet_seconds + 0.1);
    frame();
    OGL_record_take();

    float clear = g_scene.next_clear;  // the clear colour the previous frame left
    std::vector<gl_test::Pixel> screen;
    MACIBM_frame_counts before = MACIBM_frame_kind_counts();
    bool redraw_owed = false;
    const event* next = events;
    const event* end = events + sizeof events / sizeof events[0];
    for (int f = 0; f < 50; ++f) {
        bool must_draw = false;
        if (next != end && next->frame == f) {
            next->act();
            must_draw = (next++)->drawn;
        }
        const float start_clear = clear;
        const scene s = g_scene;
        const MACIBM_frame_counts after = rest_frame();
        clear = s.next_clear;
        const std::vector<gl_test::Pixel> drawn = picture(s, start_clear, *gl_);
        const bool was_drawn = after.drawn > before.drawn;
        if (redraw_owed || must_draw) {
            EXPECT_TRUE(was_drawn) << "frame " << f;
        }
        redraw_owed = false;
        if (was_drawn) {
            screen = drawn;
        } else if (after.mispredicted > before.mispredicted) {
            EXPECT_EQ(MACIBM_pump_wait_ms(), 0) << "frame " << f << ": the next frame comes at once";
            redraw_owed = true;
        } else {
            ASSERT_EQ(after.predicted, before.predicted + 1) << "frame " << f;
            EXPECT_TRUE(same(drawn, screen)) << "frame " << f << " was not drawn, yet its picture is not on screen";
        }
        before = after;
    }
    const MACIBM_frame_counts all = MACIBM_frame_kind_counts();
    EXPECT_GE(all.predicted, 25u) << "most resting frames are not rasterised";
    EXPECT_GE(all.mispredicted, 4u) << "every change of the picture is caught";
}

// A frame that reads the framebuffer while it is not rasterised (a reader
// that did not ask for a drawn frame) does not count as showing the screen:
// the next frame is drawn at once.
TEST_F(RestFixture, AReadOfAnUndrawnFrameMakesTheNextOneDrawn)
{
    frame();
    clock.advance_seconds(MACIBM_quiet_seconds + 0.1);
    MACIBM_frame_counts c;
    for (int i = 0; i < 5; ++i) c = rest_frame();
    ASSERT_GT(c.predicted, 0u);
    static bool read_now;
    read_now = true;
    MACIBM_set_app_update([] {
        app_step();
        if (read_now) gl_->at(10, 10);
        read_now = false;
    });
    const MACIBM_frame_counts after_read = rest_frame();
    EXPECT_EQ(after_read.mispredicted, c.mispredicted + 1);
    EXPECT_EQ(MACIBM_pump_wait_ms(), 0);
    EXPECT_EQ(rest_frame().drawn, after_read.drawn + 1);
}

// Frames of a hidden window are neither rasterised nor swapped; the first
// frame after the window shows again is drawn.
TEST_F(RestFixture, AHiddenWindowsFramesAreUnseenAndItsFirstShownFrameIsDrawn)
{
    frame();
    PLAT_window_show(gl_->window(), 0);
    const MACIBM_frame_counts hidden = rest_frame();
    EXPECT_EQ(rest_frame().unseen, hidden.unseen + 1);
    EXPECT_FALSE(MACIBM_frame_drawn());
    PLAT_window_show(gl_->window(), 1);
    const MACIBM_frame_counts shown = rest_frame();
    EXPECT_EQ(shown.drawn, hidden.drawn + 1);
    EXPECT_TRUE(MACIBM_frame_drawn());
}
