// bk_display: the display and the GL drawing surface: the display mode
// taken at start and given back at the end (MACIBM_setres), the main
// window with its pixel format and GL context (MACIBM_make_context), its
// disposal (MACIBM_nuke_context), the contexts that worker threads share
// with the main one, each on a hidden 1 x 1 window (the loaders), and the
// start-up progress screen (MACIBM_show_init).
// Owns: the loaders' windows and contexts, the start-up screen's counter.
// Depends on: plat_window, plat_events (screen size), glExt, the drawing
// module, mnw, the log jer, the alert channel.
// Does not: pump events or choose the window's contents.
// Threads: main thread, except MACIBM_set_context_loader, which a worker
// calls on itself for the context the main thread made for it.
#pragma once

#include <string>

struct plat_gl_context;

// entering 1 takes the display (records the screen size), 0 gives it back.
// NOTE: Linux desktops do not switch colour depth for an application; the
// switch is decided and recorded as the framework expects, and then left.
void MACIBM_setres(int entering);
// Makes the window and context of pair `which` (0 main, 1 second monitor);
// 1 when a current context exists afterwards, else 0.
int MACIBM_make_context(int which);
// Disposes the platform window of the pair; the context is kept.
void MACIBM_nuke_context(int which);

// A context sharing objects with the main one, on a hidden 1 x 1 window,
// with the main context current again afterwards; null before the pixel
// format exists or on failure.
plat_gl_context* MACIBM_make_context_loader();
// Makes the context current on the calling thread; 1 on success.
int MACIBM_set_context_loader(plat_gl_context* context);
// Destroys the loaders' contexts and windows; only once no thread uses
// them (the workers are joined).
void MACIBM_dispose_context_loaders();

// One frame of the start-up screen with the message and a progress bar at
// *fraction (null: a counter that advances 1 % a call); nothing until the
// first window has been made current.
void MACIBM_show_init(const std::string& message, float* fraction);

// Forget the statics (first-call screen record, start-up counter) so a test
// can start again.
void MACIBM_display_reset_for_tests();
