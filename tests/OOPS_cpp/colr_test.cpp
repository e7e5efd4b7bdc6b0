// The colour table: defaults, gamma, tint and lit colours, the spectrum,
// and the colour-id rule both as numbers and as pixels on a real context.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <limits>

#include "../OGL/gl_test_context.h"
#include "bk_globals.h"
#include "colr.h"
#include "oglp.h"
#include "test_support.h"

using gl_test::near;

namespace {

// Puts the table and the render record's modes back to program start.
class colr_test : public ::testing::Test {
protected:
    // Both hooks reset because colr and ren are globals: the first call drops what earlier tests
    // left, the second keeps this test's changes from later ones.
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset()
    {
        colr = colr_class();
        ren.monochrome = 0;
        ren.global_alpha = 1;
        ren.light_level[0] = ren.light_level[1] = 0;
    }
};

// Compares the first three floats at c, allowing a few units in the last place for rounding.
void expect_rgb(const float* c, float r, float g, float b)
{
    EXPECT_FLOAT_EQ(c[0], r);
    EXPECT_FLOAT_EQ(c[1], g);
    EXPECT_FLOAT_EQ(c[2], b);
}

}  // namespace

TEST_F(colr_test, FreshTable)
{
    const struct { int id; float r, g, b; } rows[] = {
        {0, 1, 1, 1},        {1, 1, 0.2f, 0.2f},  {11, 0, 0, 0},      {26, 1, 1, 1},    {28, 1, 1, 1},
        {33, 1, 1, 1},       {34, 0, 0, 0},       {47, 0, 0, 0},       {48, 0, 0, 0},    {49, 1, 1, 1},
        {72, 0.49f, 0.43f, 0.24f}, {77, 0.44f, 0.53f, 0.54f}, {78, 0, 0, 0}, {83, 0, 0, 0}, {87, 1, 1, 1},
        {88, 0, 0, 0},       {101, 1, 1, 0.9f},   {102, 0, 0, 0},      {103, 0, 0, 0}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.id);
        expect_rgb(colr.colours[r.id], r.r, r.g, r.b);
    }
    expect_rgb(colr.tint, 1, 1, 1);
    EXPECT_EQ(colr.pulse, 0);
    const struct { int i, v; } gamma[] = {{0, 0}, {1, 3}, {64, 82}, {128, 145}, {192, 202}, {254, 254}, {255, 255}};
    for (const auto& g : gamma) EXPECT_EQ(colr.gamma[g.i], g.v) << g.i;
    // The samples above leave gaps; this walks all the neighbours, so a dip between two samples is
    // caught too.
    for (int i = 1; i < 256; ++i) EXPECT_GE(colr.gamma[i], colr.gamma[i - 1]) << i;
}

TEST_F(colr_test, InterfaceLightsAndLitColour)
{
    colr.tint[0] = 1;
    colr.tint[1] = 0.5f;
    colr.tint[2] = std::numeric_limits<float>::quiet_NaN();
    // A channel of 0.5 and a NaN channel both come out as 0.75, so a NaN does not travel on into
    // the colours lit from the tint.
    colr.set_lites_for_interface();
    expect_rgb(colr.tint, 1, 0.75f, 0.75f);

    colr.set_lit_col(0);  // both light levels 0: the tint itself
    expect_rgb(colr.colours[48], 1, 0.75f, 0.75f);
    ren.light_level[0] = 0.3f;  // the first level
    ren.light_level[1] = 0.9f;  // the second level
    // Type 0 starts from the tint: with these levels its 0.75 channels rise to 0.9, while the full
    // red channel stays at 1.
    colr.set_lit_col(0);
    expect_rgb(colr.colours[48], 1, 0.9f, 0.9f);
    // Types 1 and 2 ignore the tint and give a plain grey. Their order is crossed: type 1 takes
    // light_level[1], type 2 takes light_level[0].
    colr.set_lit_col(1);
    expect_rgb(colr.colours[48], 0.9f, 0.9f, 0.9f);
    colr.set_lit_col(2);
    expect_rgb(colr.colours[48], 0.3f, 0.3f, 0.3f);

    sky_test::AlertRecorder alerts;
    EXPECT_THROW(colr.set_lit_col(3), sky_test::FatalAlert);
    EXPECT_EQ(alerts.alerts().at(0).lines[0], "bad col_type!");
    // Entry 48 still holds the grey from type 2, so a bad type is refused without changing the
    // colour.
    expect_rgb(colr.colours[48], 0.3f, 0.3f, 0.3f);
}

