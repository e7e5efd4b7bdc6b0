// keys: key translation, key bindings and key names.
#include "keys.h"

#include <cctype>

#include "bk_alert.h"
#include "bk_globals.h"
#include "butn_focus.h"
#include "cmnd.h"
#include "plat_events.h"

keys_class keys;
static keys_focus_fn g_focus = BTN_dispatch_to_focus;  // the focused field, or a test stand-in

static MACIBM_hook<keys_return_fn> g_modal_return("Return in a modal window");  // set by the shell

// g_focus is never null: passing null here puts the widgets' focus ring back, so handle_key_raw
// can call it without a check.
void keys_set_focus_dispatch(keys_focus_fn fn) { g_focus = fn ? fn : BTN_dispatch_to_focus; }
void keys_set_modal_return(keys_return_fn fn) { g_modal_return.set(fn); }

// [SECTION] tables
struct key_name_row {
    unsigned char key;
    const char*   code;
    // A null name ends the table. Searches stop on it and not on the key, so looking up key 0
    // finds no row instead of the closing one.
    const char*   name;
};
// Every key value with its code name and display name, ascending.
static const key_name_row kKeyNameTable[] = {
    {8, "TOVA_VK_BACK", "Backspace"},
    {9, "TOVA_VK_TAB", "Tab"},
    {12, "TOVA_VK_CLEAR", "Clear"},
    {13, "TOVA_VK_RETURN", "Return"},
    {27, "TOVA_VK_ESCAPE", "Escape"},
    {32, "TOVA_VK_SPACE", "Space"},
    {33, "TOVA_VK_PRIOR", "PageUp"},
    {34, "TOVA_VK_NEXT", "PageDown"},
    {35, "TOVA_VK_END", "End"},
    {36, "TOVA_VK_HOME", "Home"},
    {37, "TOVA_VK_LEFT", "Left"},
    {38, "TOVA_VK_UP", "Up"},
    {39, "TOVA_VK_RIGHT", "Right"},
    {40, "TOVA_VK_DOWN", "Down"},
    {41, "TOVA_VK_SELECT", "Select"},
    {42, "TOVA_VK_PRINT", "Print"},
    {43, "TOVA_VK_EXECUTE", "Execute"},
    {44, "TOVA_VK_SNAPSHOT", "Snapshot"},
    {45, "TOVA_VK_INSERT", "Insert"},
    {46, "TOVA_VK_DELETE", "Delete"},
    {47, "TOVA_VK_HELP", "Help"},
    {48, "TOVA_VK_0", "0"},
    {49, "TOVA_VK_1", "1"},
    {50, "TOVA_VK_2", "2"},
    {51, "TOVA_VK_3", "3"},
    {52, "TOVA_VK_4", "4"},
    {53, "TOVA_VK_5", "5"},
    {54, "TOVA_VK_6", "6"},
    {55, "TOVA_VK_7", "7"},
    {56, "TOVA_VK_8", "8"},
    {57, "TOVA_VK_9", "9"},
    {65, "TOVA_VK_A", "A"},
    {66, "TOVA_VK_B", "B"},
    {67, "TOVA_VK_C", "C"},
    {68, "TOVA_VK_D", "D"},
    {69, "TOVA_VK_E", "E"},
    {70, "TOVA_VK_F", "F"},
    {71, "TOVA_VK_G", "G"},
    {72, "TOVA_VK_H", "H"},
    {73, "TOVA_VK_I", "I"},
    {74, "TOVA_VK_J", "J"},
    {75, "TOVA_VK_K", "K"},
    {76, "TOVA_VK_L", "L"},
    {77, "TOVA_VK_M", "M"},
    {78, "TOVA_VK_N", "N"},
    {79, "TOVA_VK_O", "O"},
    {80, "TOVA_VK_P", "P"},
    {81, "TOVA_VK_Q", "Q"},
    {82, "TOVA_VK_R", "R"},
    {83, "TOVA_VK_S", "S"},
    {84, "TOVA_VK_T", "T"},
    {85, "TOVA_VK_U", "U"},
    {86, "TOVA_VK_V", "V"},
    {87, "TOVA_VK_W", "W"},
    {88, "TOVA_VK_X", "X"},
    {89, "TOVA_VK_Y", "Y"},
    {90, "TOVA_VK_Z", "Z"},
    {96, "TOVA_VK_NUMPAD0", "Numpad-0"},
    {97, "TOVA_VK_NUMPAD1", "Numpad-1"},
    {98, "TOVA_VK_NUMPAD2", "Numpad-2"},
    {99, "TOVA_VK_NUMPAD3", "Numpad-3"},
    {100, "TOVA_VK_NUMPAD4", "Numpad-4"},
    {101, "TOVA_VK_NUMPAD5", "Numpad-5"},
    {102, "TOVA_VK_NUMPAD6", "Numpad-6"},
    {103, "TOVA_VK_NUMPAD7", "Numpad-7"},
    {104, "TOVA_VK_NUMPAD8", "Numpad-8"},
    {105, "TOVA_VK_NUMPAD9", "Numpad-9"},
    {106, "TOVA_VK_MULTIPLY", "Numpad-*"},
    {107, "TOVA_VK_ADD", "Numpad-+"},
    {109, "TOVA_VK_SUBTRACT", "Numpad--"},
    {110, "TOVA_VK_DECIMAL", "Numpad-."},
    {111, "TOVA_VK_DIVIDE", "Numpad-/"},
    {112, "TOVA_VK_F1", "F1"},
    {113, "TOVA_VK_F2", "F2"},
    {114, "TOVA_VK_F3", "F3"},
    {115, "TOVA_VK_F4", "F4"},
    {116, "TOVA_VK_F5", "F5"},
    {117, "TOVA_VK_F6", "F6"},
    {118, "TOVA_VK_F7", "F7"},
    {119, "TOVA_VK_F8", "F8"},
    {120, "TOVA_VK_F9", "F9"},
    {121, "TOVA_VK_F10", "F10"},
    {122, "TOVA_VK_F11", "F11"},
    {123, "TOVA_VK_F12", "F12"},
    {124, "TOVA_VK_F13", "F13"},
    {125, "TOVA_VK_F14", "F14"},
    {126, "TOVA_VK_F15", "F15"},
    {127, "TOVA_VK_F16", "F16"},
    {128, "TOVA_VK_F17", "F17"},
    {129, "TOVA_VK_F18", "F18"},
    {130, "TOVA_VK_F19", "F19"},
    {131, "TOVA_VK_F20", "F20"},
    {132, "TOVA_VK_F21", "F21"},
    {133, "TOVA_VK_F22", "F22"},
    {134, "TOVA_VK_F23", "F23"},
    {135, "TOVA_VK_F24", "F24"},
    {176, "TOVA_VK_EQUAL", "="},
    {177, "TOVA_VK_MINUS", "-"},
    {178, "TOVA_VK_RBRACE", "]"},
    {179, "TOVA_VK_LBRACE", "["},
    {180, "TOVA_VK_QUOTE", "'"},
    {181, "TOVA_VK_SEMICOLON", ";"},
    {182, "TOVA_VK_BACKSLASH", "\\"},
    {183, "TOVA_VK_COMMA", ","},
    {184, "TOVA_VK_SLASH", "/"},
    {185, "TOVA_VK_PERIOD", "."},
    {186, "TOVA_VK_BACKQUOTE", "`"},
    {187, "TOVA_VK_ENTER", "Enter"},
    {188, "TOVA_VK_NUMPAD_ENT", "Numpad-Enter"},
    {189, "TOVA_VK_NUMPAD_EQ", "Numpad-="},
    {0, nullptr, nullptr},
};

