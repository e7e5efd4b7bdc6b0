// qtim_bench: what movie recording costs on the machine's GL (Mesa llvmpipe
// when run headless): a 1024 x 768 window recorded into a 640-wide movie
// read back through the pixel-pack buffer and directly. It reports the
// frames per second the recorder sustains with every frame due (frames that
// became samples) beside the frames the program drew meanwhile, and, at the
// usual 20 frames a second, the main thread's cost per recorded frame: the
// time spent in the recorder's hook beyond the swap a frame pays anyway.
// Usage: qtim_bench [seconds per run] [--keep FOLDER]
//   (run with SDL_VIDEODRIVER=offscreen). --keep writes the four takes into
//   FOLDER (made when missing) and leaves them there, for checking them
//   with other tools; without it they go to a temporary folder and are
//   removed.
#include <GL/gl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bk_hooks.h"
#include "OGL_extensions.h"
#include "bench_gl.h"
#include "OGL_state.h"
#include "bk_globals.h"
#include "bk_thread.h"
#include "colr.h"
#include "oglp.h"
#include "plat_window.h"
#include "qtim.h"
#include "tman.h"
#include "ztim.h"

using bench_clock = std::chrono::steady_clock;

static double since(bench_clock::time_point t) { return std::chrono::duration<double>(bench_clock::now() - t).count(); }

// [SECTION] scene
// A textured background and a moving bar, so frames differ. NOTE: the
// software renderer draws lazily; the scene is finished here so that its cost
// is not charged to whichever call of the recorder waits for it.
static void draw_scene(long frame)
{
    OGL_2dquad(390, 0, 1, 0, 0, 0, 0, 0, 768, 0, 0.75f, 1024, 768, 1, 0.75f, 1024, 0, 1, 0, 1, al_none);
    OGL_fillrect(13, 1, float(frame % 900), 300, 120, 120);
    glFinish();
}

// [SECTION] runs
struct run_result {
    long   frames = 0;        // frames drawn
    long   recorded = 0;      // frames that became samples
    double seconds = 0;       // wall time of the run
    double hook_s = 0;        // time in the recorder's hook, or in the plain swap
    long   due = 0;           // frames the pacing rule made due
    double due_hook_s = 0;    // hook time of those frames
};

static run_result run_plain(double seconds)
{
    run_result r;
    const auto start = bench_clock::now();
    while ((r.seconds = since(start)) < seconds) {
        draw_scene(r.frames++);
        const auto t = bench_clock::now();
        OGL_sbuff();
        r.hook_s += since(t);
    }
    return r;
}

// Records for `seconds` at `fps`. The pacing rule is followed beside the
// recorder, so the hook's time can be told apart for the frames it captured
// (exact while records are always free, as at the usual rates).
static run_result run_recording(double seconds, float fps)
{
    run_result r;
    qtim.frames_per_second = fps;
    qtim.movie_width = 640;
    ztim.ztim_update();
    qtim.mov_toggle(qtim_recording);
    float prev = ztim.elapsed;
    // NOTE: the first copy into the freshly loaded texture 405 costs the
    // software renderer a long stall; the first half second is not counted.
    for (const auto settle = bench_clock::now(); since(settle) < 0.5;) {
        ztim.ztim_update();
        draw_scene(0);
        float step = 0;
        if (ztim.elapsed != prev && qtim_frame_due(ztim.elapsed, prev, fps, &step)) prev += step;
        if (!qtim.mov_per_frame()) OGL_sbuff();
    }
    const int returned_before = qtim.returned_count;
    const auto start = bench_clock::now();
    while ((r.seconds = since(start)) < seconds) {
        ztim.ztim_update();
        draw_scene(r.frames++);
        float step = 0;
        const bool due = ztim.elapsed != prev && qtim_frame_due(ztim.elapsed, prev, fps, &step);
        const auto t = bench_clock::now();
        if (!qtim.mov_per_frame()) OGL_sbuff();
        const double spent = since(t);
        r.hook_s += spent;
        if (due) {
            prev += step;
            ++r.due;
            r.due_hook_s += spent;
        }
    }
    qtim.stop_thread();  // every record sent comes back before this returns
    r.recorded = qtim.returned_count - returned_before;
    return r;
}

