// bk_display: display mode, window and GL context, worker contexts, the
// start-up screen.
#include "bk_display.h"

#include <GL/gl.h>

#include <cstdio>
#include <mutex>
#include <vector>

#include "OGL_extensions.h"
#include "bk_alert.h"
#include "bk_globals.h"
#include "bk_web.h"
#include "butn_frame.h"
#include "oglp.h"
#include "plat_events.h"
#include "plat_window.h"

// [SECTION] state

// What the first MACIBM_setres call found.
struct first_screen {
    bool taken = false;
    int  w = 0, h = 0, depth = 0;  // px, bits
    int  switched = 0;             // that call decided to switch the depth
};
static first_screen g_first;
static int g_show_init_count = 0;  // MACIBM_show_init calls without a fraction

// A worker's shared context and the hidden window it draws to.
struct loader {
    plat_window*     window;
    plat_gl_context* context;
};
static std::mutex          g_loaders_lock;  // guards g_loaders
static std::vector<loader> g_loaders;
static plat_pixel_format   g_pixel_format;  // what mnw.pixel_format points to once chosen

void MACIBM_display_reset_for_tests()
{
    g_first = first_screen();
    g_show_init_count = 0;
}

// [SECTION] display mode
void MACIBM_setres(int entering)
{
    mnw.window_w = mnw.req_w;
    mnw.window_h = mnw.req_h;
    mnw.window_depth = mnw._col_res_req;
    if (entering) PLAT_video_init();
    int sw = 0, sh = 0, depth = 0;
    PLAT_screen_size(&sw, &sh, &depth);
    g_mon_x_res_now = sw;
    g_mon_y_res_now = sh;
    if (mnw.fit_screen) {
        mnw.req_w = mnw.window_w = sw - 40;
        mnw.req_h = mnw.window_h = sh - 60;
    }
    const int switched = (sw < 1024 || sh < 768) ? 1 : mnw._set_res;
    if (!g_first.taken) {
        g_first.taken = true;
        g_first.w = sw;
        g_first.h = sh;
        g_first.depth = depth;
        g_first.switched = switched;
    }
    const int target = entering ? mnw._col_res_req : g_first.depth;
    const int wanted = entering ? switched : g_first.switched;
    if (wanted && target != depth && depth != 0)
        jer << "Display depth stays at " << depth << " bits (wanted " << target << "): not switched on this system.\n";
}

// [SECTION] window and context
static const int level_samples[5] = {0, 2, 4, 8, 16};

// Tries the anti-aliasing levels the request allows, highest first; the
// first context whose drawable really has the samples asked wins.
static plat_gl_context* context_at_best_level(plat_window* window)
{
    for (int level = 4; level >= 0; --level) {
        const bool allowed = level == 0 || (level == 4 ? mnw._alias_req > 3 : mnw._alias_req >= level);
        if (!allowed) continue;
        plat_gl_context* c = PLAT_gl_context_create(window, level_samples[level], nullptr);
        if (!c) continue;
        plat_pixel_desc d;
        if (level > 0 && (!PLAT_gl_describe(&d) || d.samples < level_samples[level])) {
            PLAT_gl_context_destroy(c);
            continue;
        }
        g_pixel_format.samples = level_samples[level];
        mnw.pixel_format = &g_pixel_format;
        mnw.alias_level = level;
        return c;
    }
    return nullptr;
}

static void log_pixel_format()
{
    plat_pixel_desc d;
    if (!PLAT_gl_describe(&d)) return;
    jer << "AGL_RGBA         : " << d.rgba << "\n";
    jer << "AGL_DOUBLEBUFFER : " << d.doublebuffer << "\n";
    jer << "AGL_RED_SIZE     : " << d.red << "\n";
    jer << "AGL_GREEN_SIZE   : " << d.green << "\n";
    jer << "AGL_BLUE_SIZE    : " << d.blue << "\n";
    jer << "AGL_ALPHA_SIZE   : " << d.alpha << "\n";
    jer << "AGL_DEPTH_SIZE   : " << d.depth << "\n";
    // The video memory size is not offered by the GL drivers here; its line
    // is left out.
    jer.flush();
}

