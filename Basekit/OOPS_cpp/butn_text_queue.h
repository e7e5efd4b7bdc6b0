// butn_text_queue: the key queue of one kind of typing widget (all text
// fields share one, all number fields another, the wheel a third), as the
// focus ring fills it, and the one way these widgets read it.
// Depends on: the focus ring (butn_focus). Threads: main thread only.
#pragma once

#include "butn_focus.h"

struct BTN_key_queue {
    static const int capacity = 64;
    int chars[capacity] = {};  // character codes
    int vkeys[capacity] = {};  // virtual key codes
    int flags[capacity] = {};  // shift 1, option 2, control 4, down 8, up 16
    int ids[capacity] = {};    // focus id current when the key was queued
    int count = 0;             // entries in use

    // Registers the widget `id` in this frame's focus ring with this queue.
    int register_focus(int id, int mask, int grab)
    {
        return BTN_register_focus(id, chars, vkeys, flags, ids, &count, capacity, mask, grab);
    }

    // Takes the widget's entries out of the queue; only a widget that has
    // the focus applies them (apply(ch, vkey, flags) per key-down). Keys
    // typed for it before a Tab moved the focus on are dropped: what they
    // were typed into may be another field's by now.
    template <class Apply>
    void read(int id, bool focused, Apply apply)
    {
        BTN_take_focus_keys(id, chars, vkeys, flags, ids, &count, [&](int ch, int vkey, int fl) {
            if (focused) apply(ch, vkey, fl);
        });
    }
};
