// Rendering into a texture, on a real context: through a framebuffer object
// the window stays untouched and the texture holds the drawing; through the
// back buffer the lower-left corner is copied; the window record is
// described and restored; a depth texture takes depth only; an incomplete
// framebuffer is the fatal alert.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <map>
#include <string>
#include <vector>

#include "OGL_framebuffer.h"
#include "OGL_record.h"
#include "gl_real_driver.h"
#include "gl_test_context.h"
#include "oglp.h"
#include "test_support.h"

using gl_test::near;
using gl_test::Pixel;

namespace {

const int W = 100, H = 70;
const int ref = 520;                  // a manual texture ref
const int rgba_flags = 0x2 | 0x30;    // RGBA, clamped

// Fills the scratch image blue: a texture made from it afterwards shows it.
void blue_scratch(int w, int h)
{
    for (int i = 0; i < w * h; ++i) {
        unsigned char* p = scratch_array + size_t(i) * 4;
        p[0] = p[1] = 0;
        p[2] = p[3] = 255;
    }
}

// The texture's texels, rows bottom first.
std::vector<Pixel> texels(int tex, int w, int h)
{
    std::vector<unsigned char> raw(size_t(w) * size_t(h) * 4);
    glBindTexture(GL_TEXTURE_2D, GLuint(tex));
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    std::vector<Pixel> out(size_t(w) * size_t(h));
    for (size_t i = 0; i < out.size(); ++i) out[i] = {raw[i * 4], raw[i * 4 + 1], raw[i * 4 + 2], raw[i * 4 + 3]};
    return out;
}

int texture_side(int tex, GLenum which)
{
    GLint v = 0;
    glBindTexture(GL_TEXTURE_2D, GLuint(tex));
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, which, &v);
    return v;
}

// Clears the render target red and fills (8, 8)-(24, 24) green through
// the 2-D viewport set-up, which reads the window record.
void draw_scene()
{
    OGL_viewport(2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1.0f, 0);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    OGL_fillrect(56, 1, 8, 8, 16, 16);  // green
}

// Checks a w x h image: green inside (8, 8)-(24, 24), red elsewhere.
void expect_scene(const std::vector<Pixel>& img, int w, int h)
{
    int wrong = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool inside = x >= 8 && x < 24 && y >= 8 && y < 24;
            const Pixel& p = img[size_t(y) * size_t(w) + size_t(x)];
            if (!(inside ? near(p, 0, 255, 0) : near(p, 255, 0, 0))) ++wrong;
        }
    EXPECT_EQ(wrong, 0);
}

int non_blue(const gl_test::Context& gl)
{
    int n = 0;
    for (const Pixel& p : gl.area(0, 0, W, H)) n += near(p, 0, 0, 255) ? 0 : 1;
    return n;
}

struct MnwSnapshot {
    float l, b, r, t, mx, my;
    int w, h;
    static MnwSnapshot now()
    {
        return {mnw.ortho_l, mnw.ortho_b, mnw.ortho_r, mnw.ortho_t, mnw.margin_x, mnw.margin_y, mnw.window_w,
                mnw.window_h};
    }
    bool operator==(const MnwSnapshot& o) const
    {
        return l == o.l && b == o.b && r == o.r && t == o.t && mx == o.mx && my == o.my && w == o.w && h == o.h;
    }
};

GLenum APIENTRY unsupported_status(GLenum) { return GL_FRAMEBUFFER_UNSUPPORTED_EXT; }

}  // namespace

