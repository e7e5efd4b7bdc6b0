// Flat primitives, pixel space, clipping and the frame end, drawn on a real
// GL context and read back pixel by pixel.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <vector>

#include "../OGL/gl_test_context.h"
#include "OGL_texbind.h"
#include "bk_globals.h"
#include "colr.h"
#include "oglp.h"
#include "zcam.h"
#include "zcam_matrix.h"
#include "test_support.h"

using gl_test::Pixel;
using gl_test::near;

namespace {

// Every test here opens its context at this size, and the coordinates in the tests are literals
// chosen to fit 128 x 96, so a smaller window would cut off shapes and probes.
const int W = 128, H = 96;

// Pixels of the window that are not black.
int lit_count(const gl_test::Context& gl)
{
    // The whole window is read back, so an exact count also proves that no stray pixel was drawn
    // outside the expected shape.
    int n = 0;
    for (const Pixel& p : gl.area(0, 0, W, H))
        if (p.r || p.g || p.b) ++n;
    return n;
}

// Any non-zero channel counts as lit, so this tells drawn from undrawn only after a clear to
// black; tests with another background compare colours with near instead.
bool lit(const gl_test::Context& gl, int x, int y)
{
    const Pixel p = gl.at(x, y);
    return p.r || p.g || p.b;
}

}  // namespace

TEST(oglp_2d, LineLiesOnPixelCentresAndAddsTheOrigin)
{
    GL_TEST_CONTEXT(gl, W, H);
    // From x 10 to 40 the line lights columns 10 to 39: the end point's pixel is left out, which
    // makes 30 pixels.
    OGL_line(0, 1, 10, 20, 40, 20);
    for (int x = 10; x < 40; ++x) EXPECT_TRUE(near(gl.at(x, 20), 255, 255, 255)) << x;
    EXPECT_EQ(lit_count(gl), 30);

    gl.clear(0, 0, 0);
    mnw.origin_x = 5;
    mnw.origin_y = 7;
    OGL_line(69, 1, 30, 10, 30, 30);  // red, vertical
    // The origin moves x from 30 to 35 and the y range from 10..30 to 17..37; row 37 is again left
    // out, so 20 pixels remain.
    for (int y = 17; y < 37; ++y) EXPECT_TRUE(near(gl.at(35, y), 255, 0, 0)) << y;
    EXPECT_EQ(lit_count(gl), 20);
}

TEST(oglp_2d, FilledRectangleCoversWholePixels)
{
    GL_TEST_CONTEXT(gl, W, H);
    mnw.origin_x = 2;
    OGL_fillrect(10, 1, 10, 10, 20, 15);  // colour 10 is (0, 0.8, 0)
    // With origin 2 the columns are 12 to 31 and the rows 10 to 24. The probes below take two
    // opposite corners and then pixels just outside the left, right and top edges.
    EXPECT_EQ(lit_count(gl), 20 * 15);
    EXPECT_TRUE(near(gl.at(12, 10), 0, 204, 0));
    EXPECT_TRUE(near(gl.at(31, 24), 0, 204, 0));
    EXPECT_FALSE(lit(gl, 11, 10));
    EXPECT_FALSE(lit(gl, 32, 10));
    EXPECT_FALSE(lit(gl, 12, 25));
}

TEST(oglp_2d, FrameOutlinesTheRectangle)
{
    GL_TEST_CONTEXT(gl, W, H);
    OGL_framerect(0, 1, 10, 10, 20, 15);
    for (auto xy : {std::make_pair(10, 17), std::make_pair(30, 17), std::make_pair(20, 10), std::make_pair(20, 25)})
        EXPECT_TRUE(lit(gl, xy.first, xy.second)) << xy.first << "," << xy.second;
    EXPECT_FALSE(lit(gl, 20, 17));  // inside
    EXPECT_FALSE(lit(gl, 9, 17));
    EXPECT_FALSE(lit(gl, 31, 17));
    // The outline runs through x 30 and y 25, one pixel beyond what a filled rectangle of the same
    // size covers. The count is a range, 68 to 74, because the corner pixels may or may not be
    // lit.
    EXPECT_GE(lit_count(gl), 2 * 20 + 2 * 14);
    EXPECT_LE(lit_count(gl), 2 * 21 + 2 * 16);
}

