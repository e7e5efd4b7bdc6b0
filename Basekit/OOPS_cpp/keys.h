// keys: key translation and key bindings. keys_class turns the platform's
// key records into the system's key values (TOVA_VK_) and modifier flags,
// offers each key to the focused field first, records Return, Escape and
// Delete for the frame, closes a simple modal window on Return, and runs
// the commands bound to keys. It also converts key values and flags to and
// from their display and code names.
// Owns: the global keys (bindings, last key). Depends on: plat_events (the
// user's layout), the widgets' focus ring (BTN_dispatch_to_focus), the
// shell's click handler (Return closes; a hook the shell installs at
// start-up), the command table cmnd, mnw.
// Does not: read or write a bindings file.
// Threads: main thread only.
#pragma once

#include <string>
#include <vector>

// Modifier flags of a key.
enum {
    tova_ShiftFlag = 1,
    tova_OptionAltFlag = 2,
    tova_ControlFlag = 4,
    tova_DownFlag = 8,
    tova_UpFlag = 16,
};

// Key values: the system's own virtual key codes (one byte).
enum {
    TOVA_VK_BACK = 8, TOVA_VK_TAB = 9, TOVA_VK_CLEAR = 12, TOVA_VK_RETURN = 13, TOVA_VK_ESCAPE = 27,
    TOVA_VK_SPACE = 32, TOVA_VK_PRIOR, TOVA_VK_NEXT, TOVA_VK_END, TOVA_VK_HOME, TOVA_VK_LEFT, TOVA_VK_UP,
    TOVA_VK_RIGHT, TOVA_VK_DOWN, TOVA_VK_SELECT, TOVA_VK_PRINT, TOVA_VK_EXECUTE, TOVA_VK_SNAPSHOT,
    TOVA_VK_INSERT, TOVA_VK_DELETE, TOVA_VK_HELP,
    TOVA_VK_0 = 48, TOVA_VK_1, TOVA_VK_2, TOVA_VK_3, TOVA_VK_4, TOVA_VK_5, TOVA_VK_6, TOVA_VK_7, TOVA_VK_8,
    TOVA_VK_9,
    TOVA_VK_A = 65, TOVA_VK_B, TOVA_VK_C, TOVA_VK_D, TOVA_VK_E, TOVA_VK_F, TOVA_VK_G, TOVA_VK_H, TOVA_VK_I,
    TOVA_VK_J, TOVA_VK_K, TOVA_VK_L, TOVA_VK_M, TOVA_VK_N, TOVA_VK_O, TOVA_VK_P, TOVA_VK_Q, TOVA_VK_R,
    TOVA_VK_S, TOVA_VK_T, TOVA_VK_U, TOVA_VK_V, TOVA_VK_W, TOVA_VK_X, TOVA_VK_Y, TOVA_VK_Z,
    TOVA_VK_NUMPAD0 = 96, TOVA_VK_NUMPAD1, TOVA_VK_NUMPAD2, TOVA_VK_NUMPAD3, TOVA_VK_NUMPAD4,
    TOVA_VK_NUMPAD5, TOVA_VK_NUMPAD6, TOVA_VK_NUMPAD7, TOVA_VK_NUMPAD8, TOVA_VK_NUMPAD9,
    TOVA_VK_MULTIPLY = 106, TOVA_VK_ADD = 107, TOVA_VK_SUBTRACT = 109, TOVA_VK_DECIMAL = 110,
    TOVA_VK_DIVIDE = 111,
    TOVA_VK_F1 = 112, TOVA_VK_F24 = 135,
    TOVA_VK_EQUAL = 176, TOVA_VK_MINUS, TOVA_VK_RBRACE, TOVA_VK_LBRACE, TOVA_VK_QUOTE, TOVA_VK_SEMICOLON,
    TOVA_VK_BACKSLASH, TOVA_VK_COMMA, TOVA_VK_SLASH, TOVA_VK_PERIOD, TOVA_VK_BACKQUOTE,
    TOVA_VK_ENTER = 187, TOVA_VK_NUMPAD_ENT = 188, TOVA_VK_NUMPAD_EQ = 189,
};

// One key bound to a command.
struct key_binding {
    int key;    // key value
    int flags;  // modifier flags 0..7, compared exactly
    int cmnd;   // index into the command table
    int held;   // 1 from the pressing key-down to the next key-up of the key
};

class keys_class {
public:
    // The whole key path for one record: kind 3 down, 4 up, 5 repeat.
    void handle_key_raw(long kind, long message, long modifiers);
    void execute_key_cmnd(int key, int flags);
    void handle_key(int ignored, int key, int flags);
    void run_repeat_keys();
    int key_bound_to(int key, int flags) const;

    static int ascii_to_vkey(int character, int& key, int& flags);
    static int str_to_vkey(const std::string& name);
    static int str_to_flag(const std::string& text);
    static std::string vkey_to_str(int key);
    static std::string vkey_to_code(int key);
    static std::string flag_to_str(int flags);
    static std::string flag_to_code(int flags);
    std::string get_key_for_cmnd(int cmnd) const;
    void keys_io(int write);
    void debug() {}
    // One frame of the key assignment screen (keys_wind.cpp).
    void keys_wind();

    // The key value of a record's hardware key code: the layout's character
    // for letters and punctuation, else the key's place on the keyboard.
    static int key_value_of(int hw_code);

    int last_key = 0;    // key value of the last key handled
    int last_flags = 0;  // its modifier flags, without down and up
    std::vector<key_binding> bindings;
};

extern keys_class keys;

// The key assignment screen's selection and scroll position, kept between
// frames and openings of the screen.
struct keys_wind_state {
    int   k_change = -1;  // binding selected for change; -1 none
    int   k_cen = 0;      // first binding shown
    float y1 = 30, y2 = 686;  // bottom and top of its scroll bar, px
};
keys_wind_state& keys_wind_now();

// Test seam: a stand-in for the focused field that sees every key offered
// to it (character, key value, flags) and answers whether it took it; null
// restores the widgets' focus ring.
typedef int (*keys_focus_fn)(int character, int key, int flags);
void keys_set_focus_dispatch(keys_focus_fn fn);

// What Return does in a window other than the main one: the shell's click
// handler, called with from_key 1, installed at start-up; null: nothing.
typedef void (*keys_return_fn)(int from_key);
void keys_set_modal_return(keys_return_fn fn);
