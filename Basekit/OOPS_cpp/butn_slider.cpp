// butn_slider: vertical and horizontal sliders, tabs and the direction dial.
#include "butn_slider.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "bk_alert.h"
#include "bk_globals.h"
#include "butn.h"
#include "butn_frame.h"
#include "OGL_state.h"
#include "oglp.h"
#include "ztim.h"

// [SECTION] globals
namespace {

// The grab flags of the vertical slider slots: 1 while that thumb is held.
int g_grab[BTN_slider_slots] = {};

const int kRepeatFlag = 5;  // ztim.real_once index of the 0.2-second tick

// Sheet centres (texels) and half sizes of the sprites.
struct sprite {
    // half_w and half_h serve two spaces in draw_needle: pixels on screen and texels around (s, t)
    // on the sheet, so that sprite is drawn at one texel per pixel.
    float s, t, half_w, half_h;
};
const sprite kUpArrow = {92, 277, 9, 11};
const sprite kThumb = {92, 252, 9, 12};
const sprite kDownArrow = {92, 227, 9, 11};
const sprite kHorzThumb = {272, 278, 10, 11};
const sprite kTabOn = {253, 499, 49, 13};
const sprite kTabOff = {253, 472, 49, 13};
const sprite kNeedle0 = {161, 336, 5, 21};
const sprite kNeedle = {161, 293, 5, 21};
const sprite kDialFace = {206, 189, 28, 29};

void draw(const sprite& sp, float x, float y, int colour)
{
    BTN_util_element(x, y, sp.s, sp.t, sp.half_w, sp.half_h, colour);
}

bool in_x(float x) { return mnw.mouse_x >= x - 11 && mnw.mouse_x <= x + 11; }
bool in_y(float y1, float y2) { return mnw.mouse_y >= y1 && mnw.mouse_y <= y2; }

// Takes long long so that a step past INT_MAX or INT_MIN is formed without overflow and then
// pinned to the limit.
int clamp_int(long long v, int lo, int hi) { return int(std::min<long long>(std::max<long long>(v, lo), hi)); }

// A press, or the repeat tick of a button held for more than 0.25 s.
bool acting_this_frame()
{
    return mnw.mouse_down || (mnw.held_long && ztim.real_once[kRepeatFlag]);
}

// Arrows and paging of an ungrabbed slider.
void step_value(float x, float y_bottom, float y_top, float thumb_y, int* value)
{
    if (!in_x(x)) return;
    long long v = *value;
    // The y axis points up and min sits at the top, so upward means a smaller value. The boxes
    // share their edge pixels, and the arrows are tested first: a press exactly on y_top or
    // y_bottom steps by 1 and does not page by 10.
    if (in_y(y_top, y_top + 20)) v -= 1;
    else if (in_y(y_bottom - 20, y_bottom)) v += 1;
    else if (in_y(y_bottom, y_top)) v += mnw.mouse_y >= thumb_y ? -10 : 10;
    *value = clamp_int(v, INT_MIN, INT_MAX);
}

// The value under the mouse while the thumb is dragged.
int dragged_value(float y_bottom, float y_top, int min, int max)
{
    // The drag track ends 11 px inside the rail. With y_bottom 100, y_top 300 and 0..100 it runs
    // from 289 to 111, and a mouse at 200 gives -89 / -178 = 0.5, hence 50.
    const double top = y_top - 11.0, bottom = y_bottom + 11.0;
    // A rail exactly 22 px high leaves no track and would divide by zero; the middle of the range
    // is used instead, 2 for 0..5.
    if (top == bottom) return int(std::trunc((double(min) + double(max)) / 2));
    double v = double(min) + (double(max) - double(min)) * (mnw.mouse_y - top) / (bottom - top);
    // Clamped while still a double, because a grabbed thumb keeps following a mouse that has left
    // the rail.
    v = std::min(std::max(v, double(min)), double(max));
    return int(std::trunc(v));
}

}  // namespace

// [SECTION] vertical slider
float BTN_vert_slider_thumb_y(float y_bottom, float y_top, int min, int max, int value)
{
    // For a rail from 100 to 300, value 25 of 0..100 gives 290 + (109 - 290) * 0.25 = 244.75. The
    // division needs max != min, which BTN_vert_slider_hit checks before calling.
    const float lo = y_bottom + 9, hi = y_top - 10;
    const float y = hi + (lo - hi) * float((double(value) - min) / (double(max) - min));
    return std::min(std::max(y, lo), hi);
}

