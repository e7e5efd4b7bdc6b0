// colr: the colour table.
#include "colr.h"

#include <GL/gl.h>

#include <cmath>
#include <cstring>
#include <string>

#include "OGL_state.h"
#include "bk_alert.h"
#include "bk_globals.h"
#include "oglp.h"

// [SECTION] globals
colr_class colr;

// One row gives a single colour to the ids from first to last, both ends included: {26, 28, 1, 1,
// 1} makes 26, 27 and 28 white. An id past the end of the table would be written unchecked by the
// constructor.
struct default_colour {
    int first, last;
    float r, g, b;
};

// Ids not listed start black; 34..48, 78..83 and 102 are set while running.
static const default_colour defaults[] = {
    {0, 0, 1, 1, 1},        {1, 1, 1, 0.2f, 0.2f},    {2, 2, 1, 1, 0.2f},       {3, 3, 0.7f, 0.7f, 0.7f},
    {4, 4, 0.8f, 0, 0},     {5, 5, 1, 1, 0},          {6, 6, 0.3f, 0.3f, 0.3f}, {7, 7, 0.2f, 0, 0},
    {8, 8, 1, 0.8f, 0.2f},  {9, 9, 0.1f, 0.1f, 0.1f}, {10, 10, 0, 0.8f, 0},     {12, 12, 0, 0, 0},
    {13, 13, 0, 0.4f, 0},   {15, 15, 0.4f, 0.4f, 1},  {17, 17, 0, 0, 0.6f},     {18, 18, 0.9f, 0.9f, 0.9f},
    {19, 19, 0.8f, 0.1f, 0.1f}, {20, 20, 0.9f, 0.9f, 1}, {21, 21, 0.9f, 0.9f, 0.9f}, {22, 22, 0.1f, 0.1f, 0.1f},
    {23, 23, 0, 0, 0},      {24, 24, 1, 1, 0},        {25, 25, 0, 0, 0},        {26, 28, 1, 1, 1},
    {29, 29, 1, 1, 0},      {30, 30, 0, 0, 0},        {31, 33, 1, 1, 1},        {49, 49, 1, 1, 1},
    {50, 50, 0.4f, 1, 0.4f}, {51, 51, 1, 0.4f, 0.4f}, {52, 52, 1, 1, 0.6f},     {53, 53, 0.7f, 0.7f, 1},
    {54, 54, 1, 0.5f, 0},   {55, 55, 0.8f, 0.8f, 0.8f}, {56, 56, 0, 1, 0},      {57, 57, 1, 0.2f, 0.2f},
    {58, 58, 1, 1, 0.2f},   {59, 59, 0.4f, 0.4f, 1},  {60, 60, 0.5f, 0.3f, 0},  {61, 61, 0.5f, 0.5f, 0.5f},
    {62, 62, 0, 0.6f, 0},   {63, 63, 0.6f, 0.2f, 0},  {64, 64, 1, 1, 0},        {65, 65, 0.2f, 0.2f, 0.8f},
    {66, 66, 1, 0.2f, 1},   {67, 67, 0.2f, 0.2f, 0.2f}, {68, 68, 0, 0.2f, 0},   {69, 69, 1, 0, 0},
    {70, 70, 0.6f, 0.6f, 0}, {71, 71, 0.15f, 0.15f, 0.6f}, {72, 72, 0.49f, 0.43f, 0.24f}, {73, 73, 0, 0, 0},
    {74, 74, 0, 0.1f, 0},   {75, 75, 1, 0, 1},        {76, 76, 0, 1, 1},        {77, 77, 0.44f, 0.53f, 0.54f},
    {84, 84, 1, 0, 1},      {85, 85, 0, 0, 0},        {86, 86, 1, 0, 1},        {87, 87, 1, 1, 1},
    {96, 96, 0.5f, 0.5f, 0.4f}, {97, 97, 1, 0.3f, 0}, {98, 98, 0.5f, 0.5f, 0.4f}, {99, 99, 0.8f, 0.8f, 0.7f},
    {100, 100, 0, 0.6f, 0.2f}, {101, 101, 1, 1, 0.9f},
};

// Six rainbow points of spectrum_init at 0, 0.2 ... 1.0.
static const float roygbv_rgb_loc[6][3] = {{1, 0, 0}, {1, 0.32f, 0.08f}, {1, 1, 0},
                                           {0, 1, 0}, {0, 0, 1},        {0.8f, 0, 0.8f}};
