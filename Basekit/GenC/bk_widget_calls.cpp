// bk_widget_calls: the shell's widget calls and their stand-ins.
#include "bk_widget_calls.h"

#include <cmath>

#include "bk_globals.h"
#include "oglp.h"

// [SECTION] the widget library, when linked
__attribute__((weak)) int BTN_action(float, float, float, int, int, std::string, std::string);
__attribute__((weak)) void BTN_frame1(int, float, float, float, int);
__attribute__((weak)) void BTN_frame2(int, float, float, float, float, std::string);
__attribute__((weak)) void BTN_fillwin(int, int);
__attribute__((weak)) void BTN_subwin(float, int, float, float, float, float, std::string, float*, float*);
__attribute__((weak)) int BTN_zap_boxes(int);
__attribute__((weak)) void BTN_util_element(float, float, float, float, float, float, int);
__attribute__((weak)) int BTN_is_int(float, float, int*, int, std::string);
__attribute__((weak)) void BTN_begin_focus_ring();
__attribute__((weak)) int BTN_dispatch_to_focus(int, int, int);

// One symbol answers for the whole library, while the wrappers each test their own.
int MACIBM_has_widgets() { return BTN_action != nullptr; }

static MACIBM_focus_dispatch g_focus_dispatch = nullptr;  // test stand-in

void MACIBM_set_focus_dispatch(MACIBM_focus_dispatch dispatch) { g_focus_dispatch = dispatch; }

// [SECTION] internal helpers
static bool pressed_in(float l, float b, float r, float t)
{
    // An open menu blocks the press, so a click on it does not also reach a control underneath.
    // The edges count as inside, and nothing here clears mouse_down: the answer stays true on each
    // call while it is set.
    return mnw.mouse_down && mnw.open_menu == -1 && mnw.mouse_x >= l && mnw.mouse_x <= r && mnw.mouse_y >= b &&
           mnw.mouse_y <= t;
}

static void panel(float x, float y, float w, float h)
{
    OGL_fillrect(35, 1, x, y, w, h);
    OGL_framerect(37, 1, x, y, w, h);
}

// [SECTION] calls
int MACIBM_btn_action(float x, float y, float width, int is_on, int mode, const std::string& label)
{
    if (BTN_action) return BTN_action(x, y, width, is_on, mode, label, "-");
    // A width of 0 or less fits the label: a text 79 wide gives 100, which at x = 200 spans 150 to
    // 250.
    if (width <= 0) width = float(OGL_text_width(label)) + 21;
    OGL_framerect(is_on ? 36 : 43, 1, x - width / 2, y - 10, width, 20);
    OGL_string(43, x, y - 4, label, 0, charset_UI_diff_space, 1);
    return pressed_in(x - width / 2, y - 10, x + width / 2, y + 10) ? 1 : 0;
}

void MACIBM_btn_frame1(int type, float x_centre, float y_centre, float width, int colour)
{
    if (BTN_frame1) return BTN_frame1(type, x_centre, y_centre, width, colour);
    OGL_fillrect(type == 5 ? 36 : 35, 1, x_centre - width / 2, y_centre - 5, width, 10);
}

void MACIBM_btn_frame2(int type, float x, float y, float width, float height, const std::string& title)
{
    if (BTN_frame2) return BTN_frame2(type, x, y, width, height, title);
    panel(x, y, width, height);
    if (!title.empty()) OGL_string(43, x + width / 2, y + height - 14, title, 0, charset_UI_diff_space, 1);
}

void MACIBM_btn_fillwin(int style, int content)
{
    if (BTN_fillwin) return BTN_fillwin(style, content);
    MACIBM_btn_frame2(11, 0, 0, mnw.nominal_w, mnw.nominal_h, stls[0]);
}

void MACIBM_btn_subwin(float reserve, int type, float x, float y, float width, float height, float* next_x,
                       float* next_y)
{
    if (BTN_subwin) return BTN_subwin(reserve, type, x, y, width, height, "", next_x, next_y);
    // The position is settled before the size, which is computed from it. With a nominal width of
    // 800, negative x and width become 10 and 780, and next_x is 800.
    if (x < 0) x = 10;
    if (y < 0) y = 10;
    if (width < 0) width = mnw.nominal_w - 10 - x;
    // Keeps 28 free at the top plus the caller's reserve: nominal height 600, y 10 and reserve 40
    // give 522.
    if (height < 0) height = mnw.nominal_h - 28 - y - reserve;
    panel(x, y, width, height);
    if (next_x) *next_x = x + width + 10;
    if (next_y) *next_y = y + height + 10;
}

int MACIBM_btn_zap_boxes(int variant)
{
    if (BTN_zap_boxes) return BTN_zap_boxes(variant);
    const float W = mnw.nominal_w, H = mnw.nominal_h;
    OGL_framerect(variant ? 36 : 37, 1, 7, H - 19, 18, 18);
    OGL_framerect(variant ? 36 : 37, 1, W - 25, H - 19, 18, 18);
    // The conditional applies to the whole "or", so either box answers 1.
    return pressed_in(7, H - 19, 25, H - 1) || pressed_in(W - 25, H - 19, W - 7, H - 1) ? 1 : 0;
}

void MACIBM_btn_util_element(float x, float y, float sheet_x, float sheet_y, float half_w, float half_h,
                             int colour)
{
    if (BTN_util_element) BTN_util_element(x, y, sheet_x, sheet_y, half_w, half_h, colour);
}

int MACIBM_btn_is_int(float x, float y, int* value, int choice, const std::string& label)
{
    if (BTN_is_int) return BTN_is_int(x, y, value, choice, label);
    OGL_framerect(*value == choice ? 36 : 43, 1, x - 5, y - 5, 10, 10);
    // Without a '|', find gives npos and adding 1 wraps to 0, so the whole label is shown; "a|b"
    // shows "b".
    OGL_string(43, x + 10, y - 4, label.substr(label.find('|') + 1), 0, charset_UI_diff_space, 0);
    if (!pressed_in(x - 6, y - 6, x + 6, y + 6)) return 0;
    *value = choice;
    return 1;
}

void MACIBM_btn_begin_focus_ring()
{
    if (BTN_begin_focus_ring) BTN_begin_focus_ring();
}

int MACIBM_btn_dispatch_to_focus(int character, int key, int flags)
{
    if (g_focus_dispatch) return g_focus_dispatch(character, key, flags);
    return BTN_dispatch_to_focus ? BTN_dispatch_to_focus(character, key, flags) : 0;
}