int BTN_vert_slider_grabbed(int slider)
{
    return slider >= 0 && slider < BTN_slider_slots ? g_grab[slider] : 0;
}

void BTN_vert_slider_release_all() { std::fill(g_grab, g_grab + BTN_slider_slots, 0); }

BTN_vslider_hit BTN_vert_slider_hit(int slider, float x, float y_bottom, float y_top, int min, int max, int* value)
{
    BTN_vslider_hit hit;
    // An empty range leaves here, before the division in the thumb's position and before the slot
    // check, so it raises no alert whatever the slot.
    if (max <= min) return hit;
    hit.live = true;
    hit.thumb_y = BTN_vert_slider_thumb_y(y_bottom, y_top, min, max, *value);
    if (slider < 0 || slider >= BTN_slider_slots) {
        MACIBM_ALERT(0, "Too many sliders!", "", "", "", t_exit);
        hit.live = false;
        return hit;
    }
    // A reference into g_grab, so what is set here carries over to the next frame's call for the
    // same slot.
    int& grab = g_grab[slider];
    // Only releasing the button ends a grab; leaving the thumb does not. A held button also grabs
    // a thumb that arrives under it, so paging towards the mouse can turn into a drag.
    if (!mnw.mouse_held) grab = 0;
    else if (in_x(x) && in_y(hit.thumb_y - 11, hit.thumb_y + 11)) grab = 1;
    if (!grab && acting_this_frame()) step_value(x, y_bottom, y_top, hit.thumb_y, value);
    if (grab) *value = dragged_value(y_bottom, y_top, min, max);
    *value = std::min(std::max(*value, min), max);
    // thumb_y still belongs to the value at entry, so a change made above moves the drawn thumb on
    // the next frame.
    hit.grab = grab;
    return hit;
}

void BTN_vert_slider_sprites(float x, float y_bottom, float y_top, const BTN_vslider_hit& hit)
{
    if (!hit.live) return;
    const int colour = hit.grab ? 47 : 0;
    draw(kUpArrow, x, y_top + 8, colour);
    draw(kThumb, x, hit.thumb_y, colour);
    draw(kDownArrow, x, y_bottom - 10, colour);
}

int BTN_vert_slider(int slider, float x, float y_bottom, float y_top, int min, int max, int* value)
{
    BTN_frame0(6, x, (y_top + y_bottom) / 2, y_top - y_bottom);
    const BTN_vslider_hit hit = BTN_vert_slider_hit(slider, x, y_bottom, y_top, min, max, value);
    BTN_vert_slider_sprites(x, y_bottom, y_top, hit);
    return hit.grab;
}

// [SECTION] horizontal slider
void BTN_horz_slider_bounds(float* min, float* max)
{
    // Reversed bounds are legal and stay reversed: 10 and 0 pass unchanged, 5 and 5 become 5.01
    // and 5, and 0 and 0.005 become 0 and 0.01. BTN_horz_slider runs this before it divides by max
    // - min.
    if (!(*max > *min) && *min < *max + 0.01f) *min = *max + 0.01f;
    else if (*max > *min && *max < *min + 0.01f) *max = *min + 0.01f;
}

int BTN_horz_slider_hit(float x, float y, float width, float min, float max, float* value)
{
    if (!mnw.mouse_held || !BTN_mouse_in(x - 20, x + width + 20, y - 20, y + 20)) return 0;
    // Sorted, so the left end stands for the smaller bound even when min is above max.
    const float lo = std::min(min, max), hi = std::max(min, max);
    // A zero width has no position to measure. Otherwise, with x 100, width 200 and 0..10, a mouse
    // at 150 gives 2.5, and one at 310, in the widened margin, is held at 10.
    if (width == 0) *value = (lo + hi) / 2;
    else *value = std::min(std::max(lo + (hi - lo) * (mnw.mouse_x - x) / width, lo), hi);
    return 1;
}

