// bk_pace: frame pacing, resting frames and frames not drawn.
#include "bk_pace.h"

#include <GL/gl.h>

#include <algorithm>

#include "OGL_record.h"
#include "bk_globals.h"
#include "http.h"
#include "oglp.h"
#include "plat_events.h"
#include "plat_window.h"
#include "qtim.h"
#include "ztim.h"

// [SECTION] types
// What the screen shows against what the next frame would draw; each state
// says how the next frame is made. Later states outrank earlier ones: a
// stronger need is never lowered by a weaker one before a frame meets it.
enum pace_screen {
    pace_steady,      // the screen shows the last frame's picture, whose calls equalled the one's before: a resting frame may skip rasterising
    pace_changed,     // the screen shows the last frame's picture, but it differed from the one before or read pixels: drawn
    pace_stale,       // the screen may not show the last frame's picture (start, hidden, exposed): drawn
    pace_draw_asked,  // a reader of the next frame's pixels asked for it: drawn even when hidden
    pace_redraw_now,  // a frame not rasterised sent other calls than predicted: the next comes at once and is drawn
};

// Whether the current frame's primitives reach the screen.
enum pace_kind {
    pace_drawn,      // drawn in full and swapped
    pace_predicted,  // resting and, by the last frames, the same picture: not rasterised nor swapped
    pace_unseen,     // the window is hidden: not rasterised nor swapped
};

// How long frames last, when the user last did something, and what the
// last frames sent to GL.
struct pace_record {
    uint64_t frame_start_us = 0;    // the current frame began (its pump ended), clock us
    int      period_ms = 0;         // the current frame's period, ms
    uint64_t last_swap_us = 0;      // the previous frame's swap ended, clock us
    uint64_t draw_start_us = 0;     // the current frame began drawing, clock us
    uint64_t busy_draw_us = 0;      // drawing a busy frame takes, averaged over the drawn ones, us; 0 unknown
    uint64_t last_activity_us = 0;  // last input, running download or window change, clock us
    int      last_window = -2;      // the current window id the previous look saw
    int      mouse_x = -1, mouse_y = -1;  // the mouse position the previous look saw, px
    int      exposures = 0;         // the window's exposures seen so far
    pace_screen screen = pace_stale;  // what the next frame must do
    pace_kind kind = pace_drawn;      // the current frame's
    uint64_t last_signature = 0;    // the previous frame's call signature
    uint64_t frames = 0;            // frames finished
    uint64_t busy_through = 0;      // the last frame (1-based) whose step said its work runs; 0 none
    bool     last_busy = false;     // the previous finished frame was busy
    MACIBM_frame_counts counts;
};

// [SECTION] globals
static pace_record g_pace;

// [SECTION] internal helpers
static void raise_screen(pace_screen need) { g_pace.screen = std::max(g_pace.screen, need); }

static bool download_running()
{
    for (down_class* slot : http.slots)
        if (slot) return true;
    return false;
}

// The current frame, or the last finished one, runs the application's work.
static bool busy() { return g_pace.busy_through != 0 && g_pace.busy_through >= g_pace.frames; }

static bool window_unseen() { return mnw.main_window && !PLAT_window_shown(mnw.main_window); }

// Frames rest while nobody can see them, or once nothing has happened for
// a while: the screen then shows nothing that moves faster than the rest.
static bool frames_rest()
{
    if (window_unseen()) return true;
    const uint64_t quiet_us = uint64_t(double(MACIBM_quiet_seconds) * 1e6);
    return ztim_class::microsecs() - g_pace.last_activity_us >= quiet_us;
}

void MACIBM_pace_reset()
{
    g_pace = pace_record();
    g_pace.exposures = PLAT_window_exposures();
}

// [SECTION] the pump's wait
int MACIBM_pump_ticks()
{
    if (mnw.current_window == 995) return 10;
    return stg.use_max_cpu ? 0 : 1;
}

// [SECTION] frame pacing
static int busy_period_ms()
{
    const int drawing_ms = int(g_pace.busy_draw_us * 3 / 1000);
    return std::min(MACIBM_busy_slow_ms, std::max(MACIBM_busy_ms, drawing_ms));
}

int MACIBM_frame_period_ms()
{
    const int ticks = MACIBM_pump_ticks();
    if (ticks == 0) return 0;
    const int period = ticks * MACIBM_tick_ms;
    if (window_unseen()) return std::max(period, MACIBM_rest_ms);
    // NOTE: on a software renderer drawing a frame costs more CPU than a
    // transfer's frame of work: a busy screen is drawn no faster than its
    // progress needs to look smooth, and input keeps this pace.
    if (busy()) return std::max(period, busy_period_ms());
    return frames_rest() ? std::max(period, MACIBM_rest_ms) : period;
}

void MACIBM_pace_busy() { g_pace.busy_through = g_pace.frames + 1; }

int MACIBM_pump_wait_ms()
{
    if (g_pace.screen == pace_redraw_now) return 0;
    const uint64_t spent_us = ztim_class::microsecs() - g_pace.frame_start_us;
    const uint64_t period_us = uint64_t(g_pace.period_ms) * 1000;
    return spent_us >= period_us ? 0 : int((period_us - spent_us + 999) / 1000);
}

uint64_t MACIBM_frame_start_us() { return g_pace.frame_start_us; }

