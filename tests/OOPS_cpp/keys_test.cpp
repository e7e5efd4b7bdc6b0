// Key translation from the platform's key events (USB keyboard usages,
// modifiers, the user's layout, the typed text) to key values, flags and
// the character offered to the focused field; the hit flags; bindings;
// key names.
#include <gtest/gtest.h>

#include <vector>

#include "bk_globals.h"
#include "keys.h"
#include "plat_events.h"
#include "plat_window.h"

namespace {

// ---- layouts: the unshifted character of each key ----
int us_layout(int usage)
{
    // Letter usages run in alphabetical order, so usage 20 gives 'a' + 16, which is 'q'.
    if (usage >= 4 && usage <= 29) return 'a' + (usage - 4);
    // Only 1 to 9 follow in order; 0 comes after 9 at usage 39 and so sits in the table below.
    if (usage >= 30 && usage <= 38) return '1' + (usage - 30);
    static const struct {
        int usage, ch;
    } rest[] = {{39, '0'}, {40, 13}, {41, 27}, {42, 8},    {43, 9},   {44, ' '}, {45, '-'}, {46, '='},
                {47, '['}, {48, ']'}, {49, '\\'}, {51, ';'}, {52, '\''}, {53, '`'}, {54, ','}, {55, '.'},
                {56, '/'}, {84, '/'}, {99, '.'}};
    for (const auto& r : rest)
        if (r.usage == usage) return r.ch;
    // 0 means that the key has no character here, as for F1 (usage 58).
    return 0;
}

// QWERTZ: Y and Z swapped; umlauts and sharp s are not below 128.
int german_layout(int usage)
{
    switch (usage) {
    case 28: return 'z';
    case 29: return 'y';
    // 0 reports no character below 128. The key value must then come from elsewhere: the o umlaut
    // row still expects key 181 for usage 51, and its character from the typed text.
    case 45: case 46: case 47: case 51: case 52: return 0;
    case 48: return '+';
    case 49: return '#';
    case 53: return '^';
    case 56: return '-';
    case 100: return '<';
    // Keys not listed keep their US character, so usage 20 is 'q' here too.
    default: return us_layout(usage);
    }
}

// AZERTY: A/Q and Z/W swapped, M beside L, symbols on the digit row.
int french_layout(int usage)
{
    switch (usage) {
    case 4: return 'q';
    case 20: return 'a';
    case 26: return 'z';
    case 29: return 'w';
    case 51: return 'm';
    case 16: return ',';
    // The unshifted character is a symbol, yet the row for this key expects key value 49, the same
    // as for the US digit 1.
    case 30: return '&';
    case 31: case 33: case 36: case 38: case 39: return 0;
    case 54: return ';';
    case 55: return ':';
    case 56: return '!';
    default: return us_layout(usage);
    }
}

// Records the last offer made to the focused field. The -1 defaults differ from every value the
// tests expect, so a missing offer shows up as a failure.
struct offered {
    int ch = -1, key = -1, flags = -1;
    int take = 0;  // the focused field takes the key
};
// Global because the callback has no argument through which a test could hand it its own record.
offered g_offered;

int focused_field(int ch, int key, int flags)
{
    g_offered.ch = ch;
    g_offered.key = key;
    g_offered.flags = flags;
    // 0 lets the key go on to the hit flags and bindings; 1 stops it at the field.
    return g_offered.take;
}

// Sets up the key path for each test: injected events are queued by the platform, route() feeds
// them to the global keys object, and focused_field records what was offered on the way.
struct Keys : ::testing::Test {
    void SetUp() override
    {
        ASSERT_EQ(PLAT_video_init(), 0);
        PLAT_events_reset();
        keys_set_focus_dispatch(focused_field);
        // A fresh object drops the bindings and last key of the test before, which would otherwise
        // leak through the global.
        keys = keys_class();
        mnw.current_window = 0;
        // Both this and the window number can switch key commands off, so each test starts with
        // them at 0.
        mnw.keys_off = 0;
        g_offered = offered();
    }
    void TearDown() override
    {
        // Unhooks the test's callback and layout so that later tests in the same program do not
        // run through them.
        keys_set_focus_dispatch(nullptr);
        PLAT_set_layout(nullptr);
        PLAT_events_reset();
        PLAT_video_quit();
    }
    // Every record the platform made goes through the key path.
    static void route()
    {
        plat_event e;
        while (PLAT_next_event(&e, 0))
            if (e.kind >= plat_ev_key_down && e.kind <= plat_ev_auto_key)
                keys.handle_key_raw(e.kind, long(e.message), long(e.modifiers));
    }
};

const int shift = plat_key_shift, ctrl = plat_key_ctrl, lalt = plat_key_left_alt, altgr = plat_key_altgr;

}  // namespace

