// plat_events_sdl2: the SDL2 backend of plat_events. Implements the record
// queue (key, text, button, wheel, window and quit events become records;
// motion only moves the remembered mouse), the table from SDL scancodes
// (USB keyboard usages) to hardware key codes, the layout lookup, cursor
// visibility, the screen size and the injection seam (SDL_PushEvent, so
// injected input takes the same road as real input).
// Leaves out: joysticks, touch, drag and drop, and a second window's focus.
#include "plat_events.h"

#include <SDL.h>
#include <signal.h>

#include <deque>

// [SECTION] types and state
struct events_state {
    std::deque<plat_event> pending;  // records made from one SDL event beyond the first
    int mouse_x = 0, mouse_y = 0;    // last position seen, window px
    int modifiers = 0;               // plat_mod_ bits last seen
    PLAT_layout_fn layout = nullptr; // test layout; null: SDL's keymap
    int exposures = 0;               // exposes and size changes seen, count
};
static events_state g_ev;
static volatile sig_atomic_t g_quit_signal = 0;  // SIGTERM or SIGINT arrived, not yet a record

// [SECTION] key table
// USB keyboard usage (SDL scancode) -> hardware key code of the key at that
// place on a US keyboard; plat_no_key for keys without one.
struct usage_code {
    int usage, code;
};
static const usage_code usage_codes[] = {
    {4, 0},    {22, 1},   {7, 2},    {9, 3},    {11, 4},   {10, 5},   {29, 6},   {27, 7},   {6, 8},
    {25, 9},   {100, 10}, {5, 11},   {20, 12},  {26, 13},  {8, 14},   {21, 15},  {28, 16},  {23, 17},
    {30, 18},  {31, 19},  {32, 20},  {33, 21},  {35, 22},  {34, 23},  {46, 24},  {38, 25},  {36, 26},
    {45, 27},  {37, 28},  {39, 29},  {48, 30},  {18, 31},  {24, 32},  {47, 33},  {12, 34},  {19, 35},
    {40, 36},  {15, 37},  {13, 38},  {52, 39},  {14, 40},  {51, 41},  {49, 42},  {54, 43},  {56, 44},
    {17, 45},  {16, 46},  {55, 47},  {43, 48},  {44, 49},  {53, 50},  {42, 51},  {41, 53},  {99, 65},
    {85, 67},  {87, 69},  {83, 71},  {84, 75},  {88, 76},  {86, 78},  {103, 81}, {98, 82},  {89, 83},
    {90, 84},  {91, 85},  {92, 86},  {93, 87},  {94, 88},  {95, 89},  {96, 91},  {97, 92},  {62, 96},
    {63, 97},  {64, 98},  {60, 99},  {65, 100}, {66, 101}, {68, 103}, {104, 105}, {105, 107}, {67, 109},
    {69, 111}, {106, 113}, {73, 114}, {74, 115}, {75, 116}, {76, 117}, {61, 118}, {77, 119}, {59, 120},
    {78, 121}, {58, 122}, {80, 123}, {79, 124}, {81, 125}, {82, 126},
};

int PLAT_hw_code_of_usage(int usage)
{
    for (const usage_code& u : usage_codes)
        if (u.usage == usage) return u.code;
    return plat_no_key;
}

static int usage_of_hw_code(int code)
{
    for (const usage_code& u : usage_codes)
        if (u.code == code) return u.usage;
    return -1;
}

// The character a key that types nothing gives in its record.
static int control_char(int usage)
{
    switch (usage) {
    case SDL_SCANCODE_RETURN: return 13;
    case SDL_SCANCODE_KP_ENTER: return 3;
    case SDL_SCANCODE_TAB: return 9;
    case SDL_SCANCODE_BACKSPACE: return 8;
    case SDL_SCANCODE_ESCAPE: return 27;
    case SDL_SCANCODE_LEFT: return 28;
    case SDL_SCANCODE_RIGHT: return 29;
    case SDL_SCANCODE_UP: return 30;
    case SDL_SCANCODE_DOWN: return 31;
    case SDL_SCANCODE_HOME: return 1;
    case SDL_SCANCODE_END: return 4;
    case SDL_SCANCODE_PAGEUP: return 11;
    case SDL_SCANCODE_PAGEDOWN: return 12;
    case SDL_SCANCODE_DELETE: return 127;
    default: return 0;
    }
}

