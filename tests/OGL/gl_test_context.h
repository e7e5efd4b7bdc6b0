// gl_test_context: a real GL context for pixel tests: a hidden window of the
// platform layer (SDL offscreen on Mesa in the test runs), the 2-D pixel
// space the shell sets up for window 0, the globals a drawing call reads put
// back to their start values, and helpers to read pixels and make textures.
#pragma once

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <ostream>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "OGL_extensions.h"
#include "OGL_state.h"
#include "OGL_texbind.h"
#include "TEX_bind.h"
#include "bk_globals.h"
#include "colr.h"
#include "oglp.h"
#include "plat_window.h"
#include "tman.h"

namespace gl_test {

struct Pixel {
    int r = 0, g = 0, b = 0, a = 0;  // 0..255
    int operator[](int i) const { return i == 0 ? r : i == 1 ? g : i == 2 ? b : a; }
};

inline std::ostream& operator<<(std::ostream& os, const Pixel& p)
{
    return os << "(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")";
}

class Context {
public:
    plat_window* window() const { return window_; }
    Context(int w, int h)
    {
        if (PLAT_video_init() != 0) return;
        window_ = PLAT_window_open("gl test", w, h, plat_window_hidden);
        if (!window_) return;
        context_ = PLAT_gl_context_create(window_, 0, nullptr);
        if (!context_) return;
        glExt = OGL_extensions();
        glExt.init_entry_points();
        OGL_state_reset_for_tests();
        OGL_set_tex_binder(nullptr);
        // A fresh context: the texture manager forgets the last one's
        // textures, and the blank texture is made as at start-up.
        tman_reset_for_tests();
        tman_register_blank();
        GLint units = 1;
        glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
        ren.tex_units = units;
        ren.monochrome = 0;
        ren.global_alpha = 1;
        colr = colr_class();
        oglp = oglp_class();
        for (int a = 0; a <= 360; ++a) {
            lookup_sin[a] = std::sin(a * 3.14159265358979 / 180.0);
            lookup_cos[a] = std::cos(a * 3.14159265358979 / 180.0);
        }
        mnw.current_window = 0;
        mnw.window_w = w;
        mnw.window_h = h;
        mnw.origin_x = mnw.origin_y = 0;
        OGL_pix_specs(0);
        OGL_nrml_colors();
        // The shell's context set-up: depth writes off, as the cache assumes.
        glDepthMask(GL_FALSE);
        clear(0, 0, 0);
    }
    ~Context()
    {
        OGL_scissors_end();
        PLAT_gl_context_destroy(context_);
        PLAT_window_close(window_);
        glExt = OGL_extensions();
        glCore = OGL_core_procs();
        OGL_state_reset_for_tests();
        PLAT_video_quit();
    }
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    bool ok() const { return context_ != nullptr; }
    const char* error() const { return PLAT_window_error(); }

    void clear(float r, float g, float b)
    {
        glClearColor(r, g, b, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    Pixel at(int x, int y) const
    {
        unsigned char p[4] = {0, 0, 0, 0};
        glFinish();
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return {p[0], p[1], p[2], p[3]};
    }

    // Every pixel of a rectangle, rows bottom first.
    std::vector<Pixel> area(int x, int y, int w, int h) const
    {
        std::vector<unsigned char> raw(size_t(w) * size_t(h) * 4);
        glFinish();
        glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
        std::vector<Pixel> out(size_t(w) * size_t(h));
        for (size_t i = 0; i < out.size(); ++i) out[i] = {raw[i * 4], raw[i * 4 + 1], raw[i * 4 + 2], raw[i * 4 + 3]};
        return out;
    }

private:
    plat_window* window_ = nullptr;
    plat_gl_context* context_ = nullptr;
};

// Registers an RGBA image (rows bottom first) as texture ref `ref` through
// the texture manager and the scratch image, at its own size, then filters
// it nearest so texels land on pixels exactly.
inline void make_texture(int ref, int w, int h, const std::vector<unsigned char>& rgba)
{
    std::memcpy(scratch_array, rgba.data(), size_t(w) * size_t(h) * 4);
    scratch_dx = w;
    scratch_dy = h;
    tman.load_texture(4, ref, 0x2402, 101, "scratch_array:test texture");
    glBindTexture(GL_TEXTURE_2D, GLuint(ref));  // the ref the upload left bound
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

// Writes one texel at (0, 0) of `texture` from a thread of its own, on a
// context shared with the current one, as the texture loader's workers do;
// the current context is current again afterwards.
inline void upload_texel_from_worker(GLuint texture, const unsigned char rgba[4])
{
    plat_window* main_window = PLAT_gl_current_window();
    plat_gl_context* main_context = PLAT_gl_current_context();
    plat_window* window = PLAT_window_open("", 1, 1, plat_window_hidden);
    plat_gl_context* worker = PLAT_gl_context_create(window, 0, main_context);
    PLAT_gl_make_current(main_window, main_context);
    ASSERT_NE(worker, nullptr) << PLAT_window_error();
    std::thread([&] {
        PLAT_gl_make_current(window, worker);
        texGL.BindTexture(GL_TEXTURE_2D, texture);
        texGL.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        glFinish();
        PLAT_gl_make_current(window, nullptr);
    }).join();
    PLAT_gl_context_destroy(worker);
    PLAT_window_close(window);
    PLAT_gl_make_current(main_window, main_context);
}

inline bool near(const Pixel& p, int r, int g, int b, int tolerance = 1)
{
    return std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance && std::abs(p[2] - b) <= tolerance;
}

}  // namespace gl_test

#define GL_TEST_CONTEXT(name, w, h) \
    gl_test::Context name(w, h);    \
    ASSERT_TRUE(name.ok()) << "no GL context: " << name.error()
