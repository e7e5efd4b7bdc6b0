// The clock: frame-period adaptation, once-per-interval flags, mouse timing,
// the pulsing colours and the dropped focus of the shell's clock step,
// profile marks and the calendar helpers.
#include <gtest/gtest.h>

#include <cmath>

#include "bk_event.h"
#include "bk_globals.h"
#include "butn_focus.h"
#include "colr.h"
#include "test_support.h"
#include "ztim.h"

namespace {

// Steps the shell's clock under a FakeClock and checks what it leaves in tim, mnw, colr and the
// log. The fixture resets ztim_class's shared state and swaps in a fresh mnw before a test, then
// puts the saved mnw back, so window, mouse and rate settings do not leak between tests. Its tests
// that measure time call ztim_update once for a starting point, then use frame(), which must
// advance the fake time before running the clock step. The calendar and microsecond tests at the
// end work without the fixture.
struct ClockTest : ::testing::Test {
    void SetUp() override
    {
        ztim_class::reset_for_tests();
        saved_mnw = mnw;
        mnw = mnw_class();
        mnw.current_window = 0;
    }
    void TearDown() override
    {
        mnw = saved_mnw;
        ztim_class::reset_for_tests();
    }
    // One frame that took the given seconds, as the shell's frame runs it.
    void frame(double seconds)
    {
        clock.advance_seconds(seconds);
        MACIBM_clock_frame(tim);
    }
    // Declared before tim, so the fake source is in place before tim is constructed and stays
    // until tim is gone.
    sky_test::FakeClock clock{5000000};
    ztim_class tim;
    mnw_class saved_mnw;
};

// The period expected after a first update: 0.02 s times the fourth root of the ratio 0.5, about
// 0.841, gives roughly 0.0168 s.
const float first_period = 0.02f * std::pow(0.5f, 0.25f);

}  // namespace

TEST_F(ClockTest, FirstUpdateShrinksThePeriod)
{
    tim.ztim_update();
    EXPECT_FLOAT_EQ(tim.elapsed, 0.0f);
    EXPECT_FLOAT_EQ(tim.ratio, 0.5f);
    EXPECT_NEAR(tim.frame_period, first_period, 1e-6);
    EXPECT_NEAR(tim.sim_step, first_period, 1e-6);
}

TEST_F(ClockTest, PeriodHoldsWhenFramesMatchAndGrowsWhenTheyAreSlow)
{
    tim.ztim_update();
    // Ten frames make up one adaptation of the period.
    for (int i = 0; i < 10; ++i) frame(first_period);
    EXPECT_NEAR(tim.ratio, 1.0f, 1e-3);
    EXPECT_NEAR(tim.frame_period, first_period, 1e-5);

    // Five periods per frame: the ratio clamps at 1.5 and the period grows by
    // its fourth root each adaptation until it reaches 1/19 s.
    float period = tim.frame_period;
    // A step multiplies the period by about 1.107, from 0.0168 to 0.0186 and onward. Eleven steps
    // reach about 0.0513 s and the twelfth would pass 1/19 s, so twelve rounds are just enough to
    // meet the cap.
    for (int adaptation = 0; adaptation < 12; ++adaptation) {
        for (int i = 0; i < 10; ++i) frame(5 * period);
        EXPECT_FLOAT_EQ(tim.ratio, 1.5f);
        const float expected = std::min(period * std::pow(1.5f, 0.25f), 1.0f / 19.0f);
        EXPECT_NEAR(tim.frame_period, expected, 1e-5) << "adaptation " << adaptation;
        period = tim.frame_period;
    }
    EXPECT_FLOAT_EQ(tim.frame_period, 1.0f / 19.0f);
}

TEST_F(ClockTest, AlertWindowLeavesThePeriodsAlone)
{
    mnw.current_window = 2;  // an interface window: its own estimate
    tim.ztim_update();
    const float interface_period = tim.frame_period;
    EXPECT_NEAR(interface_period, first_period, 1e-6);
    mnw.current_window = 995;
    // Thirty slow frames would be three adaptations in another window; here the period must not
    // move.
    for (int i = 0; i < 30; ++i) frame(0.5);
    EXPECT_FLOAT_EQ(tim.frame_period, interface_period);
}

