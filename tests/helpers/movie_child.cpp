// movie_child: records a movie through the real shell: MACIBM_init, a
// picture of noise drawn as the application's frame, the recorder started
// with mov_toggle(1), every frame run by MACIBM_event_proc (whose end calls
// the recorder's hook), then a requested stop and the compressor's end.
//   --limit=N   files may grow to N bytes at most (RLIMIT_FSIZE, with
//               SIGXFSZ ignored, so a write past it fails with EFBIG as a
//               full disk fails with ENOSPC)
//   --frames=N  frames recorded before the stop (default 12)
// Output on stdout: one line per alert, "alert type=T: line1 | line2 |
// line3 | line4", and "finished take=N frames=M" after a clean stop. A fatal
// alert is accepted with Return and ends the program with status 1.
#define GL_GLEXT_PROTOTYPES 1  // glWindowPos2i (GL 1.4)
#include <GL/gl.h>
#include <GL/glext.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "OGL_state.h"
#include "UTL_cmdline.h"
#include "bk_alert.h"
#include "bk_event.h"
#include "bk_finishup.h"
#include "bk_globals.h"
#include "bk_init.h"
#include "ins_art.h"
#include "plat_events.h"
#include "shell_start.h"
#include "qtim.h"

static std::vector<unsigned char> g_noise;  // RGBA, the window's size

static bool on_alert(int, const std::string lines[4], int type, const char*, int)
{
    std::printf("alert type=%d: %s | %s | %s | %s\n", type, lines[0].c_str(), lines[1].c_str(), lines[2].c_str(),
                lines[3].c_str());
    std::fflush(stdout);
    if (type == t_exit) PLAT_inject_key(1, 40 /* Return */, 0, "", 0);
    return false;  // show it as the program would
}

// Noise compresses badly, so each frame is a large sample.
static void draw_noise()
{
    usleep(50000);  // one period of the recorder's 20 frames a second
    const size_t n = size_t(mnw.window_w) * size_t(mnw.window_h) * 4;
    if (g_noise.size() != n) {
        g_noise.resize(n);
        unsigned v = 12345;
        for (unsigned char& b : g_noise) b = (unsigned char)((v = v * 1103515245u + 12345u) >> 16);
    }
    OGL_setstate(fog_fals, 0, lit_fals, al_none, deR_fals, deW_fals);  // untextured, opaque
    glWindowPos2i(0, 0);
    glDrawPixels(mnw.window_w, mnw.window_h, GL_RGBA, GL_UNSIGNED_BYTE, g_noise.data());
}

static void limit_file_size(long bytes)
{
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit r;
    r.rlim_cur = r.rlim_max = rlim_t(bytes);
    setrlimit(RLIMIT_FSIZE, &r);
}

int main(int argc, char** argv)
{
    helper_start_shell(argc, argv);
    MACIBM_set_alert_hook(on_alert);
    const std::string limit = cmdline.get_option("--limit");
    if (!limit.empty()) limit_file_size(std::atol(limit.c_str()));
    const std::string frames = cmdline.get_option("--frames");
    const int count = frames.empty() ? 12 : std::atoi(frames.c_str());
    MACIBM_set_app_update(draw_noise);

    qtim.movie_width = 640;
    qtim.mov_toggle(qtim_recording);
    for (int i = 0; i < count; ++i) MACIBM_event_proc();
    qtim.state = qtim_stop_requested;
    for (int i = 0; i < 400 && qtim.state != qtim_idle; ++i) MACIBM_event_proc();
    qtim.stop_thread();
    std::printf("finished take=%d frames=%d\n", qtim_last_take(), qtim.returned_count);
    std::fflush(stdout);
    MACIBM_finishup(1);
    return 0;
}