TEST_F(colr_test, SpectrumModes)
{
    // Modes 1 and 7 agree at this step, and the values fit step / 1000 in one channel: 500 gives
    // red 0.5, and step 250 in mode 3 gives blue 0.25.
    colr.spectrum_init(1);
    expect_rgb(colr.spectrum[500], 0.5f, 0, 0);
    colr.spectrum_init(7);
    expect_rgb(colr.spectrum[500], 0.5f, 0, 0);
    colr.spectrum_init(3);
    expect_rgb(colr.spectrum[250], 0, 0, 0.25f);
    colr.spectrum_init(0);
    expect_rgb(colr.spectrum[0], 1, 0, 0);
    expect_rgb(colr.spectrum[500], 0.5f, 1, 0);  // halfway from yellow to green
    // The last step comes close to violet (0.8, 0, 0.8) without reaching it.
    EXPECT_NEAR(colr.spectrum[999][0], 0.796f, 1e-5);
    // The figures fit a last stretch of 200 steps that starts at blue (0, 0, 1): 199 / 200 is
    // 0.995, so red is 0.8 * 0.995 = 0.796 and blue is 1 - 0.2 * 0.995 = 0.801.
    EXPECT_NEAR(colr.spectrum[999][2], 0.801f, 1e-5);
}

