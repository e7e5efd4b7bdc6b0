// The recorder's rules that need no GL: frame pacing, sample durations, the
// movie's height and the take names.
#include <gtest/gtest.h>

#include <string>

#include "qtim.h"

namespace {

TEST(QtimRules, PacingTakesOnePeriodForSmallGapsAndTheWholeGapForLargeOnes)
{
    struct Case {
        float gap, fps;
        bool due;
        float step;
    };
    const Case cases[] = {
        {0.07f, 20, true, 0.05f},  // less than two periods: exactly one
        {0.12f, 20, true, 0.12f},  // two periods or more: the whole gap
        {0.04f, 20, false, 0},     // less than a period: no frame
        {0.11f, 10, true, 0.10f},
        {1.00f, 0, false, 0},      // no rate: never due
    };
    for (const Case& c : cases) {
        float step = -1;
        const float prev = 3.0f;
        EXPECT_EQ(c.due, qtim_frame_due(prev + c.gap, prev, c.fps, &step)) << c.gap << " at " << c.fps;
        if (c.due) {
            EXPECT_NEAR(c.step, step, 1e-5) << c.gap << " at " << c.fps;
        }
    }
}

TEST(QtimRules, SampleDurationIsSixHundredthsHeldWithinOneAndSixty)
{
    const struct {
        float seconds;
        int units;
    } cases[] = {{0.05f, 30}, {0.5f, 60}, {0.0001f, 1}, {0.1f, 60}, {0.0999f, 59}, {0, 1}, {-1, 1}, {1e9f, 60}};
    for (const auto& c : cases) EXPECT_EQ(c.units, qtim_sample_duration(c.seconds)) << c.seconds;
}

TEST(QtimRules, MovieHeightKeepsTheWindowsShape)
{
    EXPECT_EQ(256, qtim_movie_height(1280, 1024, 320));
    EXPECT_EQ(480, qtim_movie_height(1024, 768, 640));
    EXPECT_EQ(119, qtim_movie_height(321, 240, 160));  // integer division
    EXPECT_EQ(0, qtim_movie_height(0, 768, 640));
}

TEST(QtimRules, TakeNames)
{
    char buf[64];
    EXPECT_EQ(std::string("Skyrova movie take-1.mov"), qtim_take_name(1, buf));
    EXPECT_EQ(std::string("Skyrova movie take-120.mov"), qtim_take_name(120, buf));
}

}  // namespace
