// plat_window: the program's windows and their GL contexts. A window is
// opened with a pixel size, gets a GL context (compatibility profile, so
// fixed-function GL works; swap interval 0), is made current and has its
// buffers swapped at the end of each frame.
// Owns: the video subsystem's start and stop. Depends on the SDL2 backend
// (plat_window_sdl2.cpp). Does not: pump events, show alerts or choose the
// window size (the shell does).
// Threads: main thread only, except PLAT_gl_make_current, which a thread
// calls for a context it owns.
#pragma once

#include <string>

struct plat_window;      // a window of the platform layer
struct plat_gl_context;  // a GL context of the platform layer

// The pixel format chosen for the main window, reused by every context
// made later in the run (the worker threads' shared ones).
struct plat_pixel_format {
    int samples = 0;  // multisamples per pixel, 0 none
};

// Window flags.
enum {
    plat_window_hidden = 1,     // not shown (tests, worker contexts)
    plat_window_resizable = 2,  // the user may resize it
    plat_window_borderless = 4, // no frame (a window that fills the screen)
};

// 1 when there is a display to open windows on: DISPLAY or WAYLAND_DISPLAY
// is set, or SDL_VIDEODRIVER names a driver (offscreen runs with no
// screen on purpose); 0 otherwise. Empty values count as unset.
int PLAT_display_named();

// The display the video would open, as the user named it:
// "SDL_VIDEODRIVER=offscreen", "DISPLAY=:1", "WAYLAND_DISPLAY=wayland-0",
// or "none named".
std::string PLAT_display_description();

// Starts the video subsystem; 0 on success (else PLAT_window_error says
// why). Calls nest: the last PLAT_video_quit stops it. The first call
// limits the software renderer's threads first
// (PLAT_limit_software_renderer_threads). Only the drivers of the displays
// named in DISPLAY and WAYLAND_DISPLAY are tried, unless SDL_VIDEODRIVER
// names one: a display that cannot be opened is a failure, never a silent
// fall back to a driver with no screen.
int PLAT_video_init();
// 1 while the video subsystem runs.
int PLAT_video_running();
// Sets LP_NUM_THREADS to the processors, at most 4, unless it is set.
void PLAT_limit_software_renderer_threads();
void PLAT_video_quit();

// Opens a window of w x h pixels; null on failure (PLAT_window_error says
// why). The title is copied.
plat_window* PLAT_window_open(const char* title, int w, int h, int flags);
void PLAT_window_close(plat_window* window);

// 1 while the window can be seen: neither minimised nor hidden.
int PLAT_window_shown(const plat_window* window);
// Shows or hides the window.
void PLAT_window_show(plat_window* window, int show);

// The window's drawable size in pixels.
void PLAT_window_size(const plat_window* window, int* w, int* h);

// Creates a GL context for the window, with the given multisample count
// (0: none) and sharing its objects with `share` when that is not null. The
// new context is current afterwards. Null on failure.
plat_gl_context* PLAT_gl_context_create(plat_window* window, int samples, plat_gl_context* share);
void PLAT_gl_context_destroy(plat_gl_context* context);

// Makes the context current on the window for the calling thread; 0 on
// success. Null for both releases the thread's context.
int PLAT_gl_make_current(plat_window* window, plat_gl_context* context);

// The calling thread's current context and its window; null when none.
plat_gl_context* PLAT_gl_current_context();
plat_window* PLAT_gl_current_window();

// Swaps the buffers of the window the current context draws to and waits
// until GL has finished that frame; nothing without a current context.
void PLAT_gl_swap_current();

// What the current context's drawable offers: colour mode, buffer and
// channel sizes in bits and multisamples. 0 (and *out untouched) without a
// current context.
struct plat_pixel_desc {
    int rgba = 0, doublebuffer = 0;
    int red = 0, green = 0, blue = 0, alpha = 0, depth = 0;
    int samples = 0;
};
int PLAT_gl_describe(plat_pixel_desc* out);

// The last failure's text ("" when none).
const char* PLAT_window_error();