TEST_F(colr_test, ColourIdRule)
{
    // Monochrome puts the sum of the channels into green alone, held between 0.01 and 1: white
    // sums to 3 and gives 1, black sums to 0 and gives 0.01.
    const struct { const char* name; int id; float alpha; float tint; int mono; float global; float rgba[4]; } rows[] = {
        {"tinted below 46", 12, 0.5f, 0.5f, 0, 1, {0, 0, 0, 0.5f}},
        {"white tinted", 0, 1, 0.5f, 0, 1, {0.5f, 0.5f, 0.5f, 1}},
        {"45 is tinted", 45, 1, 0.5f, 0, 1, {0, 0, 0, 1}},
        {"46 and up are not", 50, 1, 0.5f, 0, 1, {0.4f, 1, 0.4f, 1}},
        {"monochrome white", 0, 1, 1, 1, 1, {0, 1, 0, 1}},
        {"monochrome black keeps a trace", 73, 1, 1, 1, 1, {0, 0.01f, 0, 1}},
        {"monochrome sums", 13, 1, 1, 1, 1, {0, 0.4f, 0, 1}},
        {"alpha just below 1 counts as opaque", 0, 0.995f, 1, 0, 1, {1, 1, 1, 1}},
        {"global alpha multiplies", 0, 0.5f, 1, 0, 0.5f, {1, 1, 1, 0.25f}},
        {"global alpha alone", 50, 1, 1, 0, 0.8f, {0.4f, 1, 0.4f, 0.8f}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // Every row sets all the modes the rule reads, because the fixture resets them only around
        // the whole test and not between rows.
        colr.tint[0] = colr.tint[1] = colr.tint[2] = r.tint;
        ren.monochrome = r.mono;
        ren.global_alpha = r.global;
        float out[4];
        colr_rule_colour(r.id, r.alpha, out);
        for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(out[k], r.rgba[k]) << k;
    }
}

TEST_F(colr_test, ColourIdRuleOnScreen)
{
    GL_TEST_CONTEXT(gl, 64, 64);
    colr.tint[0] = colr.tint[1] = colr.tint[2] = 0.5f;
    OGL_fillrect(0, 1, 0, 0, 10, 10);   // white, tinted
    OGL_fillrect(49, 1, 10, 0, 10, 10); // white, id 49: not tinted
    // Half of 255 is 127.5, hence 128. The samples sit inside the 10-pixel squares, away from
    // their edges.
    EXPECT_TRUE(near(gl.at(5, 5), 128, 128, 128));
    EXPECT_TRUE(near(gl.at(15, 5), 255, 255, 255));

    colr.tint[0] = colr.tint[1] = colr.tint[2] = 1;
    ren.monochrome = 1;
    OGL_fillrect(1, 1, 20, 0, 10, 10);  // (1, 0.2, 0.2) sums to 1.4: full green
    OGL_fillrect(73, 1, 30, 0, 10, 10); // black: a trace of green
    EXPECT_TRUE(near(gl.at(25, 5), 0, 255, 0));
    // The trace of 0.01 is 2.55 of 255, which rounds to 3.
    EXPECT_TRUE(near(gl.at(35, 5), 0, 3, 0, 1));

    ren.monochrome = 0;
    ren.global_alpha = 0.5f;
    OGL_fillrect(49, 1, 40, 0, 10, 10); // half white over black
    EXPECT_TRUE(near(gl.at(45, 5), 128, 128, 128));
    // The line's own alpha of 0.5 times the global 0.5 is 0.25, and 0.25 * 255 is about 64.
    OGL_line(69, 0.5f, 0, 20, 50, 20);  // red at a quarter
    EXPECT_TRUE(near(gl.at(25, 20), 64, 0, 0));

    // Opaque colours go to GL without an alpha, which leaves GL's alpha at 1.
    ren.global_alpha = 1;
    // The rectangle is drawn for the GL state it leaves behind: had its alpha been passed on, the
    // current colour would read back 0.995 instead of 1.
    OGL_fillrect(0, 0.995f, 0, 40, 1, 1);
    GLfloat c[4];
    glGetFloatv(GL_CURRENT_COLOR, c);
    EXPECT_EQ(c[3], 1.0f);
}

TEST_F(colr_test, SpectrumColourOfAValue)
{
    GL_TEST_CONTEXT(gl, 16, 16);
    // The values fit six equal stretches starting from black: red at 1/6, yellow at 3/6, green at
    // 4/6, blue at 5/6, violet at 1. So 0.75 lies halfway between green and blue. Inputs below 0
    // or above 1 take the colour of the nearer end.
    const struct { float f; float r, g, b; } rows[] = {
        {-1, 0, 0, 0}, {0, 0, 0, 0}, {1.0f / 6, 1, 0, 0}, {0.5f, 1, 1, 0}, {0.75f, 0, 0.5f, 0.5f},
        {1, 0.8f, 0, 0.8f}, {2, 0.8f, 0, 0.8f}};
    ren.global_alpha = 0.7f;
    for (const auto& r : rows) {
        OGL_spectrum_rgb(r.f);
        GLfloat c[4];
        glGetFloatv(GL_CURRENT_COLOR, c);
        EXPECT_NEAR(c[0], r.r, 1e-5) << r.f;
        EXPECT_NEAR(c[1], r.g, 1e-5) << r.f;
        EXPECT_NEAR(c[2], r.b, 1e-5) << r.f;
        EXPECT_FLOAT_EQ(c[3], 0.7f);
    }
    ren.monochrome = 1;
    // Yellow (1, 1, 0) sums to 2, which is capped at full green.
    OGL_spectrum_rgb(0.5f);
    GLfloat c[4];
    glGetFloatv(GL_CURRENT_COLOR, c);
    EXPECT_FLOAT_EQ(c[0], 0);
    EXPECT_FLOAT_EQ(c[1], 1);
}

TEST_F(colr_test, SpectrumScale)
{
    // The scale climbs one pixel per step from y 0, so the context must be taller than the 1000
    // steps.
    GL_TEST_CONTEXT(gl, 32, 1010);
    colr.spectrum_init(0);
    colr.spectrum_plotscale(10, 0, 0, 100, 1);
    EXPECT_EQ(colr.spectrum_low, 0);
    EXPECT_EQ(colr.spectrum_high, 100);
    EXPECT_EQ(colr.spectrum_range, 100);
    EXPECT_TRUE(near(gl.at(10, 0), 255, 0, 0));
    EXPECT_TRUE(near(gl.at(10, 500), 128, 255, 0));  // step 500 of the rainbow
    GLfloat size = 0;
    // Point size is GL state that outlasts the call, so a larger one left behind would thicken
    // points drawn later.
    glGetFloatv(GL_POINT_SIZE, &size);
    EXPECT_EQ(size, 1);

    // A zero range puts every point on the first step.
    gl.clear(0, 0, 0);
    colr.spectrum_plotscale(10, 0, 5, 5, 0);
    // This pixel was yellow-green in the first scale and was cleared since, so red can only come
    // from the second call. Equal ends leave no range to divide by.
    EXPECT_TRUE(near(gl.at(10, 500), 255, 0, 0));
    EXPECT_TRUE(near(gl.at(10, 900), 255, 0, 0));
}