TEST_F(Keys, TranslationFromUsagesModifiersAndLayouts)
{
    struct row {
        const char* what;
        PLAT_layout_fn layout;
        int usage, held;
        const char* text;
        // The expected flags are a sum: 1 shift, 2 option, 4 control, 8 key down, 16 key up.
        // Control with A pressed is 4 + 8 = 12.
        int key, flags, ch;
        int ret, esc, del;
    };
    // AltGr counts as neither option nor control, so AltGr+Q has flags 8 and shift with AltGr 9.
    // Characters must fit in one byte: o umlaut arrives as 0xF6, while the euro sign becomes 0 but
    // keeps its key value. Left alt gives character 0 even though its text would fit. Keypad Enter
    // has its own key value and character 3, and does not count as a Return hit.
    const row rows[] = {
        {"a", us_layout, 4, 0, "a", 65, 8, 'a', 0, 0, 0},
        {"shift a", us_layout, 4, shift, "A", 65, 9, 'A', 0, 0, 0},
        {"control a", us_layout, 4, ctrl, "", 65, 12, 0, 0, 0, 0},
        {"left alt a is option", us_layout, 4, lalt, "\xC3\xA5", 65, 10, 0, 0, 0, 0},
        {"AZERTY A key", french_layout, 4, 0, "q", 81, 8, 'q', 0, 0, 0},
        {"AZERTY Q key", french_layout, 20, 0, "a", 65, 8, 'a', 0, 0, 0},
        {"AZERTY M", french_layout, 51, 0, "m", 77, 8, 'm', 0, 0, 0},
        {"AZERTY 1 key types &", french_layout, 30, 0, "&", 49, 8, '&', 0, 0, 0},
        {"QWERTZ Y key", german_layout, 28, 0, "z", 90, 8, 'z', 0, 0, 0},
        {"QWERTZ Z key", german_layout, 29, 0, "y", 89, 8, 'y', 0, 0, 0},
        {"AltGr+Q types @", german_layout, 20, altgr, "@", 81, 8, '@', 0, 0, 0},
        {"AltGr+7 types {", german_layout, 36, altgr, "{", 55, 8, '{', 0, 0, 0},
        {"AltGr+E types a euro", german_layout, 8, altgr, "\xE2\x82\xAC", 69, 8, 0, 0, 0, 0},
        {"o umlaut", german_layout, 51, 0, "\xC3\xB6", 181, 8, 0xF6, 0, 0, 0},
        {"shift AltGr", german_layout, 20, shift | altgr, "@", 81, 9, '@', 0, 0, 0},
        {"digit 1", us_layout, 30, 0, "1", 49, 8, '1', 0, 0, 0},
        {"keypad 1", us_layout, 89, 0, "1", 97, 8, '1', 0, 0, 0},
        {"keypad 0", us_layout, 98, 0, "0", 96, 8, '0', 0, 0, 0},
        {"keypad *", us_layout, 85, 0, "*", 106, 8, '*', 0, 0, 0},
        {"keypad +", us_layout, 87, 0, "+", 107, 8, '+', 0, 0, 0},
        {"keypad -", us_layout, 86, 0, "-", 109, 8, '-', 0, 0, 0},
        {"keypad =", us_layout, 103, 0, "=", 189, 8, '=', 0, 0, 0},
        {"keypad . by the layout", us_layout, 99, 0, ".", 185, 8, '.', 0, 0, 0},
        {"keypad / by the layout", us_layout, 84, 0, "/", 184, 8, '/', 0, 0, 0},
        {"keypad Enter", us_layout, 88, 0, "", 188, 8, 3, 0, 0, 0},
        {"Return", us_layout, 40, 0, "", 13, 8, 13, 1, 0, 0},
        {"Escape", us_layout, 41, 0, "", 27, 8, 27, 0, 1, 0},
        {"Backspace", us_layout, 42, 0, "", 8, 8, 8, 0, 0, 1},
        {"forward Delete", us_layout, 76, 0, "", 46, 8, 127, 0, 0, 1},
        {"period", us_layout, 55, 0, ".", 185, 8, '.', 0, 0, 0},
        {"left arrow", us_layout, 80, 0, "", 37, 8, 28, 0, 0, 0},
        {"up arrow", us_layout, 82, 0, "", 38, 8, 30, 0, 0, 0},
        {"Home", us_layout, 74, 0, "", 36, 8, 1, 0, 0, 0},
        {"Page Down", us_layout, 78, 0, "", 34, 8, 12, 0, 0, 0},
        {"F1", us_layout, 58, 0, "", 112, 8, 0, 0, 0, 0},
        {"ISO key beside shift", german_layout, 100, 0, "<", 182, 8, '<', 0, 0, 0},
    };
    for (const row& r : rows) {
        // The layout goes in before the key is injected, so both injecting and routing see this
        // row's layout.
        PLAT_set_layout(r.layout);
        // Cleared for each row, so that a 1 below can come only from this row's key.
        return_hit = escape_hit = delete_hit = 0;
        g_offered = offered();
        PLAT_inject_key(1, r.usage, r.held, r.text, 0);
        route();
        EXPECT_EQ(g_offered.key, r.key) << r.what;
        EXPECT_EQ(g_offered.flags, r.flags) << r.what;
        EXPECT_EQ(g_offered.ch, r.ch) << r.what;
        EXPECT_EQ(keys.last_key, r.key) << r.what;
        // The mask keeps the three modifier bits and drops down and up: 9 & 7 is 1.
        EXPECT_EQ(keys.last_flags, r.flags & 7) << r.what;
        EXPECT_EQ(return_hit, r.ret) << r.what;
        EXPECT_EQ(escape_hit, r.esc) << r.what;
        EXPECT_EQ(delete_hit, r.del) << r.what;
    }
}