TEST(oglp_2d, GrayRectangleTakesTwoCorners)
{
    GL_TEST_CONTEXT(gl, W, H);
    gl.clear(1, 1, 1);
    OGL_grayrect(10, 10, 20, 30, 0.5f);  // colour 12 (black) at half alpha over white
    EXPECT_TRUE(near(gl.at(15, 20), 128, 128, 128, 2));
    // If 20 and 30 were a width and a height, the rectangle would reach x 30 and this pixel would
    // be gray.
    EXPECT_TRUE(near(gl.at(25, 20), 255, 255, 255));
}

TEST(oglp_2d, TexturedQuadMapsTexelsToCorners)
{
    GL_TEST_CONTEXT(gl, W, H);
    // A 4 x 4 texture whose texel (i, j) is (40 i + 20, 40 j + 20, 200).
    std::vector<unsigned char> tex;
    // Rows go in from j = 0 with i running fastest, the order in which GL reads an image, so texel
    // (0, 0) lies at s = t = 0.
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) tex.insert(tex.end(), {(unsigned char)(40 * i + 20), (unsigned char)(40 * j + 20), 200, 255});
    gl_test::make_texture(500, 4, 4, tex);

    OGL_2dquad(500, 0, 1, 20, 20, 0, 0, 20, 60, 0, 1, 60, 60, 1, 1, 60, 20, 1, 0, 1, al_blend);
    // The quad is 40 px wide for 4 texels, 10 px each: (45, 35) is 25 and 15 px in, hence texel
    // (2, 1). The probes stay near texel middles, away from the edges between them.
    const struct { int x, y, i, j; } probes[] = {{25, 25, 0, 0}, {55, 25, 3, 0}, {25, 55, 0, 3}, {45, 35, 2, 1}};
    for (const auto& p : probes) EXPECT_TRUE(near(gl.at(p.x, p.y), 40 * p.i + 20, 40 * p.j + 20, 200)) << p.x;
    EXPECT_FALSE(lit(gl, 61, 40));

    // The same texels through the width-and-height form, tinted green.
    gl.clear(0, 0, 0);
    // Here s and t start at 0.5 and extend by 0.5, so the 20 px square shows texels 2 and 3 only.
    // The green tint removes red and blue and leaves 40 * 2 + 20 = 100 and 40 * 3 + 20 = 140.
    OGL_2dquad_d(500, 56, 1, 70, 10, 0.5f, 0.5f, 20, 20, 0.5f, 0.5f, al_blend);
    EXPECT_TRUE(near(gl.at(72, 12), 0, 100, 0));   // texel (2, 2), green only
    EXPECT_TRUE(near(gl.at(88, 28), 0, 140, 0));   // texel (3, 3)
}

TEST(oglp_2d, QuadsBindThroughTheTextureDoor)
{
    GL_TEST_CONTEXT(gl, W, H);
    // The lambda below captures nothing, so the list it appends to must be static. It therefore
    // outlives the test and has to be cleared for a repeated run.
    static std::vector<std::vector<int>> binds;
    binds.clear();
    OGL_set_tex_binder([](int ref, int unit, int mode) { binds.push_back({ref, unit, mode}); });
    OGL_2dquad(414, 0, 1, 0, 0, 0, 0, 0, 1, 0, 1, 1, 1, 1, 1, 1, 0, 1, 0, 1, al_blend);
    OGL_2dquad(388, 0, 1, 0, 0, 0, 0, 0, 1, 0, 1, 1, 1, 1, 1, 1, 0, 1, 0, 1, al_blend);
    OGL_2dquad(0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 1, 1, 1, 1, 1, 1, 0, 1, 0, 0, al_blend);
    OGL_2dquad_d(414, 0, 1, 0, 0, 0, 0, 1, 1, 1, 1, al_blend);
    OGL_set_tex_binder(nullptr);
    // Four draws give three binds: the quad with texture 0 must not reach the binder. Texture 414
    // is bound with mode 17 by OGL_2dquad but with 0 by OGL_2dquad_d.
    EXPECT_EQ(binds, (std::vector<std::vector<int>>{{414, 0, 17}, {388, 0, 0}, {414, 0, 0}}));
}

