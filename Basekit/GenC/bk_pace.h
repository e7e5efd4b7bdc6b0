// bk_pace: how often frames come and which of them reach the screen. The
// frame loop (bk_event) asks it how long the pump may wait, tells it what
// the frame saw (input, the mouse, window changes, exposures), and hands it
// the start and the end of the frame's drawing; it chooses whether the
// frame is drawn in full, discarded because its picture is already on the
// screen, or discarded because the window is hidden, and swaps or ends the
// frame accordingly.
// Owns: the pacing record (the frame's period, start and swap times, the
// last activity, what the screen shows against what the next frame would
// draw, the frame counts). Depends on: the clock (microseconds), the
// window's visibility and exposures (plat_window, plat_events), the GL
// recording layer (OGL_record), the buffer swap (oglp), the movie recorder
// (qtim), the download slots (http), the globals (mnw, stg).
// Does not: pump or route events, or draw anything itself.
// Threads: main thread only.
#pragma once

#include <cstdint>

// [SECTION] the pump's wait
// Milliseconds of one tick of the pump's wait (1/60 s).
const int MACIBM_tick_ms = 17;
// The pump's wait this frame, in ticks: 10 while the alert window is
// current, else 1, or 0 with "_use_max_cpu".
int MACIBM_pump_ticks();

// [SECTION] frame pacing
// A frame lasts its period in all: the pump waits only for what is left of
// it after the frame's own work (nothing when the work took longer). The
// period is the pump's ticks, or the resting period while the window is
// minimised or hidden, or the busy period (below), or the resting period
// after a quiet spell: no input, no download and no window opened for
// MACIBM_quiet_seconds. An event ends a wait at once.
const int MACIBM_rest_ms = 100;           // resting frame period, ms (10 frames per second)
const float MACIBM_quiet_seconds = 2.0f;  // quiet time before the frames rest, s

// While the application's work moves the screen on its own (a transfer's
// progress), frames come at the busy period whatever the input, and one
// whose calls repeat the last two frames' is not rasterised, as a resting
// one: input waits at most about a period. The busy period is three times
// what drawing a busy frame takes (its drawing and swap, averaged over the
// drawn ones), within the bounds below: on a loaded machine, where drawing
// takes longer, the frames leave the work most of the process's share and
// still move the screen more than ten times a second.
const int MACIBM_busy_ms = 50;            // shortest busy frame period, ms (20 frames per second)
const int MACIBM_busy_slow_ms = 80;       // longest, ms (12.5 frames per second)

// The application's frame step calls it in every frame in which such work
// runs; the next frame is paced as busy.
void MACIBM_pace_busy();

// This frame's period, ms; 0 with "_use_max_cpu" (no wait at all).
int MACIBM_frame_period_ms();
// The wait left for the pump now, ms: the period less the time since the
// previous frame began, never below 0.
int MACIBM_pump_wait_ms();
// When the current frame began (its pump ended), clock microseconds
// (ztim_class::microsecs).
uint64_t MACIBM_frame_start_us();

// [SECTION] frames not drawn
// A frame of a hidden window is not rasterised nor swapped; neither is a
// resting or busy frame that sends GL the same calls as the two before it
// (the screen already shows its picture): if its calls turn out different,
// the next frame follows at once and is drawn.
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
    uint64_t busy = 0;          // frames of every kind in which the application's work ran, from each spell's second
    uint64_t busy_drawn = 0;    // of them, drawn
    uint64_t busy_us = 0;       // their time, swap to swap, us
};
MACIBM_frame_counts MACIBM_frame_kind_counts();

// [SECTION] the frame loop's side
// Something the user or the program did: the frames stop resting.
void MACIBM_pace_note_activity();
// What the frame sees of the world outside the event records: the mouse
// position (window pixels), the current window, running downloads and the
// window's exposures. Called before and after the pump.
void MACIBM_pace_watch(int mouse_x, int mouse_y);
// Takes this frame's period before the pump; after it, the frame begins.
void MACIBM_pace_take_period();
void MACIBM_pace_frame_begins();
// Chooses the frame's kind before anything is drawn and, for a frame not
// drawn, discards its primitives.
void MACIBM_pace_start_drawing();
// Swaps a drawn frame (unless the movie recorder did), ends one not drawn,
// and checks what its calls say about the screen.
void MACIBM_pace_finish_drawing();
// Everything as at start; the window's exposures so far count as seen.
void MACIBM_pace_reset();
