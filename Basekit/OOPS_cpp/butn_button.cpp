// butn_button: push buttons, check boxes, radio buttons, pop-up lists.
#include "butn_button.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "bk_alert.h"
#include "bk_globals.h"
#include "butn.h"
#include "butn_frame.h"
#include "oglp.h"

// [SECTION] internal helpers
// The whole part of v, held within the 16-bit range of menu rectangles.
static int16_t whole16(double v)
{
    // Clamping comes before the cast because converting a double outside the int16_t range is
    // undefined. fmax also drops a NaN, which comes out as -32768.
    return int16_t(std::trunc(std::fmin(std::fmax(v, -32768.0), 32767.0)));
}

// [SECTION] push button
float BTN_action_width(float width, const std::string& label)
{
    return width > 0 ? width : float(OGL_text_width(label) + 21);
}

int BTN_action(float x, float y, float width, int is_on, int mode, const std::string& label,
               const std::string& hint)
{
    std::string left, right, help;
    BTN_expand_label(label, &left, &right, &help);
    // Takes the unsplit label, so the parts BTN_expand_label cuts off count towards an automatic
    // width. The frames, the hint position and the click area all use this one result.
    width = BTN_action_width(width, label);
    BTN_frame1(2, x, y, width, 0);
    if (is_on) BTN_frame1(3, x, y, width, 0);
    BTN_util_draw_label(x, y - 3, 1, left, mode == 2 && is_on);
    if (hint != "-") OGL_string(45, x + width * 0.5f + 10, y + 7, hint, 500, charset_UI_diff_space, 0);

    const float hw = width * 0.5f;
    if (!BTN_no_menu_open() || !BTN_clicked_in(x - hw, x + hw, y - 10, y + 10)) return 0;
    // A button already on was drawn down above, so only one that is off needs the extra drawing.
    if (!is_on && mode) {
        // The caller may start long work within this frame: show the press
        // on screen first.
        BTN_frame1(3, x, y, width, 0);
        // The down frame has just covered the label, so it is drawn again before the swap.
        BTN_util_draw_label(x, y - 3, 1, left, 0);
        OGL_sbuff();
    }
    return 1;
}

// [SECTION] check boxes
int BTN_bool(float x, float y, int* value, const std::string& label, int style)
{
    std::string left, right, help;
    BTN_expand_label(label, &left, &right, &help);
    // Sheet centres of the box and its mark: check box, or the radio look.
    const float s = style == 0 ? 148.0f : 92.0f;
    const float t_box = style == 0 ? 187.0f : 132.0f, t_mark = style == 0 ? 206.0f : 151.0f;
    BTN_util_element(x, y + 3, s, t_box, 9, 9, 0);
    // Any non-zero value shows the mark, and a click takes it to 0: 5 becomes 0, then 1. The mark
    // is drawn before the click is tested, so a flip shows from the next call.
    if (*value) BTN_util_element(x, y + 3, s, t_mark, 9, 9, 0);
    BTN_util_draw_label(x - 12, y, 0, left, 0);
    BTN_util_draw_label(x + 12, y, 2, right, 0);

    if (!BTN_no_menu_open() || !BTN_mouse_in(x - 8, x + 8, y - 4, y + 12)) return 0;
    // Set before the mouse button is tested, so hovering is enough to show the help.
    BTN_set_help(help);
    if (!mnw.mouse_down) return 0;
    *value = *value == 0 ? 1 : 0;
    return 1;
}

int BTN_xbol(float x, float y, bool* value, const std::string& label)
{
    int v = *value ? 1 : 0;
    const int r = BTN_bool(x, y, &v, label, 0);
    *value = v != 0;
    return r;
}

int BTN_xchr(float x, float y, char* value, const std::string& label)
{
    // A negative char survives the round trip without a click: -1 is masked to 255 and converts
    // back to -1.
    int v = *value;
    const int r = BTN_bool(x, y, &v, label, 0);
    *value = char(v & 0xFF);
    return r;
}

int BTN_xbyt(float x, float y, unsigned char* value, const std::string& label)
{
    int v = *value;
    const int r = BTN_bool(x, y, &v, label, 0);
    *value = (unsigned char)(v & 0xFF);
    return r;
}

int BTN_is_int(float x, float y, int* var, int value, const std::string& label)
{
    int v = *var == value ? 1 : 0;
    const int r = BTN_bool(x, y, &v, label, 1);
    // Clicking the button that is already on flips v to 0 and leaves *var alone, so a click cannot
    // clear the group. The call still returns 1.
    if (v) *var = value;
    return r;
}

