// oglp_text: bitmap-font text. A glyph is one textured quad cut from a grid
// of cells of the font texture; a line is one GL_QUADS batch.
#include "oglp.h"

#include <GL/gl.h>

#include <array>
#include <cmath>
#include <cstring>

#include "OGL_state.h"
#include "OGL_texbind.h"
#include "bk_alert.h"
#include "bk_globals.h"
#include "colr.h"

// [SECTION] globals and tables
oglp_class oglp;

// Glyph map: a byte's position p in the 21 x 5 cell grid of charsets 100
// and 102 (0 is the blank cell).
static const char row3_bytes[] = "!@#$%^&*()-_+=[]|\\':;";
static const unsigned char row4_bytes[21] = {'<',  '.',  '>',  ',',  '?',  '/',  '`',  0xFB, 0xC1, 0xE1, 0xC9,
                                             0xE9, 0xCD, 0xED, 0xD3, 0xF3, 0xDA, 0xFA, 0xD1, 0xF1, 0xBF};

static std::array<unsigned char, 256> build_glyph_positions()
{
    std::array<unsigned char, 256> p{};
    for (int d = 0; d < 10; ++d) p['0' + d] = (unsigned char)(1 + d);
    for (int k = 0; k < 26; ++k) {
        p['A' + k] = (unsigned char)(11 + 2 * k);
        p['a' + k] = (unsigned char)(12 + 2 * k);
    }
    for (int j = 0; j < 21; ++j) {
        p[(unsigned char)row3_bytes[j]] = (unsigned char)(63 + j);
        p[row4_bytes[j]] = (unsigned char)(84 + j);
    }
    return p;
}
static const std::array<unsigned char, 256> glyph_pos = build_glyph_positions();

struct width_group {
    unsigned char adv;
    const char* bytes;
};

static std::array<unsigned char, 256> build_widths()
{
    static const width_group groups[] = {
        {2, ",."},
        {3, " '/:;I\\`ijl|\xFB"},
        {4, "!()-J[]frst"},
        {5, "c"},
        {6, "#$*0123456789?EFLPSTZ^_aekvxyz\xBF\xC1\xC9\xCD\xD1\xD3\xDA\xE1\xE9\xED\xF1\xF3\xFA"},
        {7, "+<=>BCKRVXYbdghnopqu"},
        {8, "&ADGHNU"},
        {9, "@OQw"},
        {10, "Mm"},
        {11, "%W"},
    };
    std::array<unsigned char, 256> w{};
    for (const width_group& g : groups)
        for (const char* c = g.bytes; *c; ++c) w[(unsigned char)*c] = g.adv;
    return w;
}
static const std::array<unsigned char, 256> width_table = build_widths();
extern const unsigned char* const OGL_char_adv = width_table.data();

int OGL_text_width(const std::string& text)
{
    int w = 0;
    for (unsigned char c : text) w += width_table[c];
    return w;
}

// [SECTION] charset set-up
int OGL_strtex(int charset, int colour, float* s0, float* t0, float* cell_w, float* cell_h)
{
    *s0 = *t0 = *cell_w = *cell_h = 0;
    OGL_setstate(fog_fals, 1, lit_fals, al_blend, deR_fals, deW_fals);
    if (!colr.set_gl_colour(colour, 1.0f, "OGL_string")) return 0;
    switch (charset) {
        case charset_UI_diff_space:
        case charset_UI_fixed_space:
            OGL_bind_tex(388, 0, 0);
            *cell_w = 14;
            *cell_h = 15;
            return charset == charset_UI_fixed_space ? 10 : 0;
        case charset_UI_menus_KOR:
            OGL_bind_tex(392, 0, 0);
            *cell_w = 13;
            *cell_h = 13;
            return 15;
        default:
            MACIBM_ALERT(0, "String proc with bad charset!", "", "", "", t_exit);
            return 0;
    }
}

static bool charset_ok(int charset)
{
    return charset == charset_UI_diff_space || charset == charset_UI_fixed_space ||
           charset == charset_UI_menus_KOR;
}

// [SECTION] glyphs and lines
void OGL_char(float x, float y, float s0, float t0, float cell_w, float cell_h, int code, int charset)
{
    // Truncation toward zero, kept in float so a far-off position cannot
    // overflow an int.
    const float X = std::trunc(x), Y = std::trunc(y) - 4;
    int col, row;
    if (charset == charset_UI_menus_KOR) {
        col = code % 40;
        row = code / 40;
    } else {
        const int p = glyph_pos[(unsigned char)code];
        col = p % 21;
        row = p / 21;
    }
    const float s = (s0 + float(col) * cell_w) * div_512, t = (t0 + float(row) * cell_h) * div_512;
    const float ds = cell_w * div_512, dt = cell_h * div_512;
    float w = cell_w, h = cell_h;
    if (oglp.glyph_scale > 1) {
        w *= oglp.glyph_scale;
        h *= oglp.glyph_scale;
    }
    OGL_quad_st(X, Y, w, h, s, t, ds, dt);
}

void str_one_line(int colour, float x, float y, const std::string& text, int charset, int align)
{
    float s0, t0, cw, ch;
    const float adv = float(OGL_strtex(charset, colour, &s0, &t0, &cw, &ch));
    // NOTE: a bad charset has been reported by now; with nothing bound there
    // is nothing to draw.
    if (!charset_ok(charset)) return;
    if (align == 1 || align == 2) {
        const double W = OGL_text_width(text);
        x = float(align == 1 ? double(x) - 0.5 * W : double(x) - W);
    }
    glBegin(GL_QUADS);
    for (unsigned char c : text) {
        if (c == 13 || c == 10 || c == 9) continue;
        OGL_char(x, y, s0, t0, cw, ch, (signed char)c, charset);
        x += adv > 0 ? adv : float(width_table[c]);
    }
    glEnd();
}

