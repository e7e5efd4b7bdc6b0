// bk_event: one frame of the application (MACIBM_event_proc): pump the
// platform events and route them (keys to key translation, presses to the
// click handler, the wheel to mnw.wheel), show the alerts other threads
// queued while the main window is current, advance the clock, repeat held
// keys, let the application draw its screen, draw the tooltip, the cursor
// and the open menu, swap the buffers (unless the frame is not drawn: see
// "frames not drawn"), and put the frame's log lines on disk. A quit request (the window manager's close, SIGTERM, SIGINT) sets
// app_done and is logged, naming the modal window open if any (bk_modal).
// Modal windows call it once per pass of their own loop.
// Owns: the application's per-frame step pointer, the frame's statics (the
// first-frame flag, the cursor's visibility), the pacing and the record of
// the last frames' GL signatures. Depends on: plat_events, the windows
// module, keys, the clock, the thread layer's alert queues, the drawing
// module, the GL recording layer (OGL_record), the widget calls, bk_modal
// (the quit line).
// Threads: main thread only.
#pragma once

#include <cstdint>

struct plat_event;
struct plat_window;

// One frame.
void MACIBM_event_proc();
// Routes one event record.
void APL_handlewin(plat_event e);
// The end-of-frame tooltip and cursor step for window id.
void mouse_help_per_wind(int id);
// mnw.mouse_x/y from window pixels (top-left origin) of the window.
void MACIBM_load_mxy(plat_window* window, int x, int y);
// The clock's step of a frame: advances the clock, drops the keyboard focus
// on a press and pulses the highlight colours.
class ztim_class;
void MACIBM_clock_frame(ztim_class& clock);

// The application's per-frame step (the installer's screen); run every
// frame in which no dialog window is current. Null: nothing is drawn.
typedef void (*MACIBM_frame_step)();
void MACIBM_set_app_update(MACIBM_frame_step step);

// Milliseconds of one tick of the pump's wait (1/60 s).
const int MACIBM_tick_ms = 17;
// The pump's wait this frame, in ticks: 10 while the alert window is
// current, else 1, or 0 with "_use_max_cpu".
int MACIBM_pump_ticks();

// [SECTION] frame pacing
// A frame lasts its period in all: the pump waits only for what is left of
// it after the frame's own work (nothing when the work took longer). The
// period is the pump's ticks, or the resting period while the window is
// minimised or hidden, or after a quiet spell: no input, no download and no
// window opened for MACIBM_quiet_seconds. An event ends a wait at once.
const int MACIBM_rest_ms = 100;           // resting frame period, ms (10 frames per second)
const float MACIBM_quiet_seconds = 2.0f;  // quiet time before the frames rest, s

// This frame's period, ms; 0 with "_use_max_cpu" (no wait at all).
int MACIBM_frame_period_ms();
// The wait left for the pump now, ms: the period less the time since the
// previous frame began, never below 0.
int MACIBM_pump_wait_ms();
// When the current frame began and when it should end (its start plus its
// period), clock microseconds (ztim_class::microsecs). Work that fills the
// frame, like the installer's transfer slice, stops before the end.
uint64_t MACIBM_frame_start_us();
uint64_t MACIBM_frame_deadline_us();
// When the previous frame's buffers were swapped, clock microseconds.
uint64_t MACIBM_last_swap_us();

// [SECTION] frames not drawn
// A frame of a hidden window is not rasterised nor swapped; neither is a
// resting frame that sends GL the same calls as the two before it (the
// screen already shows its picture): if its calls turn out different, the
// next frame follows at once and is drawn.
// True while the current frame draws into the back buffer and is swapped:
// a reader of the frame's pixels reads only then.
bool MACIBM_frame_drawn();
// The next frame is drawn in full (a reader of its pixels asks for it).
void MACIBM_draw_next_frame();
// Frames by kind since the start (or the last reset).
struct MACIBM_frame_counts {
    uint64_t drawn = 0;         // drawn and swapped
    uint64_t unseen = 0;        // the window was hidden
    uint64_t predicted = 0;     // resting, not rasterised
    uint64_t mispredicted = 0;  // of them, frames whose calls differed: the next one was drawn at once
};
MACIBM_frame_counts MACIBM_frame_kind_counts();

// The first frame opens its window again, and the cursor counts as shown.
void MACIBM_event_reset_for_tests();