// [SECTION] pop-up list logic
bool BTN_textlist_items(const std::string& items, const std::string& label, std::vector<std::string>* out)
{
    // Starting with one empty item means an empty string still gives one item, and "A--B" gives
    // "A", "" and "B". Callers can rely on a non-empty list after true.
    out->assign(1, std::string());
    for (char c : items) {
        if (c == '-') out->emplace_back();
        else if (c == '|') {
            MACIBM_ALERT(0, "Found | char in text string!", items, "", label, t_exit);
            return false;
        } else out->back().push_back(c);
        // 299 separators make 300 items and pass; the 300th separator fails at once.
        if (out->size() > size_t(BTN_list_max)) {  // index 300 reached
            MACIBM_ALERT(0, "BTN_text_list overflow!", items, "", label, t_exit);
            return false;
        }
    }
    return true;
}

int BTN_popup_code(float x, float y)
{
    const float v = y * 1024.0f + x;
    // float(INT_MAX) rounds up to 2147483648, so the strict comparison keeps the cast in range. A
    // NaN fails both tests and gives INT_MIN.
    if (!(v > float(INT_MIN) && v < float(INT_MAX))) return v > 0 ? INT_MAX : INT_MIN;
    return int(v);
}

void BTN_build_popup_menu(float x, float y, float widest, const std::vector<std::string>& items, int* selected,
                          menu_struct* m)
{
    const double last = double(items.size()) - 1, sel = *selected;
    m->parent = -1;
    m->l = int16_t(whole16(x - widest * 0.5f) - 2);
    m->r = int16_t(whole16(x + widest * 0.5f) + 4);
    m->b = whole16(y - 12 * (last - sel));
    m->t = whole16(double(m->b) + 12 * last + 12);
    m->items.resize(items.size());
    int lowest = 384, highest = 384;
    for (size_t i = 0; i < items.size(); ++i) {
        item_struct& it = m->items[i];
        it.text = items[i];
        it.code = int(i);  // never read: the pick is the item's index
        it.flag = 0;
        it.l = m->l;
        it.r = m->r;
        // Rows are 12 high with item 0 on top. With y = 200 and item 1 selected, item 0 spans 209
        // to 221, item 1 197 to 209 and item 2 185 to 197.
        it.b = whole16(y - 12 * (double(i) - sel) - 3);
        it.t = whole16(y - 12 * (double(i) - sel) + 9);
        lowest = std::min(lowest, int(it.b));
        highest = std::max(highest, int(it.t));
    }
    // Row positions depend on the selection, so raising it by one lifts the whole list by 12 at
    // the next build. When the list overruns both ends, the two steps cancel out.
    if (lowest < 0) ++*selected;
    if (highest > mnw.window_h) --*selected;
}

// [SECTION] pop-up list
int BTN_textlist(float x, float y, int* selected, const std::string& items, const std::string& label)
{
    std::string left, right, help;
    BTN_expand_label(label, &left, &right, &help);
    static std::vector<std::string> list;  // reused: lists are parsed every frame
    if (!BTN_textlist_items(items, label, &list)) return 0;
    const int last = int(list.size()) - 1;
    *selected = std::min(std::max(*selected, 0), last);

    int widest = 0;
    for (const std::string& item : list) widest = std::max(widest, OGL_text_width(item));
    const float half = float(widest) * 0.5f;
    BTN_frame1(10, x + 10, y + 5, float(widest) + 28, 0);
    BTN_util_draw_label(x - half - 5, y, 0, left, 0);
    BTN_util_draw_label(x + half + 25, y, 2, right, 0);

    // Code 0 means "no list" in the hand-over values: a list whose code is 0
    // neither opens nor takes picks, so it cannot stay open by itself.
    const int code = BTN_popup_code(x, y);
    const float x1 = x + 10 - half - 15, x2 = x + 10 + half + 15, y1 = y - 2, y2 = y + 8;
    if (code != 0 && code != active_popup_code && BTN_clicked_in(x1, x2, y1, y2)) active_popup_code = code;

    int result = 0;
    // popup_menu_select counts only while select_popup_code names this list. Clearing the code
    // makes the pick arrive once; otherwise every later frame would return 1 again.
    if (code != 0 && select_popup_code == code) {
        *selected = popup_menu_select;
        select_popup_code = 0;
        result = 1;
    }
    // A click above sets the active code, so the menu opens within the same call. If the menu
    // table is too short for the index, the list is drawn closed instead.
    if (code != 0 && active_popup_code == code && menu.size() > size_t(BTN_popup_menu)) {
        BTN_build_popup_menu(x, y, float(widest), list, selected, &menu[BTN_popup_menu]);
        mnw.open_menu = BTN_popup_menu;
        return result;
    }
    // A pick beyond this call's items shows as empty; the next call clamps it.
    const bool shown = *selected >= 0 && *selected <= last;
    OGL_string(38, x, y, shown ? list[size_t(*selected)] : std::string(), 9999, charset_UI_diff_space, 1);
    if (BTN_mouse_in(x1, x2, y1, y2)) BTN_set_help(help);
    return result;
}

void BTN_popup_reset()
{
    // Codes come from position alone, so a list at the same place in another window would match a
    // leftover code. Zero matches no list, which makes an old popup_menu_select harmless.
    active_popup_code = 0;
    select_popup_code = 0;
}