// [SECTION] strings
static bool is_break(unsigned char c) { return c == ' ' || c == '-' || c == '/'; }

// Bytes after position i up to the next break or the end.
static int next_word_length(const std::string& text, size_t i)
{
    int k = 0;
    for (size_t j = i + 1; j < text.size() && !is_break((unsigned char)text[j]); ++j) ++k;
    return k;
}

float OGL_string(int colour, float x, float y, const std::string& text, float width, int charset, int align)
{
    float s0, t0, cw, ch;
    const float adv = float(OGL_strtex(charset, colour, &s0, &t0, &cw, &ch));
    if (!charset_ok(charset)) return y;
    const float X = std::round(x + mnw.origin_x);
    float Y = std::round(y + mnw.origin_y - 2);
    if (width <= 0 || width >= 9999) {
        str_one_line(colour, X, Y, text, charset, align);
        return Y - mnw.origin_y + 2;
    }
    static std::string line;  // reused between calls: no allocation per line
    line.clear();
    float pen = X;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = (unsigned char)text[i];
        line.push_back(char(c));
        pen += adv > 0 ? adv : float(width_table[c]);
        const bool flush = c == 10 || i + 1 == text.size() ||
                           (is_break(c) && pen + 6.0f * float(next_word_length(text, i)) > X + width);
        if (!flush) continue;
        str_one_line(colour, X, Y, line, charset, align);
        Y -= 10;
        line.clear();
        pen = X;
    }
    return Y - mnw.origin_y + 2;
}

// [SECTION] numbers
// The digit at place k of r (double precision); '0' for a value out of 0..9.
static char digit_at(double r, int k)
{
    const double d = std::fmod(std::trunc(r / std::pow(10.0, k)), 10.0);
    return (d >= 0 && d <= 9) ? char('0' + int(d)) : '0';
}

static int places_needed(float s, int decimals)
{
    static const float thresholds[9] = {9.0f, 99.0f, 999.0f, 9999.0f, 99999.0f, 999999.0f, 9999999.0f,
                                        100000000.0f, 1000000000.0f};
    int n = 1;
    for (float t : thresholds)
        if (s > t) ++n;
    return n > decimals + 1 ? n : decimals + 1;
}

// The short form "d.ddxe" of a number that does not fit.
static void append_short_form(std::string& T, float a)
{
    int e = 2;
    while (a >= 999 && e < 1000) {
        a /= 10;
        ++e;
    }
    if (!(a < 1000)) a = 999;  // not a finite number
    const int m = int(std::round(a));
    T += char('0' + (m / 100) % 10);
    T += '.';
    T += char('0' + (m / 10) % 10);
    T += char('0' + m % 10);
    T += 'x';
    T += e < 10 ? char('0' + e) : '0';
}

static void append_digits(std::string& T, double r, int digits, int decimals)
{
    const int g = digits - decimals;
    for (int k = digits - 1; k >= 0; --k) {
        if (decimals >= 1 && k == decimals - 1) T += '.';
        const int left = k - decimals + 1;  // integer digits from this one on
        if ((left == 3 && g > 3) || (left == 6 && g > 6) || (left == 9 && g > 9)) T += ',';
        T += digit_at(r, k);
    }
}

static void number_fixed_cells(int colour, float x, float y, float value, float s, double r, int digits,
                               int decimals)
{
    float s0, t0, cw, ch;
    const int adv = OGL_strtex(charset_UI_fixed_space, colour, &s0, &t0, &cw, &ch);
    const float X0 = std::round(x + mnw.origin_x) - float(adv);
    const float Y = std::round(y + mnw.origin_y) - 2;
    const int fixed = charset_UI_fixed_space;
    glBegin(GL_QUADS);
    if (value < 0 && s > 0.1f) OGL_char(X0 + 1, Y, s0, t0, cw, ch, '-', fixed);
    const int g = digits - decimals;
    if (decimals >= 1) OGL_char(float(X0 + (g + 0.5) * adv), Y, s0, t0, cw, ch, '.', fixed);
    for (int group = 3; group <= 9; group += 3)
        if (g > group) OGL_char(float(X0 + (g - group + 0.5) * adv), Y, s0, t0, cw, ch, ',', fixed);
    const int shown = digits < 11 ? digits : 11;
    for (int i = 0; i < shown; ++i)
        OGL_char(X0 + float(adv * (i + 1)), Y, s0, t0, cw, ch, digit_at(r, shown - 1 - i), fixed);
    glEnd();
}

void OGL_number(int colour, float x, float y, float value, int digits, int decimals, int charset)
{
    if (charset == charset_UI_fixed_space) {
        const float s = std::fabs(value) * float(std::pow(10.0, decimals));
        number_fixed_cells(colour, x, y, value, s, double(s) + 0.5, digits, decimals);
        return;
    }
    OGL_string(colour, x, y, OGL_number_text(value, digits, decimals), 9999.0f, charset, 0);
}

std::string OGL_number_text(float value, int digits, int decimals)
{
    const float a = std::fabs(value);
    const float s = a * float(std::pow(10.0, decimals));
    const double r = double(s) + 0.5;
    const int n = places_needed(s, decimals);
    std::string T = (value < 0 && s > 0.1f) ? "-" : "";
    if (n > digits) append_short_form(T, a);
    else if (digits > 0) append_digits(T, r, digits, decimals);
    return T;
}
