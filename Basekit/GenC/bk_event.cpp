// bk_event: the per-frame event loop, event routing, tooltip and cursor.
#include "bk_event.h"

#include <GL/gl.h>

#include <algorithm>

#include "OGL_record.h"
#include "bk_alert.h"
#include "bk_globals.h"
#include "bk_modal.h"
#include "bk_thread.h"
#include "butn_focus.h"
#include "butn_frame.h"
#include "bk_windows.h"
#include "colr.h"
#include "http.h"
#include "keys.h"
#include "oglp.h"
#include "plat_events.h"
#include "plat_window.h"
#include "qtim.h"
#include "tman.h"
#include "ztim.h"

// [SECTION] state
static MACIBM_frame_step g_app_update = nullptr;
static int g_win_started = 0;        // the first frame has opened its window
static int g_os_mouse_showing = 1;   // the platform cursor is visible
static int g_mouse_was_plugin = 0;   // the previous cursor kind was 1

// How long frames last and when the user last did something.
struct frame_pace {
    uint64_t frame_start_us = 0;    // the current frame began (its pump ended), clock us
    int      period_ms = 0;         // the current frame's period, ms
    uint64_t last_swap_us = 0;      // the previous frame's swap ended, clock us
    uint64_t last_activity_us = 0;  // last input, running download or window change, clock us
    int      last_window = -2;      // the current window id the previous frame saw
    int      mouse_x = -1, mouse_y = -1;  // the mouse position the previous frame saw, px
};
static frame_pace g_pace;

// Whether the frame's primitives reach the screen.
enum frame_kind {
    frame_drawn,      // drawn in full and swapped
    frame_predicted,  // resting and, by the last frames, the same picture: not rasterised nor swapped
    frame_unseen,     // the window is hidden: not rasterised nor swapped
};

// What the last frames sent to GL, and so whether the screen shows what
// the next frame would draw.
struct frame_prediction {
    frame_kind kind = frame_drawn;  // the current frame's
    uint64_t last_signature = 0;    // the previous frame's signature
    bool last_repeated = false;     // the previous frame's signature equalled the one before it
    bool last_read = false;         // the previous frame read the framebuffer
    bool screen_current = false;    // the screen shows the picture the previous frame drew or would have
    bool redraw_now = false;        // a prediction failed: the next frame waits for nothing and draws
    bool draw_requested = false;    // the next frame must be drawn (a reader of its pixels asked)
    int exposures = 0;              // the window's exposures seen so far
    MACIBM_frame_counts counts;
};
static frame_prediction g_pred;

void MACIBM_set_app_update(MACIBM_frame_step step) { g_app_update = step; }

void MACIBM_event_reset_for_tests()
{
    g_win_started = 0;
    g_os_mouse_showing = 1;
    g_mouse_was_plugin = 0;
    g_pace = frame_pace();
    g_pred = frame_prediction();
    g_pred.exposures = PLAT_window_exposures();
}

// [SECTION] mouse
void MACIBM_clock_frame(ztim_class& clock)
{
    clock.ztim_update();
    // A press anywhere takes the keyboard focus away; a field clicked this
    // frame takes it again when it draws.
    if (mnw.mouse_down) BTN_unfocus_any();
    colr.pulse_highlights(clock.elapsed);
}

void MACIBM_load_mxy(plat_window*, int x, int y)
{
    const float s = mnw.scale > 0 ? mnw.scale : 1;
    mnw.mouse_x = float(x) / s - mnw.origin_x;
    mnw.mouse_y = float(mnw.window_h - y) / s - mnw.origin_y;
}

// [SECTION] event routing
void APL_handlewin(plat_event e)
{
    const int kind = e.kind;
    switch (kind) {
    case plat_ev_mouse_down:
        // The press counts where it happened, not where the mouse is now.
        MACIBM_load_mxy(mnw.main_window, e.x, e.y);
        mnw.mouse_down = 1;
        MACIBM_handleclick(0);
        break;
    case plat_ev_mouse_up: mnw.mouse_up = 1; break;
    case plat_ev_key_down:
    case plat_ev_key_up:
    case plat_ev_auto_key:
        keys.handle_key_raw(kind, long(e.message), long(e.modifiers));
        if (kind != plat_ev_key_up) mnw.key_hit = 1;
        break;
    case plat_ev_update: MACIBM_startwind(mnw.current_window); break;
    case plat_ev_high_level:
        // The window manager's close, SIGTERM or SIGINT: the run ends after
        // this frame and shuts down as after EXIT.
        if (e.message == plat_msg_quit) {
            if (!app_done) jer << MACIBM_quit_line();
            app_done = 1;
        }
        break;
    default: break;  // activation needs nothing: there is no menu bar to hide
    }
}