void MACIBM_pace_note_activity() { g_pace.last_activity_us = ztim_class::microsecs(); }

// Activity the pump does not see: a window opened, a download running, the
// mouse moved (motion is no record), the window exposed (its pixels need
// drawing again).
void MACIBM_pace_watch(int mouse_x, int mouse_y)
{
    const int exposures = PLAT_window_exposures();
    if (exposures != g_pace.exposures) raise_screen(pace_stale);
    if (mnw.current_window != g_pace.last_window || download_running() || mouse_x != g_pace.mouse_x ||
        mouse_y != g_pace.mouse_y || exposures != g_pace.exposures)
        MACIBM_pace_note_activity();
    g_pace.exposures = exposures;
    g_pace.last_window = mnw.current_window;
    g_pace.mouse_x = mouse_x;
    g_pace.mouse_y = mouse_y;
}

void MACIBM_pace_take_period() { g_pace.period_ms = MACIBM_frame_period_ms(); }
void MACIBM_pace_frame_begins() { g_pace.frame_start_us = ztim_class::microsecs(); }

// [SECTION] frames not drawn
// NOTE: a hidden or minimised window shows nothing, yet a software renderer
// still fills every pixel of every frame. While the window is unseen its
// primitives are discarded before rasterising (GL 3.0) and its buffers are
// not swapped; the frame's work runs as always, and the first frame after
// it shows again draws in full.
// A resting or busy window whose last frames sent GL the very same calls (the same
// signature, twice) predicts that the next one draws the same picture as
// the screen shows: it runs discarded and unswapped too, and its signature
// is checked at its end. A frame that differs is drawn again at once.
static bool can_predict()
{
    if (g_pace.screen != pace_steady) return false;
    if (qtim.state != qtim_idle || MACIBM_pump_ticks() == 0 || !(frames_rest() || busy())) return false;
    return mnw.main_window && PLAT_window_shown(mnw.main_window);
}

// The current frame's kind; a movie being recorded keeps every frame drawn.
static pace_kind choose_kind()
{
    if (g_pace.screen == pace_draw_asked) return pace_drawn;
    if (window_unseen() && qtim.state == qtim_idle) return pace_unseen;
    return can_predict() ? pace_predicted : pace_drawn;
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
// A reader that asked for the next frame during this one keeps its ask.
static void check_frame(const OGL_frame_calls& calls)
{
    const bool repeated = calls.signature == g_pace.last_signature;
    const pace_screen shown = repeated && calls.reads == 0 ? pace_steady : pace_changed;
    pace_screen next = pace_stale;
    switch (g_pace.kind) {
    case pace_drawn:
        ++g_pace.counts.drawn;
        next = shown;
        break;
    case pace_unseen:
        ++g_pace.counts.unseen;
        break;
    case pace_predicted:
        ++g_pace.counts.predicted;
        next = shown;
        if (repeated && calls.undrawn_uses == 0) break;
        ++g_pace.counts.mispredicted;
        next = pace_redraw_now;
        break;
    }
    g_pace.screen = g_pace.screen == pace_draw_asked ? std::max(next, pace_draw_asked) : next;
    g_pace.last_signature = calls.signature;
}

static void count_busy_frame(uint64_t now)
{
    ++g_pace.counts.busy;
    if (g_pace.kind == pace_drawn) {
        ++g_pace.counts.busy_drawn;
        const uint64_t took = now - g_pace.draw_start_us;
        g_pace.busy_draw_us = g_pace.busy_draw_us == 0 ? took : (3 * g_pace.busy_draw_us + took) / 4;
    }
    if (g_pace.last_swap_us != 0) g_pace.counts.busy_us += now - g_pace.last_swap_us;
}

void MACIBM_pace_start_drawing()
{
    g_pace.draw_start_us = ztim_class::microsecs();
    g_pace.kind = choose_kind();
    // The frame now meets what was asked of it; asks made while it runs
    // are for the next one.
    g_pace.screen = pace_stale;
    // Without rasterizer discard (GL before 3.0) a resting frame is drawn;
    // a hidden window's frame is rasterised then, and still not swapped.
    if (g_pace.kind != pace_drawn && !OGL_record_set_discard(true) && g_pace.kind == pace_predicted)
        g_pace.kind = pace_drawn;
}

void MACIBM_pace_finish_drawing()
{
    // While a movie is being recorded the recorder swaps the frame itself;
    // a frame nothing can be seen of is not swapped.
    if (g_pace.kind != pace_drawn) end_undrawn_frame();
    else if (!qtim.mov_per_frame()) OGL_sbuff();
    OGL_record_set_discard(false);
    check_frame(OGL_record_take());
    const uint64_t now = ztim_class::microsecs();
    // A spell of busy frames counts from its second frame: the first one's
    // time since the last swap began in a frame of another pace.
    const bool busy_frame = g_pace.busy_through == ++g_pace.frames;
    if (busy_frame && g_pace.last_busy) count_busy_frame(now);
    g_pace.last_busy = busy_frame;
    g_pace.last_swap_us = now;
}

bool MACIBM_frame_drawn() { return g_pace.kind == pace_drawn; }
void MACIBM_draw_next_frame() { raise_screen(pace_draw_asked); }
MACIBM_frame_counts MACIBM_frame_kind_counts() { return g_pace.counts; }
