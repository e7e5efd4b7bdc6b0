// The keyboard focus ring: key classes, Tab and Shift-Tab along the ring,
// keys queued for the focused field and applied by it, and the one-frame
// life of the key queues.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bk_globals.h"
#include "butn_focus.h"

namespace {

const int down = 8, up = 16, shift = 1;
const int vk_tab = 9, vk_return = 13, vk_left = 37;
const int text_mask = 0x1F4, number_mask = 0xD0;

// The key queue of one widget kind: static storage, as the widgets keep it.
struct kind_queue {
    int chars[64], vkeys[64], flags[64], ids[64];
    int count;
};
kind_queue text_q, number_q;

void clear(kind_queue& q) { q = kind_queue(); }

// A field of a kind drawn this frame: registers, then applies its keys.
std::string draw_field(kind_queue& q, int id, int mask, int grab = 0)
{
    BTN_register_focus(id, q.chars, q.vkeys, q.flags, q.ids, &q.count, 64, mask, grab);
    std::string typed;
    BTN_take_focus_keys(id, q.chars, q.vkeys, q.flags, q.ids, &q.count,
                        [&](int ch, int, int) { typed.push_back(char(ch)); });
    return typed;
}

class FocusRing : public ::testing::Test {
protected:
    void SetUp() override
    {
        mnw.current_window = 0;
        focus_id = 0;
        // Two frames without keys: whatever an earlier test queued is gone.
        BTN_begin_focus_ring();
        BTN_begin_focus_ring();
        clear(text_q);
        clear(number_q);
    }
    // One frame of the shell: the key pump, then the ring, then the screen.
    void frame(const std::vector<std::vector<int>>& keys, const std::function<void()>& draw)
    {
        results.clear();
        for (const auto& k : keys) results.push_back(BTN_dispatch_to_focus(k[0], k[1], k[2]));
        BTN_begin_focus_ring();
        draw();
    }
    std::vector<int> results;
};

const int A = 40 + 85 * 8192, B = 20 + 85 * 8192, C = 150 + 400 * 8192;

void draw_three()
{
    draw_field(text_q, A, text_mask);
    draw_field(text_q, B, text_mask);
    draw_field(number_q, C, number_mask);
}

}  // namespace

TEST(butn_focus, FocusIdAndKeyClasses)
{
    EXPECT_EQ(BTN_focus_id(85.7f, 40.2f), 40 + 85 * 8192);
    EXPECT_EQ(BTN_focus_id(0.9f, 0.9f), 0);
    struct row {
        int ch, vkey, cls;
    };
    const row rows[] = {
        {9, 9, 0x1},      {13, 13, 0x2},   {3, 187, 0x2},   {8, 8, 0x4},    {127, 46, 0x4},
        {27, 27, 0x8},    {0, 37, 0x10},   {0x1C, 37, 0x10}, {11, 33, 0x10}, {0, 40, 0x10},
        {'+', 0, 0x80},   {'-', 0, 0x80},  {'0', 0, 0x40},  {'9', 0, 0x40}, {'A', 0, 0x20},
        {'z', 0, 0x20},   {' ', 0, 0x100}, {'~', 0, 0x100}, {'.', 0, 0x100}, {0, 0, 0x200},
        {0, 112, 0x200},  {0xE9, 0, 0x200}, {127, 0, 0x200}, {'a', 41, 0x20},
    };
    for (const row& r : rows) EXPECT_EQ(BTN_key_class(r.ch, r.vkey), r.cls) << r.ch << " / " << r.vkey;
}

