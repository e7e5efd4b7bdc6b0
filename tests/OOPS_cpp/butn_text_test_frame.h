// butn_text_test_frame: drives the typing widgets the way the shell's frame
// does: key events go to the focus dispatcher first (against the ring the
// previous frame built), a mouse-down clears the focus, the ring restarts,
// then the test draws its widgets.
#pragma once

#include <string>

#include "bk_globals.h"
#include "butn_focus.h"

namespace butn_test {

const int kDown = 8, kUp = 16, kShift = 1;
const int vk_tab = 9, vk_return = 13, vk_escape = 27, vk_end = 35, vk_home = 36;
const int vk_left = 37, vk_up = 38, vk_right = 39, vk_down = 40, vk_back = 8, vk_delete = 46;

// One key event of the pump; returns whether the focus system took it.
inline int key(int ch, int vkey = 0, int flags = kDown)
{
    return BTN_dispatch_to_focus(ch, vkey, flags);
}

inline void type(const std::string& text)
{
    for (unsigned char c : text) key(c);
}

// The part of a frame before the screens draw, with the mouse at (x, y).
inline void frame(float x = -5000, float y = -5000, bool down = false, bool held = false)
{
    mnw.mouse_x = x;
    mnw.mouse_y = y;
    mnw.mouse_down = down;
    mnw.mouse_held = down || held;
    if (down) BTN_unfocus_any();
    mnw.cursor_kind = 0;
    BTN_begin_focus_ring();
}

// A quiet start: no focus, no menu, no mouse.
inline void reset_input()
{
    mnw.open_menu = -1;
    mnw.current_window = 0;
    BTN_unfocus_any();
    frame();
}

}  // namespace butn_test
