// Texture manager costs on an offscreen GL context: loading and uploading a
// 1024 x 1024 RGBA PNG file through the manager (full size, and reduced to
// level 4), against the plain way (libpng's simplified reader into one
// buffer and one glTexImage2D into a new texture object); and bind_ref per call, repeated (the cache
// answers) and alternating between two refs, against bare glBindTexture.
// Usage: tman_bench FILE.png ROUNDS
#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <png.h>

#include "bk_hooks.h"
#include "OGL_extensions.h"
#include "bk_globals.h"
#include "plat_window.h"
#include "tman.h"

static double now_s()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The best round in seconds: the machine may be shared, and the best round
// is the one least disturbed.
// Seconds per round of a manager load of the file into ref 300.
static double manager_load(const char* path, int level, int rounds)
{
    mnw.tex_res_level = level;
    double best = 1e9;
    for (int i = 0; i < rounds; ++i) {
        tman.unload_texture(300);
        const double t0 = now_s();
        if (tman.load_texture(0, 300, 0x405, 101, path) != 300) std::exit(1);
        glFinish();
        best = std::min(best, now_s() - t0);
    }
    return best;
}

static double plain_load(const std::vector<unsigned char>& file, int rounds)
{
    std::vector<unsigned char> buffer(size_t(16) << 20);
    double best = 1e9;
    for (int i = 0; i < rounds; ++i) {
        // A new texture object each round, as a load into an unloaded ref.
        const double t0 = now_s();
        GLuint tex = 0;
        glGenTextures(1, &tex);
        glBindTexture(GL_TEXTURE_2D, tex);
        png_image image = {};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) std::exit(1);
        image.format = PNG_FORMAT_RGBA;
        if (!png_image_finish_read(&image, nullptr, buffer.data(), 0, nullptr)) std::exit(1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, int(image.width), int(image.height), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     buffer.data());
        glFinish();
        best = std::min(best, now_s() - t0);
        glDeleteTextures(1, &tex);
    }
    return best;
}

// Nanoseconds per bind: refs a and b in turn (a == b: repeated).
static double manager_bind(int a, int b, int calls)
{
    const double t0 = now_s();
    for (int i = 0; i < calls; ++i) tman.bind_ref(i & 1 ? b : a, 0, 0);
    glFinish();
    return (now_s() - t0) / calls * 1e9;
}

static double plain_bind(int a, int b, int calls)
{
    const double t0 = now_s();
    for (int i = 0; i < calls; ++i) glBindTexture(GL_TEXTURE_2D, GLuint(i & 1 ? b : a));
    glFinish();
    return (now_s() - t0) / calls * 1e9;
}

int main(int argc, char** argv)
{
    MACIBM_install_hooks();
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s FILE.png ROUNDS\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const int rounds = std::atoi(argv[2]);
    if (PLAT_video_init() != 0) return 1;
    plat_window* window = PLAT_window_open("tman_bench", 64, 64, plat_window_hidden);
    plat_gl_context* context = window ? PLAT_gl_context_create(window, 0, nullptr) : nullptr;
    if (!context) {
        std::fprintf(stderr, "no GL context: %s\n", PLAT_window_error());
        return 1;
    }
    glExt.init_entry_points();
    jer.setstate(std::ios::badbit);  // the capability lines are not wanted here
    glExt.init_extensions();
    tman_register_blank();
    std::printf("renderer: %s\n", ren.gl_renderer ? ren.gl_renderer : "?");
    const double full = manager_load(argv[1], 5, rounds);
    const double reduced = manager_load(argv[1], 4, rounds);
    const double plain = plain_load(file, rounds);
    std::printf("load + upload, 1024 x 1024 RGBA PNG, best of %d rounds:\n", rounds);
    std::printf("  tman level 5: %.2f ms\n", full * 1e3);
    std::printf("  tman level 4 (512 x 512): %.2f ms\n", reduced * 1e3);
    std::printf("  libpng simplified read + glTexImage2D: %.2f ms\n", plain * 1e3);
    std::printf("  ratio at level 5: %.2f\n", full / plain);
    mnw.tex_res_level = 5;
    tman.load_texture(0, 301, 0x405, 101, argv[1]);
    const int calls = 2000000;
    std::printf("bind_ref, %d calls:\n", calls);
    std::printf("  same ref repeated: %.1f ns per call (bare glBindTexture %.1f ns)\n", manager_bind(300, 300, calls),
                plain_bind(300, 300, calls));
    std::printf("  two refs in turn: %.1f ns per call (bare glBindTexture %.1f ns)\n", manager_bind(300, 301, calls),
                plain_bind(300, 301, calls));
    PLAT_gl_context_destroy(context);
    PLAT_window_close(window);
    PLAT_video_quit();
    return 0;
}