int MACIBM_pump_ticks()
{
    if (mnw.current_window == 995) return 10;
    return stg.use_max_cpu ? 0 : 1;
}

// [SECTION] frame pacing
static bool download_running()
{
    for (down_class* slot : http.slots)
        if (slot) return true;
    return false;
}

// Frames rest while nobody can see them, or once nothing has happened for
// a while: the screen then shows nothing that moves faster than the rest.
static bool frames_rest()
{
    if (mnw.main_window && !PLAT_window_shown(mnw.main_window)) return true;
    const uint64_t quiet_us = uint64_t(double(MACIBM_quiet_seconds) * 1e6);
    return ztim_class::microsecs() - g_pace.last_activity_us >= quiet_us;
}

int MACIBM_frame_period_ms()
{
    const int ticks = MACIBM_pump_ticks();
    if (ticks == 0) return 0;
    const int period = ticks * MACIBM_tick_ms;
    return frames_rest() ? std::max(period, MACIBM_rest_ms) : period;
}

int MACIBM_pump_wait_ms()
{
    if (g_pred.redraw_now) return 0;
    const uint64_t spent_us = ztim_class::microsecs() - g_pace.frame_start_us;
    const uint64_t period_us = uint64_t(g_pace.period_ms) * 1000;
    return spent_us >= period_us ? 0 : int((period_us - spent_us + 999) / 1000);
}

uint64_t MACIBM_frame_start_us() { return g_pace.frame_start_us; }
uint64_t MACIBM_frame_deadline_us() { return g_pace.frame_start_us + uint64_t(g_pace.period_ms) * 1000; }
uint64_t MACIBM_last_swap_us() { return g_pace.last_swap_us; }

static void note_activity() { g_pace.last_activity_us = ztim_class::microsecs(); }

// Activity the pump does not see: a window opened, a download running, the
// mouse moved (motion is no record), the window exposed (its pixels need
// drawing again).
static void note_quiet_breakers(int mouse_x, int mouse_y)
{
    const int exposures = PLAT_window_exposures();
    if (exposures != g_pred.exposures) g_pred.screen_current = false;
    if (mnw.current_window != g_pace.last_window || download_running() || mouse_x != g_pace.mouse_x ||
        mouse_y != g_pace.mouse_y || exposures != g_pred.exposures)
        note_activity();
    g_pred.exposures = exposures;
    g_pace.last_window = mnw.current_window;
    g_pace.mouse_x = mouse_x;
    g_pace.mouse_y = mouse_y;
}

// [SECTION] frames not drawn
// NOTE: a hidden or minimised window shows nothing, yet a software renderer
// still fills every pixel of every frame. While the window is unseen its
// primitives are discarded before rasterising (GL 3.0) and its buffers are
// not swapped; the frame's work runs as always, and the first frame after
// it shows again draws in full.
// A resting window whose last frames sent GL the very same calls (the same
// signature, twice) predicts that the next one draws the same picture as
// the screen shows: it runs discarded and unswapped too, and its signature
// is checked at its end. A frame that differs is drawn again at once.
static bool can_predict()
{
    if (g_pred.draw_requested || !g_pred.screen_current || !g_pred.last_repeated || g_pred.last_read) return false;
    if (qtim.state != qtim_idle || MACIBM_pump_ticks() == 0 || !frames_rest()) return false;
    return mnw.main_window && PLAT_window_shown(mnw.main_window);
}

// The current frame's kind; a movie being recorded keeps every frame drawn.
static frame_kind choose_frame_kind()
{
    const bool unseen = mnw.main_window && !PLAT_window_shown(mnw.main_window) && qtim.state == qtim_idle;
    if (g_pred.draw_requested) return frame_drawn;
    if (unseen) return frame_unseen;
    return can_predict() ? frame_predicted : frame_drawn;
}

// NOTE: a software renderer keeps what a frame sends until a flush, even
// while it discards the primitives (about a quarter of a megabyte a frame
// here). Flushing fewer frames was measured to cost more than it saves.
static void end_undrawn_frame()
{
    OGL_sbuff_unswapped();
    glFlush();
}

