// The platform layer's windows, GL contexts and entry-point loader, and the
// capability check on the machine's real GL.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "OGL_extensions.h"
#include "bk_globals.h"
#include "gl_test_context.h"
#include "plat_gl.h"
#include "plat_window.h"
#include "test_support.h"

namespace {

void APIENTRY marker_function() {}

PLAT_gl_proc marker_loader(const char* name)
{
    return std::string(name) == "glMarker" ? marker_function : nullptr;
}

}  // namespace

TEST(plat_window, ArgumentsAreChecked)
{
    ASSERT_EQ(PLAT_video_init(), 0) << PLAT_window_error();
    EXPECT_EQ(PLAT_window_open("x", 0, 10, plat_window_hidden), nullptr);
    EXPECT_STREQ(PLAT_window_error(), "bad window size");
    EXPECT_EQ(PLAT_gl_context_create(nullptr, 0, nullptr), nullptr);
    plat_window* w = PLAT_window_open("x", 32, 24, plat_window_hidden);
    ASSERT_NE(w, nullptr) << PLAT_window_error();
    EXPECT_EQ(PLAT_gl_make_current(w, nullptr), -1);
    int ww = 0, hh = 0;
    PLAT_window_size(w, &ww, &hh);
    EXPECT_EQ(ww, 32);
    EXPECT_EQ(hh, 24);
    PLAT_gl_swap_current();  // no context: nothing happens
    PLAT_window_close(w);
    PLAT_window_close(nullptr);
    PLAT_gl_context_destroy(nullptr);
    PLAT_video_quit();
}

TEST(plat_window, ContextsAreCurrentAndShareObjects)
{
    ASSERT_EQ(PLAT_video_init(), 0) << PLAT_window_error();
    plat_window* main_window = PLAT_window_open("main", 32, 32, plat_window_hidden);
    plat_gl_context* main_context = PLAT_gl_context_create(main_window, 0, nullptr);
    ASSERT_NE(main_context, nullptr) << PLAT_window_error();
    EXPECT_EQ(PLAT_gl_current_context(), main_context);
    EXPECT_EQ(PLAT_gl_current_window(), main_window);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);

    // A worker's context: a hidden 1 x 1 window sharing the main context's objects.
    plat_window* worker_window = PLAT_window_open("worker", 1, 1, plat_window_hidden);
    plat_gl_context* worker = PLAT_gl_context_create(worker_window, 0, main_context);
    ASSERT_NE(worker, nullptr) << PLAT_window_error();
    EXPECT_EQ(PLAT_gl_current_context(), worker);
    EXPECT_TRUE(glIsTexture(texture));

    ASSERT_EQ(PLAT_gl_make_current(main_window, main_context), 0);
    EXPECT_EQ(PLAT_gl_current_context(), main_context);
    PLAT_gl_context_destroy(worker);
    PLAT_window_close(worker_window);
    EXPECT_EQ(PLAT_gl_current_context(), main_context);
    ASSERT_EQ(PLAT_gl_make_current(nullptr, nullptr), 0);
    EXPECT_EQ(PLAT_gl_current_context(), nullptr);
    PLAT_gl_context_destroy(main_context);
    PLAT_window_close(main_window);
    PLAT_video_quit();
}

// Threads of this process whose name begins with prefix.
static int threads_named(const std::string& prefix)
{
    int n = 0;
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks) return 0;
    while (dirent* e = readdir(tasks)) {
        if (e->d_name[0] == '.') continue;
        std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
        std::string name;
        if (std::getline(comm, name) && name.compare(0, prefix.size(), prefix) == 0) ++n;
    }
    closedir(tasks);
    return n;
}

// The software renderer gets at most four rasteriser threads (no more than
// the processors), unless the user chose a number; a renderer started
// through the real path keeps to it.
TEST(plat_window, SoftwareRendererThreadsAreLimitedUnlessTheUserChose)
{
    const char* given = getenv("LP_NUM_THREADS");
    const std::string saved = given ? given : "";
    const long processors = sysconf(_SC_NPROCESSORS_ONLN);
    const std::string limit = std::to_string(processors < 4 ? processors : 4);
    unsetenv("LP_NUM_THREADS");
    PLAT_limit_software_renderer_threads();
    EXPECT_EQ(std::string(getenv("LP_NUM_THREADS")), limit);
    setenv("LP_NUM_THREADS", "7", 1);
    PLAT_limit_software_renderer_threads();
    EXPECT_EQ(std::string(getenv("LP_NUM_THREADS")), "7");

    // NOTE: the renderer reads the number once per process; when an earlier
    // test has started it, its threads say nothing here.
    unsetenv("LP_NUM_THREADS");
    const bool renderer_started = threads_named("llvmpipe-") > 0;
    {
        GL_TEST_CONTEXT(gl, 16, 16);
        const std::string renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        if (!renderer_started && renderer.find("llvmpipe") != std::string::npos) {
            EXPECT_EQ(threads_named("llvmpipe-"), std::stoi(limit));
        }
    }
    if (given) setenv("LP_NUM_THREADS", saved.c_str(), 1);
    else unsetenv("LP_NUM_THREADS");
}

TEST(plat_gl, LoaderCanBeReplacedAndRestored)
{
    GL_TEST_CONTEXT(gl, 8, 8);
    EXPECT_NE(PLAT_gl_get_proc("glGetString"), nullptr);
    EXPECT_EQ(PLAT_gl_get_proc(""), nullptr);
    EXPECT_EQ(PLAT_gl_get_proc(nullptr), nullptr);
    PLAT_gl_set_loader(marker_loader);
    EXPECT_EQ(PLAT_gl_get_proc("glMarker"), marker_function);
    EXPECT_EQ(PLAT_gl_get_proc("glGetString"), nullptr);
    PLAT_gl_set_loader(nullptr);
    EXPECT_EQ(PLAT_gl_get_proc("glGetString"), PLAT_gl_backend_proc("glGetString"));
}

TEST(OGL_extensions_real, TheMachinesGlIsDetectedAndLogged)
{
    GL_TEST_CONTEXT(gl, 8, 8);
    sky_test::AlertRecorder alerts;
    sky_test::LogCapture log;
    glExt.init_extensions();
    EXPECT_EQ(alerts.count(), 0u) << alerts.text();
    EXPECT_EQ(glExt.multitex_avail, 1);
    EXPECT_GE(glExt.max_tex_size, 2048);
    EXPECT_GE(ren.tex_units, 1);
    EXPECT_NE(log.text().find("OpenGL Render    : " + std::string(ren.gl_renderer) + "\n"), std::string::npos);
    EXPECT_NE(log.text().find("max texture size : "), std::string::npos);
    // Every entry point of a group whose flag stayed on was found.
    EXPECT_TRUE(!glExt.vbo_avail || glExt.glBindBufferARB != nullptr);
    EXPECT_TRUE(!glExt.framebuf_avail || glExt.glBindFramebufferEXT != nullptr);
    // Mesa's software renderer is accepted with a log line and no alert.
    const bool software = std::string(ren.gl_renderer).find("llvmpipe") != std::string::npos;
    EXPECT_TRUE(!software || log.text().find("software renderer") != std::string::npos);
    EXPECT_EQ(log.text().find("WARNING: extension missing proc"), std::string::npos);
}