TEST_F(FocusRing, TabAndShiftTabWalkTheRingInDrawingOrder)
{
    struct row {
        int focus_before;
        int flags;
        int result, focus_after;
    };
    const row rows[] = {
        {0, down, 1, A},          // no focus: the first field drawn
        {0, up, 0, 0},            // a key-up never moves it
        {A, down, 1, B},
        {B, down, 1, C},
        {C, down, 1, A},          // wraps
        {A, down | shift, 1, C},  // backwards, wrapping
        {C, shift, 1, B},         // an auto-repeat keeps moving
        {B, up, 0, B},
        {12345, down, 1, A},      // a field not drawn: from the start
        {12345, up, 0, 0},
    };
    frame({}, draw_three);
    for (const row& r : rows) {
        focus_id = r.focus_before;
        EXPECT_EQ(BTN_dispatch_to_focus(0, vk_tab, r.flags), r.result) << r.focus_before << " flags " << r.flags;
        EXPECT_EQ(focus_id, r.focus_after) << r.focus_before << " flags " << r.flags;
    }
    EXPECT_EQ(text_q.count, 0) << "Tab is never queued";
    EXPECT_EQ(number_q.count, 0);
}

TEST_F(FocusRing, TabWithOneOrNoFieldAndInTheAlertWindow)
{
    frame({}, [] {});
    EXPECT_EQ(BTN_dispatch_to_focus(0, vk_tab, down), 0);
    EXPECT_EQ(focus_id, 0);

    frame({}, [] { draw_field(text_q, A, text_mask); });
    focus_id = A;
    EXPECT_EQ(BTN_dispatch_to_focus(0, vk_tab, down), 1);
    EXPECT_EQ(focus_id, A);

    mnw.current_window = 995;
    for (auto k : {std::vector<int>{0, vk_tab, down}, {'a', 0, down}, {'5', 0, down}})
        EXPECT_EQ(BTN_dispatch_to_focus(k[0], k[1], k[2]), 0);
    EXPECT_EQ(focus_id, A);
    EXPECT_EQ(text_q.count, 0);
}

TEST_F(FocusRing, KeysGoToTheFocusedFieldWhenItTakesTheirClass)
{
    frame({}, draw_three);
    struct row {
        int focus;
        int ch, vkey;
        int result;
        kind_queue* queue;  // where it lands when taken
    };
    const row rows[] = {
        {C, '7', 0, 1, &number_q},  {C, '-', 0, 1, &number_q},  {C, 'x', 0, 0, nullptr},
        {C, 0, vk_left, 1, &number_q}, {C, 8, 8, 0, nullptr},   {A, 'x', 0, 1, &text_q},
        {A, ' ', 0, 1, &text_q},    {A, 8, 8, 1, &text_q},      {A, 13, vk_return, 0, nullptr},
        {A, 27, 27, 0, nullptr},    {A, 0xE9, 0, 0, nullptr},
    };
    for (const row& r : rows) {
        focus_id = r.focus;
        const int text_before = text_q.count, number_before = number_q.count;
        EXPECT_EQ(BTN_dispatch_to_focus(r.ch, r.vkey, down), r.result) << r.ch << " / " << r.vkey;
        EXPECT_EQ(text_q.count - text_before, r.queue == &text_q ? 1 : 0) << r.ch;
        EXPECT_EQ(number_q.count - number_before, r.queue == &number_q ? 1 : 0) << r.ch;
        if (r.queue) {
            EXPECT_EQ(r.queue->ids[r.queue->count - 1], r.focus) << r.ch;
        }
    }
}

TEST_F(FocusRing, LetterForAFieldNotDrawnLeavesNoFocus)
{
    frame({}, [] { draw_field(text_q, B, text_mask); });
    focus_id = A;
    EXPECT_EQ(BTN_dispatch_to_focus('a', 0, down), 0);
    EXPECT_EQ(focus_id, 0);
    EXPECT_EQ(text_q.count, 0);
}

TEST_F(FocusRing, EachFieldAppliesOnlyItsOwnKeysWhateverTheDrawingOrder)
{
    frame({}, draw_three);
    focus_id = A;
    std::string typed_a, typed_b;
    // 'h' and 'i' for A, Tab to B, 'o' for B; B draws first this frame.
    frame({{'h', 0, down}, {'h', 0, up}, {'i', 0, down}, {0, vk_tab, down}, {'o', 0, down}}, [&] {
        typed_b = draw_field(text_q, B, text_mask);
        typed_a = draw_field(text_q, A, text_mask);
    });
    EXPECT_EQ(results, (std::vector<int>{1, 1, 1, 1, 1}));
    EXPECT_EQ(typed_a, "hi") << "key-ups are consumed, not applied";
    EXPECT_EQ(typed_b, "o");
    EXPECT_EQ(focus_id, B);
}