TEST(oglp_2d, CirclesAndArcs)
{
    GL_TEST_CONTEXT(gl, W, H);
    OGL_fillcircle(0, 64, 48, 10);
    EXPECT_TRUE(lit(gl, 64, 48));
    EXPECT_TRUE(lit(gl, 72, 48));
    EXPECT_TRUE(lit(gl, 64, 57));
    EXPECT_FALSE(lit(gl, 76, 48));
    EXPECT_FALSE(lit(gl, 72, 56));  // outside the circle, inside its box
    const int filled = lit_count(gl);
    // The exact area is 100 pi, about 314; the slack allows for the circle being approximated on
    // whole pixels.
    EXPECT_NEAR(filled, 314, 40);

    gl.clear(0, 0, 0);
    // A negative radius must draw nothing at all.
    OGL_fillcircle(0, 64, 48, -1);
    EXPECT_EQ(lit_count(gl), 0);

    OGL_framecircle(0, 64, 48, 20);
    EXPECT_TRUE(lit(gl, 64, 68));  // angle 0 is straight up
    EXPECT_TRUE(lit(gl, 84, 48));
    EXPECT_FALSE(lit(gl, 64, 48));

    gl.clear(0, 0, 0);
    OGL_arc(0, 64, 48, 10, 10, 90, 90);  // a2 = a1: nothing
    EXPECT_EQ(lit_count(gl), 0);
    // Angles grow clockwise from straight up, so 0 to 90 ends at the right, at (84, 48).
    OGL_arc(0, 64, 48, 20, 21, 0, 90);   // quarter ring from up to right
    EXPECT_TRUE(lit(gl, 64, 68));
    EXPECT_TRUE(lit(gl, 84, 48));
    EXPECT_FALSE(lit(gl, 44, 48));       // the left side is not part of it
}

TEST(oglp_2d, BackgroundFillsTheWholeWindowWhateverTheOrigin)
{
    GL_TEST_CONTEXT(gl, W, H);
    colr.assign(34, 0.2f, 0.4f, 0.6f);
    colr.tint[0] = colr.tint[1] = colr.tint[2] = 1;
    mnw.origin_x = 30;
    mnw.origin_y = 20;
    OGL_plot_back_col();
    // The expected bytes are the assigned colour times 255: 51, 102 and 153. ASSERT stops at the
    // first wrong pixel instead of reporting thousands.
    for (const Pixel& p : gl.area(0, 0, W, H)) ASSERT_TRUE(near(p, 51, 102, 153)) << p;
}

TEST(oglp_2d, ScissorsClipAndClampNegativeSizes)
{
    GL_TEST_CONTEXT(gl, W, H);
    mnw.origin_x = 10;
    OGL_scissors(10, 10, 30, 20);
    // The origin shifts the scissor box too, to x 20..49. Starting at -10 cancels the origin, so
    // the rectangle covers the whole window and only the scissors limit what is lit.
    OGL_fillrect(0, 1, -10, 0, W, H);
    OGL_scissors_end();
    EXPECT_EQ(lit_count(gl), 30 * 20);
    EXPECT_TRUE(lit(gl, 20, 10));
    EXPECT_FALSE(lit(gl, 19, 10));
    EXPECT_TRUE(lit(gl, 49, 29));
    EXPECT_FALSE(lit(gl, 50, 29));

    // glScissor rejects a negative width and keeps the old box, so without the clamp the width
    // read back would still be 30.
    OGL_scissors(5, 5, -5, 10);
    GLint box[4];
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(box[2], 0);
    EXPECT_EQ(box[3], 10);
    OGL_scissors_end();
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
}