TEST_F(Keys, ReleaseRepeatAndTextWithoutAKey)
{
    PLAT_set_layout(us_layout);
    struct row {
        const char* what;
        int down, repeat;
        int flags, key, ch;
    };
    // A key-up carries the up flag, a repeat neither flag.
    for (const row& r : {row{"up", 0, 0, 16 | 1, 65, 0}, row{"repeat", 1, 1, 1, 65, 'A'}}) {
        g_offered = offered();
        // Only the repeat brings text; the release has none and must offer character 0.
        PLAT_inject_key(r.down, 4, shift, r.repeat ? "A" : "", r.repeat);
        route();
        // The release gives 16 + 1 = 17 with shift held, the repeat just 1.
        EXPECT_EQ(g_offered.flags, r.flags) << r.what;
        EXPECT_EQ(g_offered.key, r.key) << r.what;
        EXPECT_EQ(keys.last_flags, 1) << r.what << ": only the modifiers are kept";
    }
    // Text from an input method: a character, no key value, the modifiers
    // held at the time (none once shift is let go).
    PLAT_inject_key(0, 4, 0, "", 0);
    // Handles the release first, so that the queue holds only text events when the loop below
    // reads it.
    route();
    std::vector<int> chars;
    PLAT_inject_text("\xC3\xA9t\xE2\x82\xAC");
    plat_event e;
    // route() would leave only the last offer in g_offered, so this loop handles one event at a
    // time and collects each character.
    while (PLAT_next_event(&e, 0)) {
        keys.handle_key_raw(e.kind, long(e.message), long(e.modifiers));
        chars.push_back(g_offered.ch);
        EXPECT_EQ(g_offered.key, 0);
        EXPECT_EQ(g_offered.flags, 8);
    }
    // The three characters arrive as three events. The first decodes to 0xE9, the last is U+20AC,
    // too large for one byte, and is offered as 0.
    EXPECT_EQ(chars, (std::vector<int>{0xE9, 't', 0}));
}

TEST_F(Keys, AFocusedFieldThatTakesTheKeyEndsItsRoad)
{
    PLAT_set_layout(us_layout);
    // The fields are key, modifier flags, command and held. Without the field taking it, Return
    // would press this binding.
    keys.bindings.push_back({13, 0, 4, 0});
    g_offered.take = 1;
    // A global outside the keys object, so SetUp does not clear it.
    return_hit = 0;
    PLAT_inject_key(1, 40, 0, "", 0);  // Return
    route();
    EXPECT_EQ(g_offered.key, 13);
    EXPECT_EQ(return_hit, 0);
    // Still the 0 of the fresh object, which shows that a taken key is not even remembered.
    EXPECT_EQ(keys.last_key, 0);
    EXPECT_EQ(keys.bindings[0].held, 0);
}

