// butn_frame: three-slice bars, the vertical bar, nine-slice panels, the
// window frame and sub-panels.
#include "butn_frame.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "OGL_state.h"
#include "OGL_texbind.h"
#include "bk_alert.h"
#include "bk_globals.h"
#include "butn.h"
#include "colr.h"
#include "oglp.h"

// [SECTION] cell tables
// A bar type: sheet s of its left edge, cap length A, end of the middle
// tile M (the right cap runs M..M + A), sheet t and height, what the width
// grows by, and how far the bar sits below its centre line.
struct bar_cell {
    float s, A, M, t, height, extra, y_shift;
};

static const bar_cell bar_cells[11] = {
    {1, 10, 90, 487, 26, 0, -3},     // 0 menu bar
    {102, 20, 80, 487, 26, 0, -3},   // 1 title bar
    {304, 10, 42, 486, 26, 0, 0},    // 2 button
    {304, 10, 42, 459, 26, 0, 0},    // 3 button down
    {112, 10, 18, 161, 16, 0, 0},    // 4 progress track
    {83, 10, 18, 161, 16, 0, 0},     // 5 progress fill
    {0, 0, 0, 0, 0, 0, 0},           // 6 is the vertical bar
    {240, 10, 55, 242, 24, 0, 0},    // 7 slider rail
    {289, 7, 9, 219, 16, 0, 0},      // 8 slider fill
    {262, 10, 41, 133, 26, 4, 0},    // 9 field box
    {357, 26, 42, 488, 24, 4, 0},    // 10 pop-up box
};

// A panel type: texture, cell origin, side C, side caps L, bottom and top
// caps, how far the panel reaches beyond the caller's rectangle, title
// colour.
struct panel_cell {
    int   tex;
    float s0, t0, C, L, Bc, Tc;
    float out_side, out_below, out_above;
    int   title_colour;
};

static float part(double C, double f) { return float(C * f); }

static const panel_cell panel_cells[10] = {
    {388, 1, 358, 100, 35, 30, 30, 9, 14, 4, 40},                                       // 11
    {388, 102, 358, 100, 35, 30, 30, 9, 14, 4, 43},                                     // 12
    {388, 203, 358, 100, 35, 30, 30, 9, 14, 4, 43},                                     // 13
    {388, 304, 358, 100, 35, 30, 30, 9, 14, 4, 43},                                     // 14
    {388, 405, 358, 100, 35, 30, 30, 9, 14, 4, 47},                                     // 15
    {388, 1, 289, 68, part(68, 0.35), part(68, 0.3), part(68, 0.3), 2, 2, 2, 43},       // 16
    {388, 70, 315, 42, 20, 26, 14, 8, 13, 2, 43},                                       // 17
    {388, 113, 315, 42, part(42, 0.35), part(42, 0.3), part(42, 0.3), 8, 13, 2, 43},    // 18
    {388, 440, 12, 44, part(44, 0.35), part(44, 0.3), part(44, 0.3), 6, 9, 4, 43},      // 19
    {389, 774, 78, 41, part(41, 0.35), part(41, 0.3), part(41, 0.3), 1, 1, 1, 43},      // 20
};

static bool is_bar_type(int type) { return type >= 0 && type <= 10 && type != 6; }
static bool is_panel_type(int type) { return type >= 11 && type <= 20; }

// [SECTION] slicing
// Calls emit(p0, p1, q0, q1) for each piece along a run of length L: the
// near cap 0..A, middle tiles of M - A from A cut at L - A, and the far cap
// L - A..L, which comes last and wins over the other roles. p is screen
// offset, q sheet offset. A cut tile of length d takes the sheet from A to
// A + d (M - A) / M when `scaled_cut` (the bars), else to A + d; both held
// within the tile.
template <class Emit>
static void run_pieces(float L, float A, float M, bool scaled_cut, Emit emit)
{
    const float tile = M - A;
    // Held so that an absurd length cannot overflow the piece count.
    const float count = std::fmax(std::fmin(std::trunc((L - 2 * A) / tile), 1e6f), -1e6f);
    const int n = int(count) + 1;
    if (n < -1) return;
    for (int i = -1; i <= n; ++i) {
        if (i == n) {
            emit(L - A, L, M, M + A);
        } else if (i == -1) {
            emit(0.0f, A, 0.0f, A);
        } else {
            const float p0 = A + float(i) * tile;
            float p1 = A + float(i + 1) * tile, q1 = M;
            if (p1 > L - A) {
                p1 = L - A;
                const float d = p1 - p0;
                q1 = scaled_cut ? A + d * tile / M : A + d;
                q1 = std::fmin(std::fmax(q1, A), M);
            }
            emit(p0, p1, A, q1);
        }
    }
}