// Seven points of OGL_spectrum_rgb at 0, 1/6 ... 1.
static const float col_r[7] = {0, 1, 1, 1, 0, 0, 0.8f};
// The three arrays are read by column: index 2 is (1, 0.32, 0.08), the orange between red and
// yellow.
static const float col_g[7] = {0, 0, 0.32f, 1, 1, 0, 0};
static const float col_b[7] = {0, 0, 0.08f, 0, 0, 1, 0.8f};

// [SECTION] construction
colr_class::colr_class() : tint{1, 1, 1}, pulse(0), spectrum_low(0), spectrum_high(0), spectrum_range(0)
{
    // An exponent below 1 lifts the middle tones and keeps both ends: entry 128 becomes 145, 255
    // stays 255.
    const float e = float(9.0 / 11.0);
    gamma[0] = 0;
    for (int i = 1; i < 256; ++i) {
        const float f = float(i / 255.0);
        const float p = float(std::pow(double(f), double(e)));
        // Adding 0.5 before the cut to int rounds to nearest; the largest value, 255.5, still cuts
        // to 255 and fits the byte.
        gamma[i] = (unsigned char)(int)(p * 255.0f + 0.5f);
    }
    // Has to come before the defaults loop, which writes the listed ids only. The spectrum stays
    // black until spectrum_init fills it.
    std::memset(colours, 0, sizeof colours);
    std::memset(spectrum, 0, sizeof spectrum);
    for (const default_colour& d : defaults)
        for (int id = d.first; id <= d.last; ++id) {
            colours[id][0] = d.r;
            colours[id][1] = d.g;
            colours[id][2] = d.b;
        }
}

// [SECTION] table
void colr_class::assign(int id, float r, float g, float b)
{
    if (id < 0 || id >= colr_count) {
        MACIBM_ALERT(0, "Bad colr_class::assign call!", "colour id " + std::to_string(id), "", "", t_exit);
        return;
    }
    colours[id][0] = r;
    colours[id][1] = g;
    colours[id][2] = b;
}

void colr_class::pulse_highlights(float t)
{
    // The sine's -1..1 becomes 0.4..1, about 3.2 beats per second. Each colour below is a fixed
    // hue scaled by p: at t = 0, p is 0.7 and id 79 gets (0.7, 0.35, 0).
    const float p = sinf(t * 20.0f) * 0.3f + 0.7f;
    assign(78, p, p, p);
    assign(79, p, 0.5f * p, 0);
    assign(80, p, 0.3f * p, 0.3f * p);
    assign(81, 0.3f * p, 0.3f * p, p);
    assign(82, 0.2f * p, 0.8f * p, 0.2f * p);
    assign(83, 0.7f * p, 0.7f * p, 0.2f * p);
    pulse = p;
}

void colr_class::set_lites_for_interface()
{
    // Written as "not above" so that a NaN component also becomes 0.75; a plain "below" test would
    // let it through.
    for (float& c : tint)
        if (!(c > 0.75f)) c = 0.75f;
}

void colr_class::set_lit_col(int col_type)
{
    // The names run against the indices: l2 is light_level[0] and l1 is light_level[1].
    const float l2 = ren.light_level[0], l1 = ren.light_level[1];
    switch (col_type) {
        case 0:
            // The larger value is taken per component: tint (0.9, 0.5, 0.2) with l1 = 0.4 gives
            // (0.9, 0.5, 0.4). Id 48 lies above the tinted ids, so the tint is not multiplied in
            // again when drawing.
            for (int k = 0; k < 3; ++k) colours[48][k] = tint[k] > l1 ? tint[k] : l1;
            break;
        case 1: colours[48][0] = colours[48][1] = colours[48][2] = l1; break;
        case 2: colours[48][0] = colours[48][1] = colours[48][2] = l2; break;
        default: MACIBM_ALERT(0, "bad col_type!", "", "", "", t_exit); break;
    }
}

// [SECTION] colour-id rule
static void monochrome(float c[3])
{
    const float s = c[0] + c[1] + c[2];
    c[0] = 0;
    // The sum of the components becomes the green level, held to 0.01..1: grey 0.2 gives 0.6, grey
    // 0.5 gives 1, and black gives 0.01 rather than 0.
    c[1] = s >= 0.01f ? (s < 1 ? s : 1) : 0.01f;
    c[2] = 0;
}

// Does not check id, so callers must pass 0..103; set_gl_colour tests the range before it calls
// this.
void colr_rule_colour(int id, float alpha, float out[4])
{
    float c[3] = {colr.colours[id][0], colr.colours[id][1], colr.colours[id][2]};
    if (id < 46)
        for (int k = 0; k < 3; ++k) c[k] *= colr.tint[k];
    // Runs after the tint, so dimmed light also dims the green: white under a tint of 0.2 per
    // component gives 0.6.
    if (ren.monochrome) monochrome(c);
    const float a = alpha * ren.global_alpha;
    out[0] = c[0];
    out[1] = c[1];
    out[2] = c[2];
    out[3] = double(a) > 0.99 ? 1.0f : a;
}