static void report(const char* label, const run_result& sustained, const run_result& paced, const run_result& plain)
{
    const double swap_ms = 1000.0 * plain.hook_s / double(plain.frames);
    const double due_ms = 1000.0 * paced.due_hook_s / double(paced.due > 0 ? paced.due : 1);
    const double other_ms = 1000.0 * (paced.hook_s - paced.due_hook_s) / double(paced.frames - paced.due);
    std::printf("%s:\n", label);
    std::printf("  every frame due: %ld frames drawn in %.2f s (%.1f fps), %ld recorded (%.1f fps sustained)\n",
                sustained.frames, sustained.seconds, double(sustained.frames) / sustained.seconds,
                sustained.recorded, double(sustained.recorded) / sustained.seconds);
    std::printf("  at 20 fps: %ld frames drawn, %ld recorded; hook %.2f ms on a recorded frame, %.2f ms on "
                "another (plain swap %.2f ms)\n",
                paced.frames, paced.recorded, due_ms, other_ms, swap_ms);
    std::printf("  main-thread cost per recorded frame (hook less the plain swap): %.2f ms\n", due_ms - swap_ms);
}

// [SECTION] main
int main(int argc, char** argv)
{
    MACIBM_install_hooks();
    double seconds = 4.0;
    std::string keep;  // the folder the takes stay in; empty: none
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--keep") == 0 && i + 1 < argc) keep = argv[++i];
        else seconds = std::atof(argv[i]);
    }
    if (!qtim.enabled) {
        std::fprintf(stderr, "built without the movie libraries\n");
        return 1;
    }
    bench_gl gl;
    if (!bench_gl_open("qtim_bench", &gl)) return 1;
    const uintptr_t p = reinterpret_cast<uintptr_t>(scratch_array_storage);
    scratch_array = scratch_array_storage + ((16 - p % 16) % 16);
    char folder[] = "/tmp/qtim_bench.XXXXXX";
    if (keep.empty() && !mkdtemp(folder)) return 1;
    if (!keep.empty() && mkdir(keep.c_str(), 0755) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "cannot make %s: %s\n", keep.c_str(), std::strerror(errno));
        return 1;
    }
    app_path = (keep.empty() ? std::string(folder) : keep) + "/";
    THREAD_init();
    glExt.init_entry_points();
    glExt.init_extensions();
    const int pbo_avail = glExt.pbo_avail;
    bench_gl_window0();
    bench_noise_texture(388, 512, 512, 3, false);
    bench_noise_texture(390, 1024, 1024, 7, false);

    std::printf("renderer: %s\n", ren.gl_renderer);
    std::printf("window 1024 x 768, movie 640 x 480, MJPEG; %.0f s per run\n", seconds);
    run_plain(0.5);  // warm up
    const run_result plain = run_plain(seconds);
    std::printf("no recording: %.1f fps, swap %.2f ms\n", double(plain.frames) / plain.seconds,
                1000.0 * plain.hook_s / double(plain.frames));
    for (int pbo = pbo_avail; pbo >= 0; --pbo) {
        glExt.pbo_avail = pbo;
        const run_result sustained = run_recording(seconds, 1000);
        const run_result paced = run_recording(seconds, 20);
        report(pbo ? "pixel-pack buffer read-back" : "direct read-back", sustained, paced, plain);
    }

    if (keep.empty()) {
        for (int take = 1; take <= qtim_last_take(); ++take) {
            char name[64];
            unlink((app_path + qtim_take_name(take, name)).c_str());
        }
        rmdir(folder);
    } else {
        std::printf("takes kept in %s\n", app_path.c_str());
    }
    THREAD_shutdown();
    bench_gl_close(&gl);
    return 0;
}
