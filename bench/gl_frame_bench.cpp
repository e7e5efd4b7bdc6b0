// gl_frame_bench: frames per second of an installer-like frame drawn with
// the 2-D layer: a textured background quad over the whole 1024 x 768
// window, 40 textured panels, 2,000 glyphs of interface text in 40 lines and
// a progress bar, then the swap. It also counts the GL state calls the state cache lets
// through per frame (through the loader seam), which should stay a handful.
// Usage: gl_frame_bench [seconds]   (run with SDL_VIDEODRIVER=offscreen)
#include <GL/gl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bk_hooks.h"
#include "OGL_extensions.h"
#include "bench_gl.h"
#include "OGL_state.h"
#include "bk_globals.h"
#include "colr.h"
#include "oglp.h"
#include "plat_gl.h"
#include "plat_window.h"
#include "tman.h"

// [SECTION] counting loader
// Wraps the real state calls so the benchmark can count them.
static long g_state_calls = 0;
static OGL_pfn_enable real_enable = nullptr, real_disable = nullptr;
static OGL_pfn_depth_mask real_depth_mask = nullptr;
static OGL_pfn_active_texture real_active = nullptr;

static void APIENTRY count_enable(GLenum c) { ++g_state_calls; real_enable(c); }
static void APIENTRY count_disable(GLenum c) { ++g_state_calls; real_disable(c); }
static void APIENTRY count_depth_mask(GLboolean f) { ++g_state_calls; real_depth_mask(f); }
static void APIENTRY count_active(GLenum u) { ++g_state_calls; real_active(u); }

static PLAT_gl_proc counting_loader(const char* name)
{
    const std::string n = name;
    if (n == "glEnable") return reinterpret_cast<PLAT_gl_proc>(count_enable);
    if (n == "glDisable") return reinterpret_cast<PLAT_gl_proc>(count_disable);
    if (n == "glDepthMask") return reinterpret_cast<PLAT_gl_proc>(count_depth_mask);
    if (n == "glActiveTextureARB") return reinterpret_cast<PLAT_gl_proc>(count_active);
    return PLAT_gl_backend_proc(name);
}

// [SECTION] scene
static const char* const sample_line = "Downloading Resources/default scenery/+50-010.dsf  12,345 KB left";

static void draw_frame()
{
    OGL_2dquad(390, 0, 1, 0, 0, 0, 0, 0, 768, 0, 0.75f, 1024, 768, 1, 0.75f, 1024, 0, 1, 0, 1, al_blend);
    for (int p = 0; p < 40; ++p) {
        const float x = float(20 + (p % 8) * 125), y = float(40 + (p / 8) * 140);
        OGL_2dquad(389, 0, 1, x, y, 0, 0, x, y + 120, 0, 0.2f, x + 110, y + 120, 0.2f, 0.2f, x + 110, y, 0.2f, 0,
                   1, al_blend);
    }
    // 40 lines of 50 glyphs: 2,000 glyphs.
    static const std::string line = std::string(sample_line).substr(0, 50);
    for (int l = 0; l < 40; ++l) OGL_string(46, 30, float(740 - l * 18), line, 9999, charset_UI_diff_space, 0);
    // A progress bar: the untextured state between textured ones.
    OGL_fillrect(13, 1, 100, 20, 600, 12);
    OGL_framerect(43, 1, 100, 20, 824, 12);
    glFinish();
    OGL_sbuff();
}

// [SECTION] main
int main(int argc, char** argv)
{
    MACIBM_install_hooks();
    const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
    bench_gl gl;
    if (!bench_gl_open("gl_frame_bench", &gl)) return 1;
    PLAT_gl_set_loader(counting_loader);
    real_enable = reinterpret_cast<OGL_pfn_enable>(PLAT_gl_backend_proc("glEnable"));
    real_disable = reinterpret_cast<OGL_pfn_enable>(PLAT_gl_backend_proc("glDisable"));
    real_depth_mask = reinterpret_cast<OGL_pfn_depth_mask>(PLAT_gl_backend_proc("glDepthMask"));
    real_active = reinterpret_cast<OGL_pfn_active_texture>(PLAT_gl_backend_proc("glActiveTextureARB"));
    glExt.init_entry_points();
    glExt.init_extensions();
    bench_gl_window0();
    bench_noise_texture(388, 512, 512, 3, true);
    bench_noise_texture(389, 1024, 1024, 5, true);
    bench_noise_texture(390, 1024, 1024, 7, true);
    colr.assign(46, 0.9f, 0.9f, 0.9f);

    for (int i = 0; i < 10; ++i) draw_frame();  // warm up
    g_state_calls = 0;
    long frames = 0;
    const auto start = std::chrono::steady_clock::now();
    double elapsed = 0;
    while (elapsed < seconds) {
        draw_frame();
        ++frames;
        elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    std::printf("renderer: %s\n", ren.gl_renderer);
    std::printf("frame: background quad, 40 panels, 2000 glyphs in 40 lines, progress bar, 1024 x 768\n");
    std::printf("frames: %ld in %.2f s\n", frames, elapsed);
    std::printf("fps: %.1f\n", double(frames) / elapsed);
    std::printf("ms per frame: %.2f\n", 1000.0 * elapsed / double(frames));
    std::printf("glyphs per second: %.0f\n", 2000.0 * double(frames) / elapsed);
    std::printf("GL state calls per frame: %.1f\n", double(g_state_calls) / double(frames));
    PLAT_gl_set_loader(nullptr);
    bench_gl_close(&gl);
    return 0;
}
