// Sliders, tabs and the direction dial hosted in the real shell frame,
// driven by injected mouse events: thumb placement and clamping, arrows and
// paging, the repeat of a held arrow, dragging the thumb, the horizontal
// slider's bounds and follow, tab hits and the dial's heading.
#include <gtest/gtest.h>

#include <string>

#include "bk_globals.h"
#include "butn_fixture.h"
#include "butn_slider.h"
#include "test_support.h"
#include "widget_shell.h"

using widget_test::WidgetShell;

namespace {

// A vertical slider 0..100 on a rail from y 100 to 300 at x 200.
const float SX = 200, SB = 100, ST = 300;

// The hosted callback runs the slider in each frame and overwrites `returned`, so tests always see
// the result of the latest frame.
struct VertSlider : WidgetShell {
    int value = 50;
    int returned = -1;
    void SetUp() override
    {
        WidgetShell::SetUp();
        host([this] { returned = BTN_vert_slider(0, SX, SB, ST, 0, 100, &value); });
    }
};

}  // namespace

// [SECTION] vertical slider
TEST_F(VertSlider, ThumbSitsByTheValueAndTheValueIsClampedWithoutInput)
{
    // The minimum sits at the top: the thumb goes from 290, ten below the rail's top, down to 109
    // for the maximum. A value below the range is placed as the minimum.
    EXPECT_FLOAT_EQ(BTN_vert_slider_thumb_y(SB, ST, 0, 100, 0), 290);
    EXPECT_FLOAT_EQ(BTN_vert_slider_thumb_y(SB, ST, 0, 100, 100), 109);
    EXPECT_FLOAT_EQ(BTN_vert_slider_thumb_y(SB, ST, 0, 100, -5), 290);
    value = -5;
    frame();
    EXPECT_EQ(value, 0);
    value = 170;
    frame();
    EXPECT_EQ(value, 100);
    EXPECT_EQ(returned, 0);
}

TEST_F(VertSlider, ArrowsStepByOneAndTheRailPagesByTen)
{
    // The thumb for 50 lies near y 200, so 260 is above it and 140 below. From 95 a page of ten
    // would give 105 and is held at 100.
    const struct {
        const char* what;
        float y;
        int before, after;
    } cases[] = {
        {"upper arrow", ST + 10, 50, 49},  {"lower arrow", SB - 10, 50, 51},
        {"rail above the thumb", 260, 50, 40}, {"rail below the thumb", 140, 50, 60},
        {"upper arrow at the top", ST + 5, 0, 0}, {"rail below at the end", 105, 95, 100},
        {"beside the rail", 160, 50, 50},
    };
    for (const auto& c : cases) {
        value = c.before;
        // Wrapping one side in std::string compares the characters; two plain literals would
        // compare addresses.
        click_at(c.what == std::string("beside the rail") ? SX + 15 : SX, c.y);
        EXPECT_EQ(value, c.after) << c.what;
        EXPECT_EQ(returned, 0) << c.what;
        // A further frame without a new press must not step again.
        frame();
        EXPECT_EQ(value, c.after) << c.what << ": one press, one step";
    }
}

TEST_F(VertSlider, AHeldArrowRepeatsOnTheClockTickAfterAQuarterSecond)
{
    press(SX, ST + 10);
    frame();
    EXPECT_EQ(value, 49);
    frames(5, 0.04);  // 0.2 s: not held long enough yet
    EXPECT_EQ(value, 49);
    frames(50, 0.02);  // 1 s more: about five ticks
    // One step allowed either way around five, as the ticks need not line up with the frames.
    EXPECT_GE(value, 49 - 6);
    EXPECT_LE(value, 49 - 4);
    const int held_value = value;
    release(SX, ST + 10);
    // One more second, long enough for about five steps if the arrow were still repeating.
    frames(20, 0.05);
    EXPECT_EQ(value, held_value) << "a released arrow stops";
}