static int layout_char_of_usage(int usage)
{
    if (g_ev.layout) return g_ev.layout(usage);
    SDL_Keycode k = SDL_GetKeyFromScancode(SDL_Scancode(usage));
    if (k == SDLK_KP_PERIOD) return '.';
    if (k == SDLK_KP_DIVIDE) return '/';
    return k > 0 && k < 128 ? int(k) : 0;
}

int PLAT_layout_char(int hw_code)
{
    const int usage = usage_of_hw_code(hw_code);
    return usage < 0 ? 0 : layout_char_of_usage(usage);
}

void PLAT_set_layout(PLAT_layout_fn layout) { g_ev.layout = layout; }

// [SECTION] modifiers
// Left Alt is option; AltGr (right Alt, mode) is left out so it still types.
static int modifiers_of(Uint16 mod)
{
    int m = 0;
    if (mod & KMOD_SHIFT) m |= plat_mod_shift;
    if (mod & KMOD_CTRL) m |= plat_mod_control;
    if (mod & KMOD_LALT) m |= plat_mod_option;
    if (mod & KMOD_GUI) m |= plat_mod_command;
    if (mod & KMOD_CAPS) m |= plat_mod_caps;
    return m;
}

static Uint16 sdl_mod_of(int keys_held)
{
    Uint16 m = 0;
    if (keys_held & plat_key_shift) m |= KMOD_LSHIFT;
    if (keys_held & plat_key_ctrl) m |= KMOD_LCTRL;
    if (keys_held & plat_key_left_alt) m |= KMOD_LALT;
    if (keys_held & plat_key_altgr) m |= KMOD_RALT | KMOD_MODE;
    if (keys_held & plat_key_gui) m |= KMOD_LGUI;
    if (keys_held & plat_key_caps) m |= KMOD_CAPS;
    return m;
}

// [SECTION] records
// One UTF-8 code point from *s (advanced); a malformed byte counts alone.
static uint32_t next_code_point(const unsigned char*& s)
{
    const uint32_t c = *s++;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    uint32_t cp = extra == 3 ? c & 7 : extra == 2 ? c & 15 : extra == 1 ? c & 31 : c;
    for (; extra > 0 && (*s & 0xC0) == 0x80; --extra) cp = (cp << 6) | (*s++ & 0x3F);
    return extra > 0 ? 0xFFFD : cp;
}

// The system's strings are 8-bit Latin-1: other characters type nothing.
static int latin1_of(uint32_t cp) { return cp <= 0xFF ? int(cp) : 0; }

static plat_event key_record(int kind, int hw_code, int ch, int mods, Uint32 when)
{
    plat_event e;
    e.kind = kind;
    e.message = (uint32_t(hw_code & 0xFF) << 8) | uint32_t(ch & 0xFF);
    e.modifiers = mods;
    e.when = when;
    e.x = g_ev.mouse_x;
    e.y = g_ev.mouse_y;
    return e;
}

// The text a key press types follows it as its own SDL event: take it into
// the press's record when it is next in the queue.
static int take_typed_char()
{
    SDL_Event next;
    if (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) != 1 || next.type != SDL_TEXTINPUT)
        return -1;
    SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT);
    const unsigned char* s = reinterpret_cast<const unsigned char*>(next.text.text);
    int ch = *s ? latin1_of(next_code_point(s)) : 0;
    // Any further characters of the same text become records of their own.
    while (*s) g_ev.pending.push_back(key_record(plat_ev_key_down, plat_no_key, latin1_of(next_code_point(s)),
                                                 g_ev.modifiers, next.text.timestamp));
    return ch;
}

