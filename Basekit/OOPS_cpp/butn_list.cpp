// butn_list: the scrolling list with type-ahead search.
//
// NOTE: scroll and sel are caller ints that keys can push past the items
// (a Down on the last item) before the clamps bring them back; the logic
// works on 64-bit copies so no key sequence or item range overflows them.
#include "butn_list.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdint>

#include "OGL_state.h"
#include "bk_globals.h"
#include "butn.h"
#include "butn_focus.h"
#include "butn_frame.h"
#include "butn_text.h"
#include "butn_text_queue.h"
#include "oglp.h"
#include "ztim.h"

// [SECTION] globals
float io_cx = 155, io_cy = 0, io_dx = 290, io_dy = 220;

namespace {

const int kMaskList = 0x1F0;  // navigation, letters, digits, signs, other printable
const int kVkUp = 38, kVkDown = 40;
const float kTypeAheadPause = 1.0f;  // s between keys that restarts the search

// What every list of the program shares.
struct list_shared {
    BTN_key_queue queue;            // keys of all lists
    std::string type_ahead;         // letters typed so far
    float last_type_ahead = -1.0f;  // ztim.elapsed of the last printable key
    int current_list_id = 0;        // list that last had the keyboard focus
};
list_shared g_list;

// Icon cells of the type codes: left texel column; all 12 x 12 from row 82.
struct icon_cell {
    int type;
    float s;
};
const icon_cell kIcons[] = {{1, 34}, {3, 48}, {4, 62}, {5, 90}, {9, 104}, {10, 118}, {11, 132}, {7, 146}};

// [SECTION] internal helpers
int to_int(int64_t v) { return int(std::min<int64_t>(std::max<int64_t>(v, INT_MIN), INT_MAX)); }

// Whole pixels, halves away from zero.
float round_px(float v) { return std::round(v); }

// scroll follows sel so that sel stays within half rows of the centre.
void follow(int64_t sel, int64_t* scroll, int half)
{
    if (sel > *scroll + half) *scroll = sel - half;
    if (sel < *scroll - half) *scroll = sel + half;
}

bool begins_with_nocase(const std::string& text, const std::string& prefix)
{
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower((unsigned char)text[i]) != std::tolower((unsigned char)prefix[i])) return false;
    return true;
}

// One typed character of the type-ahead search.
void type_ahead_key(char c, int64_t* sel, int64_t* scroll, int half, const BTN_list_items& items)
{
    if (ztim.elapsed - g_list.last_type_ahead > kTypeAheadPause) g_list.type_ahead.clear();
    g_list.last_type_ahead = ztim.elapsed;
    g_list.type_ahead += c;
    if (items.first > items.last || !items.text) return;
    for (int64_t i = items.first; i <= items.last; ++i) {
        if (!begins_with_nocase(items.text(int(i), items.text_ref), g_list.type_ahead)) continue;
        *sel = i;
        follow(*sel, scroll, half);
        return;
    }
}

const icon_cell* icon_of(int type)
{
    for (const icon_cell& c : kIcons)
        if (c.type == type) return &c;
    return nullptr;
}

}  // namespace

// [SECTION] layout
BTN_list_geom BTN_list_layout(float x, float y, float w, float h)
{
    BTN_list_geom g;
    g.x0 = round_px(x);
    g.y0 = round_px(y);
    g.w = w > 0 ? w : io_dx;
    if (h > 0) {
        g.h = h;
        g.lo = g.y0 - h / 2;
        g.hi = g.y0 + h / 2;
    } else {
        g.h = io_dy;
        g.lo = g.y0 - 110;
        g.hi = g.y0 + 110;
    }
    g.half = int(std::min(g.h / 20, 100000.0f)) - 1;  // rows a screen could hold, and then some
    g.id = BTN_focus_id(g.x0, g.y0);
    return g;
}

// [SECTION] logic
int BTN_list_keys(const BTN_list_geom& g, int* scroll, int* sel, const BTN_list_items& items)
{
    const bool grab = BTN_no_menu_open() && BTN_clicked_in(g.x0, g.x0 + g.w, g.lo, g.hi);
    const int focused = g_list.queue.register_focus(g.id, kMaskList, grab);
    if (focused && g.id != g_list.current_list_id) {
        g_list.type_ahead.clear();
        g_list.current_list_id = g.id;
    }
    int64_t s = *sel, sc = *scroll;
    // Keys typed for this list apply even when Tab has moved the focus on
    // since: the id they were typed for decides, not the current focus.
    BTN_take_focus_keys(g.id, g_list.queue.chars, g_list.queue.vkeys, g_list.queue.flags, g_list.queue.ids,
                        &g_list.queue.count, [&](int ch, int vkey, int) {
                            if (vkey == kVkDown) {
                                ++s;
                                if (s > sc + g.half) sc = s - g.half;
                            } else if (vkey == kVkUp) {
                                --s;
                                if (s < sc - g.half) sc = s + g.half;
                            } else if (ch >= 0x20 && ch <= 0x7E) {
                                type_ahead_key(char(ch), &s, &sc, g.half, items);
                            }
                        });
    *sel = to_int(s);
    *scroll = to_int(sc);
    return focused;
}