TEST_F(Keys, BindingsPressOnExactModifiersAndReleaseOnAnyUp)
{
    keys.bindings.push_back({65, 1, 7, 0});
    EXPECT_EQ(keys.key_bound_to(65, 1), 7);
    // The flags must match exactly, and 0 is the answer when no binding fits.
    EXPECT_EQ(keys.key_bound_to(65, 0), 0);
    keys.execute_key_cmnd(65, 8);
    EXPECT_EQ(keys.bindings[0].held, 0) << "A without shift presses nothing";
    // 9 is key down (8) plus shift (1), the combination this binding asks for.
    keys.execute_key_cmnd(65, 9);
    EXPECT_EQ(keys.bindings[0].held, 1);
    // 16 is key up without shift. Were the modifiers compared here too, letting go of shift before
    // A would leave the command held.
    keys.execute_key_cmnd(65, 16);
    EXPECT_EQ(keys.bindings[0].held, 0) << "released whatever the modifiers";

    // Key commands stay off in window 999 and while keys are off (Return
    // always runs).
    keys.bindings.push_back({13, 0, 8, 0});
    PLAT_set_layout(us_layout);
    mnw.keys_off = 1;
    PLAT_inject_key(1, 4, shift, "A", 0);
    PLAT_inject_key(1, 40, 0, "", 0);
    // Both presses go through the full path this time, because keys_off is not tested by the
    // direct execute_key_cmnd calls above.
    route();
    EXPECT_EQ(keys.bindings[0].held, 0);
    EXPECT_EQ(keys.bindings[1].held, 1);

    keys.keys_io(0);
    // keys_io(0) replaces the two bindings with a single one. The check is fatal because the next
    // line indexes the vector.
    ASSERT_EQ(keys.bindings.size(), 1u);
    EXPECT_EQ(keys.bindings[0].cmnd, 0);
}

TEST_F(Keys, NamesAndCharacters)
{
    struct ascii_row {
        int ch, key, flags, found;
    };
    for (const ascii_row& r : {ascii_row{'&', 55, 1, 1}, ascii_row{'}', 178, 1, 1}, ascii_row{13, 13, 0, 1},
                               ascii_row{200, 0, 0, 0}, ascii_row{'a', 65, 0, 1}, ascii_row{'Z', 90, 1, 1},
                               ascii_row{'\'', 180, 0, 1}, ascii_row{29, 39, 0, 1}}) {
        // Preset to -1 to prove that both outputs are written even when nothing is found: 200 must
        // set them to 0.
        int key = -1, flags = -1;
        EXPECT_EQ(keys_class::ascii_to_vkey(r.ch, key, flags), r.found) << r.ch;
        EXPECT_EQ(key, r.key) << r.ch;
        // A character that needs shift reports it: 'Z' is key 90 with flags 1, 'a' is key 65 with
        // flags 0.
        EXPECT_EQ(flags, r.flags) << r.ch;
    }
    EXPECT_EQ(keys_class::flag_to_str(0), "<none>");
    EXPECT_EQ(keys_class::flag_to_str(7), "SHIFT+ALT+CTRL");
    EXPECT_EQ(keys_class::flag_to_code(0), "0");
    EXPECT_EQ(keys_class::flag_to_code(5), "tova_ShiftFlag+tova_ControlFlag");
    EXPECT_EQ(keys_class::vkey_to_code(200), "200");
    EXPECT_EQ(keys_class::vkey_to_code(188), "TOVA_VK_NUMPAD_ENT");
    EXPECT_EQ(keys_class::vkey_to_str(200), "<none>");
    EXPECT_EQ(keys_class::vkey_to_str(182), "\\");
    EXPECT_EQ(keys_class::str_to_vkey("pageup"), 33);
    EXPECT_EQ(keys_class::str_to_vkey("numpad-enter"), 188);
    EXPECT_EQ(keys_class::str_to_vkey("Nothing"), 0);
    // The order of the names does not matter: 4 for CTRL plus 1 for SHIFT gives 5. Case does, as
    // the lower-case name yields 0.
    EXPECT_EQ(keys_class::str_to_flag("CTRL+SHIFT"), 5);
    EXPECT_EQ(keys_class::str_to_flag("shift"), 0);
    keys.bindings = {{65, 5, 3, 0}, {13, 0, 4, 0}, {112, 0, 5, 0}};
    // Flags 5 become the prefix "SHIFT+CTRL" and a dash before the key name; with flags 0 the
    // prefix and the dash are left out.
    EXPECT_EQ(keys.get_key_for_cmnd(3), "SHIFT+CTRL-a");
    EXPECT_EQ(keys.get_key_for_cmnd(4), "return");
    EXPECT_EQ(keys.get_key_for_cmnd(5), "f1");
    EXPECT_EQ(keys.get_key_for_cmnd(6), "");
}
