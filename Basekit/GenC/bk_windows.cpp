// bk_windows: window ids, clicks, the menu bar and the open menu.
#include "bk_windows.h"

#include <cmath>

#include "bk_alert.h"
#include "bk_event.h"
#include "bk_globals.h"
#include "butn.h"
#include "butn_button.h"
#include "butn_frame.h"
#include "butn_focus.h"
#include "oglp.h"
#include "plat_events.h"

// [SECTION] state
float m_x1 = 0, m_y1 = 0, m_x2 = 0, m_y2 = 0;
// The program's; optional: a program without menus of its own has none.
static MACIBM_hook<MACIBM_menu_handler> g_menu_handler("menu handler of the program", MACIBM_hook_optional);

void MACIBM_set_menu_handler(MACIBM_menu_handler handler) { g_menu_handler.set(handler); }

// [SECTION] windows
struct window_row {
    int   id;
    int   title_entry;  // stls entry of the title; -1 the fixed text below
    const char* title;
    float w, h;         // nominal size, layout px
};
static const window_row window_rows[] = {
    {1, -1, "EULA", 500, 300},   {2, -1, "Prefs", 600, 380},  {993, -1, "Livery", 561, 474},
    {994, 613, "", 600, 300},    {995, 601, "", 420, 250},    {996, 602, "", 300, 166},
    {997, 602, "", 700, 146},    {998, 614, "", 561, 474},    {999, 77, "", 330, 474},
};

bool MACIBM_window_layout(int id, float* w, float* h, int* title_entry)
{
    for (const window_row& r : window_rows) {
        if (r.id != id) continue;
        if (w) *w = r.w;
        if (h) *h = r.h;
        if (title_entry) *title_entry = r.title_entry;
        return true;
    }
    return false;
}

// Half the free space, rounded to whole pixels, in layout units; 0 when
// the window is larger than the real one.
static float centred_origin(int real, float nominal)
{
    const float o = std::trunc(float(std::lround((float(real) - mnw.scale * nominal) * 0.5f)) / mnw.scale);
    return o < 0 ? 0 : o;
}

void MACIBM_startwind(int id)
{
    plot_init_lights = 1;
    mouse_help_per_wind(id);
    OGL_viewport(2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1.0f, 0);
    mnw.nominal_w = float(mnw.window_w);
    mnw.nominal_h = float(mnw.window_h);
    mnw.dialog = 0;
    for (const window_row& r : window_rows) {
        if (r.id != id) continue;
        stls[0] = r.title_entry < 0 ? std::string(r.title) : stls[r.title_entry];
        mnw.nominal_w = r.w;
        mnw.nominal_h = r.h;
        mnw.dialog = 1;
    }
    BTN_unfocus_any();
    // A pop-up list left open in the last window must not reopen by itself
    // the next time its window is shown.
    BTN_popup_reset();
    mnw.open_menu = -1;
    mnw.current_window = id;
    if (mnw.scale <= 0) mnw.scale = 1;
    mnw.origin_x = centred_origin(mnw.window_w, mnw.nominal_w);
    mnw.origin_y = centred_origin(mnw.window_h, mnw.nominal_h);
    mnw.mouse_held = 0;
    mnw.mouse_down = 0;
    mnw.wheel = 0;
    if (menu.size() >= 1520) {
        menu[1519].l = menu[1519].b = menu[1519].r = menu[1519].t = -1;
    }
}

// [SECTION] clicks
static bool contains(int l, int b, int r, int t)
{
    return l <= mnw.mouse_x && mnw.mouse_x <= r && b <= mnw.mouse_y && mnw.mouse_y <= t;
}

bool MACIBM_title_hit(const menu_struct& mu)
{
    // A cleared menu's empty rectangle at the origin takes no click.
    if (mu.l == mu.r && mu.b == mu.t) return false;
    return contains(mu.l, mu.b, mu.r, mu.t);
}

// An item that can be picked: not empty, not a separator or a heading.
static bool pickable(const item_struct& it) { return !it.text.empty() && it.text[0] != '-' && it.text[0] != '='; }

// Main window: a click on a menu-bar title (or a submenu's) opens it, or
// closes it when it is already open. True when a title took the click.
static bool click_menu_title()
{
    const int n = int(menu.size()) < 1519 ? int(menu.size()) : 1519;
    for (int m = 0; m < n; ++m) {
        const menu_struct& mu = menu[size_t(m)];
        if (mu.parent != -1 && mu.parent != mnw.open_menu) continue;
        if (!MACIBM_title_hit(mu)) continue;
        mnw.open_menu = mnw.open_menu == m ? -1 : m;
        mnw.mouse_down = 0;
        return true;
    }
    return false;
}

// Windows 1, 2, 993, 994 and unlisted ids close by their corner boxes or
// by Return; the alert and dialog windows 995..999 only by their buttons.
static bool click_close_box(int from_key)
{
    const int id = mnw.current_window;
    if (id == 0 || (id >= 995 && id <= 999)) return false;
    const float W = mnw.nominal_w, H = mnw.nominal_h;
    const bool in_y = H - 20 <= mnw.mouse_y && mnw.mouse_y <= H;
    const bool in_box = in_y && ((0 <= mnw.mouse_x && mnw.mouse_x <= 25) || (W - 25 <= mnw.mouse_x && mnw.mouse_x <= W));
    if (!from_key && !in_box) return false;
    BTN_zap_boxes(1);
    OGL_sbuff();
    return_hit = 0;
    MACIBM_startwind(0);
    return true;
}

