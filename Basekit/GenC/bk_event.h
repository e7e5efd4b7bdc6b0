// bk_event: one frame of the application (MACIBM_event_proc): pump the
// platform events and route them (keys to key translation, presses to the
// click handler, the wheel to mnw.wheel), show the alerts other threads
// queued while the main window is current, advance the clock, repeat held
// keys, let the application draw its screen, draw the tooltip, the cursor
// and the open menu, have the frame swapped or ended (bk_pace decides
// which frames reach the screen and how long each lasts), and put the
// frame's log lines on disk. A quit request (the window manager's close,
// SIGTERM, SIGINT) sets app_done and is logged, naming the modal window
// open if any (bk_modal). Modal windows call it once per pass of their own
// loop.
// Owns: the application's per-frame step pointer and frame hold, the frame's statics (the
// first-frame flag, the cursor's visibility). Depends on: plat_events, the
// windows module, keys, the clock, the thread layer's alert queues, the
// drawing module, the frame pacing (bk_pace), the widget calls, bk_modal
// (the quit line).
// Threads: main thread only.
#pragma once

#include "bk_pace.h"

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

// The application's hold on the frame's own work. An application thread
// that reads what the frame writes (the clock, the globals the screen
// shows and sets) runs only while the frame gives the hold: take is called
// when a frame begins and after each wait of the pump, give before each
// such wait and before the frame is rasterised and swapped. A frame run
// inside another (a modal window's loop) keeps the outer frame's hold.
// Either member may be null.
struct MACIBM_frame_hold {
    void (*take)() = nullptr;
    void (*give)() = nullptr;
};
void MACIBM_set_frame_hold(const MACIBM_frame_hold& hold);

// The first frame opens its window again, and the cursor counts as shown.
void MACIBM_event_reset_for_tests();