int BTN_horz_slider(float x, float y, float width, int colour, float min, float max, float* value, int interactive,
                    std::string label, std::string caption)
{
    std::string left, right, help;
    BTN_expand_label(label, &left, &right, &help);
    BTN_horz_slider_bounds(&min, &max);
    const float lo = std::min(min, max), hi = std::max(min, max);
    BTN_frame1(7, x + width / 2, y, width, 0);
    BTN_util_draw_label(x - 8, y, 0, left, 0);
    BTN_util_draw_label(x + width + 8, y, 2, right, 0);
    if (BTN_mouse_in(x, x + width, y - 7, y + 7)) BTN_set_help(help);
    OGL_string(43, x + width / 2, y + 10, caption, 9999, charset_UI_diff_space, 1);
    // Measured before the hit logic may change *value, while the thumb below is placed after it;
    // during a drag the fill follows one frame later.
    const float fill = std::min(std::max(width * (*value - min) / (max - min), 0.0f), width);
    const int result = interactive ? BTN_horz_slider_hit(x, y, width, min, max, value) : 0;
    if (colour != 12 && fill > 0) {
        // Rounded to an even number of pixels, so the half width added to x for the frame's centre
        // is whole: 7.8 becomes 8, 6.9 becomes 6.
        const float fw = 2 * std::round(std::trunc(fill) / 2);
        BTN_frame1(8, x + fw / 2, y + 4, fw, colour);
    }
    if (interactive) {
        // Clamped because a gauge value or an untouched slider's value may lie outside the bounds.
        const float tx = std::min(std::max(x + width * (*value - lo) / (hi - lo), x), x + width);
        draw(kHorzThumb, tx, y + 2, 0);
    }
    return result;
}

// [SECTION] tabs
void BTN_tab_centre(int column, int row, float window_h, float* cx, float* cy)
{
    *cx = float(column) * 88 + 53;
    *cy = window_h - 38 - float(row) * 32;
}

int BTN_tab_hit(int column, int row, int* current, int value)
{
    float cx, cy;
    BTN_tab_centre(column, row, mnw.nominal_h, &cx, &cy);
    if (!BTN_clicked_in(cx - 50, cx + 40, cy - 13, cy + 13)) return 0;
    *current = value;
    return 1;
}

int BTN_tab(int column, int row, int* current, int value, std::string label)
{
    // The hit runs before the drawing, so a clicked tab already appears selected in this frame.
    const int result = BTN_tab_hit(column, row, current, value);
    float cx, cy;
    BTN_tab_centre(column, row, mnw.nominal_h, &cx, &cy);
    const bool on = *current == value;
    draw(on ? kTabOn : kTabOff, cx, cy, 0);
    OGL_string(on ? 41 : 42, cx - 40, cy - 4, label, 9999, charset_UI_diff_space, 0);
    return result;
}

// [SECTION] direction dial
int BTN_dir_heading(float x, float y, float* heading)
{
    if (!mnw.mouse_held || !BTN_mouse_in(x - 30, x + 30, y - 30, y + 30)) return 0;
    // x goes first into atan2, which measures clockwise from straight up: a mouse 10 px to the
    // right gives 90, one to the left gives -90 and then 270.
    float h = std::atan2(mnw.mouse_x - x, mnw.mouse_y - y) * 57.29578f;
    if (h < 0) h += 360;
    // A tiny negative angle plus 360 can round to exactly 360 in float; this brings it back to 0.
    if (h >= 360) h -= 360;
    *heading = h;
    return 1;
}

// The needle turned by -heading about (x, y): its top leans right at 90.
static void draw_needle(float x, float y, float heading, const sprite& sp)
{
    // Negated because a positive angle turns counter-clockwise here. At heading 90, c is 0 and s
    // is -1, so the top corners move to the right of the centre.
    const float a = -heading / 57.29578f, c = std::cos(a), s = std::sin(a);
    const float dx[4] = {-sp.half_w, -sp.half_w, sp.half_w, sp.half_w};
    const float dy[4] = {-sp.half_h, sp.half_h, sp.half_h, -sp.half_h};
    float px[4], py[4], ps[4], pt[4];
    for (int i = 0; i < 4; ++i) {
        px[i] = x + dx[i] * c - dy[i] * s;
        py[i] = y + dx[i] * s + dy[i] * c;
        // Texture coordinates take the unturned offsets, so the image rotates together with its
        // corners.
        ps[i] = (sp.s + dx[i]) * div_512;
        pt[i] = (sp.t + dy[i]) * div_512;
    }
    OGL_2dquad(BTN_sheet_ref, 0, 1.0f, px[0], py[0], ps[0], pt[0], px[1], py[1], ps[1], pt[1], px[2], py[2], ps[2],
               pt[2], px[3], py[3], ps[3], pt[3], 1, al_blend);
}

void plot_dir(float x, float y, float* heading, int variant)
{
    // Drawn first so that the face and the number lie over the needle. The mouse is read last, so
    // a new heading shows from the next frame.
    draw_needle(x, y, *heading, variant == 0 ? kNeedle0 : kNeedle);
    draw(kDialFace, x, y, 0);
    OGL_number(45, x - 14, y - 2, *heading, 3, 0, charset_UI_fixed_space);
    BTN_dir_heading(x, y, heading);
}