TEST_F(FocusRing, RegisteringWithGrabTakesTheFocus)
{
    frame({}, [] {
        EXPECT_EQ(BTN_register_focus(A, text_q.chars, text_q.vkeys, text_q.flags, text_q.ids, &text_q.count, 64,
                                     text_mask, 0),
                  0);
        EXPECT_EQ(BTN_register_focus(B, text_q.chars, text_q.vkeys, text_q.flags, text_q.ids, &text_q.count, 64,
                                     text_mask, 1),
                  1);
    });
    EXPECT_EQ(focus_id, B);
    EXPECT_EQ(focus_ring.size(), 2u);
    BTN_focus_any();
    EXPECT_EQ(focus_id, A);
    BTN_unfocus_any();
    EXPECT_EQ(BTN_no_focus_yet(), 1);
    BTN_window_has_focus();
    EXPECT_EQ(BTN_no_focus_yet(), 0);
    BTN_begin_focus_ring();
    EXPECT_EQ(BTN_no_focus_yet(), 1);
    EXPECT_TRUE(focus_ring.empty());
    BTN_focus_any();
    EXPECT_EQ(focus_id, 0);
}

TEST_F(FocusRing, KeysForAFieldNotDrawnDoNotComeBackLater)
{
    frame({}, draw_three);
    focus_id = A;
    // Typed for A, but this frame A is not drawn (its panel was hidden).
    frame({{'x', 0, down}}, [] { draw_field(number_q, C, number_mask); });
    EXPECT_EQ(results, (std::vector<int>{1}));
    // A comes back frames later: the old key is gone, its new one applies.
    frame({}, [] { draw_field(number_q, C, number_mask); });
    std::string typed;
    frame({}, [&] { typed = draw_field(text_q, A, text_mask); });
    EXPECT_EQ(typed, "");
    focus_id = A;
    frame({{'y', 0, down}}, [&] { typed = draw_field(text_q, A, text_mask); });
    EXPECT_EQ(typed, "y");

    // The same when keys arrive for A every frame while it is not drawn.
    frame({{'p', 0, down}}, [] {});
    frame({}, [&] { typed = draw_field(text_q, A, text_mask); });
    EXPECT_EQ(typed, "");
}

TEST_F(FocusRing, SteadyTypingNeverFillsTheQueue)
{
    frame({}, [] { draw_field(text_q, A, text_mask); });
    focus_id = A;
    std::string typed;
    for (int i = 0; i < 200; ++i) {
        const int ch = 'a' + i % 26;
        frame({{ch, 0, down}, {ch, 0, up}}, [&] { typed += draw_field(text_q, A, text_mask); });
        ASSERT_LE(text_q.count, 2) << "frame " << i;
    }
    ASSERT_EQ(typed.size(), 200u);
    EXPECT_EQ(typed.substr(0, 5), "abcde");
}

TEST_F(FocusRing, FullQueueTakesTheKeyWithoutStoringIt)
{
    frame({}, [] { draw_field(text_q, A, text_mask); });
    focus_id = A;
    std::vector<std::vector<int>> keys(70, std::vector<int>{'k', 0, down});
    keys[63][0] = 'z';
    keys[64][0] = 'q';
    std::string typed;
    frame(keys, [&] { typed = draw_field(text_q, A, text_mask); });
    EXPECT_EQ(results, std::vector<int>(70, 1)) << "the shell must not act on keys typed into the field";
    EXPECT_EQ(typed.size(), 64u);
    EXPECT_EQ(typed.back(), 'z');
}
