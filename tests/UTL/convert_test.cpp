// Text and number conversion: the exact texts the screen and files show.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "UTL_convert.h"

TEST(IntToStr, Table)
{
    // The minimum counts digits without the sign, so -7 with 3 gives "-007". It is capped at ten,
    // and a longer number is never cut.
    struct Case { int value; int min_digits; int plus; const char* text; };
    const Case cases[] = {
        {0, 0, 0, "0"},         {5, 3, 0, "005"},        {42, 0, 1, "+42"},
        {-42, 0, 1, "-42"},     {7, 12, 0, "0000000007"}, {123456, 2, 0, "123456"},
        {INT_MAX, 0, 0, "2147483647"}, {INT_MIN, 0, 0, "-2147483648"}, {-7, 3, 0, "-007"},
        {0, 0, 1, "+0"},
    };
    for (const Case& c : cases) {
        // Twelve bytes are just enough for a sign, ten digits and the terminator, as INT_MIN
        // needs.
        char buf[12];
        int_to_str(c.value, buf, c.min_digits, c.plus);
        EXPECT_STREQ(buf, c.text) << c.value << " min " << c.min_digits;
    }
}

TEST(FltToStr, Table)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // digits includes the decimals: 5.3 with 3 and 1 has two columns before the point, hence "
    // 5.3". A minus stands before that padding, and blank reserves its column for other values.
    struct Case { float value; int digits; int decimals; int blank; const char* text; };
    const Case cases[] = {
        {5.3f, 3, 1, 0, " 5.3"},
        {1.25f, 2, 1, 0, "1.2"},       // cut, not rounded
        {0.5f, 3, 1, 0, " 0.5"},
        {123.4f, 3, 1, 0, "123.4"},    // the field grows
        {7.0f, 4, 0, 1, "    7"},      // blank sign, no point
        {-0.5f, 3, 1, 0, "- 0.5"},
        {-5.3f, 4, 1, 0, "-  5.3"},
        {12.0f, 2, 0, 0, "12"},
        {nan, 3, 1, 1, "  0.0"},       // non-finite reads as 0
        {inf, 3, 1, 0, " 0.0"},
        {-inf, 3, 1, 0, " 0.0"},
        {3e9f, 3, 1, 0, "2147483647.0"},  // beyond int: the nearest int, no fraction
        {-3e9f, 3, 1, 0, "-2147483648.0"},
    };
    for (const Case& c : cases) {
        std::string out;
        flt_to_str(c.value, &out, c.digits, c.decimals, c.blank);
        EXPECT_EQ(out, c.text) << c.value << " " << c.digits << "/" << c.decimals;
    }
}

TEST(FltToStr, NegativeDecimalsLeaveTheOutputAlone)
{
    // Preset text shows that the call returns without even clearing the string.
    std::string out = "kept";
    flt_to_str(1.5f, &out, 3, -1, 0);
    EXPECT_EQ(out, "kept");
}

TEST(StrToInt, Table)
{
    // -1 is both the error answer and the value of "-1", so a caller cannot tell them apart. More
    // than nine digits are refused, even where the number would fit an int.
    struct Case { const char* text; int value; };
    const Case cases[] = {
        {"+7", 7},   {"-0", 0},          {"0", 0},    {"-12", -12},  {"123456789", 123456789},
        {"", -1},    {"+", -1},          {"-", -1},   {"1234567890", -1}, {"1 2", -1},
        {"12a", -1}, {" 12", -1},        {"-1", -1},  {"007", 7},
    };
    for (const Case& c : cases) EXPECT_EQ(str_to_int(c.text), c.value) << '"' << c.text << '"';
}

TEST(GetPathWithPath, Table)
{
    struct Case { const char* path; const char* folder; const char* last; };
    const Case cases[] = {
        {"a/b/c", "a/b/", "c"},
        {"a/b/c/", "a/b/", "c/"},
        {"abc", "", "abc"},
        {"/abc", "/", "abc"},
        {"a/", "a/", ""},     // the final-'/' rule needs three characters
        {"", "", ""},
        {"/", "/", ""},
    };
    for (const Case& c : cases) {
        // Preset so that an empty folder has to be written, not just left alone.
        std::string folder = "junk";
        get_path_with_path(folder, c.path);
        EXPECT_EQ(folder, c.folder) << '"' << c.path << '"';
        // Takes no path: it answers for the latest get_path_with_path call, so it must follow that
        // call before another path is split.
        EXPECT_EQ(get_path_last_component(), c.last) << '"' << c.path << '"';
    }
}