TEST_F(VertSlider, TheGrabbedThumbFollowsTheMouseAnywhereUntilReleased)
{
    const float thumb = BTN_vert_slider_thumb_y(SB, ST, 0, 100, 50);
    press(SX, thumb);
    frame();
    EXPECT_EQ(returned, 1);
    EXPECT_EQ(value, 50) << "a press on the thumb grabs it, it does not page";
    // Dragging maps 289 to 0 and 111 to 100, with 200 halfway between. The y values 400 and -50
    // lie past the ends and clamp, and the x offsets show that a grabbed thumb ignores how far
    // sideways the mouse is.
    const struct {
        float x, y;
        int value;
    } moves[] = {{SX, 289, 0}, {SX, 111, 100}, {SX, 200, 50}, {SX + 300, 400, 0}, {SX - 150, -50, 100}};
    for (const auto& m : moves) {
        move(m.x, m.y);
        frame();
        EXPECT_EQ(returned, 1) << m.y;
        EXPECT_EQ(BTN_vert_slider_grabbed(0), 1);
        EXPECT_EQ(value, m.value) << "mouse at " << m.y;
    }
    release(SX - 150, -50);
    frame();
    EXPECT_EQ(returned, 0);
    EXPECT_EQ(BTN_vert_slider_grabbed(0), 0);
    // At y 200 a thumb still grabbed would go to 50.
    move(SX, 200);
    frame();
    EXPECT_EQ(value, 100) << "a released thumb stays";
}

TEST_F(VertSlider, AnEmptyRangeIsInertAndWrongCallsAreFatal)
{
    int v = 7;
    // With both limits at 5 the 7 is not even clamped, unlike a value outside a real range.
    host([&] { returned = BTN_vert_slider(1, SX, SB, ST, 5, 5, &v); });
    click_at(SX, ST + 10);
    EXPECT_EQ(returned, 0);
    EXPECT_EQ(v, 7);

    sky_test::AlertRecorder alerts;
    // Takes the hosted slider away, so the direct calls below are the only source of alerts.
    host(nullptr);
    EXPECT_THROW(BTN_vert_slider(4, SX, SB, ST, 0, 10, &v), sky_test::FatalAlert);
    // The centre of a rail from 10 to 101 is 55.5, which is not a whole number.
    EXPECT_THROW(BTN_vert_slider(0, SX, 10, 101, 0, 10, &v), sky_test::FatalAlert);
    // An ASSERT, since the lines below index both alerts.
    ASSERT_EQ(alerts.count(), 2u);
    EXPECT_EQ(alerts.alerts()[0].lines[0], "Too many sliders!");
    EXPECT_EQ(alerts.alerts()[1].lines[0], "BTN_frame0 non-int y_center!");
}

// [SECTION] horizontal slider
TEST(HorzSliderBounds, AreKeptAHundredthApart)
{
    // The limits keep their direction: 5..5.005 has its maximum raised to 5.01, while the reversed
    // 3..2.995 has its minimum raised to 3.005. Equal limits are treated like reversed ones, and
    // limits further apart stay as they are.
    const struct {
        float min, max, want_min, want_max;
    } cases[] = {{5, 5, 5.01f, 5}, {5, 5.005f, 5, 5.01f}, {0, 10, 0, 10}, {10, 0, 10, 0}, {3, 2.995f, 3.005f, 2.995f}};
    for (const auto& c : cases) {
        float lo = c.min, hi = c.max;
        BTN_horz_slider_bounds(&lo, &hi);
        EXPECT_FLOAT_EQ(lo, c.want_min) << c.min << ".." << c.max;
        EXPECT_FLOAT_EQ(hi, c.want_max) << c.min << ".." << c.max;
    }
}

TEST_F(WidgetShell, HorzSliderFollowsAHeldButtonInItsWidenedBox)
{
    float v = 0.5f;
    int got = -1, interactive = 1;
    std::string help;
    // `interactive` is captured by reference, so changing it later turns the hosted slider into a
    // gauge from the next frame. The help is the part of the text after "{?".
    host([&] {
        got = BTN_horz_slider(300, 200, 100, 12, 0, 1, &v, interactive, "Left|Right{?the help", "Caption");
        help = stls[1802];
    });
    move(350, 203);
    frame();
    EXPECT_EQ(got, 0);
    EXPECT_EQ(help, "the help");

    // The press starts off the slider; dragging into the box moves it.
    press(350, 260);
    frame();
    EXPECT_EQ(got, 0);
    // Inside the box the value is (x - 300) / 100, so 325 gives 0.25. The points 280 and 420 lie
    // beyond the ends but still within the box, and are clamped to 0 and 1.
    const struct {
        float x, y, v;
    } moves[] = {{325, 210, 0.25f}, {390, 185, 0.9f}, {280, 200, 0}, {420, 200, 1}};
    for (const auto& m : moves) {
        move(m.x, m.y);
        frame();
        EXPECT_EQ(got, 1);
        EXPECT_NEAR(v, m.v, 1e-5) << m.x;
    }
    move(350, 230);  // outside the box, still held
    frame();
    EXPECT_EQ(got, 0);
    EXPECT_NEAR(v, 1, 1e-5);

    interactive = 0;
    // The button is still down and x 350 would give 0.5, so an unchanged 1 shows that the mouse
    // was ignored.
    move(350, 200);
    frame();
    EXPECT_EQ(got, 0) << "a gauge ignores the mouse";
    EXPECT_NEAR(v, 1, 1e-5);
    release(350, 200);
    frame();
}