int BTN_list_mouse(int slider, const BTN_list_geom& g, int* scroll, int* sel, int first, int last,
                   BTN_vslider_hit* hit)
{
    *hit = BTN_vslider_hit();
    if (last < first) return 0;
    if (first < last) *hit = BTN_vert_slider_hit(slider, g.x0 + g.w + 16, g.lo, g.hi, first, last, scroll);
    int64_t sc = *scroll, s = *sel;
    if (BTN_mouse_in(g.x0, g.x0 + g.w, g.lo, g.hi)) {
        sc -= mnw.wheel;
        mnw.wheel = 0;
    }
    sc = std::min<int64_t>(std::max<int64_t>(sc, first), last);
    int result = 0;
    if (BTN_clicked_in(g.x0, g.x0 + g.w, g.lo, g.hi)) {
        s = sc - int64_t(std::round((mnw.mouse_y - g.y0) / 10));
        result = mnw.double_click ? 1 : 0;
    }
    s = std::min<int64_t>(std::max<int64_t>(s, first), last);
    *scroll = int(sc);
    *sel = int(s);
    return result;
}

BTN_list_state BTN_list_logic(int slider, const BTN_list_geom& g, int* scroll, int* sel, const BTN_list_items& items)
{
    BTN_list_state st;
    st.focused = BTN_list_keys(g, scroll, sel, items);
    st.double_click = BTN_list_mouse(slider, g, scroll, sel, items.first, items.last, &st.slider);
    return st;
}

// [SECTION] drawing
static void draw_row(const BTN_list_geom& g, int item, float row_y, bool selected, const BTN_list_items& items)
{
    if (items.text)
        OGL_string(45, g.x0 + 20, row_y - 3, items.text(item, items.text_ref), 9999, charset_UI_diff_space, 0);
    if (items.text2)
        OGL_string(45, g.x0 + 242, row_y - 3, items.text2(item, items.text2_ref), 9999, charset_UI_diff_space, 0);
    if (items.type) {
        if (const icon_cell* icon = icon_of(items.type(item, items.type_ref)))
            OGL_2dquad_d(BTN_sheet_ref, 0, 1.0f, g.x0 + 4, row_y - 6, icon->s * div_512, 82 * div_512, 12, 12,
                         12 * div_512, 12 * div_512, al_blend);
    }
    if (selected) OGL_fillrect(12, 0.25f, g.x0 + 18, row_y - 5, g.w - 22, 10);
}

void BTN_list_draw(const BTN_list_geom& g, int scroll, int sel, const BTN_list_items& items,
                   const BTN_list_state& state)
{
    if (items.last < items.first) return;
    BTN_frame2(16, g.x0, g.lo, g.w, g.h, "");
    if (items.first < items.last) {
        const float x = g.x0 + g.w + 16;
        BTN_frame0(6, x, (g.hi + g.lo) / 2, g.hi - g.lo);
        BTN_vert_slider_sprites(x, g.lo, g.hi, state.slider);
    }
    for (int r = -g.half; r <= g.half; ++r) {
        const int64_t i = int64_t(scroll) + r;
        if (i < items.first || i > items.last) continue;
        draw_row(g, int(i), g.y0 - 10.0f * float(r), i == sel, items);
    }
    if (state.focused) OGL_framerect(45, 1.0f, g.x0, g.lo, g.w, g.h);
}

// [SECTION] the widget
int BTN_list_and_search(int slider, float x, float y, float w, float h, int* scroll, int* sel, int first, int last,
                        std::string* edit, const std::string& label, BTN_list_text_fn text, void* text_ref,
                        BTN_list_text_fn text2, void* text2_ref, BTN_list_type_fn type, void* type_ref)
{
    const BTN_list_geom g = BTN_list_layout(x, y, w, h);
    const BTN_list_items items{first, last, text, text_ref, text2, text2_ref, type, type_ref};
    BTN_list_state st;
    st.focused = BTN_list_keys(g, scroll, sel, items);
    if (edit) BTN_enterstring(g.x0 + 35, g.y0 - 131, edit, 36, label, 252, 1);
    st.double_click = BTN_list_mouse(slider, g, scroll, sel, first, last, &st.slider);
    BTN_list_draw(g, *scroll, *sel, items, st);
    return st.double_click;
}

// [SECTION] state
const std::string& BTN_list_type_ahead() { return g_list.type_ahead; }

void BTN_list_reset()
{
    g_list = list_shared();
}