TEST(OGL_framebuffer, ObjectPathDrawsIntoTheTextureAndLeavesTheWindow)
{
    GL_TEST_CONTEXT(gl, W, H);
    gl_real::Restore restore;
    gl_real::detect();
    ASSERT_EQ(glExt.framebuf_avail, 1);
    mnw.margin_x = 12;
    mnw.margin_y = 5;
    gl.clear(0, 0, 1);
    const MnwSnapshot before = MnwSnapshot::now();
    const float flushes = g_fbo_flushes.value;
    EXPECT_STREQ(g_fbo_flushes.name, "fbo/flush_per_frame");
    EXPECT_EQ(g_fbo_flushes.kind, stat_per_frame);

    OGL_framebuffer fb(ref, fbo_offscreen_1, rgba_flags, 64, 64);
    fb.begin_render(1);
    EXPECT_EQ(mnw.window_w, 64);
    EXPECT_EQ(mnw.window_h, 64);
    EXPECT_EQ(mnw.ortho_r, 64.0f);
    EXPECT_EQ(mnw.ortho_t, 64.0f);
    EXPECT_EQ(mnw.margin_x, 0.0f);
    EXPECT_EQ(mnw.margin_y, 5.0f) << "the vertical layout offset stays";
    draw_scene();
    fb.end_render();
    OGL_viewport(2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1.0f, 0);

    EXPECT_TRUE(MnwSnapshot::now() == before);
    EXPECT_EQ(g_fbo_flushes.value, flushes + 1);
    EXPECT_EQ(non_blue(gl), 0) << "the window is untouched";
    EXPECT_EQ(texture_side(ref, GL_TEXTURE_WIDTH), 64);
    expect_scene(texels(ref, 64, 64), 64, 64);
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
    EXPECT_EQ(bound, 0);

    // Again at the same size: the texture and attachments are in place, so
    // the texture is not made again from the (now blue) scratch image.
    blue_scratch(64, 64);
    fb.begin_render(1);
    fb.end_render();
    expect_scene(texels(ref, 64, 64), 64, 64);
    // A new size makes the texture again and re-attaches.
    fb.set_render_size(32, 32);
    fb.begin_render(1);
    EXPECT_TRUE(near(texels(ref, 32, 32)[0], 0, 0, 255)) << "made from the scratch image";
    draw_scene();
    fb.end_render();
    EXPECT_EQ(texture_side(ref, GL_TEXTURE_WIDTH), 32);
    expect_scene(texels(ref, 32, 32), 32, 32);
    EXPECT_EQ(g_fbo_flushes.value, flushes + 3);
}

TEST(OGL_framebuffer, CopyPathTakesTheLowerLeftCornerOfTheBackBuffer)
{
    struct Case {
        const char* name;
        std::map<std::string, PLAT_gl_proc> driver;  // replaced entry points
        int use_fbo;
    };
    const std::vector<Case> rows = {
        {"asked for no object", {}, 0},
        {"a driver without framebuffer objects", {{"glBindFramebufferEXT", nullptr}}, 1},
    };
    for (const Case& c : rows) {
        SCOPED_TRACE(c.name);
        GL_TEST_CONTEXT(gl, W, H);
        gl_real::Restore restore;
        gl_real::detect(c.driver);
            const MnwSnapshot before = MnwSnapshot::now();
        // 128 x 128 does not fit a 100 x 70 window: both sides halve once.
        OGL_framebuffer fb(ref, fbo_offscreen_2, rgba_flags, 128, 128);
        fb.begin_render(c.use_fbo);
        EXPECT_EQ(fb.cur_dx, 64);
        EXPECT_EQ(fb.cur_dy, 64);
        EXPECT_EQ(mnw.window_w, 64);
        draw_scene();
        fb.end_render();
        EXPECT_TRUE(MnwSnapshot::now() == before);
        EXPECT_EQ(texture_side(ref, GL_TEXTURE_WIDTH), 64);
        expect_scene(texels(ref, 64, 64), 64, 64);
        // The back buffer itself holds the drawing in its corner.
        EXPECT_TRUE(near(gl.at(10, 10), 0, 255, 0));
    }
}