static void fill_bar(int type, float x_centre, float y_centre, float width, std::vector<BTN_piece>& out)
{
    out.clear();
    if (!is_bar_type(type)) return;
    const bar_cell& c = bar_cells[type];
    const float W = 2.0f * std::round(width * 0.5f) + c.extra;
    const float left = std::round(x_centre) - W * 0.5f;
    const float yc = y_centre + c.y_shift;
    const float y0 = yc - c.height * 0.5f, y1 = yc + c.height * 0.5f;
    run_pieces(W, c.A, c.M, true, [&](float p0, float p1, float q0, float q1) {
        out.push_back({left + p0, y0, left + p1, y1, c.s + q0, c.t, c.s + q1, c.t + c.height});
    });
}

static void fill_vbar(float x_centre, float y_centre, float height, std::vector<BTN_piece>& out)
{
    out.clear();
    const float H = 2.0f * std::round(height * 0.5f) + 8.0f;
    const float bottom = y_centre - H * 0.5f;
    run_pieces(H, 10, 30, true, [&](float p0, float p1, float q0, float q1) {
        out.push_back({x_centre - 10, bottom + p0, x_centre + 10, bottom + p1, 102, 248 + q0, 122, 248 + q1});
    });
}

// One row of a panel between screen heights y0..y1 on sheet rows t0..t1.
static void panel_row(const panel_cell& c, float left, float W, float y0, float y1, float t0, float t1,
                      std::vector<BTN_piece>& out)
{
    run_pieces(W, c.L, c.C - c.L, false, [&](float p0, float p1, float q0, float q1) {
        out.push_back({left + p0, y0, left + p1, y1, c.s0 + q0, t0, c.s0 + q1, t1});
    });
}

static void fill_panel(int type, float x, float y, float w, float h, std::vector<BTN_piece>& out)
{
    out.clear();
    if (!is_panel_type(type)) return;
    const panel_cell& c = panel_cells[type - 11];
    const float left = x - c.out_side, bottom = y - c.out_below;
    const float W = w + 2 * c.out_side, H = h + c.out_below + c.out_above;
    const float MH = c.C - c.Bc - c.Tc;
    const float tile_b = c.t0 + c.Bc, tile_t = c.t0 + c.C - c.Tc;
    panel_row(c, left, W, bottom, bottom + c.Bc, c.t0, tile_b, out);
    const float q = std::fmax(std::fmin(std::trunc((H - c.Tc - c.Bc) / MH), 1e6f), -1e6f);
    const int rows = std::max(int(q) + 1, 1);
    for (int r = 0; r < rows; ++r) {
        const float r0 = c.Bc + float(r) * MH;
        float r1 = r0 + MH, t1 = tile_t;
        if (r1 > H - c.Tc) {
            r1 = H - c.Tc;
            t1 = std::fmin(std::fmax(tile_b + (r1 - r0), tile_b), tile_t);
        }
        panel_row(c, left, W, bottom + r0, bottom + r1, tile_b, t1, out);
    }
    panel_row(c, left, W, bottom + H - c.Tc, bottom + H, tile_t, c.t0 + c.C, out);
}

std::vector<BTN_piece> BTN_bar_pieces(int type, float x_centre, float y_centre, float width)
{
    std::vector<BTN_piece> out;
    fill_bar(type, x_centre, y_centre, width, out);
    return out;
}

std::vector<BTN_piece> BTN_vbar_pieces(float x_centre, float y_centre, float height)
{
    std::vector<BTN_piece> out;
    fill_vbar(x_centre, y_centre, height, out);
    return out;
}

std::vector<BTN_piece> BTN_panel_pieces(int type, float x, float y, float w, float h)
{
    std::vector<BTN_piece> out;
    fill_panel(type, x, y, w, h, out);
    return out;
}