// Characters the user's layout gives, and the key value they stand for:
// letters and the punctuation keys follow the layout. The first '.' row
// decides.
static const unsigned char kMacMappings[39][2] = {
    {13, 13}, {9, 9}, {'.', 185}, {' ', 32}, {'a', 65}, {'b', 66}, {'c', 67}, {'d', 68}, {'e', 69}, {'f', 70},
    {'g', 71}, {'h', 72}, {'i', 73}, {'j', 74}, {'k', 75}, {'l', 76}, {'m', 77}, {'n', 78}, {'o', 79},
    {'p', 80}, {'q', 81}, {'r', 82}, {'s', 83}, {'t', 84}, {'u', 85}, {'v', 86}, {'w', 87}, {'x', 88},
    {'y', 89}, {'z', 90}, {']', 178}, {'[', 179}, {'\'', 180}, {';', 181}, {'\\', 182}, {',', 183},
    {'/', 184}, {'.', 185}, {'`', 186},
};

// The key value of the key at each hardware key code on a US keyboard.
static const unsigned char tova_Key_Map[256] = {
     65,  83,  68,  70,  72,  71,  90,  88,  67,  86, 182,  66,  81,  87,  69,  82,  // 0..15
     89,  84,  49,  50,  51,  52,  54,  53, 176,  57,  55, 177,  56,  48, 178,  79,  // 16..31
     85, 179,  73,  80,  13,  76,  74, 180,  75, 181, 182, 183, 184,  78,  77, 185,  // 32..47
      9,  32, 186,   8, 187,  27,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,  // 48..63
      0, 110,   0, 106,   0, 107,   0,  12,   0,   0,   0, 111, 188,   0, 109,   0,  // 64..79
      0, 189,  96,  97,  98,  99, 100, 101, 102, 103,   0, 104, 105,   0,   0,   0,  // 80..95
    116, 117, 118, 114, 119, 120,   0, 122,   0,   0,   0,   0,   0, 121,   0, 123,  // 96..111
      0,   0,   0,  36,  33,  46, 115,  35, 113,  34, 112,  37,  39,  40,  38,   0,  // 112..127
};