static bool click_menu_item()
{
    const int open = mnw.open_menu;
    if (open < 0 || open >= int(menu.size())) return false;
    const std::vector<item_struct>& items = menu[size_t(open)].items;
    for (size_t i = 0; i < items.size(); ++i) {
        const item_struct& it = items[i];
        if (!pickable(it) || !contains(it.l, it.b, it.r, it.t)) continue;
        if (open == 1519) {
            popup_menu_select = int(i);
            select_popup_code = active_popup_code;
            active_popup_code = 0;
        } else if (const MACIBM_menu_handler handler = g_menu_handler.get()) {
            handler(it.code);
        }
        mnw.open_menu = -1;
        mnw.mouse_down = 0;
        return true;
    }
    return false;
}

void MACIBM_handleclick(int from_key)
{
    if (mnw.current_window == 0 && click_menu_title()) return;
    if (click_close_box(from_key)) return;
    if (click_menu_item()) return;
    mnw.open_menu = -1;
}

// [SECTION] the menu bar and the open menu
static int menu_charset(bool korean) { return korean ? charset_UI_menus_KOR : charset_UI_diff_space; }

static void draw_menu_bar()
{
    BTN_frame1(0, mnw.window_w * 0.5f, mnw.window_h - 9.0f, float(mnw.window_w), 0);
    for (const menu_struct& mu : menu)
        if (!mu.title.empty() && mu.parent == -1)
            OGL_string(38, mu.l + 10.0f, mu.b + 6.0f, mu.title, 9999, menu_charset(mnw._lang == 6), 0);
}

static void panel_bounds(const std::vector<item_struct>& items)
{
    m_x1 = m_y1 = 9999;
    m_x2 = m_y2 = 0;
    bool any = false;
    for (const item_struct& it : items) {
        if (it.text.empty()) continue;
        any = true;
        if (it.l < m_x1) m_x1 = it.l;
        if (it.r > m_x2) m_x2 = it.r;
        if (it.b < m_y1) m_y1 = it.b - 2.0f;
        if (it.t > m_y2) m_y2 = it.t + 2.0f;
    }
    if (!any) m_x1 = m_y1 = m_x2 = m_y2 = 0;
}

static int hovered_item(const std::vector<item_struct>& items)
{
    int hover = -1;
    for (size_t i = 0; i < items.size(); ++i) {
        const item_struct& it = items[i];
        if (pickable(it) && contains(it.l, it.b, it.r, it.t - 1)) hover = int(i);
    }
    return hover;
}

static void draw_items(const std::vector<item_struct>& items, bool popup)
{
    for (size_t i = 1; i < items.size(); ++i) {
        if (items[i].text.empty() || items[i].l == items[i - 1].l) continue;
        OGL_line(35, 1, items[i].l - 1.0f, m_y1 - 1, items[i].l - 1.0f, m_y2);
        OGL_line(37, 1, items[i].l, m_y1 - 1, items[i].l, m_y2);
    }
    for (const item_struct& it : items) {
        if (it.text.empty()) continue;
        if (it.text[0] == '-') {
            OGL_line(35, 1, it.l, it.b + 1.0f, it.r - 1.0f, it.b + 1.0f);
            OGL_line(37, 1, it.l, it.b, it.r - 1.0f, it.b);
            continue;
        }
        OGL_string(38, it.l + (popup ? 3.0f : 18.0f), it.b + 3.0f, it.text, 9999, menu_charset(it.flag != 0), 0);
    }
}

void standard_gui()
{
    const int open = mnw.open_menu;
    if (open < 0 || open >= int(menu.size())) return;
    const menu_struct& mu = menu[size_t(open)];
    if (open != 1519) draw_menu_bar();
    panel_bounds(mu.items);
    const int hover = hovered_item(mu.items);
    BTN_frame2(17, m_x1, m_y1, m_x2 - m_x1, m_y2 - m_y1, "");
    if (mu.parent == -1 && open != 1519) OGL_fillrect(36, 0.25f, mu.l, mu.b, float(mu.r - mu.l), float(mu.t - mu.b));
    if (hover >= 0) {
        const item_struct& it = mu.items[size_t(hover)];
        OGL_fillrect(36, 0.25f, it.l, it.b, float(it.r - it.l), float(it.t - it.b));
    }
    draw_items(mu.items, open == 1519);
    for (const menu_struct& sub : menu)
        if (sub.parent == open && &sub != &mu) BTN_util_element(sub.r - 8.0f, sub.b + 6.0f, 167, 187, 9, 9, 0);
}

// [SECTION] modifier queries
int has_optionkey() { return (PLAT_modifiers() & plat_mod_option) ? 1 : 0; }
int has_shiftkey() { return (PLAT_modifiers() & plat_mod_shift) ? 1 : 0; }
int has_capslock() { return (PLAT_modifiers() & plat_mod_caps) ? 1 : 0; }

int accept_menu(int) { return 1; }
int accept_item(int) { return 1; }
