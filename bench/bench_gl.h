// bench_gl: what the GL benchmarks share: a hidden 1024 x 768 window with
// its context, the 2-D state the shell sets up for window 0, and noise
// textures made through the texture manager, as the program's own are.
#pragma once

#include <GL/gl.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "OGL_state.h"
#include "bk_globals.h"
#include "oglp.h"
#include "plat_window.h"
#include "tman.h"

struct bench_gl {
    plat_window*     window = nullptr;
    plat_gl_context* context = nullptr;
};

// The window and its context; false (and a line on standard error) when
// there is no video or no GL.
inline bool bench_gl_open(const char* name, bench_gl* gl)
{
    if (PLAT_video_init() != 0) {
        std::fprintf(stderr, "no video: %s\n", PLAT_window_error());
        return false;
    }
    gl->window = PLAT_window_open(name, 1024, 768, plat_window_hidden);
    gl->context = gl->window ? PLAT_gl_context_create(gl->window, 0, nullptr) : nullptr;
    if (!gl->context) std::fprintf(stderr, "no GL context: %s\n", PLAT_window_error());
    return gl->context != nullptr;
}

// Window 0's 2-D state and the blank texture, once the entry points are in.
inline void bench_gl_window0()
{
    mnw.current_window = 0;
    mnw.window_w = 1024;
    mnw.window_h = 768;
    OGL_pix_specs(0);
    OGL_nrml_colors();
    glDepthMask(GL_FALSE);
    tman_register_blank();
}

inline void bench_gl_close(bench_gl* gl)
{
    PLAT_gl_context_destroy(gl->context);
    PLAT_window_close(gl->window);
    PLAT_video_quit();
}

// A w x h noise texture as ref; with holes every seventh texel is clear.
inline void bench_noise_texture(int ref, int w, int h, unsigned seed, bool holes)
{
    std::vector<unsigned char> px(size_t(w) * size_t(h) * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
        px[i] = (unsigned char)(i * seed);
        px[i + 1] = (unsigned char)(i >> 8);
        px[i + 2] = (unsigned char)(seed * 40);
        px[i + 3] = holes && (i / 4) % 7 == 0 ? 0 : 255;
    }
    std::memcpy(scratch_array, px.data(), px.size());
    scratch_dx = w;
    scratch_dy = h;
    tman.load_texture(4, ref, 0x502, 101, "scratch_array:bench texture");
}