static bool key_event(const SDL_KeyboardEvent& k, plat_event* out)
{
    g_ev.modifiers = modifiers_of(k.keysym.mod);
    const int usage = int(k.keysym.scancode);
    const int code = PLAT_hw_code_of_usage(usage);
    int ch = control_char(usage);
    if (k.type == SDL_KEYDOWN) {
        const int typed = take_typed_char();
        if (typed >= 0) ch = typed;
        *out = key_record(k.repeat ? plat_ev_auto_key : plat_ev_key_down, code, ch, g_ev.modifiers, k.timestamp);
        return true;
    }
    if (!ch) ch = layout_char_of_usage(usage);
    *out = key_record(plat_ev_key_up, code, ch, g_ev.modifiers, k.timestamp);
    return true;
}

static bool text_event(const SDL_TextInputEvent& t, plat_event* out)
{
    const unsigned char* s = reinterpret_cast<const unsigned char*>(t.text);
    bool any = false;
    while (*s) {
        plat_event e = key_record(plat_ev_key_down, plat_no_key, latin1_of(next_code_point(s)), g_ev.modifiers,
                                  t.timestamp);
        if (!any) *out = e;
        else g_ev.pending.push_back(e);
        any = true;
    }
    return any;
}

static bool button_event(const SDL_MouseButtonEvent& b, plat_event* out)
{
    g_ev.mouse_x = b.x;
    g_ev.mouse_y = b.y;
    out->kind = b.type == SDL_MOUSEBUTTONDOWN ? plat_ev_mouse_down : plat_ev_mouse_up;
    out->message = 0;
    out->when = b.timestamp;
    out->x = b.x;
    out->y = b.y;
    out->modifiers = g_ev.modifiers;
    return true;
}

static bool window_event(const SDL_WindowEvent& w, plat_event* out)
{
    out->when = w.timestamp;
    out->modifiers = 0;
    switch (w.event) {
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
        out->kind = plat_ev_update;
        return true;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        out->kind = plat_ev_activate;
        out->modifiers = plat_mod_active;
        return true;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        out->kind = plat_ev_activate;
        return true;
    case SDL_WINDOWEVENT_CLOSE:
        // NOTE: SDL sends its own quit only when the last window closes, and
        // the worker contexts' hidden windows never do: the close request
        // of the one visible window is the user's quit.
        out->kind = plat_ev_high_level;
        out->message = plat_msg_quit;
        return true;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        // No record: a frame that skipped drawing counts them to draw again.
        ++g_ev.exposures;
        return false;
    default:
        return false;  // moves and the like: the next frame redraws anyway
    }
}

// One SDL event as a record; false for events that make none.
static bool to_record(const SDL_Event& e, plat_event* out)
{
    *out = plat_event();
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: return key_event(e.key, out);
    case SDL_TEXTINPUT: return text_event(e.text, out);
    case SDL_MOUSEMOTION:
        g_ev.mouse_x = e.motion.x;
        g_ev.mouse_y = e.motion.y;
        return false;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: return button_event(e.button, out);
    case SDL_MOUSEWHEEL:
        out->kind = plat_ev_wheel;
        out->message = uint32_t(e.wheel.y);
        return e.wheel.y != 0;
    case SDL_WINDOWEVENT: return window_event(e.window, out);
    case SDL_QUIT:
        out->kind = plat_ev_high_level;
        out->message = plat_msg_quit;
        return true;
    default: return false;
    }
}

