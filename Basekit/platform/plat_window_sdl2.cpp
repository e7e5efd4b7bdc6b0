// plat_window_sdl2: the SDL2 backend of plat_window and of the GL loader's
// default lookup. Implements the test for a display, windows, GL contexts
// (compatibility profile, 8-bit RGBA, 24-bit depth, double buffered, swap
// interval 0) and the swap.
// Leaves out: events, display modes, cursors and the second monitor, which
// the shell adds.
#include "plat_gl.h"
#include "plat_window.h"

#include <unistd.h>

#include <GL/gl.h>
#include <SDL.h>

#include <cstdlib>
#include <string>

// [SECTION] types
struct plat_window {
    SDL_Window* sdl = nullptr;
};

struct plat_gl_context {
    SDL_GLContext sdl = nullptr;
    plat_window*  window = nullptr;  // the window it was created for
    GLsync        frame_fence = nullptr;  // marks the end of the last frame swapped; null none
};

// [SECTION] state
static int g_video_users = 0;       // nested PLAT_video_init calls
static std::string g_error;         // last failure
static thread_local plat_gl_context* t_current = nullptr;
static thread_local plat_window* t_current_window = nullptr;

static void forget_frame_fence(plat_gl_context* context);

static void fail(const char* what)
{
    g_error = std::string(what) + ": " + SDL_GetError();
}

// [SECTION] video subsystem
// NOTE: with no display SDL would fall back to its offscreen driver by
// itself: an invisible window that nobody can close.
int PLAT_display_named()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
        const char* value = SDL_getenv(name);
        if (value && *value) return 1;
    }
    return 0;
}

// NOTE: Mesa's software renderer starts a rasteriser thread per processor
// and wakes them all for every frame, drawn or not: beyond four they add
// little to a 1024 x 768 window and cost the resting window half its CPU
// time, and they take cores from the transfer's workers. A user's own
// setting stays.
void PLAT_limit_software_renderer_threads()
{
    const long processors = sysconf(_SC_NPROCESSORS_ONLN);
    const long threads = processors < 1 ? 1 : processors < 4 ? processors : 4;
    setenv("LP_NUM_THREADS", std::to_string(threads).c_str(), 0);
}

static const char* named(const char* var)
{
    const char* value = SDL_getenv(var);
    return value && *value ? value : nullptr;
}

std::string PLAT_display_description()
{
    for (const char* var : {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* value = named(var)) return std::string(var) + "=" + value;
    return "none named";
}

// NOTE: left to itself SDL tries every driver it has when the named display
// cannot be opened, and one of them (a console or offscreen driver) may
// start: an invisible installer nobody can close. Only the drivers of the
// displays named are tried, unless the user names a driver.
static void only_named_drivers()
{
    if (named("SDL_VIDEODRIVER")) return;
    std::string drivers;
    if (named("DISPLAY")) drivers = "x11";
    if (named("WAYLAND_DISPLAY")) drivers += drivers.empty() ? "wayland" : ",wayland";
    if (!drivers.empty()) SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
}

int PLAT_video_running() { return g_video_users > 0; }

int PLAT_video_init()
{
    if (g_video_users > 0) {
        ++g_video_users;
        return 0;
    }
    PLAT_limit_software_renderer_threads();
    only_named_drivers();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        fail("SDL_InitSubSystem");
        return -1;
    }
    ++g_video_users;
    return 0;
}

void PLAT_video_quit()
{
    if (g_video_users <= 0) return;
    if (--g_video_users == 0) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// [SECTION] windows
plat_window* PLAT_window_open(const char* title, int w, int h, int flags)
{
    if (w <= 0 || h <= 0) {
        g_error = "bad window size";
        return nullptr;
    }
    Uint32 sdl_flags = SDL_WINDOW_OPENGL;
    if (flags & plat_window_hidden) sdl_flags |= SDL_WINDOW_HIDDEN;
    if (flags & plat_window_resizable) sdl_flags |= SDL_WINDOW_RESIZABLE;
    if (flags & plat_window_borderless) sdl_flags |= SDL_WINDOW_BORDERLESS;
    SDL_Window* sdl = SDL_CreateWindow(title ? title : "", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w,
                                       h, sdl_flags);
    if (!sdl) {
        fail("SDL_CreateWindow");
        return nullptr;
    }
    plat_window* window = new plat_window;
    window->sdl = sdl;
    return window;
}

void PLAT_window_close(plat_window* window)
{
    if (!window) return;
    if (t_current_window == window) PLAT_gl_make_current(nullptr, nullptr);
    SDL_DestroyWindow(window->sdl);
    delete window;
}

int PLAT_window_shown(const plat_window* window)
{
    if (!window) return 0;
    const Uint32 flags = SDL_GetWindowFlags(window->sdl);
    return (flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) ? 0 : 1;
}

void PLAT_window_show(plat_window* window, int show)
{
    if (!window) return;
    if (show) SDL_ShowWindow(window->sdl);
    else SDL_HideWindow(window->sdl);
}

void PLAT_window_size(const plat_window* window, int* w, int* h)
{
    int ww = 0, hh = 0;
    if (window) SDL_GL_GetDrawableSize(window->sdl, &ww, &hh);
    if (w) *w = ww;
    if (h) *h = hh;
}

// [SECTION] GL contexts
static void set_context_attributes(int samples, bool share)
{
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples > 0 ? samples : 0);
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, share ? 1 : 0);
}

