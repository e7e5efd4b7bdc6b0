// The command table: lookups and listings by path.
#include <gtest/gtest.h>

#include "cmnd.h"

// Each command test builds its own table, so indices restart: entry 0 is built in and the first
// added path gets 1. Zero is also the answer for an unknown path, so a lookup alone cannot tell
// the two apart. The plane focus is shared state, so its test sets it back to 0.
TEST(Cmnd, LookupOfDefaultAndUnknownPathsGivesZero)
{
    cmnd_class table;
    EXPECT_EQ(table.get_cmnd_by_name("sim/operation/none"), 0);
    EXPECT_EQ(table.get_cmnd_by_name("sim/operation/nonexistent"), 0);
    EXPECT_EQ(table.names[0], "cmnd_nothing");
    EXPECT_EQ(table.types[0], 3);
}

TEST(Cmnd, ListingsByPrefix)
{
    cmnd_class table;
    const int x = table.add_cmd("a/x", "first");
    table.add_cmd("a/y/z", "second");
    table.add_cmd("a/y/w", "third");
    table.add_cmd("a/x", "duplicate");
    EXPECT_EQ(x, 1);
    EXPECT_EQ(table.get_cmnd_by_name("a/x"), 1);  // the earlier of two equal paths
    EXPECT_EQ(table.names[x], "DYNAMIC");
    EXPECT_EQ(table.types[x], 2);

    struct Case { const char* prefix; std::vector<std::string> names; };
    // A deeper path is cut after its next slash and listed once: a/y/z and a/y/w both give y/
    // under a/.
    const Case cases[] = {
        {"a/", {"x", "y/"}},
        {"a/y/", {"w", "z"}},
        {"", {"a/", "sim/"}},
        {"sim/", {"operation/"}},
        {"sim/operation/", {"none"}},
        {"sim", {"/"}},                   // prefixes match by characters
        {"sim/operation/none", {}},       // a path equal to the prefix is not listed
        {"zzz/", {}},
    };
    for (const Case& c : cases) {
        // The stale entry shows that a listing replaces what the vector held, even when nothing
        // matches.
        std::vector<std::string> out = {"stale"};
        table.get_cmds_in_path(c.prefix, out);
        EXPECT_EQ(out, c.names) << '"' << c.prefix << '"';
    }
}

TEST(Cmnd, ListingIsInByteOrder)
{
    cmnd_class table;
    // The literal is split so that the a is not read as a further hex digit of the escape.
    table.add_cmd("p/\xC3" "a", "");
    table.add_cmd("p/Z", "");
    table.add_cmd("p/a", "");
    std::vector<std::string> out;
    table.get_cmds_in_path("p/", out);
    EXPECT_EQ(out, (std::vector<std::string>{"Z", "a", "\xC3" "a"}));
}

TEST(PlaneFocus, StoresAndReads)
{
    set_plane_focus(3);
    EXPECT_EQ(get_plane_focus(), 3);
    set_plane_focus(0);
}