// What the frame's calls say about the screen, once they are all sent.
static void check_frame(const OGL_frame_calls& calls)
{
    frame_prediction& p = g_pred;
    switch (p.kind) {
    case frame_drawn:
        p.screen_current = true;
        ++p.counts.drawn;
        break;
    case frame_unseen:
        p.screen_current = false;
        ++p.counts.unseen;
        break;
    case frame_predicted:
        ++p.counts.predicted;
        if (calls.signature == p.last_signature && calls.undrawn_uses == 0) break;
        ++p.counts.mispredicted;
        p.screen_current = false;
        p.redraw_now = true;
        break;
    }
    p.last_repeated = calls.signature == p.last_signature;
    p.last_signature = calls.signature;
    p.last_read = calls.reads > 0;
}

bool MACIBM_frame_drawn() { return g_pred.kind == frame_drawn; }
void MACIBM_draw_next_frame() { g_pred.draw_requested = true; }
MACIBM_frame_counts MACIBM_frame_kind_counts() { return g_pred.counts; }

// Takes every waiting record; while none waits, waits up to what is left of
// the previous frame's period. At most one OS record is handled per frame.
// The current frame begins when the pump is done; its period is taken once
// the frame has seen this pass's input.
static void pump_events()
{
    g_pace.period_ms = MACIBM_frame_period_ms();
    plat_event e;
    while (PLAT_next_event(&e, MACIBM_pump_wait_ms())) {
        if (e.kind == plat_ev_null) break;
        note_activity();
        if (e.kind == plat_ev_wheel) {
            mnw.wheel += int32_t(e.message);
            continue;
        }
        APL_handlewin(e);
        if (e.kind == plat_ev_os) break;
    }
    g_pace.frame_start_us = ztim_class::microsecs();
}

// Each kind of texture that failed to load is told once, then muted until
// the texture manager resets it.
static void report_texture_failures()
{
    static const char* const line3 = "Please see the log.txt file for a detailed list of missing files.";
    if (mnw.current_window == 0 && tman.has_scene_load_fail()) {
        MACIBM_ALERT(0, "Some scenery textures could not be loaded.",
                     "This may be an installation problem or you may have a damaged add-on scenery package.", line3,
                     "", t_alert);
        tman.mute_scene_load_fail();
    }
    if (mnw.current_window == 0 && tman.has_plane_load_fail()) {
        MACIBM_ALERT(0, "Some textures for the aircraft you selected could not be loaded.",
                     "This may be an installation problem or you may have a damaged add-on aircraft package.", line3,
                     "", t_alert);
        tman.mute_plane_load_fail();
    }
    if (mnw.current_window == 0 && tman.has_instl_load_fail()) {
        MACIBM_ALERT(0, "Some textures could not be loaded.",
                     "This may be an installation problem.  Run the installer/updater again to get these missing "
                     "textures.",
                     line3, "", t_alert);
        tman.mute_instl_load_fail();
    }
}

// With a menu open, sliding along the bar opens the menu under the mouse.
static void menu_bar_hover()
{
    if (mnw.open_menu < 0) return;
    for (size_t m = 0; m < menu.size(); ++m)
        if (menu[m].parent == -1 && MACIBM_title_hit(menu[m]) && int(m) != mnw.open_menu) MACIBM_handleclick(0);
}

