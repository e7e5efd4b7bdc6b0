// bk_event: the per-frame event loop, event routing, tooltip and cursor.
#include "bk_event.h"

#include <algorithm>

#include "bk_alert.h"
#include "bk_globals.h"
#include "bk_modal.h"
#include "bk_pace.h"
#include "bk_thread.h"
#include "butn_focus.h"
#include "butn_frame.h"
#include "bk_windows.h"
#include "colr.h"
#include "keys.h"
#include "oglp.h"
#include "plat_events.h"
#include "tman.h"
#include "ztim.h"

// [SECTION] state
// The program's side, optional: a program without a screen of its own, or
// without work that shares the frame's state, leaves it out.
static MACIBM_hook<MACIBM_frame_step> g_app_update("per-frame step of the program", MACIBM_hook_optional);
static MACIBM_hook<void (*)()> g_hold_take("frame hold taken", MACIBM_hook_optional);
static MACIBM_hook<void (*)()> g_hold_give("frame hold given", MACIBM_hook_optional);
static int g_hold_depth = 0;         // frames running, one inside another
static int g_win_started = 0;        // the first frame has opened its window
static int g_os_mouse_showing = 1;   // the platform cursor is visible
static int g_mouse_was_plugin = 0;   // the previous cursor kind was 1

void MACIBM_set_app_update(MACIBM_frame_step step) { g_app_update.set(step); }

// [SECTION] the frame hold
void MACIBM_set_frame_hold(const MACIBM_frame_hold& hold)
{
    g_hold_take.set(hold.take);
    g_hold_give.set(hold.give);
}

static void take_hold()
{
    if (void (*take)() = g_hold_take.get()) take();
}

static void give_hold()
{
    if (void (*give)() = g_hold_give.get()) give();
}

// Only the outermost frame takes and gives the hold: a modal window's
// frames run inside a frame that holds it already.
static void hold_frame()
{
    if (g_hold_depth++ == 0) take_hold();
}

static void release_frame()
{
    if (--g_hold_depth == 0) give_hold();
}

// The pump's wait is not the frame's work.
static void release_for_wait()
{
    if (g_hold_depth == 1) give_hold();
}

static void hold_after_wait()
{
    if (g_hold_depth == 1) take_hold();
}

void MACIBM_event_reset_for_tests()
{
    g_win_started = 0;
    g_os_mouse_showing = 1;
    g_mouse_was_plugin = 0;
    MACIBM_pace_reset();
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

// Takes every waiting record; while none waits, waits up to what is left of
// the previous frame's period. At most one OS record is handled per frame.
// The current frame begins when the pump is done; its period is taken once
// the frame has seen this pass's input.
static void pump_events()
{
    MACIBM_pace_take_period();
    plat_event e;
    for (;;) {
        release_for_wait();
        const bool got = PLAT_next_event(&e, MACIBM_pump_wait_ms());
        hold_after_wait();
        if (!got || e.kind == plat_ev_null) break;
        MACIBM_pace_note_activity();
        if (e.kind == plat_ev_wheel) {
            mnw.wheel += int32_t(e.message);
            continue;
        }
        APL_handlewin(e);
        if (e.kind == plat_ev_os) break;
    }
    MACIBM_pace_frame_begins();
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
    hold_frame();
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
    MACIBM_pace_watch(h, v);
    pump_events();
    // NOTE: motion only arrives with the queue: read the mouse again so the
    // rest of the frame sees where it is now.
    PLAT_mouse_position(&h, &v);
    MACIBM_load_mxy(mnw.main_window, h, v);
    MACIBM_pace_watch(h, v);
    MACIBM_pace_take_period();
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
    MACIBM_pace_start_drawing();
    if (!mnw.dialog) {
        if (const MACIBM_frame_step update = g_app_update.get()) update();
    }
    mouse_help_per_wind(mnw.current_window);
    standard_gui();
    release_frame();
    MACIBM_pace_finish_drawing();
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
