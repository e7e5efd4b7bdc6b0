// bk_alert_window: the modal GL alert window.
#include "bk_alert_window.h"

#include <GL/gl.h>

#include "OGL_extensions.h"
#include "bk_alert.h"
#include "bk_event.h"
#include "bk_globals.h"
#include "bk_modal.h"
#include "butn.h"
#include "butn_button.h"
#include "butn_frame.h"
#include "bk_windows.h"
#include "oglp.h"

// [SECTION] internal helpers
// Whatever was being drawn when the alert came, GL is brought to a known
// state: no open primitive or list, no pending errors, no shader program,
// the window's own framebuffer, normal blending.
static void known_gl_state()
{
    glEnd();
    glEndList();
    for (int i = 0; i < 30; ++i) glGetError();
    OGL_nrml_colors();
    if (glExt.shad_objs_avail && glExt.glUseProgramObjectARB) glExt.glUseProgramObjectARB(0);
    if (glExt.framebuf_avail && glExt.glBindFramebufferEXT) glExt.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

// One pass of the window's drawing; true when the alert was accepted.
static bool draw_pass(const std::string lines[4], int type, const std::string& location)
{
    const float W = mnw.nominal_w;
    OGL_plot_back_col();
    BTN_fillwin(1, 21);
    BTN_subwin(0, 13, -1, 35, -1, -1, "", &wx, &wy);
    std::string label = stls[603];
    if (type == t_lang) {
        stls[0] = "Language/";
        label = "Accept";
        BTN_is_int(W / 2 - 25, 180, &mnw._lang, 0, "|English");
        BTN_is_int(W / 2 - 25, 160, &mnw._lang, 1, "|French");
    } else {
        static const float ys[4] = {205, 165, 125, 85};
        for (int i = 0; i < 4; ++i) OGL_string(43, W / 2, ys[i], lines[i], 0.9f * W, charset_UI_diff_space, 1);
        if (type == t_exit) OGL_string(43, W / 2, 45, location, 0.9f * W, charset_UI_diff_space, 1);
    }
    const bool clicked = BTN_action(W / 2, 18, 0, 0, 1, label, "-") != 0;
    return clicked || return_hit;
}

// [SECTION] public
void MACIBM_alert_window(int return_window, const std::string lines[4], int type, const std::string& location)
{
    known_gl_state();
    const float saved_x = mnw.mouse_x, saved_y = mnw.mouse_y;
    MACIBM_startwind(995);
    // A Return pressed in the frame that raised the alert must not accept
    // it before it was ever seen.
    return_hit = 0;
    MACIBM_modal open("the alert");
    while (mnw.current_window == 995) {
        // A quit ends the run as EXIT does; a fatal alert ends it its own
        // way (status 1), as when accepted.
        if (type == t_exit && app_done) return;
        if (MACIBM_modal_quit_if_asked()) {
            MACIBM_startwind(return_window);
            return;
        }
        if (draw_pass(lines, type, location)) {
            return_hit = 0;
            if (type == t_exit) return;
            MACIBM_startwind(return_window);
            mnw.mouse_x = saved_x;
            mnw.mouse_y = saved_y;
            return;
        }
        MACIBM_event_proc();
    }
}
