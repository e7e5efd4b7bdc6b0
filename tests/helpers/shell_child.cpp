// shell_child: starts the application shell (MACIBM_init) and plays one
// scenario, chosen with "--scenario=NAME", for the start-up tests. Output
// lines on stdout say what happened; the exit status is the program's.
//   warn    a worker thread raises a warning; the alert window shows it on
//           the main thread and an injected click on its button closes it
//   fatal   a worker thread raises a fatal alert; Return accepts it and the
//           program ends with status 1
//   shared  a worker's GL context sees a texture made on the main thread
//   alert   the main thread shows an alert and waits for the user ("alert
//           open" on stdout once it is up): a quit ends the run
#include <GL/gl.h>

#include <cstdio>
#include <string>

#include "UTL_cmdline.h"
#include "bk_alert.h"
#include "bk_event.h"
#include "bk_finishup.h"
#include "bk_globals.h"
#include "bk_init.h"
#include "bk_thread.h"
#include "ins_art.h"
#include "plat_events.h"
#include "shell_start.h"
#include "plat_window.h"
#include "ztim.h"

static int g_seen_on_main = 0;  // the alert reached the main thread's channel
static int g_frames_at_alert = 0;

// The alert window's button: centre (210, 18) of the 420 x 250 window,
// centred in the 1024 x 768 real window, in window pixels from the top.
static void click_alert_button()
{
    const int x = 302 + 210, y = 768 - (259 + 18);
    PLAT_inject_mouse_move(x, y);
    PLAT_inject_mouse_button(1, x, y);
    PLAT_inject_mouse_button(0, x, y);
}

static bool on_alert(int, const std::string lines[4], int type, const char*, int)
{
    g_seen_on_main = THREAD_is_main_thread();
    g_frames_at_alert = ztim.frame_count;
    std::printf("alert on main thread=%d type=%d: %s\n", g_seen_on_main, type, lines[0].c_str());
    std::fflush(stdout);
    if (type == t_exit) PLAT_inject_key(1, 40 /* Return */, 0, "", 0);
    else click_alert_button();
    return false;  // show it
}

static void* raise_warning(void*)
{
    MACIBM_ALERT(0, "Worker warning", "second line", "", "", t_alert);
    return nullptr;
}

static void* raise_fatal(void*)
{
    MACIBM_ALERT(0, "Worker fatal", "", "", "", t_exit);
    return nullptr;
}

static void run_worker_alert(UTL_thread_fn fn)
{
    MACIBM_set_alert_hook(on_alert);
    pthread_t thread, id, join;
    THREAD_create(fn, nullptr, &thread, &id, &join, 0);
    UTL_thread_join(&thread, &join);
    for (int i = 0; i < 5 && !g_seen_on_main; ++i) MACIBM_event_proc();
    std::printf("window=%d frames in alert=%d\n", mnw.current_window, ztim.frame_count - g_frames_at_alert);
}

static GLuint g_texture = 0;

static void* worker_sees_texture(void*)
{
    const int has_context = PLAT_gl_current_context() != nullptr;
    const int shared = has_context && glIsTexture(g_texture) == GL_TRUE;
    return reinterpret_cast<void*>(intptr_t(has_context * 2 + shared));
}

static void run_shared()
{
    glGenTextures(1, &g_texture);
    glBindTexture(GL_TEXTURE_2D, g_texture);
    const unsigned char px[4] = {1, 2, 3, 4};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
    glFinish();
    THREAD_call* call = THREAD_run_async(worker_sees_texture, nullptr);
    while (!THREAD_is_done(call, 50)) {
    }
    const intptr_t r = reinterpret_cast<intptr_t>(THREAD_cleanup(call));
    std::printf("worker context=%d shares=%d main context current=%d\n", int(r / 2), int(r % 2),
                PLAT_gl_current_context() == mnw.main_context);
}

static bool say_alert_open(int, const std::string[4], int, const char*, int)
{
    std::printf("alert open\n");
    std::fflush(stdout);
    return false;  // show it
}

static void run_open_alert()
{
    MACIBM_set_alert_hook(say_alert_open);
    MACIBM_event_proc();
    MACIBM_ALERT(0, "Permission denied", "", "", "", t_alert);
    std::printf("alert dismissed\n");
}

int main(int argc, char** argv)
{
    helper_start_shell(argc, argv);
    const std::string scenario = cmdline.get_option("--scenario");
    if (scenario == "warn") run_worker_alert(raise_warning);
    else if (scenario == "fatal") run_worker_alert(raise_fatal);
    else if (scenario == "shared") run_shared();
    else if (scenario == "alert") run_open_alert();
    std::fflush(stdout);
    MACIBM_finishup(1);
    return 0;
}
