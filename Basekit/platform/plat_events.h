// plat_events: the platform's input as event records, the way the shell's
// frame loop reads it: a kind, a message (key records: hardware key code in
// bits 8-15, character in bits 0-7), the position in window pixels (origin
// top left) and the modifier bits. Beside the queue: the mouse position and
// modifier state seen last, the cursor, the screen size, the character the
// user's keyboard layout gives for a key, and a seam through which tests
// push synthetic input.
// Owns: the record queue of the backend and the last mouse position and
// modifiers seen. Depends on the SDL2 backend (plat_events_sdl2.cpp); the
// video subsystem must be started (PLAT_video_init) before events flow.
// Does not: route events (the shell does) or know about windows other than
// the one that has the input.
// Threads: main thread only.
#pragma once

#include <cstdint>

// Record kinds.
enum {
    plat_ev_null = 0,
    plat_ev_mouse_down = 1,
    plat_ev_mouse_up = 2,
    plat_ev_key_down = 3,
    plat_ev_key_up = 4,
    plat_ev_auto_key = 5,    // a held key repeating
    plat_ev_update = 6,      // the window was shown or restored: redraw
    plat_ev_activate = 8,    // modifiers bit 0: becoming active
    plat_ev_os = 15,
    plat_ev_high_level = 23, // message plat_msg_quit: the user closed the program
    plat_ev_wheel = 100,     // not a record kind of the shell: message is the signed wheel delta
};

const uint32_t plat_msg_quit = 0x71756974u;  // 'quit'

// Modifier bits of a record and of PLAT_modifiers.
enum {
    plat_mod_active = 1 << 0,    // activate records: the window becomes active
    plat_mod_command = 1 << 8,   // the Windows/Super key
    plat_mod_shift = 1 << 9,
    plat_mod_caps = 1 << 10,
    plat_mod_option = 1 << 11,   // Left Alt; AltGr is not option, it types
    plat_mod_control = 1 << 12,
};

// The hardware key code of a record that only carries a typed character
// (text from an input method or a compose sequence): no key has it.
const int plat_no_key = 127;

struct plat_event {
    int      kind = plat_ev_null;
    uint32_t message = 0;
    uint32_t when = 0;       // ms since the video subsystem started
    int      x = 0, y = 0;   // window pixels, origin top left
    int      modifiers = 0;  // plat_mod_ bits
};

// The next record: waits up to wait_ms for one when the queue is empty (0
// polls). 1 with *out filled, 0 when none came. Mouse motion is not a
// record: it only updates the position PLAT_mouse_position answers.
int PLAT_next_event(plat_event* out, int wait_ms);

// From now on SIGTERM and SIGINT arrive as a quit record (kind
// plat_ev_high_level, message plat_msg_quit) at the next PLAT_next_event;
// a second signal ends the process at once. Call before the video
// subsystem starts.
void PLAT_catch_quit_signals();

// How many times the window was exposed or resized so far: its pixels need
// drawing again (these make no record).
int PLAT_window_exposures();

// The mouse position last seen, window pixels from the top left.
void PLAT_mouse_position(int* x, int* y);
// The modifier bits held now (as last seen in the input).
int PLAT_modifiers();

// Shows or hides the platform cursor; restores the arrow shape.
void PLAT_cursor_show(int show);
void PLAT_cursor_arrow();

// The main screen: width, height in pixels and depth in bits; 0 when the
// video subsystem does not run or has no screen.
int PLAT_screen_size(int* w, int* h, int* depth);

// The character the user's keyboard layout gives for the key with that
// hardware key code, with no modifier held; 0 when it types none or not a
// character below 128 (the keypad's '.' and '/' count as '.' and '/').
int PLAT_layout_char(int hw_code);

// The hardware key code (0..127) of a USB keyboard usage, plat_no_key for
// a key the table does not know.
int PLAT_hw_code_of_usage(int usage);

// ---- test seams ----
// The layout as a function from USB keyboard usage to the unshifted
// character; null restores the system's layout.
typedef int (*PLAT_layout_fn)(int usage);
void PLAT_set_layout(PLAT_layout_fn layout);

// Injected key modifiers (physical keys held).
enum {
    plat_key_shift = 1,
    plat_key_ctrl = 2,
    plat_key_left_alt = 4,
    plat_key_altgr = 8,
    plat_key_gui = 16,
    plat_key_caps = 32,
};
// Pushes input as the platform delivers it: a mouse move, press or release
// at window pixels (top-left origin), a key press (repeat non-zero for a
// held key's repeat) followed by the text it types (UTF-8, may be empty), a
// key release, a window being shown or exposed, a quit, the window manager's close
// request on a window, and a wheel turn.
void PLAT_inject_mouse_move(int x, int y);
void PLAT_inject_mouse_button(int down, int x, int y);
void PLAT_inject_key(int down, int usage, int keys_held, const char* text, int repeat);
// Text typed without a key of its own (an input method, a compose key).
void PLAT_inject_text(const char* text);
void PLAT_inject_shown();
void PLAT_inject_exposed();
void PLAT_inject_quit();
void PLAT_inject_close();
void PLAT_inject_wheel(int delta);
// Drops every queued record and the remembered mouse and modifiers.
void PLAT_events_reset();