// The key and shift state that type each character on a US keyboard.
struct ascii_row {
    // flags uses the modifier bits, and the rows hold only 0 or 1 (shift). A character of 0 ends
    // the table.
    int character, key, flags;
};
// Characters 28 to 31 stand for the arrow keys left, right, up and down. Digits and signs go to
// the main keyboard, not the numeric pad: '+' (43) is key 176 with shift, not the pad's 107.
static const ascii_row kAsciiTranslations[] = {
    {13, 13, 0}, {27, 27, 0}, {9, 9, 0}, {8, 8, 0}, {28, 37, 0}, {29, 39, 0},
    {30, 38, 0}, {31, 40, 0}, {32, 32, 0}, {33, 49, 1}, {34, 180, 1}, {35, 51, 1},
    {36, 52, 1}, {37, 53, 1}, {38, 55, 1}, {39, 180, 0}, {40, 57, 1}, {41, 48, 1},
    {42, 56, 1}, {43, 176, 1}, {44, 183, 0}, {45, 177, 0}, {46, 185, 0}, {47, 184, 0},
    {48, 48, 0}, {49, 49, 0}, {50, 50, 0}, {51, 51, 0}, {52, 52, 0}, {53, 53, 0},
    {54, 54, 0}, {55, 55, 0}, {56, 56, 0}, {57, 57, 0}, {58, 181, 1}, {59, 181, 0},
    {60, 183, 1}, {61, 176, 0}, {62, 185, 1}, {63, 184, 1}, {64, 50, 1}, {65, 65, 1},
    {66, 66, 1}, {67, 67, 1}, {68, 68, 1}, {69, 69, 1}, {70, 70, 1}, {71, 71, 1},
    {72, 72, 1}, {73, 73, 1}, {74, 74, 1}, {75, 75, 1}, {76, 76, 1}, {77, 77, 1},
    {78, 78, 1}, {79, 79, 1}, {80, 80, 1}, {81, 81, 1}, {82, 82, 1}, {83, 83, 1},
    {84, 84, 1}, {85, 85, 1}, {86, 86, 1}, {87, 87, 1}, {88, 88, 1}, {89, 89, 1},
    {90, 90, 1}, {91, 179, 0}, {92, 182, 0}, {93, 178, 0}, {94, 54, 1}, {95, 177, 1},
    {96, 186, 0}, {97, 65, 0}, {98, 66, 0}, {99, 67, 0}, {100, 68, 0}, {101, 69, 0},
    {102, 70, 0}, {103, 71, 0}, {104, 72, 0}, {105, 73, 0}, {106, 74, 0}, {107, 75, 0},
    {108, 76, 0}, {109, 77, 0}, {110, 78, 0}, {111, 79, 0}, {112, 80, 0}, {113, 81, 0},
    {114, 82, 0}, {115, 83, 0}, {116, 84, 0}, {117, 85, 0}, {118, 86, 0}, {119, 87, 0},
    {120, 88, 0}, {121, 89, 0}, {122, 90, 0}, {123, 179, 1}, {124, 182, 1}, {125, 178, 1},
    {126, 186, 1},
    {0, 0, 0},
};

// [SECTION] translation
int keys_class::key_value_of(int hw_code)
{
    // The mask keeps the index inside the 256 entries of tova_Key_Map. Only the first 128 are
    // filled in, so codes 128 to 255 give 0, no key.
    hw_code &= 0xFF;
    const int ch = PLAT_layout_char(hw_code);
    // The layout is asked first, so a letter follows what the user's keyboard types: if code 12
    // types 'a' there, the result is 65 (A), though the US table has 81 (Q) at that place. Digits,
    // '-' and '=' have no row in kMacMappings and fall through to the position table, as does a
    // code without a character. The rows hold lower-case letters only, so a capital would match
    // none of them.
    if (ch != 0)
        for (const auto& m : kMacMappings)
            if (m[0] == ch) return m[1];
    return tova_Key_Map[hw_code];
}