// [SECTION] tabs and the dial
TEST_F(WidgetShell, TabHitBoxReachesFiftyLeftAndFortyRight)
{
    float cx, cy;
    BTN_tab_centre(2, 1, 768, &cx, &cy);
    EXPECT_FLOAT_EQ(cx, 229);
    EXPECT_FLOAT_EQ(cy, 698);
    int current = 0, got = -1;
    host([&] { got = BTN_tab(2, 1, &current, 5, "Tab"); });
    // The box is not symmetric: 45 to the right misses while 50 to the left still hits. Its edges
    // belong to it, as 40, -50 and 13 show.
    const struct {
        float dx, dy;
        int hit;
    } cases[] = {{45, 0, 0}, {40, 0, 1}, {-50, 0, 1}, {-51, 0, 0}, {0, 13, 1}, {0, 14, 0}};
    for (const auto& c : cases) {
        // Reset each time, or an earlier hit would leave its 5 behind and hide a miss.
        current = 0;
        click_at(cx + c.dx, cy + c.dy);
        EXPECT_EQ(got, c.hit) << c.dx << ", " << c.dy;
        EXPECT_EQ(current, c.hit ? 5 : 0) << c.dx << ", " << c.dy;
    }
}

TEST_F(WidgetShell, DialTakesTheHeadingOfAHeldButton)
{
    float heading = 45;
    host([&] { plot_dir(500, 400, &heading, 0); });
    // Headings run clockwise from straight up, so right is 90, and up and left is 315 rather than
    // -45.
    const struct {
        float dx, dy, heading;
    } cases[] = {{0, 20, 0}, {20, 0, 90}, {0, -20, 180}, {-20, 0, 270}, {10, 10, 45}, {-10, 10, 315}};
    for (const auto& c : cases) {
        press(500 + c.dx, 400 + c.dy);
        frame();
        EXPECT_NEAR(heading, c.heading, 1e-3) << c.dx << ", " << c.dy;
        release(500 + c.dx, 400 + c.dy);
        frame();
    }
    move(500, 440);  // held outside the dial: no change
    // Straight up would give 0 if the dial took it; 315 is left from the last case.
    press(500, 440);
    frame();
    EXPECT_NEAR(heading, 315, 1e-3);
    release(500, 440);
    frame();
}

// [SECTION] drawing
using SliderDraw = butn_test::WidgetGL;

TEST_F(SliderDraw, SpritesSitByTheValueAndAGrabTintsThem)
{
    int v = 0;
    hover(-100, -100);
    // These tests draw without the shell's frame, so the button state is set by hand.
    mnw.mouse_held = 0;
    EXPECT_EQ(BTN_vert_slider(2, SX, SB, ST, 0, 100, &v), 0);
    EXPECT_TRUE(shows(int(SX), 290, 92, 252)) << "the thumb at the top for the minimum";
    EXPECT_TRUE(shows(int(SX), int(ST) + 8, 92, 277)) << "upper arrow";
    EXPECT_TRUE(shows(int(SX), int(SB) - 10, 92, 227)) << "lower arrow";

    // Cleared so that sprites from the previous draw cannot satisfy the next check.
    gl().clear(0, 0, 0);
    hover(SX, 290);
    mnw.mouse_held = 1;
    EXPECT_EQ(BTN_vert_slider(2, SX, SB, ST, 0, 100, &v), 1);
    EXPECT_FALSE(shows(int(SX), 290, 92, 252)) << "tinted while grabbed";
    mnw.mouse_held = 0;
    // The grab is kept between calls, so it is dropped here before it can reach later draws or
    // tests.
    BTN_vert_slider_release_all();

    // A tab shows its selected look only while its value is current.
    gl().clear(0, 0, 0);
    int current = 3;
    hover(-100, -100);
    BTN_tab(0, 0, &current, 3, "");
    EXPECT_TRUE(shows(53 + 30, 768 - 38 + 8, 253 + 30, 499 + 8));
    gl().clear(0, 0, 0);
    // The same tab at the same place, but its value 4 is not the current 3, so the other look is
    // expected.
    BTN_tab(0, 0, &current, 4, "");
    EXPECT_TRUE(shows(53 + 30, 768 - 38 + 8, 253 + 30, 472 + 8));
}