TEST(OGL_framebuffer, DepthTextureTakesDepthOnly)
{
    GL_TEST_CONTEXT(gl, W, H);
    gl_real::Restore restore;
    gl_real::detect();
    ASSERT_EQ(glExt.framebuf_avail, 1);
    OGL_framebuffer fb(ref, fbo_offscreen_3, 0x6 | 0x30, 32, 32);
    fb.begin_render(1);
    GLint draw_buffer = -1;
    glGetIntegerv(GL_DRAW_BUFFER, &draw_buffer);
    EXPECT_EQ(draw_buffer, GL_NONE);
    GLint colour_type = -1;
    glExt.glGetFramebufferAttachmentParameterivEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT,
                                                  GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE_EXT, &colour_type);
    EXPECT_EQ(colour_type, GL_NONE);
    OGL_viewport(2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1.0f, 0);
    OGL_setstate(fog_fals, 0, lit_fals, al_none, deR_true, deW_true);  // writes on before the clear
    glClearDepth(1.0);
    glClear(GL_DEPTH_BUFFER_BIT);
    glBegin(GL_QUADS);  // z 0 in the 2-D projection: depth 0.5
    glVertex3f(0, 0, 0);
    glVertex3f(0, 16, 0);
    glVertex3f(16, 16, 0);
    glVertex3f(16, 0, 0);
    glEnd();
    OGL_setstate(fog_fals, 0, lit_fals, al_none, deR_fals, deW_fals);
    fb.end_render();
    // The window's own draw buffer comes back with the window framebuffer.
    glDrawBuffer(GL_BACK);
    glReadBuffer(GL_BACK);
    std::vector<float> depth(32 * 32);
    glBindTexture(GL_TEXTURE_2D, ref);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    EXPECT_NEAR(depth[5 * 32 + 5], 0.5f, 0.01f);
    EXPECT_NEAR(depth[20 * 32 + 20], 1.0f, 0.01f);
}

TEST(OGL_framebuffer, IncompleteFramebufferIsTheFatalAlert)
{
    GL_TEST_CONTEXT(gl, W, H);
    gl_real::Restore restore;
    gl_real::detect({{"glCheckFramebufferStatusEXT", gl_real::as_proc(unsupported_status)}});
    ASSERT_EQ(glExt.framebuf_avail, 1);
    sky_test::AlertRecorder alerts;
    OGL_framebuffer fb(ref, fbo_offscreen_4, rgba_flags, 32, 32);
    EXPECT_THROW(fb.begin_render(1), sky_test::FatalAlert);
    ASSERT_EQ(alerts.count(), 1u);
    const sky_test::RecordedAlert& a = alerts.alerts()[0];
    EXPECT_EQ(a.type, 2);
    EXPECT_EQ(a.lines[0], "ERROR: incomplete framebuffer.");
    EXPECT_EQ(a.lines[1], std::to_string(GL_FRAMEBUFFER_UNSUPPORTED_EXT) + ".000000");
    EXPECT_EQ(a.lines[2], "");
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
    EXPECT_EQ(bound, 0) << "the window framebuffer is bound again for the alert";
}

TEST(OGL_framebuffer, MipmappedTextureGetsLevelsOfTheDrawing)
{
    GL_TEST_CONTEXT(gl, W, H);
    gl_real::Restore restore;
    gl_real::detect();
    OGL_framebuffer fb(ref, fbo_offscreen_1, rgba_flags | 0x8, 64, 64);
    fb.begin_render(1);
    draw_scene();
    fb.end_render();
    // Level 1 halves the drawing: green over (4, 4)-(12, 12).
    std::vector<unsigned char> level(32 * 32 * 4);
    glBindTexture(GL_TEXTURE_2D, ref);
    glGetTexImage(GL_TEXTURE_2D, 1, GL_RGBA, GL_UNSIGNED_BYTE, level.data());
    const unsigned char* inside = &level[(6 * 32 + 6) * 4];
    const unsigned char* outside = &level[(20 * 32 + 20) * 4];
    EXPECT_TRUE(near({inside[0], inside[1], inside[2], 255}, 0, 255, 0, 2));
    EXPECT_TRUE(near({outside[0], outside[1], outside[2], 255}, 255, 0, 0, 2));
}

// A frame that is not being rasterised still renders its textures, on both
// paths: later frames may show them without rendering them again.
TEST(OGL_framebuffer, TexturesAreRenderedInAFrameThatIsNotRasterised)
{
    GL_TEST_CONTEXT(gl, W, H);
    gl_real::Restore restore;
    gl_real::detect();
    for (int use : {1, 0}) {
        gl.clear(0, 0, 1);
        OGL_framebuffer fb(ref, fbo_offscreen_1, rgba_flags, 64, 64);
        ASSERT_TRUE(OGL_record_set_discard(true));
        fb.begin_render(use);
        EXPECT_FALSE(OGL_record_discarding()) << use;
        draw_scene();
        fb.end_render();
        EXPECT_TRUE(OGL_record_discarding()) << use << ": the frame goes on undrawn";
        OGL_record_set_discard(false);
        OGL_viewport(2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1.0f, 0);
        expect_scene(texels(ref, 64, 64), 64, 64);
    }
}