// Key commands run outside the key-command-free window 999; Return and
// Enter always, the others unless key commands are off.
static bool runs_command(int key)
{
    // This test comes first so that window 999 holds back even Return and Enter.
    if (mnw.current_window == 999) return false;
    if (key == TOVA_VK_RETURN || key == TOVA_VK_ENTER) return true;
    // Key 0 must not run anything: bindings without a key are stored with key 0 and flags 0, and
    // execute_key_cmnd itself would match them.
    return key != 0 && !mnw.keys_off;
}

// The low byte of message is the typed character and the next byte the hardware key code: 0x0C71
// is 'q' from key code 12. The key passes through the focused field, then the hit marks, then a
// modal window, and only then the bindings; a stage that takes it ends the path.
void keys_class::handle_key_raw(long kind, long message, long modifiers)
{
    int flags = 0;
    if (modifiers & plat_mod_shift) flags |= tova_ShiftFlag;
    if (modifiers & plat_mod_option) flags |= tova_OptionAltFlag;
    if (modifiers & plat_mod_control) flags |= tova_ControlFlag;
    // A repeat (kind 5) gets neither the down nor the up flag. It still reaches the focused field
    // and sets the hit marks, but execute_key_cmnd neither presses nor releases anything for it.
    if (kind == 3) flags |= tova_DownFlag;
    if (kind == 4) flags |= tova_UpFlag;
    // With Command, Option or Control held the character is dropped so that no text is typed,
    // while the key value stays usable for shortcuts. Shift is left out because it only changes
    // which character is typed. Command has no flag of its own in flags.
    const bool typing_off = modifiers & (plat_mod_command | plat_mod_option | plat_mod_control);
    const int ch = typing_off ? 0 : int(message & 0xFF);
    const int key = key_value_of(int((message >> 8) & 0xFF));
    // Only a repeat without modifiers can stop here, since a key-down or key-up has its flag set.
    // An unknown key going down is therefore still offered to the focused field and recorded as
    // key 0.
    if (flags == 0 && ch == 0 && key == 0) return;
    // A key the field takes leaves no other trace: no hit mark, no last_key and no command.
    if (g_focus(ch, key, flags)) return;
    if (!(flags & tova_UpFlag)) {
        if (key == TOVA_VK_RETURN || key == TOVA_VK_ENTER) return_hit = 1;
        if (key == TOVA_VK_ESCAPE) escape_hit = 1;
        if (key == TOVA_VK_DELETE || key == TOVA_VK_BACK) delete_hit = 1;
        // Leaving here keeps a Return meant for the window from becoming last_key or running a
        // command bound to it. That holds even when no hook is installed.
        if (mnw.current_window != 0 && return_hit) {
            if (keys_return_fn modal_return = g_modal_return.get()) modal_return(1);
            return;
        }
    }
    last_key = key;
    // Without the down and up bits the flags lie in 0..7, the form in which bindings store and
    // compare them; the key assignment screen copies last_key and last_flags straight into a
    // binding.
    last_flags = flags & ~(tova_DownFlag | tova_UpFlag);
    // The full flags go on, because execute_key_cmnd needs the down and up bits that last_flags
    // has lost.
    if (runs_command(key)) execute_key_cmnd(key, flags);
}

// [SECTION] bindings
void keys_class::execute_key_cmnd(int key, int flags)
{
    // The loop does not stop at the first match, so every binding of the key with these modifiers
    // is pressed. Shift-A going down arrives as flags 9 (1 + 8), and 9 & 7 = 1 must equal the
    // binding's flags exactly.
    for (key_binding& b : bindings) {
        if (b.key != key) continue;
        if (b.flags == (flags & 7) && (flags & tova_DownFlag)) {
            cmnd.press_one(b.cmnd);
            b.held = 1;
        }
        // The release looks at held and not at the modifiers, so letting go of Shift before the
        // key still releases the command.
        if (b.held && (flags & tova_UpFlag)) {
            cmnd.release_one(b.cmnd);
            b.held = 0;
        }
    }
}

// Entry for a key that is already translated: it goes straight to the bindings, without the
// focused field, the hit marks, last_key or the window 999 test. The first argument is not used.
void keys_class::handle_key(int, int key, int flags)
{
    if (key == 0) return;
    if (key == TOVA_VK_RETURN || key == TOVA_VK_ENTER || !mnw.keys_off) execute_key_cmnd(key, flags);
}