int PLAT_next_event(plat_event* out, int wait_ms)
{
    if (!out) return 0;
    if (g_quit_signal) {
        g_quit_signal = 0;
        *out = plat_event();
        out->kind = plat_ev_high_level;
        out->message = plat_msg_quit;
        return 1;
    }
    if (!SDL_WasInit(SDL_INIT_EVENTS)) return 0;
    for (;;) {
        if (!g_ev.pending.empty()) {
            *out = g_ev.pending.front();
            g_ev.pending.pop_front();
            return 1;
        }
        SDL_Event e;
        const int got = wait_ms > 0 ? SDL_WaitEventTimeout(&e, wait_ms) : SDL_PollEvent(&e);
        if (!got) return 0;
        if (to_record(e, out)) return 1;
        // An event without a record (motion): keep draining without waiting.
        wait_ms = 0;
    }
}

void PLAT_mouse_position(int* x, int* y)
{
    if (x) *x = g_ev.mouse_x;
    if (y) *y = g_ev.mouse_y;
}

int PLAT_modifiers() { return g_ev.modifiers; }

// [SECTION] quit signals
// The first SIGTERM or SIGINT becomes a quit record, so the program ends
// the way its EXIT button ends it; a second one, while the first is still
// being handled, ends the process at once.
static void quit_signal_handler(int sig)
{
    static volatile sig_atomic_t seen = 0;
    if (seen) {
        signal(sig, SIG_DFL);
        raise(sig);
        return;
    }
    seen = 1;
    g_quit_signal = 1;
}

void PLAT_catch_quit_signals()
{
    // SDL would otherwise put its own handlers in when the video starts.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    struct sigaction sa = {};
    sa.sa_handler = quit_signal_handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

// [SECTION] cursor and screen
void PLAT_cursor_show(int show)
{
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

void PLAT_cursor_arrow()
{
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_SetCursor(SDL_GetDefaultCursor());
}

int PLAT_screen_size(int* w, int* h, int* depth)
{
    SDL_DisplayMode mode;
    if (!SDL_WasInit(SDL_INIT_VIDEO) || SDL_GetCurrentDisplayMode(0, &mode) != 0) return 0;
    if (w) *w = mode.w;
    if (h) *h = mode.h;
    if (depth) *depth = SDL_BITSPERPIXEL(mode.format) ? int(SDL_BITSPERPIXEL(mode.format)) : 32;
    return 1;
}

// [SECTION] injection
static void push(SDL_Event& e)
{
    if (SDL_WasInit(SDL_INIT_EVENTS)) SDL_PushEvent(&e);
}

void PLAT_inject_mouse_move(int x, int y)
{
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    push(e);
}

void PLAT_inject_mouse_button(int down, int x, int y)
{
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    push(e);
}

void PLAT_inject_key(int down, int usage, int keys_held, const char* text, int repeat)
{
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.scancode = SDL_Scancode(usage);
    e.key.keysym.sym = SDL_GetKeyFromScancode(SDL_Scancode(usage));
    e.key.keysym.mod = sdl_mod_of(keys_held);
    push(e);
    if (down && text && *text) PLAT_inject_text(text);
}

void PLAT_inject_text(const char* text)
{
    SDL_Event t{};
    t.type = SDL_TEXTINPUT;
    SDL_strlcpy(t.text.text, text ? text : "", sizeof(t.text.text));
    push(t);
}

void PLAT_inject_shown()
{
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_SHOWN;
    push(e);
}

void PLAT_inject_exposed()
{
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_EXPOSED;
    push(e);
}

int PLAT_window_exposures() { return g_ev.exposures; }

void PLAT_inject_quit()
{
    SDL_Event e{};
    e.type = SDL_QUIT;
    push(e);
}

void PLAT_inject_close()
{
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    push(e);
}

void PLAT_inject_wheel(int delta)
{
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = delta;
    push(e);
}

void PLAT_events_reset()
{
    if (SDL_WasInit(SDL_INIT_EVENTS)) {
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    g_ev.pending.clear();
    g_ev.mouse_x = g_ev.mouse_y = 0;
    g_ev.modifiers = 0;
}
