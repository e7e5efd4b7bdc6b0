// Fuzz target: the list with type-ahead search driven by arbitrary key
// presses (typed characters, Up, Down, Tab), clicks, held drags over its
// slider, wheel steps and pauses, over an arbitrary list of item names and
// item range, frame by frame as the shell runs it (keys to the focus
// dispatcher, the focus dropped on a press, the ring restarted, then the
// list's logic). The item callback aborts when asked for an item outside
// the range; after every frame a non-empty list's scroll position and
// selection must lie within it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "bk_globals.h"
#include "butn_focus.h"
#include "butn_list.h"
#include "ztim.h"

namespace {

struct items_under_test {
    int first = 0, last = -1;
    std::vector<std::string> names;  // item first + i
};

std::string item_text(int i, void* ref)
{
    const items_under_test* t = static_cast<const items_under_test*>(ref);
    if (i < t->first || i > t->last) std::abort();
    return t->names[size_t(i - t->first)];
}

struct reader {
    const uint8_t* p;
    const uint8_t* end;
    bool more() const { return p < end; }
    int byte() { return p < end ? *p++ : 0; }
};

// Short names over a small alphabet, so type-ahead finds matches.
void make_items(reader& in, items_under_test* t)
{
    const int count = in.byte() % 48;
    t->first = (in.byte() - 128) * 1000;
    t->last = t->first + count - 1;
    static const char alphabet[] = "abcAB 1-";
    for (int i = 0; i < count; ++i) {
        std::string name;
        for (int n = in.byte() % 5; n > 0; --n) name += alphabet[in.byte() % 8];
        t->names.push_back(name);
    }
}

// One frame's input, as the shell's pump leaves it.
void pump(reader& in)
{
    mnw.mouse_down = 0;
    const int kind = in.byte() % 8;
    switch (kind) {
    case 0: BTN_dispatch_to_focus(in.byte() & 0x7F, 0, 8); break;           // a typed character
    case 1: BTN_dispatch_to_focus(0x1F, 40, 8); break;                       // Down
    case 2: BTN_dispatch_to_focus(0x1E, 38, in.byte() & 1 ? 8 : 16); break;  // Up, down or up
    case 3: BTN_dispatch_to_focus(9, 9, 8 | (in.byte() & 1)); break;         // Tab, Shift-Tab
    case 4:                                                                  // a press
        mnw.mouse_x = float(in.byte() * 2);
        mnw.mouse_y = float(in.byte() * 3);
        mnw.mouse_down = 1;
        mnw.double_click = in.byte() & 1;
        break;
    case 5: mnw.wheel += int(int8_t(in.byte())); break;
    case 6: ztim.elapsed += float(in.byte()) * 0.02f; break;  // a pause
    default:                                                  // a held drag
        mnw.mouse_x = float(in.byte() * 2);
        mnw.mouse_y = float(in.byte() * 3);
        mnw.mouse_held = in.byte() & 1;
        mnw.held_long = mnw.mouse_held;
        ztim.real_once[5] = in.byte() & 1;
        break;
    }
    if (mnw.mouse_down) {
        mnw.mouse_held = 1;
        BTN_unfocus_any();
    }
    BTN_begin_focus_ring();
}

void check(const items_under_test& t, int scroll, int sel)
{
    if (t.first > t.last) return;
    if (scroll < t.first || scroll > t.last || sel < t.first || sel > t.last) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    reader in{data, data + size};
    items_under_test a, b;
    make_items(in, &a);
    make_items(in, &b);
    BTN_list_reset();
    BTN_unfocus_any();
    BTN_vert_slider_release_all();
    mnw = mnw_class();
    mnw.open_menu = in.byte() & 1 ? 0 : -1;
    ztim.elapsed = 0;
    BTN_begin_focus_ring();
    int sa = (in.byte() - 128) * 50000, la = in.byte() - 128, sb = 0, lb = 0;
    // Two lists side by side: Tab and clicks move the keys between them.
    const BTN_list_geom ga = BTN_list_layout(20, 300, 0, 0), gb = BTN_list_layout(500, 300, 200, in.byte() * 2);
    BTN_list_items ia, ib;
    ia.first = a.first, ia.last = a.last, ia.text = item_text, ia.text_ref = &a;
    ib.first = b.first, ib.last = b.last, ib.text = item_text, ib.text_ref = &b;
    for (int frame = 0; frame < 400 && in.more(); ++frame) {
        pump(in);
        BTN_list_logic(0, ga, &sa, &la, ia);
        check(a, sa, la);
        BTN_list_logic(1, gb, &sb, &lb, ib);
        check(b, sb, lb);
    }
    return 0;
}