static void set_default_gl_state()
{
    const GLfloat ambient[4] = {0, 0, 0, 0};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glAlphaFunc(GL_GREATER, 0);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthFunc(GL_LEQUAL);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glHint(GL_FOG_HINT, GL_FASTEST);
    glFrontFace(GL_CW);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glShadeModel(GL_SMOOTH);
    glEnable(GL_DITHER);
    glDisable(GL_COLOR_LOGIC_OP);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_TEXTURE_1D);
    glDisable(GL_NORMALIZE);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT, GL_AMBIENT_AND_DIFFUSE);
    if (mnw.alias_level > 0) glEnable(GL_MULTISAMPLE);
    glDepthMask(GL_FALSE);
}

int MACIBM_make_context(int which)
{
    // Only the main window exists on this system: the second monitor's
    // window is never asked for by the installer.
    if (which != 0) return 0;
    const bool framed = mnw.window_w + 20 < g_mon_x_res_now && mnw.window_h + 20 < g_mon_y_res_now;
    plat_window* window = PLAT_window_open("Skyrova Installer", mnw.window_w, mnw.window_h,
                                           framed ? 0 : plat_window_borderless);
    if (!window) {
        jer << "Could not open the window: " << PLAT_window_error() << "\n";
        jer.flush();
        return 0;
    }
    mnw.main_window = window;
    plat_gl_context* context = context_at_best_level(window);
    if (!context) {
        jer << "Could not make the GL context: " << PLAT_window_error() << "\n";
        jer.flush();
        return 0;
    }
    mnw.main_context = context;
    log_pixel_format();
    if (PLAT_gl_make_current(window, context) != 0) return 0;
    if (int code = glExt.init_entry_points()) {
        char text[64];
        std::snprintf(text, sizeof text, "Error=%f", double(code));
        stl_global = text;
        MACIBM_ALERT(0, "Could not open OpenGL framework", "", stl_global, "", t_exit);
        return 0;
    }
    // A software renderer is accepted; the capability check logs it.
    set_default_gl_state();
    return 1;
}

void MACIBM_nuke_context(int which)
{
    if (which != 0 || !mnw.main_window) return;
    PLAT_window_close(mnw.main_window);
    mnw.main_window = nullptr;
}

// [SECTION] worker contexts
plat_gl_context* MACIBM_make_context_loader()
{
    if (!mnw.pixel_format || !mnw.main_context || !mnw.main_window) return nullptr;
    plat_window* window = PLAT_window_open("", 1, 1, plat_window_hidden);
    if (!window) return nullptr;
    plat_gl_context* context = PLAT_gl_context_create(window, mnw.pixel_format->samples, mnw.main_context);
    // Creating the context made it current here: the main thread draws on.
    PLAT_gl_make_current(mnw.main_window, mnw.main_context);
    if (!context) {
        PLAT_window_close(window);
        return nullptr;
    }
    std::lock_guard<std::mutex> hold(g_loaders_lock);
    g_loaders.push_back({window, context});
    return context;
}

int MACIBM_set_context_loader(plat_gl_context* context)
{
    plat_window* window = nullptr;
    {
        std::lock_guard<std::mutex> hold(g_loaders_lock);
        for (const loader& l : g_loaders)
            if (l.context == context) window = l.window;
    }
    return window && PLAT_gl_make_current(window, context) == 0 ? 1 : 0;
}

void MACIBM_dispose_context_loaders()
{
    std::lock_guard<std::mutex> hold(g_loaders_lock);
    for (const loader& l : g_loaders) {
        PLAT_gl_context_destroy(l.context);
        PLAT_window_close(l.window);
    }
    g_loaders.clear();
}

// [SECTION] start-up screen
void MACIBM_show_init(const std::string& message, float* fraction)
{
    if (!plot_init_lights) return;
    const float x0 = mnw.margin_x - mnw.origin_x, y0 = -mnw.origin_y;
    OGL_plot_back_col();
    BTN_frame2(15, x0 + 10, y0 + 31, 320, 200, "");
    OGL_string(49, x0 + 22, y0 + 210, web.site_name, 300, charset_UI_diff_space, 0);
    float f = fraction ? *fraction : float(g_show_init_count++) / 100.0f;
    if (f < 0.02f) f = 0.02f;
    if (f > 1.0f) f = 1.0f;
    const float left = x0 + 8, right = x0 + 1016;
    BTN_frame1(4, (left + right) / 2, y0 + 15, right - left, 0);
    BTN_frame1(5, left + f * 1008 / 2, y0 + 15, f * 1008, 0);
    OGL_string(61, x0 + 22, y0 + 60, message, 300, charset_UI_diff_space, 0);
    OGL_sbuff();
}