plat_gl_context* PLAT_gl_context_create(plat_window* window, int samples, plat_gl_context* share)
{
    if (!window) {
        g_error = "no window for the GL context";
        return nullptr;
    }
    // SDL shares with whatever context is current, so make the one to share
    // with current first.
    if (share && PLAT_gl_make_current(share->window, share) != 0) return nullptr;
    set_context_attributes(samples, share != nullptr);
    if (t_current) forget_frame_fence(t_current);  // the new context becomes current
    SDL_GLContext sdl = SDL_GL_CreateContext(window->sdl);
    if (!sdl) {
        fail("SDL_GL_CreateContext");
        return nullptr;
    }
    plat_gl_context* context = new plat_gl_context;
    context->sdl = sdl;
    context->window = window;
    t_current = context;
    t_current_window = window;
    // NOTE: the offscreen driver and some X servers refuse a swap interval;
    // the frame loop paces itself, so a refusal is not an error.
    SDL_GL_SetSwapInterval(0);
    return context;
}

void PLAT_gl_context_destroy(plat_gl_context* context)
{
    if (!context) return;
    if (t_current == context) PLAT_gl_make_current(nullptr, nullptr);
    SDL_GL_DeleteContext(context->sdl);
    delete context;
}

int PLAT_gl_make_current(plat_window* window, plat_gl_context* context)
{
    if ((window == nullptr) != (context == nullptr)) {
        g_error = "a window and a context go together";
        return -1;
    }
    // A fence lives in the context it was made in: it goes while that
    // context is still current (one left behind keeps the driver alive).
    if (t_current && t_current != context) forget_frame_fence(t_current);
    if (SDL_GL_MakeCurrent(window ? window->sdl : nullptr, context ? context->sdl : nullptr) != 0) {
        fail("SDL_GL_MakeCurrent");
        return -1;
    }
    t_current = context;
    t_current_window = window;
    return 0;
}

plat_gl_context* PLAT_gl_current_context() { return t_current; }
plat_window* PLAT_gl_current_window() { return t_current_window; }

// [SECTION] frames in flight
// NOTE: a software renderer lets the program run frames ahead of the
// picture, and every queued frame holds a binned scene of many megabytes.
// Each swap waits until the frame before it is finished, so at most two
// are ever queued: the process stays tens of megabytes smaller, and the
// frame just swapped still draws while the next one is built.
struct fence_calls {
    PFNGLFENCESYNCPROC       fence = nullptr;
    PFNGLCLIENTWAITSYNCPROC  wait = nullptr;
    PFNGLDELETESYNCPROC      remove = nullptr;
};

// The sync calls of the current context's GL; all null without them.
static const fence_calls& fences()
{
    static const fence_calls calls = [] {
        fence_calls c;
        c.fence = reinterpret_cast<PFNGLFENCESYNCPROC>(SDL_GL_GetProcAddress("glFenceSync"));
        c.wait = reinterpret_cast<PFNGLCLIENTWAITSYNCPROC>(SDL_GL_GetProcAddress("glClientWaitSync"));
        c.remove = reinterpret_cast<PFNGLDELETESYNCPROC>(SDL_GL_GetProcAddress("glDeleteSync"));
        if (!c.fence || !c.wait || !c.remove) c = fence_calls();
        return c;
    }();
    return calls;
}

static void forget_frame_fence(plat_gl_context* context)
{
    if (!context->frame_fence) return;
    fences().remove(context->frame_fence);
    context->frame_fence = nullptr;
}

static void hold_one_frame(plat_gl_context* context)
{
    const fence_calls& gl = fences();
    if (!context || !gl.fence) return;
    if (context->frame_fence) {
        const GLuint64 second = 1000000000;
        (void)gl.wait(context->frame_fence, GL_SYNC_FLUSH_COMMANDS_BIT, second);
        forget_frame_fence(context);
    }
    context->frame_fence = gl.fence(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
}

void PLAT_gl_swap_current()
{
    if (!t_current_window) return;
    SDL_GL_SwapWindow(t_current_window->sdl);
    hold_one_frame(t_current);
}

int PLAT_gl_describe(plat_pixel_desc* out)
{
    if (!out || !t_current) return 0;
    auto get = [](SDL_GLattr a) {
        int v = 0;
        return SDL_GL_GetAttribute(a, &v) == 0 ? v : 0;
    };
    out->rgba = 1;  // SDL contexts are always RGBA
    out->doublebuffer = get(SDL_GL_DOUBLEBUFFER);
    out->red = get(SDL_GL_RED_SIZE);
    out->green = get(SDL_GL_GREEN_SIZE);
    out->blue = get(SDL_GL_BLUE_SIZE);
    out->alpha = get(SDL_GL_ALPHA_SIZE);
    out->depth = get(SDL_GL_DEPTH_SIZE);
    out->samples = get(SDL_GL_MULTISAMPLESAMPLES);
    return 1;
}

const char* PLAT_window_error() { return g_error.c_str(); }

// [SECTION] GL loader
PLAT_gl_proc PLAT_gl_backend_proc(const char* name)
{
    return reinterpret_cast<PLAT_gl_proc>(SDL_GL_GetProcAddress(name));
}
