// butn_button: the clickable controls: the push button BTN_action, the
// check box BTN_bool with its wrappers for bool, char and byte values and
// radio buttons (BTN_is_int), and the pop-up list BTN_textlist, which shows
// its choices as the shell's pop-up menu 1519 and takes the pick back
// through active_popup_code, select_popup_code and popup_menu_select.
// Each call draws its control, tests this frame's mouse and returns 1 on the
// frame of the interaction. The pop-up logic is exposed without GL
// (BTN_textlist_items, BTN_popup_code, BTN_build_popup_menu).
// Depends on: butn, butn_frame, oglp, mnw, stls, the menu table, the alert
// channel for wrong calls. Does not: draw or pick in the open menu (the
// shell does), keep state of its own.
// Threads: main thread only, inside a frame.
#pragma once

#include <string>
#include <vector>

struct menu_struct;  // the shell's menu record (bk_globals)

const int BTN_popup_menu = 1519;  // the menu the pop-up list opens
const int BTN_list_max = 300;     // items a pop-up list holds at most

// The width a button takes: `width`, or when 0 or less the advances of the
// whole label string plus 21.
float BTN_action_width(float width, const std::string& label);

// A push button centred on (x, y). is_on shows it down; a non-zero mode
// shows a press at once (drawn down and swapped before the caller's work),
// mode 2 also lights the label while is_on; hint ("-" for none) is drawn to
// the right. Returns 1 when clicked this frame while no menu is open.
int BTN_action(float x, float y, float width, int is_on, int mode, const std::string& label,
               const std::string& hint);

// A check box (style 0) or radio look (other styles) at (x, y) for *value;
// a click flips it between 0 and 1 and returns 1.
int BTN_bool(float x, float y, int* value, const std::string& label, int style);
int BTN_xbol(float x, float y, bool* value, const std::string& label);
int BTN_xchr(float x, float y, char* value, const std::string& label);
int BTN_xbyt(float x, float y, unsigned char* value, const std::string& label);
// One radio button of the group sharing *var: on when *var is `value`; a
// click sets *var to `value`.
int BTN_is_int(float x, float y, int* var, int value, const std::string& label);

// The items of a '-'-separated list (k separators give k + 1 items). A '|'
// or more than 300 items is a fatal alert naming the list and the label;
// false then.
bool BTN_textlist_items(const std::string& items, const std::string& label, std::vector<std::string>* out);
// A list's pop-up code: the whole part of y x 1024 + x in single precision.
int BTN_popup_code(float x, float y);
// Fills `m` as the open pop-up menu of a list at (x, y) whose items are
// `items`, widest px wide, with item *selected in the box; then moves
// *selected by one row when the menu reaches below 0 or above the GL
// window, so a list that does not fit moves a row per frame until it does.
void BTN_build_popup_menu(float x, float y, float widest, const std::vector<std::string>& items, int* selected,
                          menu_struct* m);

// A pop-up list showing item *selected of `items` ('-'-separated). A click
// on its box opens its choices as menu 1519; returns 1 on the frame it takes
// a pick (also the item already selected), with *selected set to it.
int BTN_textlist(float x, float y, int* selected, const std::string& items, const std::string& label);

// Forgets any open or waiting pop-up list. The shell calls it when a window
// is made current, so a list does not reopen by itself when its window
// opens again.
void BTN_popup_reset();