// [SECTION] the frame
void MACIBM_event_proc()
{
    ztim_class::profile_chart("init", 0);
    return_hit = escape_hit = delete_hit = 0;
    mnw.mouse_down = mnw.mouse_up = mnw.key_hit = 0;
    if (mnw.current_window == -1) mnw.current_window = 0;
    if (!g_win_started) {
        g_win_started = 1;
        MACIBM_startwind(mnw.current_window);
    }
    ztim_class::profile_chart("startwin", 0);
    // Only the main window exists on this system, so there is no second
    // window to bring to the front under the mouse.
    int h = 0, v = 0;
    PLAT_mouse_position(&h, &v);
    MACIBM_load_mxy(mnw.main_window, h, v);
    note_quiet_breakers(h, v);
    pump_events();
    // NOTE: motion only arrives with the queue: read the mouse again so the
    // rest of the frame sees where it is now.
    PLAT_mouse_position(&h, &v);
    MACIBM_load_mxy(mnw.main_window, h, v);
    note_quiet_breakers(h, v);
    g_pace.period_ms = MACIBM_frame_period_ms();
    ztim_class::profile_chart("event", 0);
    ztim_class::profile_chart("netlist", 0);
    if (mnw.current_window == 0) {
        if (THREAD_is_inited()) THREAD_check_exception(1);
        report_texture_failures();
    }
    MACIBM_clock_frame(ztim);
    keys.run_repeat_keys();
    mnw.cursor_kind = 0;
    menu_bar_hover();
    ztim_class::profile_chart("menu", 0);
    BTN_begin_focus_ring();
    g_pred.kind = choose_frame_kind();
    g_pred.draw_requested = g_pred.redraw_now = false;
    // Without rasterizer discard (GL before 3.0) a resting frame is drawn;
    // a hidden window's frame is rasterised then, and still not swapped.
    if (g_pred.kind != frame_drawn && !OGL_record_set_discard(true) && g_pred.kind == frame_predicted)
        g_pred.kind = frame_drawn;
    if (!mnw.dialog && g_app_update) g_app_update();
    mouse_help_per_wind(mnw.current_window);
    standard_gui();
    // While a movie is being recorded the recorder swaps the frame itself;
    // a frame nothing can be seen of is not swapped.
    if (g_pred.kind != frame_drawn) end_undrawn_frame();
    else if (!qtim.mov_per_frame()) OGL_sbuff();
    OGL_record_set_discard(false);
    check_frame(OGL_record_take());
    g_pace.last_swap_us = ztim_class::microsecs();
    ztim_class::profile_chart("sbuff", 0);
    ++ztim.frame_count;
    ztim_class::profile_chart("oglwork", 0);
    ztim_class::profile_chart("finish", 1);
    // The log is on disk after every frame: a user can watch it, and a
    // kill or a crash loses at most the frame it happened in.
    jer.flush();
}

// [SECTION] tooltip and cursor
static float clamp_low_wins(float v, float low, float high)
{
    if (v < low) return low;
    return v > high ? high : v;
}

static void draw_tooltip(const std::string& text)
{
    const float h = float(std::min(300, std::max(60, int(text.size() / 50) * 10 + 20)));
    const float x = clamp_low_wins(mnw.mouse_x - 400 - 15, 10 - mnw.origin_x, mnw.window_w - 10 - mnw.origin_x - 400);
    const float y = clamp_low_wins(mnw.mouse_y + 15, 10 - mnw.origin_y, mnw.window_h - 20 - mnw.origin_y - h);
    BTN_frame2(14, x - 10, y - 10, 420, h + 20, "");
    OGL_string(47, x + 3, y + h - 10, text, 394, charset_UI_diff_space, 0);
}

// The cursor sprite's cell on the interface sheet for kinds 3..14.
static void draw_cursor_sprite(int kind)
{
    static const int cols[12] = {0, 1, 0, 1, 2, 3, 2, 3, 4, 4, -1, -1};
    static const int rows[12] = {1, 1, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0};
    // Kinds past the table draw the sprite of kind 13.
    const int k = (kind > 14 ? 13 : kind) - 3;
    int c = cols[k];
    if ((kind == 11 || kind == 12) && mnw.mouse_held) c = 5;
    const float s0 = (200 + 32.0f * c) / 512, t0 = (293 + 32.0f * rows[k]) / 512, d = 30.0f / 512;
    const float x = mnw.mouse_x, y = mnw.mouse_y;
    OGL_2dquad(388, 49, 1.0f, x - 15, y - 15, s0, t0, x - 15, y + 15, s0, t0 + d, x + 15, y + 15, s0 + d, t0 + d,
               x + 15, y - 15, s0 + d, t0, 1, 5);
}

void mouse_help_per_wind(int id)
{
    std::string& help = stls[1802];
    if (!help.empty() && ztim.elapsed - mnw.mouse_move_time > 1.0f) draw_tooltip(help);
    help.clear();
    ztim_class::profile_chart("help", 0);
    if (ztim.elapsed - mnw.mouse_move_time > 10.0f && mnw.current_window == 0) mnw.cursor_kind = 2;
    if (id >= 993 && id <= 999) mnw.cursor_kind = 0;
    if (mnw.cursor_kind >= 2 && g_os_mouse_showing) {
        PLAT_cursor_show(0);
        g_os_mouse_showing = 0;
    } else if (mnw.cursor_kind < 2 && !g_os_mouse_showing) {
        PLAT_cursor_show(1);
        g_os_mouse_showing = 1;
    }
    if (mnw.cursor_kind == 1) {
        g_mouse_was_plugin = 1;
    } else if (g_mouse_was_plugin) {
        g_mouse_was_plugin = 0;
        PLAT_cursor_arrow();
    }
    if (mnw.cursor_kind >= 3) draw_cursor_sprite(mnw.cursor_kind);
}
