// butn_focus: the keyboard focus ring, key dispatch and the per-frame life
// of the key queues.
#include "butn_focus.h"

#include <algorithm>

#include "bk_globals.h"

// [SECTION] globals
std::vector<focus_info_t> focus_ring;
int focus_id = 0;
int wind_focus = 0;

// Virtual key codes the dispatcher tells apart (the shell's key values).
enum { vk_back = 8, vk_tab = 9, vk_return = 13, vk_escape = 27, vk_prior = 33, vk_down = 40, vk_delete = 46,
       vk_enter = 187 };
const int key_up_flag = 16, shift_flag = 1;
const int alert_window = 995;

// The queues keys went into during the key pump before this frame's ring
// started (`earlier`) and during the pump now running (`now`). A queue is
// known by its count; its arrays are static storage of its widget kind.
struct pumped_queues {
    std::vector<focus_info_t> earlier, now;
};
static pumped_queues pumped;

// [SECTION] internal helpers
static void empty_queue(const focus_info_t& q)
{
    const int n = std::min(*q.count, q.capacity);
    for (int i = 0; i < n; ++i) q.chars[i] = q.vkeys[i] = q.flags[i] = q.ids[i] = 0;
    *q.count = 0;
}

static bool listed(const std::vector<focus_info_t>& list, const int* count)
{
    return std::any_of(list.begin(), list.end(), [count](const focus_info_t& q) { return q.count == count; });
}

// The first key of a pump into a queue finds only keys of frames that have
// drawn already: they had their chance and go.
static void start_queue_for_this_pump(const focus_info_t& q)
{
    if (listed(pumped.now, q.count)) return;
    empty_queue(q);
    pumped.now.push_back(q);
}

// Focus the first field when Tab goes down; the answer for a key that finds
// no focused field.
static int focus_first_on_tab(int vkey, int flags)
{
    if (vkey != vk_tab || (flags & key_up_flag) || focus_ring.empty()) return 0;
    focus_id = focus_ring.front().id;
    return 1;
}

// [SECTION] ids and key classes
int BTN_focus_id(float x, float y) { return int(y) + int(x) * 8192; }

int BTN_key_class(int ch, int vkey)
{
    if (vkey == vk_tab) return BTN_key_tab;
    if (vkey == vk_return || vkey == vk_enter) return BTN_key_return;
    if (vkey == vk_back || vkey == vk_delete) return BTN_key_delete;
    if (vkey == vk_escape) return BTN_key_escape;
    if (vkey >= vk_prior && vkey <= vk_down) return BTN_key_navigation;
    if (ch == '+' || ch == '-') return BTN_key_signs;
    if (ch >= '0' && ch <= '9') return BTN_key_digits;
    if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z')) return BTN_key_letters;
    // Only ASCII counts as printable, whatever the locale.
    if (ch >= 0x20 && ch <= 0x7E) return BTN_key_printable;
    return BTN_key_other;
}

// [SECTION] ring
void BTN_begin_focus_ring()
{
    focus_ring.clear();
    wind_focus = 0;
    for (const focus_info_t& q : pumped.earlier)
        if (!listed(pumped.now, q.count)) empty_queue(q);
    pumped.earlier.swap(pumped.now);
    pumped.now.clear();
}

int BTN_register_focus(int id, int* chars, int* vkeys, int* flags, int* ids, int* count, int capacity, int accept,
                       int grab)
{
    focus_ring.push_back({id, chars, vkeys, flags, ids, count, capacity, accept});
    if (grab) focus_id = id;
    return focus_id == id ? 1 : 0;
}

void BTN_unfocus_any() { focus_id = 0; }

void BTN_focus_any() { focus_id = focus_ring.empty() ? 0 : focus_ring.front().id; }

void BTN_window_has_focus() { wind_focus = 1; }

int BTN_no_focus_yet() { return wind_focus == 0 && focus_id == 0 ? 1 : 0; }

// [SECTION] dispatch
int BTN_dispatch_to_focus(int ch, int vkey, int flags)
{
    if (mnw.current_window == alert_window) return 0;
    if (focus_id == 0) return focus_first_on_tab(vkey, flags);
    const auto at = std::find_if(focus_ring.begin(), focus_ring.end(),
                                 [](const focus_info_t& f) { return f.id == focus_id; });
    if (at == focus_ring.end()) {
        // The focused field was not drawn last frame.
        focus_id = 0;
        return focus_first_on_tab(vkey, flags);
    }
    if (vkey == vk_tab && !(at->accept & BTN_key_tab)) {
        if (flags & key_up_flag) return 0;
        const long n = long(focus_ring.size());
        long i = long(at - focus_ring.begin()) + ((flags & shift_flag) ? -1 : 1);
        if (i < 0) i += n;
        if (i >= n) i -= n;
        focus_id = focus_ring[size_t(i)].id;
        return 1;
    }
    if (!(at->accept & BTN_key_class(ch, vkey))) return 0;
    start_queue_for_this_pump(*at);
    // A full queue still takes the key: it was meant for the field, and the
    // shell must not act on it (a letter as a key command).
    if (*at->count >= at->capacity) return 1;
    const int k = *at->count;
    at->chars[k] = ch;
    at->vkeys[k] = vkey;
    at->flags[k] = flags;
    at->ids[k] = focus_id;
    *at->count = k + 1;
    return 1;
}
