// The delete confirmation on a real GL context: which button answers, the
// third button only when asked for, empty texts, and Return that answers
// nothing. The input reaches the dialog while it is up, one event per
// frame, as a user's does: each press is answered (or not) on its own.
#include <deque>
#include <functional>

#include "bk_nuke.h"
#include "butn_button.h"
#include "plat_time.h"
#include "shell_fixture.h"

using shell_test::ShellFixture;

namespace {

// Input handed to the platform one event per frame of whatever modal loop
// runs: the clock is read every frame, and the first reading in a new frame
// (the frame counter moved) lets the next event in.
struct FrameScript {
    static std::deque<std::function<void()>>& events()
    {
        static std::deque<std::function<void()>> queue;
        return queue;
    }
    static int& last_frame()
    {
        static int frame = 0;
        return frame;
    }
    static uint64_t clock_with_input()
    {
        if (ztim.frame_count != last_frame() && !events().empty()) {
            last_frame() = ztim.frame_count;
            events().front()();
            events().pop_front();
        }
        return ShellFixture::clock.now_us();
    }
    static void start()
    {
        last_frame() = ztim.frame_count;
        PLAT_set_microsecond_source(clock_with_input);
    }
    static void stop()
    {
        events().clear();
        ShellFixture::clock.install();
    }
    // A click is three events: the move onto the point, the press, the
    // release. A button answers on the press, so the release is left.
    static void click(float x, float y)
    {
        const int px = ShellFixture::px(x), py = ShellFixture::py(y);
        events().push_back([=] { PLAT_inject_mouse_move(px, py); });
        events().push_back([=] { PLAT_inject_mouse_button(1, px, py); });
        events().push_back([=] { PLAT_inject_mouse_button(0, px, py); });
    }
    static void press_return()
    {
        events().push_back([] { PLAT_inject_key(1, 40, 0, "", 0); });
        events().push_back([] { PLAT_inject_key(0, 40, 0, "", 0); });
    }
};

class NukeAlert : public ShellFixture {
public:
    void TearDown() override
    {
        FrameScript::stop();
        for (int e = 608; e <= 612; ++e) stls[e].clear();
        ShellFixture::TearDown();
    }
    // Where a button of the dialog sits, in its layout: first, second, third.
    static float button_x(int which, float W)
    {
        const float half = (BTN_action_width(0, stls[607 + which]) - 21) / 2;
        return which == 3 ? W - half - 20 : 20 + half;
    }
};

void set_texts(bool empty)
{
    const char* texts[5] = {"Delete", "Keep", "Cancel", "Really delete ", "for ever?"};
    for (int i = 0; i < 5; ++i) stls[608 + i] = empty ? "" : texts[i];
}

}  // namespace

TEST_F(NukeAlert, ButtonsAnswerAndReturnDoesNot)
{
    struct row {
        const char* name;
        bool empty_texts;
        int third;
        std::vector<int> clicks;  // buttons clicked in turn (0: Return, -3: the third's place)
        int answer;
    } rows[] = {
        {"first of three", false, 1, {1}, 1},
        {"second of three", false, 1, {2}, 2},
        {"third of three", false, 1, {3}, 3},
        {"no third button with two", false, 0, {-3, 2}, 2},
        {"Return answers nothing", false, 1, {0, 0, 1}, 1},
        {"empty texts, first", true, 1, {1}, 1},
        {"empty texts, second", true, 0, {2}, 2},
        {"empty texts, no third button", true, 0, {-3, 1}, 1},
    };
    frame();
    for (const row& r : rows) {
        set_texts(r.empty_texts);
        MACIBM_startwind(996);  // the dialog's layout, to aim the clicks
        const float W = mnw.nominal_w;
        EXPECT_EQ(W, 300);
        EXPECT_EQ(mnw.nominal_h, 166);
        for (int c : r.clicks) {
            if (c == 0) {
                FrameScript::press_return();
                continue;
            }
            const int which = c < 0 ? -c : c;
            FrameScript::click(button_x(which, W), which == 1 ? 60 : 25);
        }
        FrameScript::start();
        const int answer = MACIBM_nuke_alert("/tmp/some folder/", r.third);
        EXPECT_EQ(answer, r.answer) << r.name;
        EXPECT_EQ(FrameScript::events().size(), 1u) << r.name << ": not answered by its last press";
        EXPECT_EQ(mnw.current_window, 0) << r.name;
        FrameScript::stop();
        PLAT_events_reset();
    }
}

// With empty texts both buttons have no label: 21 wide at the left edge,
// the first above the second.
TEST_F(NukeAlert, EmptyLabelsMakeNarrowButtonsAtTheLeftEdge)
{
    set_texts(true);
    EXPECT_EQ(BTN_action_width(0, stls[608]), 21);
    frame();
    MACIBM_startwind(996);
    FrameScript::click(20 + 12, 60);  // just right of the 21-wide first button
    FrameScript::click(20 + 12, 25);  // just right of the second
    FrameScript::click(20, 25);       // the second
    FrameScript::start();
    EXPECT_EQ(MACIBM_nuke_alert("x", 0), 2);
    EXPECT_EQ(FrameScript::events().size(), 1u) << "not answered by the last press";
}
