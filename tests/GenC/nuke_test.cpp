// The delete confirmation on a real GL context: which button answers, the
// third button only when asked for, empty texts, and Return that answers
// nothing. Input is queued before the dialog opens, as a user's clicks
// arrive while it is up.
#include "bk_nuke.h"
#include "butn_button.h"
#include "shell_fixture.h"

using shell_test::ShellFixture;

namespace {

class NukeAlert : public ShellFixture {
public:
    void TearDown() override
    {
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
                PLAT_inject_key(1, 40, 0, "", 0);
                PLAT_inject_key(0, 40, 0, "", 0);
                continue;
            }
            const int which = c < 0 ? -c : c;
            click(button_x(which, W), which == 1 ? 60 : 25);
        }
        const int answer = MACIBM_nuke_alert("/tmp/some folder/", r.third);
        EXPECT_EQ(answer, r.answer) << r.name;
        EXPECT_EQ(mnw.current_window, 0) << r.name;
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
    click(20 + 12, 60);  // just right of the 21-wide first button
    click(20, 25);       // the second
    EXPECT_EQ(MACIBM_nuke_alert("x", 0), 2);
}