bool colr_class::set_gl_colour(int id, float alpha, const char* call) const
{
    if (id < 0 || id >= colr_count) {
        MACIBM_ALERT(0, std::string("Bad ") + call + " call!", "colour id " + std::to_string(id), "", "",
                     t_exit);
        return false;
    }
    float c[4];
    colr_rule_colour(id, alpha, c);
    const float a = alpha * ren.global_alpha;
    // The same product and limit as in colr_rule_colour, so both must change together or the
    // reported alpha will differ from the one GL gets. glColor3fv sets alpha to 1.
    if (double(a) > 0.99) glColor3fv(c);
    else glColor4f(c[0], c[1], c[2], a);
    return true;
}

// [SECTION] spectrum
void colr_class::spectrum_init(int mode)
{
    if (mode < 0 || mode > 3) return;
    for (int i = 0; i < 1000; ++i) {
        const float f = float(i) / 1000.0f;
        float* s = spectrum[i];
        if (mode == 0) {
            const double fd = f;
            // Picks the segment between two neighbouring points, and u is the position inside it.
            // Step 300 has f = 0.3, so k = 1 and u = 0.5, giving about (1, 0.66, 0.04). k stops at
            // 4, which keeps k + 1 inside the six points.
            const int k = fd < 0.2 ? 0 : fd < 0.4 ? 1 : fd < 0.6 ? 2 : fd < 0.8 ? 3 : 4;
            const double u = (fd - 0.2 * k) * 5.0;
            for (int c = 0; c < 3; ++c)
                s[c] = float((1 - u) * roygbv_rgb_loc[k][c] + u * roygbv_rgb_loc[k + 1][c]);
        } else {
            s[0] = mode == 1 ? f : 0;
            s[1] = mode == 2 ? f : 0;
            s[2] = mode == 3 ? f : 0;
        }
    }
}

void colr_class::spectrum_plotscale(float x, float y, float low, float high, int decimals)
{
    spectrum_high = high;
    OGL_number(0, x + 4, y + 1000 - 4, high, 5, decimals, 100);
    spectrum_low = low;
    OGL_number(0, x + 4, y - 4, low, 5, decimals, 100);
    spectrum_range = high - low;
    OGL_setstate(fog_fals, 0, lit_fals, al_blend, deR_fals, deW_fals);
    // Points 4 px wide match the loop's step of 4, so the column has no gaps. The size must be set
    // outside glBegin and glEnd.
    glPointSize(4);
    glBegin(GL_POINTS);
    // low may be greater than high for a reversed scale, so the clamp needs sorted bounds. q still
    // rises from 0, as its numerator and divisor are then both negative.
    const float lo = low < high ? low : high, hi = low < high ? high : low;
    for (int i = 0; i < 1000; i += 4) {
        float v = low + (high - low) / 999.0f * float(i);
        v = v < lo ? lo : (v > hi ? hi : v);
        // Turns the value back into a spectrum step: with low 0 and high 10, i = 500 gives v =
        // 5.005, q = 500.5 and step 500.
        const float q = (v - low) / spectrum_range * 1000.0f;
        // NOTE: a zero range gives NaN here, which counts as below 0.
        int k = q >= 0 ? (q < 999 ? int(q) : 999) : 0;
        glColor3fv(spectrum[k]);
        glVertex2f(x, y + float(i));
    }
    glEnd();
    glPointSize(1);
}

void OGL_spectrum_rgb(float f)
{
    float c[3] = {0, 0, 0};
    // A NaN fails this test too and stays black.
    if (f >= 0) {
        if (f > 1) f = 1;
        static const float bounds[5] = {0.16666667f, 0.33333334f, 0.5f, 0.6666667f, 0.8333333f};
        int k = 0;
        while (k < 5 && f >= bounds[k]) ++k;
        // k counts the bounds at or below f, and u is the position between points k and k + 1. For
        // f = 0.25, k = 1 and u = 0.5, giving (1, 0.16, 0.04); f = 1 gives k = 5 and u = 1, the
        // last point.
        const float u = (f - float(k) / 6.0f) * 6.0f;
        c[0] = (1 - u) * col_r[k] + u * col_r[k + 1];
        c[1] = (1 - u) * col_g[k] + u * col_g[k + 1];
        c[2] = (1 - u) * col_b[k] + u * col_b[k + 1];
    }
    if (ren.monochrome) monochrome(c);
    glColor4f(c[0], c[1], c[2], ren.global_alpha);
}
