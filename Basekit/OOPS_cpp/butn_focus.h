// butn_focus: the keyboard focus ring. Widgets keep no objects, so each
// widget that takes keys registers in this frame's ring while it draws; the
// ring in drawing order is the Tab order. The shell offers every key event
// to BTN_dispatch_to_focus before it handles the key: Tab and Shift-Tab move
// the focus along the ring built by the previous frame, other keys the
// focused field accepts are queued for it, and the field applies them when
// it draws (BTN_take_focus_keys). Queues belong to a widget kind (static
// storage of that kind, 64 entries), shared by its instances; each entry
// carries the id it was typed for.
// A queue's keys live for one frame: what no field of that frame took is
// dropped before the next frame draws, so keys never reach a field frames
// later.
// Owns: focus_ring, focus_id, wind_focus. Depends on: mnw (the current
// window). Does not: translate keys (the shell does) or draw anything.
// Threads: main thread only.
#pragma once

#include <vector>

// One focusable field of the current frame with its kind's key queue.
struct focus_info_t {
    int  id;         // the field's focus id
    int* chars;      // queued character codes
    int* vkeys;      // queued virtual key codes
    int* flags;      // queued key flags (shift 1, option 2, control 4, down 8, up 16)
    int* ids;        // focus id current when each entry was queued
    int* count;      // entries in the queue
    int  capacity;   // entries the four arrays hold (64 for every widget)
    int  accept;     // key classes the field takes (BTN_key_* bits)
};

// Key classes of the accept mask.
enum {
    BTN_key_tab = 0x1,          // virtual key Tab (9)
    BTN_key_return = 0x2,       // Return (13), Enter (187)
    BTN_key_delete = 0x4,       // Backspace (8), forward Delete (46)
    BTN_key_escape = 0x8,       // Escape (27)
    BTN_key_navigation = 0x10,  // virtual keys 33..40: page, end, home, arrows
    BTN_key_letters = 0x20,     // 'A'..'Z', 'a'..'z'
    BTN_key_digits = 0x40,      // '0'..'9'
    BTN_key_signs = 0x80,       // '+', '-'
    BTN_key_printable = 0x100,  // any other character 0x20..0x7E
    BTN_key_other = 0x200,      // everything else
};

extern std::vector<focus_info_t> focus_ring;  // this frame's fields in drawing order
extern int focus_id;    // (int)y + (int)x * 8192 of the focused field; 0 none
extern int wind_focus;  // a window-level control holds the keyboard this frame

// A field's focus id from its position.
int BTN_focus_id(float x, float y);
// The class bit of a key: by its virtual key first, else by its character.
int BTN_key_class(int ch, int vkey);

// Starts the frame's ring: empties it, clears wind_focus, and drops the
// keys of the previous frame that no field took.
void BTN_begin_focus_ring();
// Adds a field to the ring (grab: it takes the focus); returns 1 when it
// has the focus afterwards.
int BTN_register_focus(int id, int* chars, int* vkeys, int* flags, int* ids, int* count, int capacity, int accept,
                       int grab);
// Offers one key event: returns 1 when consumed (focus moved, key queued,
// or the key belonged to the focused field whose queue is full), 0 when the
// shell is to handle it.
int BTN_dispatch_to_focus(int ch, int vkey, int flags);
// Clears the focus (a window made current, a mouse-down frame).
void BTN_unfocus_any();
// Focuses the first field of the ring, or nothing when it is empty.
void BTN_focus_any();
// A window-level control claims the keyboard until the next ring starts.
void BTN_window_has_focus();
// 1 when nothing holds the keyboard (no field, no window control).
int BTN_no_focus_yet();

// Applies the queued keys typed for field `id`: calls apply(ch, vkey, flags)
// for each of its key-down entries in order and clears every entry of its
// own; entries of other fields stay for them. The queue empties once all its
// entries are cleared. Call it right after BTN_register_focus.
template <class Apply>
void BTN_take_focus_keys(int id, int* chars, int* vkeys, int* flags, int* ids, int* count, Apply apply)
{
    if (*count <= 0) {
        *count = 0;
        return;
    }
    bool any_live = false;
    for (int i = 0; i < *count; ++i) {
        if (ids[i] != 0) any_live = true;
        if (ids[i] != id || (chars[i] == 0 && vkeys[i] == 0)) continue;
        if (!(flags[i] & 16)) apply(chars[i], vkeys[i], flags[i]);
        chars[i] = vkeys[i] = flags[i] = ids[i] = 0;
    }
    if (!any_live) *count = 0;
}