TEST(oglp_2d, PixelSpaceForEachWindowSize)
{
    GL_TEST_CONTEXT(gl, W, H);
    const struct { int window, w, h; float margin_x, cx; bool viewport_set; } rows[] = {
        {0, 1280, 1024, 128, 640, true}, {0, 800, 600, 0, 400, true}, {-1, 1280, 1024, 0, 640, false},
        {0, 1024, 768, 0, 512, true}};
    for (const auto& r : rows) {
        // An odd viewport is set before each row, so one that was left untouched can be recognised
        // afterwards.
        glViewport(1, 2, 3, 4);
        mnw.current_window = r.window;
        mnw.window_w = r.w;
        mnw.window_h = r.h;
        OGL_pix_specs(0);
        EXPECT_EQ(mnw.scale, 1.0f);
        // Window 0 centres the 1024 px layout: (1280 - 1024) / 2 = 128. At 800 px the difference
        // is negative and the margin stays 0, as it does for window -1.
        EXPECT_EQ(mnw.margin_x, r.margin_x) << r.w;
        EXPECT_EQ(mnw.layout_cx, r.cx);
        EXPECT_EQ(mnw.layout_cy, 384);
        // The vertical margin is the whole excess over 768, not half of it: 1024 gives 256.
        EXPECT_EQ(mnw.margin_y, float(r.h - 768 > 0 ? r.h - 768 : 0));
        EXPECT_EQ(mnw.ortho_r, float(r.w));
        EXPECT_EQ(mnw.ortho_t, float(r.h));
        GLint vp[4];
        glGetIntegerv(GL_VIEWPORT, vp);
        if (r.viewport_set) {
            EXPECT_EQ(vp[2], r.w);
            EXPECT_EQ(vp[3], r.h);
            EXPECT_EQ(mnw.viewport_w, float(r.w));
        } else {
            EXPECT_EQ(vp[0], 1);
            EXPECT_EQ(vp[2], 3);
        }
    }
}

TEST(oglp_2d, TwoDimensionalViewportMatchesGlOrtho)
{
    GL_TEST_CONTEXT(gl, W, H);
    mnw.window_w = 1024;
    mnw.window_h = 768;
    OGL_pix_specs(0);
    double expected[16], gl_proj[16], gl_view[16];
    glMatrixMode(GL_PROJECTION);
    // GL computes the reference itself on a pushed matrix; the pop brings back the projection
    // under test before it is read.
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, 1024, 0, 768, -1, 1);
    glGetDoublev(GL_PROJECTION_MATRIX, expected);
    glPopMatrix();
    glGetDoublev(GL_PROJECTION_MATRIX, gl_proj);
    glGetDoublev(GL_MODELVIEW_MATRIX, gl_view);
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(zcam.projection[i], expected[i], 1e-9) << i;
        EXPECT_NEAR(gl_proj[i], expected[i], 1e-6) << i;
        EXPECT_EQ(gl_view[i], gIdentity[i]) << i;
    }
    EXPECT_EQ(zcam.read_back, 0);
    EXPECT_EQ(zcam.ortho, 1);
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ(vp[0], 0);
    EXPECT_EQ(vp[2], 1024);
    EXPECT_EQ(vp[3], 768);
}

TEST(oglp_2d, PerspectiveViewportScalesByNearAndKeepsAspect)
{
    GL_TEST_CONTEXT(gl, W, H);
    mnw.scale = 2;
    OGL_viewport(3, -1, 0, -1, 0, 1, 64, 1, 1, 48, 100, 1, 1);
    double expected[16];
    // The half-height 0.75 is 48 / 64 of the half-width 1, and the scale of 2 turns 64 x 48 into a
    // viewport of 128 x 96.
    buildFrustumMatrix(expected, -1, 1, -0.75, 0.75, 1, 100);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(zcam.projection[i], expected[i], 1e-6) << i;
    EXPECT_EQ(zcam.ortho, 0);
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ(vp[2], 128);
    EXPECT_EQ(vp[3], 96);
}