TEST_F(ClockTest, TimeRateModesSetTheSimulatedStep)
{
    struct Case { int mode; float rate; float factor; };
    // In mode 0 the factor follows rate. The other rows keep rate at 1 and pin the mode's own
    // factor: mode 4 must give 0.0168 * -0.2, about -0.0034 s.
    const Case cases[] = {{0, 1, 1}, {0, 2, 2}, {0, 0, 0}, {2, 1, -5}, {3, 1, -1},
                          {4, 1, -0.2f}, {5, 1, 0}, {6, 1, 0.2f}, {8, 1, 5}, {7, 1, 1}};
    for (const Case& c : cases) {
        // The reset and a new object make every case a first update, so first_period is the base
        // for them all.
        ztim_class::reset_for_tests();
        ztim_class t;
        t.rate = c.rate;
        mnw.time_rate = c.mode;
        t.ztim_update();
        EXPECT_NEAR(t.sim_step, first_period * c.factor, 1e-6) << "mode " << c.mode << " rate " << c.rate;
    }
}

TEST_F(ClockTest, OncePerIntervalFlags)
{
    tim.ztim_update();
    for (int i = 0; i < 9; ++i) EXPECT_EQ(tim.real_once[i], 0);
    // Longer than the longest interval, the 10 s of index 0, so all nine flags rise in the same
    // frame.
    frame(10.01);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(tim.real_once[i], 1) << i;
    frame(0.03);  // only the 0.025 s flag
    for (int i = 0; i < 8; ++i) EXPECT_EQ(tim.real_once[i], 0) << i;
    EXPECT_EQ(tim.real_once[8], 1);
    frame(9.98);  // 10.01 s since the 10 s flag was last raised
    EXPECT_EQ(tim.real_once[0], 1);
    // A flag lasts for one frame: the next one, however short, lowers it.
    frame(0.001);
    EXPECT_EQ(tim.real_once[0], 0);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(tim.sim_once[i], 0);
}

TEST_F(ClockTest, ClicksDoubleClicksAndHeldPresses)
{
    // The presses run on one time line: down at 1.0 s, up at 1.1 s, down again at 1.2 s, long hold
    // seen at 1.5 s, up at 1.6 s.
    tim.ztim_update();
    focus_id = 1234;
    mnw.mouse_down = 1;
    frame(1.0);
    EXPECT_EQ(mnw.mouse_held, 1);
    EXPECT_EQ(focus_id, 0);  // a press drops the keyboard focus
    EXPECT_FLOAT_EQ(mnw.press_time, tim.elapsed);
    // The test clears the press by hand, as mouse_down and mouse_up stand for events of a single
    // frame while mouse_held carries the state between them.
    mnw.mouse_down = 0;
    mnw.mouse_up = 1;
    frame(0.1);
    EXPECT_EQ(mnw.click, 1);
    EXPECT_EQ(mnw.mouse_held, 0);
    mnw.mouse_up = 0;
    mnw.mouse_down = 1;
    frame(0.1);  // 0.2 s after the first press
    EXPECT_EQ(mnw.double_click, 1);
    mnw.mouse_down = 0;
    frame(0.3);
    EXPECT_EQ(mnw.held_long, 1);
    mnw.mouse_up = 1;
    frame(0.1);
    EXPECT_EQ(mnw.click, 0);  // released long after the press
    EXPECT_EQ(mnw.held_long, 0);
}

TEST_F(ClockTest, MouseMovesUpdateTheActivityTime)
{
    tim.ztim_update();
    mnw.mouse_x = 100;
    frame(1.0);
    EXPECT_FLOAT_EQ(mnw.mouse_move_time, tim.elapsed);
    // Kept aside because elapsed runs on to 2 s in the next frame, while the move time must stay
    // at 1 s.
    const float moved_at = tim.elapsed;
    mnw.mouse_x = 100.4f;  // less than half a unit
    frame(1.0);
    EXPECT_FLOAT_EQ(mnw.mouse_move_time, moved_at);
}

