// butn_list: the scrolling list with type-ahead search,
// BTN_list_and_search: a panel of rows (21 at the default height) of item
// texts, an optional second column and type icon per row, a vertical
// slider when there is more than one item, and an optional one-line text
// field under it. The user picks with the mouse, the wheel, Up and Down, or
// by typing the first letters of an item (type-ahead, restarted after a
// pause of more than a second); a double click on a row is reported. Items
// come from the caller's callbacks, so the list owns no item data; the
// caller owns the scroll position and the selection.
// The logic (focus, keys, slider, wheel, click, clamps: BTN_list_keys and
// BTN_list_mouse, or both as BTN_list_logic) draws nothing, so it can be
// driven without GL; BTN_list_draw draws what it left.
// Owns: the list kind's key queue, the type-ahead text and its time, the
// id of the list that last had the keyboard, and the file browser's panel
// geometry io_cx, io_cy, io_dx, io_dy.
// Depends on: butn_focus (the ring), butn_slider, butn_frame, butn_text
// (the text field), oglp, mnw (mouse, double click, wheel, open menu), ztim.
// Threads: main thread only, inside a frame.
#pragma once

#include <string>

#include "butn_slider.h"

// The file browser's panel geometry, px: centre x and y, width and height.
// A list given no width or height takes io_dx and io_dy.
extern float io_cx, io_cy, io_dx, io_dy;

// The caller's items: texts, an optional second column and type codes
// (which choose an icon); called only with items first..last.
typedef std::string (*BTN_list_text_fn)(int item, void* ref);
typedef int (*BTN_list_type_fn)(int item, void* ref);

struct BTN_list_items {
    int first = 0, last = -1;  // last below first: no items
    BTN_list_text_fn text = nullptr;
    void* text_ref = nullptr;
    BTN_list_text_fn text2 = nullptr;  // null: no second column
    void* text2_ref = nullptr;
    BTN_list_type_fn type = nullptr;  // null: no icons
    void* type_ref = nullptr;
};

// Where a list lies on screen.
struct BTN_list_geom {
    float x0 = 0, y0 = 0;  // left edge and centre row, rounded to whole px
    float w = 0, h = 0;    // size, px
    float lo = 0, hi = 0;  // bottom and top, px
    int half = 0;          // rows above and below the centre row
    int id = 0;            // focus id of the list
};

// The geometry of a list at (x, y) of w x h (0 or less: io_dx, io_dy).
BTN_list_geom BTN_list_layout(float x, float y, float w, float h);

// What one frame's logic found.
struct BTN_list_state {
    int focused = 0;        // the list has the keyboard focus
    int double_click = 0;   // the frame's result: a double click on a row
    BTN_vslider_hit slider; // the slider's logic (live with two or more items)
};

// Registers the list in the focus ring (a press inside it takes the focus)
// and applies the keys queued for it: Up, Down and type-ahead. Returns
// whether it has the focus.
int BTN_list_keys(const BTN_list_geom& g, int* scroll, int* sel, const BTN_list_items& items);
// The slider, the wheel over the list, a click on a row and the clamps of
// scroll and sel into the items. Nothing happens for an empty list. Returns
// 1 for a double click on a row.
int BTN_list_mouse(int slider, const BTN_list_geom& g, int* scroll, int* sel, int first, int last,
                   BTN_vslider_hit* hit);
// Both, as the list runs them when it has no text field.
BTN_list_state BTN_list_logic(int slider, const BTN_list_geom& g, int* scroll, int* sel, const BTN_list_items& items);
// Draws a non-empty list: panel, slider, rows, highlight, focus frame.
void BTN_list_draw(const BTN_list_geom& g, int scroll, int sel, const BTN_list_items& items,
                   const BTN_list_state& state);

// The list widget: layout, logic, the text field under it when edit is not
// null (36 characters, labelled `label`), drawing. Returns 1 on a double
// click on a row.
int BTN_list_and_search(int slider, float x, float y, float w, float h, int* scroll, int* sel, int first, int last,
                        std::string* edit, const std::string& label, BTN_list_text_fn text, void* text_ref,
                        BTN_list_text_fn text2, void* text2_ref, BTN_list_type_fn type, void* type_ref);

// The type-ahead text typed so far.
const std::string& BTN_list_type_ahead();
// Forgets the type-ahead text, its time and the list that had the keys,
// and empties the key queue (a fresh start for tests and fuzzing).
void BTN_list_reset();