TEST(oglp_2d, FrameEndLeavesWhiteOrMonochromeGreen)
{
    GL_TEST_CONTEXT(gl, W, H);
    GLfloat c[4];
    ren.global_alpha = 0.5f;
    OGL_sbuff();
    glGetFloatv(GL_CURRENT_COLOR, c);
    EXPECT_FLOAT_EQ(c[0], 1);
    EXPECT_FLOAT_EQ(c[3], 0.5f);
    ren.monochrome = 1;
    OGL_sbuff();
    glGetFloatv(GL_CURRENT_COLOR, c);
    EXPECT_FLOAT_EQ(c[0], 0);
    EXPECT_FLOAT_EQ(c[1], 1);
    EXPECT_FLOAT_EQ(c[2], 0);
}

TEST(oglp_2d, BlendModesAndPolygonOffset)
{
    GL_TEST_CONTEXT(gl, W, H);
    gl.clear(0.5f, 0, 0);
    OGL_glow_colors();
    OGL_fillrect(10, 0.5f, 0, 0, 10, 10);  // adds half of (0, 0.8, 0)
    // Adding keeps the red at 0.5, while mixing below halves it to 0.25, or 64. Green is 102 both
    // times, so red is what tells the two modes apart.
    EXPECT_TRUE(near(gl.at(5, 5), 128, 102, 0, 2));
    OGL_nrml_colors();
    OGL_fillrect(10, 0.5f, 20, 0, 10, 10);  // mixes half and half
    EXPECT_TRUE(near(gl.at(25, 5), 64, 102, 0, 2));

    OGL_poly_offset(2);
    GLfloat factor = 0, units = 0;
    glGetFloatv(GL_POLYGON_OFFSET_FACTOR, &factor);
    glGetFloatv(GL_POLYGON_OFFSET_UNITS, &units);
    EXPECT_TRUE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
    // Negative offsets pull filled polygons towards the viewer in the depth test.
    EXPECT_FLOAT_EQ(factor, -20);
    EXPECT_FLOAT_EQ(units, -1);
    OGL_poly_offset(0);
    EXPECT_FALSE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
}

TEST(oglp_2d, ColourIdOutsideTheTableIsAFatalAlertNamingTheCall)
{
    GL_TEST_CONTEXT(gl, W, H);
    sky_test::AlertRecorder alerts;
    // Both ends of the table are tried, -1 and 104. In OGL_2dquad the colour is the second
    // argument, here 500.
    const struct { const char* call; void (*draw)(); } rows[] = {
        {"Bad OGL_line call!", [] { OGL_line(104, 1, 0, 0, 5, 5); }},
        {"Bad OGL_fillrect call!", [] { OGL_fillrect(-1, 1, 0, 0, 5, 5); }},
        {"Bad OGL_2dquad call!", [] { OGL_2dquad(0, 500, 1, 0, 0, 0, 0, 0, 1, 0, 1, 1, 1, 1, 1, 1, 0, 1, 0, 0, 5); }},
        {"Bad colr_class::assign call!", [] { colr.assign(104, 1, 1, 1); }},
    };
    for (const auto& r : rows) {
        // The recorder is shared by all rows, so it is emptied for each one to count its own alert
        // alone.
        alerts.clear();
        EXPECT_THROW(r.draw(), sky_test::FatalAlert) << r.call;
        ASSERT_EQ(alerts.count(), 1u);
        EXPECT_EQ(alerts.alerts()[0].lines[0], r.call);
    }
    // The alert must come before any drawing, or the bad calls would have left pixels behind.
    EXPECT_EQ(lit_count(gl), 0);
}