TEST_F(ClockTest, PulsingColours)
{
    tim.ztim_update();
    frame(0.05);
    // At 0.05 s this is sin(1) * 0.3 + 0.7, about 0.952; the pulse swings between 0.4 and 1.0. The
    // colours below scale it, so entry 79 expects about 0.476.
    const float p = std::sin(tim.elapsed * 20.0f) * 0.3f + 0.7f;
    EXPECT_NEAR(colr.pulse, p, 1e-5);
    EXPECT_NEAR(colr.colours[78][0], p, 1e-5);
    EXPECT_NEAR(colr.colours[79][1], 0.5f * p, 1e-5);
    EXPECT_NEAR(colr.colours[83][2], 0.2f * p, 1e-5);
}

TEST_F(ClockTest, ProfileMarksKeepTheLogPrecision)
{
    sky_test::LogCapture log;
    tim.profile_chart("init", 0);
    EXPECT_EQ(log.text(), "");  // profiling off
    mnw.profile = 1;
    // A known precision, so that the check after the marks would notice one left changed by
    // profile_chart.
    jer.precision(6);
    tim.profile_chart("init", 0);
    // These 2500 microseconds must print as 250 in the finish mark, one unit for ten microseconds.
    clock.advance_us(2500);
    tim.profile_chart("finish", 1);
    EXPECT_EQ(jer.precision(), 6);
    const std::string text = log.text();
    EXPECT_NE(text.find("init=     0 | "), std::string::npos) << text;
    EXPECT_NE(text.find("finish=   250 |    total: 0.000 sec for topwi=0\n"), std::string::npos) << text;
}

TEST(ClockCalendar, MonthAndDay)
{
    struct Case { int day_of_year; int month; int day; };
    // Days of the year and months count from 0, days of the month from 1. Day 58 is 28 February
    // and day 59 is 1 March, so there is no leap day; numbers past 364 stay at 31 December.
    const Case cases[] = {{0, 0, 1}, {30, 0, 31}, {31, 1, 1}, {58, 1, 28}, {59, 2, 1},
                          {364, 11, 31}, {365, 11, 31}, {1000, 11, 31}};
    ztim_class t;
    for (const Case& c : cases) {
        t.day_of_year = c.day_of_year;
        // The start values match no expected result, so a call that failed to write them would
        // show.
        int month = -1, day = -1;
        t.current_month_day(&month, &day);
        EXPECT_EQ(month, c.month) << c.day_of_year;
        EXPECT_EQ(day, c.day) << c.day_of_year;
    }
}

TEST(ClockCalendar, HoursMinutesSeconds)
{
    float h, m, s;
    // 3725.5 s is 1 h, 2 min and 5.5 s; the fraction of the second is dropped.
    ztim_class::ztim_hrs_min_sec(3600 + 120 + 5.5f, &h, &m, &s);
    EXPECT_EQ(h, 1);
    EXPECT_EQ(m, 2);
    EXPECT_EQ(s, 5);
}

TEST(ClockMicroseconds, CountFromTheFirstUseAndMarks)
{
    ztim_class::reset_for_tests();
    sky_test::FakeClock clock(777);
    // The first reading sets the zero point, so the clock's start of 777 does not show in the
    // count.
    EXPECT_EQ(ztim_class::microsecs(), 0u);
    clock.advance_us(1500);
    EXPECT_EQ(ztim_class::microsecs(), 1500u);
    uint64_t mark = 0;
    // del_time answers the count since mark and moves mark up to now: 1500 - 0 here, then 1520 -
    // 1500 = 20.
    EXPECT_EQ(ztim_class::del_time(&mark), 1500);
    clock.advance_us(20);
    EXPECT_EQ(ztim_class::del_time(&mark), 20);
    EXPECT_EQ(mark, 1520u);
    // Drops the zero point taken from this fake clock before another test reads the counter.
    ztim_class::reset_for_tests();
}