// [SECTION] drawing
// Draws pieces from texture `tex`, whose sheet units are 1/divisor of it,
// in one batch, with the window origin added.
static void draw_pieces(int tex, float divisor, int colour, const char* call, const std::vector<BTN_piece>& pieces)
{
    if (pieces.empty()) return;
    OGL_setstate(fog_fals, 1, lit_fals, al_blend, deR_fals, deW_fals);
    OGL_bind_tex(tex, 0, 0);
    if (!colr.set_gl_colour(colour, 1.0f, call)) return;
    const float ox = mnw.origin_x, oy = mnw.origin_y, k = 1.0f / divisor;
    glBegin(GL_QUADS);
    for (const BTN_piece& p : pieces)
        OGL_quad_st(p.x0 + ox, p.y0 + oy, p.x1 - p.x0, p.y1 - p.y0, p.s0 * k, p.t0 * k, (p.s1 - p.s0) * k,
                    (p.t1 - p.t0) * k);
    glEnd();
}

// Reused between calls: a frame draws many bars, none needs its own buffer.
static std::vector<BTN_piece> scratch_pieces;

void BTN_frame1(int type, float x_centre, float y_centre, float width, int colour)
{
    if (!is_bar_type(type)) {
        MACIBM_ALERT(0, "Bad BTN_frame1 call!", "", "", "", t_exit);
        return;
    }
    fill_bar(type, x_centre, y_centre, width, scratch_pieces);
    draw_pieces(BTN_sheet_ref, 512, colour, "BTN_frame1", scratch_pieces);
}

void BTN_frame0(int type, float x_centre, float y_centre, float height)
{
    if (type != 6) {
        MACIBM_ALERT(0, "Bad BTN_frame0 call!", "", "", "", t_exit);
        return;
    }
    if (x_centre != std::round(x_centre)) {
        MACIBM_ALERT(0, "BTN_frame0 non-int x_center!", "", "", "", t_exit);
        return;
    }
    if (y_centre != std::round(y_centre)) {
        MACIBM_ALERT(0, "BTN_frame0 non-int y_center!", "", "", "", t_exit);
        return;
    }
    fill_vbar(x_centre, y_centre, height, scratch_pieces);
    draw_pieces(BTN_sheet_ref, 512, 0, "BTN_frame0", scratch_pieces);
}

static bool window_has_close_boxes()
{
    const int id = mnw.current_window;
    return id != 0 && !(id >= 995 && id <= 999);
}

void BTN_frame2(int type, float x, float y, float w, float h, const std::string& title)
{
    if (!is_panel_type(type)) {
        MACIBM_ALERT(0, "Bad BTN_frame2 call!", "", "", title, t_exit);
        return;
    }
    const panel_cell& c = panel_cells[type - 11];
    fill_panel(type, x, y, w, h, scratch_pieces);
    draw_pieces(c.tex, c.tex == BTN_atlas_ref ? 1024 : 512, 0, "BTN_frame2", scratch_pieces);
    if (!title.empty()) {
        float tx = x + 10, ty = y + h - 16;
        if (type != 20) {
            tx = x + w * 0.5f - float(OGL_text_width(title)) * 0.5f;
            if (type == 11) ty = y + h - 13;
        }
        OGL_string(c.title_colour, tx, ty, title, 9999, charset_UI_diff_space, 0);
    }
    // The click in a box is the shell's to act on; here the boxes are drawn.
    if (type == 11 && window_has_close_boxes()) BTN_zap_boxes(0);
}

// [SECTION] windows
void BTN_fillwin(int with_close_boxes, int inner)
{
    const float W = mnw.nominal_w, H = mnw.nominal_h;
    BTN_frame2(with_close_boxes ? 11 : 12, 0, 0, W, H, stls[0]);
    if (inner == 1) BTN_frame1(1, W * 0.5f, H - 50, W, 0);
    else if (inner != 21) BTN_frame2(inner, 10, 10, W - 20, H - 40, "");
}

void BTN_subwin(float reserve, int type, float x, float y, float w, float h, const std::string& title,
                float* next_x, float* next_y)
{
    if (x < 0) x = 10;
    if (y < 0) y = 10;
    if (w < 0) w = mnw.nominal_w - 10 - x;
    if (h < 0) h = mnw.nominal_h - 28 - y - reserve;
    BTN_frame2(type, x, y, w, h, title);
    *next_x = x + w + 10;
    *next_y = y + h + 10;
}