void keys_class::run_repeat_keys()
{
    // Works from the held marks alone, so a command goes on repeating until execute_key_cmnd sees
    // the key-up.
    for (const key_binding& b : bindings)
        if (b.held) cmnd.press_always(b.cmnd);
}

// flags must be the bare modifiers 0..7; with a down or up bit in them nothing matches. The first
// matching binding decides, and 0 is the answer when there is none.
int keys_class::key_bound_to(int key, int flags) const
{
    for (const key_binding& b : bindings)
        if (b.key == key && b.flags == flags) return b.cmnd;
    return 0;
}

void keys_class::keys_io(int write)
{
    if (write) return;  // no bindings file is written by this program
    // Loading replaces the whole list with a single binding made from the first default command,
    // so bindings added or changed before are dropped along with their held marks. The command's
    // index is looked up by name at this moment.
    const default_command& row = default_commands[0];
    bindings.assign(1, key_binding{row.key, row.flags, cmnd.get_cmnd_by_name(row.path), 0});
}

// [SECTION] names
int keys_class::ascii_to_vkey(int character, int& key, int& flags)
{
    // Both outputs are cleared first, so a character without a row leaves key and flags at 0 and
    // returns 0.
    key = flags = 0;
    if (character == 13) {
        key = 13;
        return 1;
    }
    // Starts at the second row because the first is Return, answered above. Example: 'A' (65)
    // gives key 65 with flags 1, 'a' (97) gives key 65 with flags 0.
    for (const ascii_row* r = kAsciiTranslations + 1; r->character != 0; ++r) {
        if (r->character != character) continue;
        key = r->key;
        flags = r->flags;
        return 1;
    }
    return 0;
}

static bool same_ignoring_case(const std::string& a, const char* b)
{
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    // Both texts must end together, or "F1" would match "F12".
    return i == a.size() && b[i] == 0;
}

int keys_class::str_to_vkey(const std::string& name)
{
    for (const key_name_row* r = kKeyNameTable; r->name; ++r)
        if (same_ignoring_case(name, r->name)) return r->key;
    return 0;
}

// Looks for capital words anywhere in the text, whatever the separator: "SHIFT+CTRL" gives 5. It
// reads what flag_to_str writes, but the names from flag_to_code contain none of these words and
// give 0.
int keys_class::str_to_flag(const std::string& text)
{
    int f = 0;
    if (text.find("SHIFT") != std::string::npos) f |= 1;
    if (text.find("ALT") != std::string::npos) f |= 2;
    if (text.find("CTRL") != std::string::npos) f |= 4;
    return f;
}

static const key_name_row* row_of(int key)
{
    for (const key_name_row* r = kKeyNameTable; r->name; ++r)
        if (r->key == key) return r;
    return nullptr;
}

std::string keys_class::vkey_to_str(int key)
{
    const key_name_row* r = row_of(key);
    return r ? r->name : "<none>";
}

std::string keys_class::vkey_to_code(int key)
{
    const key_name_row* r = row_of(key);
    // A key without a row is written as its decimal number, so 10 gives "10".
    return r ? r->code : std::to_string(key);
}

// Bit i selects names[i], so flags 5 gives the first and third names joined by "+". Down and up
// bits are ignored, and none is returned when no modifier bit is set.
static std::string join_flags(int flags, const char* const names[3], const char* none)
{
    std::string out;
    for (int i = 0; i < 3; ++i) {
        if (!(flags & (1 << i))) continue;
        if (!out.empty()) out += "+";
        out += names[i];
    }
    return out.empty() ? none : out;
}

std::string keys_class::flag_to_str(int flags)
{
    static const char* const names[3] = {"SHIFT", "ALT", "CTRL"};
    return join_flags(flags, names, "<none>");
}

std::string keys_class::flag_to_code(int flags)
{
    static const char* const names[3] = {"tova_ShiftFlag", "tova_OptionAltFlag", "tova_ControlFlag"};
    return join_flags(flags, names, "0");
}

std::string keys_class::get_key_for_cmnd(int command) const
{
    for (const key_binding& b : bindings) {
        if (b.cmnd != command) continue;
        std::string name = vkey_to_str(b.key);
        if (!name.empty() && name[0] >= 'A' && name[0] <= 'Z') name[0] = char(name[0] - 'A' + 'a');
        return b.flags ? flag_to_str(b.flags) + "-" + name : name;
    }
    return "";
}
