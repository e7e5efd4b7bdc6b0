// skyrova_build: the release builder as a command-line program.
//
//   skyrova_build SOURCE_FOLDER PREVIOUS_DIRECTORY_FILE TARGET_FOLDER [--log=FILE]
//                 [--version_number=N]
//
// SOURCE_FOLDER holds the top folders "All", "Macintosh", "Windows" and
// "Linux"; PREVIOUS_DIRECTORY_FILE is the unpacked "directory.txt" of the
// previous release (for the first release, a directory file with a header
// and no records); the release is written into TARGET_FOLDER, which must
// exist, as a new folder named after the version string. The log goes to
// "Build log.txt" in TARGET_FOLDER unless --log names another file.
// --version_number writes N instead of this program's version number on
// the new lines: a demo or test release can so stand for an earlier
// version that a later build carries forward.
//
// A window shows the builder's progress strip (SDL offscreen works too);
// pressing q in it stops the build. Every inconsistency is a fatal alert:
// its lines go to standard error and the log, and the program exits with
// status 1. A wrong command line exits with status 2.
#include <SDL.h>
#include <GL/gl.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "bk_hooks.h"
#include "OGL_extensions.h"
#include "OGL_state.h"
#include "UTL_cmdline.h"
#include "UTL_convert.h"
#include "bk_alert.h"
#include "bk_finishup.h"
#include "bk_globals.h"
#include "bk_string.h"
#include "colr.h"
#include "ins_art.h"
#include "tman.h"
#include "ins_build.h"
#include "ins_web.h"
#include "oglp.h"
#include "plat_window.h"

// [SECTION] window
static plat_window* g_window = nullptr;
static plat_gl_context* g_context = nullptr;

static void close_window()
{
    if (g_context) PLAT_gl_context_destroy(g_context);
    if (g_window) PLAT_window_close(g_window);
    if (g_window) PLAT_video_quit();
    g_context = nullptr;
    g_window = nullptr;
    ogl_inited = 0;
}

// The installer's artwork through the texture manager, as start-up
// registers it: texture 388 holds the strip's font.
static void upload_interface_font()
{
    tman_register_blank();
    recall_ins_texes();
}

// Opens the 1024 x 768 window with its 2-D pixel space. Without a display
// the build still runs, only without the strip.
static void open_window()
{
    if (PLAT_video_init() != 0) {
        jer << "No video: the build runs without its progress strip.\n";
        return;
    }
    g_window = PLAT_window_open("Skyrova release builder", 1024, 768, 0);
    if (g_window) g_context = PLAT_gl_context_create(g_window, 0, nullptr);
    if (!g_context) {
        jer << "No GL window (" << PLAT_window_error() << "): the build runs without its progress strip.\n";
        close_window();
        return;
    }
    glExt.init_entry_points();
    GLint units = 1;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    ren.tex_units = units;
    for (int a = 0; a <= 360; ++a) {
        lookup_sin[a] = float(std::sin(a * 3.14159265358979 / 180.0));
        lookup_cos[a] = float(std::cos(a * 3.14159265358979 / 180.0));
    }
    mnw.main_window = g_window;
    mnw.main_context = g_context;
    mnw.current_window = 0;
    PLAT_window_size(g_window, &mnw.window_w, &mnw.window_h);
    OGL_pix_specs(0);
    OGL_nrml_colors();
    glDepthMask(GL_FALSE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    upload_interface_font();
    ogl_inited = 1;
}

// One pending event: the character of a key typed without Shift, else 0.
static int next_key()
{
    SDL_Event event;
    if (!SDL_PollEvent(&event) || event.type != SDL_KEYDOWN) return 0;
    const SDL_Keycode key = event.key.keysym.sym;
    if (key < 32 || key > 126 || (event.key.keysym.mod & KMOD_SHIFT)) return 0;
    return int(key);
}

// [SECTION] command line
static void usage()
{
    std::fprintf(stderr,
                 "usage: skyrova_build SOURCE_FOLDER PREVIOUS_DIRECTORY_FILE TARGET_FOLDER [--log=FILE]\n"
                 "                     [--version_number=N]\n"
                 "Builds the release \"%s\" from SOURCE_FOLDER into TARGET_FOLDER/%s/, carrying\n"
                 "the history of the previous release's unpacked directory file.\n",
                 version_string, version_string);
}

// The absolute form of an existing path; a folder gets a final '/'.
static bool absolute(const char* given, bool folder, std::string& out)
{
    char buf[PATH_MAX];
    if (!realpath(given, buf)) {
        std::fprintf(stderr, "skyrova_build: %s: not found.\n", given);
        return false;
    }
    out = buf;
    if (folder && out.back() != '/') out += '/';
    return true;
}

// Positional arguments: source, previous directory file, target base.
static bool take_arguments(int argc, char** argv, std::string& log_path)
{
    const char* given[3] = {nullptr, nullptr, nullptr};
    int count = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.compare(0, 6, "--log=") == 0) {
            log_path = arg.substr(6);
        } else if (arg.compare(0, 17, "--version_number=") == 0) {
            bld.own_version = str_to_int(arg.substr(17));
            if (bld.own_version <= 0) return false;
        } else if (arg[0] == '-' || count == 3) {
            return false;
        } else {
            given[count++] = argv[i];
        }
    }
    if (count != 3) return false;
    return absolute(given[0], true, bld.src_fold) && absolute(given[1], false, bld.old_dir_path) &&
           absolute(given[2], true, bld.dst_fold_base);
}

static int ignore_page(const std::string& url)
{
    jer << "The builder opens no web page (" << url << ").\n";
    return 0;
}

// [SECTION] main
int main(int argc, char** argv)
{
    MACIBM_install_hooks();
    // The builder runs no event loop for a GL alert window to live in: its
    // alerts stay platform alerts, even while its progress strip is up.
    MACIBM_set_alert_gl_form(nullptr);
    std::string log_path;
    if (!take_arguments(argc, argv, log_path)) {
        usage();
        return 2;
    }
    if (log_path.empty()) log_path = bld.dst_fold_base + "Build log.txt";
    jer.open(log_path, std::ios::out | std::ios::trunc);
    jer.setf(std::ios::fixed, std::ios::floatfield);
    cmdline.init_unix(argc, argv);
    // Every path is absolute now; the memory report lands beside the log.
    if (chdir(bld.dst_fold_base.c_str()) != 0) jer << "Could not enter " << bld.dst_fold_base << ".\n";
    stls[603] = "OK";
    bld.release_type = is_dvd;
    bld.install_type = install_type;
    MACIBM_set_page_opener(ignore_page);
    MACIBM_finishup_steps steps;
    steps.restore_display = close_window;
    MACIBM_set_finishup_steps(steps);
    // A fatal alert finishes up as in the installer (MACIBM_install_hooks):
    // the window closes first.

    open_window();
    BLD_set_key_source(next_key);
    build_install();
    std::printf("Built %s%s/ (%d files).\n", bld.dst_fold_base.c_str(), bld.sim_name.c_str(), bld.num_files_com);
    MACIBM_finishup(0);
    return 0;
}
