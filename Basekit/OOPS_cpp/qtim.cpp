// qtim: the recording side of movie recording: state machine, pacing,
// capture and read-back, the pool of frame records, the thread protocol and
// the settings window.
#include "qtim.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <list>

#include "OGL_extensions.h"
#include "OGL_state.h"
#include "OGL_texbind.h"
#include "bk_alert.h"
#include "bk_globals.h"
#include "bk_thread.h"
#include "butn_frame.h"
#include "butn_text.h"
#include "oglp.h"
#include "plat_movie.h"
#include "qtim_internal.h"
#include "tman.h"
#include "ztim.h"

// [SECTION] types and globals
const int movie_tex_ref = 405;     // the copy of the window
const int movie_tex_side = 2048;   // its side, texels; also the largest window side recorded
const int pool_minimum = 3;        // records that let capture, transfer and compression overlap

// The recorder's run state beside the global object.
struct qtim_run_state {
    std::list<qtim_frame*> usable_buffers;  // free records: the front is filled next
    pthread_t qt_thread{}, qt_thread_id{}, qt_thread_join{};
    int   qt_thread_made = 0;  // the thread and the queues exist
    float start_time = 0;      // clock s at the start
    float prev_time = 0;       // clock s up to which frames are accounted
    int   pbo_in_use = 0;      // this recording reads back through a pixel-pack buffer
    GLuint pbo_id = 0;         // that buffer; 0 none
    int   pbo_has_data = 0;    // it holds a frame not yet handed on
    float pbo_seconds = 0;     // the time that frame stands for, s
};
static qtim_run_state run;

qtim_class qtim;
UTL_message_queue* q_to_thread = nullptr;
UTL_message_queue* q_from_thread = nullptr;
int control_value = 1;
unsigned char* qt_array = nullptr;
int qt_width = 0, qt_height = 0;
static char flush_mark_storage;
void* const qtim_flush_mark = &flush_mark_storage;

// [SECTION] pure rules
int qtim_movie_height(int window_w, int window_h, int movie_w)
{
    if (window_w < 1) return 0;
    return int((long long)window_h * movie_w / window_w);
}

bool qtim_frame_due(float now, float prev, float fps, float* step)
{
    if (!(fps > 0)) return false;
    const float period = 1.0f / fps;
    const float gap = now - prev;
    if (gap < period) return false;
    *step = gap < 2 * period ? period : gap;
    return true;
}

int qtim_sample_duration(float seconds)
{
    const double units = double(seconds) * 600.0;
    if (!(units >= 1)) return 1;  // also for a negative or not-a-number time
    return units > 60 ? 60 : int(units);
}

const char* qtim_take_name(int take, char (&buf)[64])
{
    std::snprintf(buf, sizeof buf, "Skyrova movie take-%d.mov", take);
    return buf;
}

// [SECTION] object
qtim_class::qtim_class() { enabled = PLAT_movie_available(); }

qtim_class::~qtim_class()
{
    // NOTE: a program ending on a fatal alert may leave the compressor
    // running with records in hand; only a pool nobody else uses is freed.
    if (run.qt_thread_made) return;
    for (qtim_frame* f : run.usable_buffers) {
        delete[] f->pixels;
        delete f;
    }
    run.usable_buffers.clear();
}

// [SECTION] queues
static size_t frame_bytes() { return size_t(qt_width) * size_t(qt_height) * 4; }

static void take_back(qtim_frame* f)
{
    run.usable_buffers.push_back(f);
    ++qtim.returned_count;
}

// Every record the compressor has returned so far, without waiting.
static void collect_returned()
{
    while (void* m = UTL_message_queue_read(q_from_thread, 0))
        if (m != qtim_flush_mark) take_back(static_cast<qtim_frame*>(m));
}

// Waits for one message from the compressor. A fatal alert that ended the
// compressor is shown meanwhile (it ends the program), so a stop never
// waits for a thread that is gone.
static void* wait_from_thread()
{
    for (;;) {
        if (void* m = UTL_message_queue_read(q_from_thread, 50)) return m;
        if (THREAD_is_inited()) THREAD_check_exception(0);
    }
}

static void start_compressor()
{
    UTL_message_queue_create(&q_to_thread);
    UTL_message_queue_create(&q_from_thread);
    THREAD_create(QT_Thread, nullptr, &run.qt_thread, &run.qt_thread_id, &run.qt_thread_join, 1);
    run.qt_thread_made = 1;
}

// [SECTION] capture
static void stated_for_copy()
{
    OGL_setstate(fog_fals, 1, lit_fals, al_none, deR_fals, deW_fals);
    OGL_bind_tex(movie_tex_ref, 0, 0);
}

static int clamp_side(int v) { return v < 0 ? 0 : v > movie_tex_side ? movie_tex_side : v; }

// The lower-left part of the window, up to 2048 x 2048, into texture 405.
static void copy_window(int w, int h)
{
    stated_for_copy();
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, w, h);
}

// The copy scaled to the movie size, upside down, so that a read-back gets
// the top row first; shifted so that movie pixel (tx, ty) lands on the
// window's bottom-left pixel. The 2-D layout's origin and scale are set
// aside for the quad.
static void draw_scaled_copy(int w, int h, int tx, int ty)
{
    stated_for_copy();
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, mnw.window_w, mnw.window_h);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, mnw.window_w, 0, mnw.window_h, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    const float s = float(w) / movie_tex_side, t = float(h) / movie_tex_side;
    const float x0 = float(-tx), y0 = float(-ty), x1 = x0 + float(qt_width), y1 = y0 + float(qt_height);
    glColor4f(1, 1, 1, 1);
    glBegin(GL_QUADS);
    glTexCoord2f(0, t), glVertex2f(x0, y0);
    glTexCoord2f(0, 0), glVertex2f(x0, y1);
    glTexCoord2f(s, 0), glVertex2f(x1, y1);
    glTexCoord2f(s, t), glVertex2f(x1, y0);
    glEnd();
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    if (scissor) glEnable(GL_SCISSOR_TEST);
}

// Reads a tw x th piece of the window as A,R,G,B bytes into its place
// (tx, ty) of the movie frame: into dst, or into the pixel-pack buffer
// (dst null), where the read finishes while the next frame is drawn.
static void read_tile(unsigned char* dst, int tx, int ty, int tw, int th)
{
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, qt_width);
    glPixelStorei(GL_PACK_SKIP_PIXELS, tx);
    glPixelStorei(GL_PACK_SKIP_ROWS, ty);
    if (!dst) glExt.glBindBufferARB(GL_PIXEL_PACK_BUFFER_ARB, run.pbo_id);
    glReadPixels(0, 0, tw, th, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8, dst);
    if (!dst) glExt.glBindBufferARB(GL_PIXEL_PACK_BUFFER_ARB, 0);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
}

// The window's copy (w x h of texture 405) scaled to the movie and read
// back. A movie larger than the window is drawn and read one window-sized
// piece at a time: nothing is ever read from outside the window.
static void read_scaled_copy(int w, int h, unsigned char* dst)
{
    const int step_x = mnw.window_w, step_y = mnw.window_h;
    if (step_x < 1 || step_y < 1) return;
    for (int ty = 0; ty < qt_height; ty += step_y)
        for (int tx = 0; tx < qt_width; tx += step_x) {
            draw_scaled_copy(w, h, tx, ty);
            read_tile(dst, tx, ty, std::min(step_x, qt_width - tx), std::min(step_y, qt_height - ty));
        }
}

// The frame waiting in the pixel-pack buffer, into a record.
static void take_from_buffer(qtim_frame* f)
{
    glExt.glBindBufferARB(GL_PIXEL_PACK_BUFFER_ARB, run.pbo_id);
    glExt.glGetBufferSubDataARB(GL_PIXEL_PACK_BUFFER_ARB, 0, GLsizeiptrARB(frame_bytes()), f->pixels);
    glExt.glBindBufferARB(GL_PIXEL_PACK_BUFFER_ARB, 0);
    f->seconds = run.pbo_seconds;
    run.pbo_has_data = 0;
}

static void send_front_record()
{
    qtim_frame* f = run.usable_buffers.front();
    run.usable_buffers.pop_front();
    UTL_message_queue_write(q_to_thread, f);
}

int qtim_class::mov_add_frame()
{
    const float now = ztim.elapsed;
    if (now == run.start_time) return 0;
    collect_returned();
    float step = 0;
    if (run.usable_buffers.empty() || !qtim_frame_due(now, run.prev_time, frames_per_second, &step)) {
        draw_record_lgt();
        OGL_sbuff();
        return 1;
    }
    run.prev_time += step;
    qtim_frame* f = run.usable_buffers.front();
    // With the buffer, the record sent now carries the previous frame, with
    // the time that frame stood for.
    const bool buffered = run.pbo_in_use && run.pbo_has_data;
    if (buffered) take_from_buffer(f);
    const int w = clamp_side(mnw.window_w), h = clamp_side(mnw.window_h);
    copy_window(w, h);
    draw_record_lgt();
    OGL_sbuff();
    if (run.pbo_in_use) {
        read_scaled_copy(w, h, nullptr);
        run.pbo_has_data = 1;
        run.pbo_seconds = step;
        if (buffered) send_front_record();
        return 1;
    }
    read_scaled_copy(w, h, f->pixels);
    f->seconds = step;
    send_front_record();
    return 1;
}

void qtim_class::draw_record_lgt()
{
    OGL_string(57, 10, 10, "Quicktime Movie Recording...", 9999, charset_UI_diff_space, 0);
}

// [SECTION] start and stop
static void refuse_large_window()
{
    MACIBM_ALERT(0, "Oops!", "You can NOT record movies in Skyrova at any Skyrova resolution higher that 2048 x 2048!",
                 "This limit is to keep the VRAM requirements of Skyrova down.", "", t_alert);
    qtim.state = qtim_idle;
}

// At least three records, each with fresh storage of this recording's size.
static void fill_pool()
{
    while (run.usable_buffers.size() < size_t(pool_minimum)) run.usable_buffers.push_back(new qtim_frame);
    for (qtim_frame* f : run.usable_buffers) {
        delete[] f->pixels;
        f->pixels = new unsigned char[frame_bytes()];
    }
}

static void make_pack_buffer()
{
    run.pbo_in_use = glExt.pbo_avail && mnw.alias_level == 0 && glExt.glGenBuffersARB && glExt.glBindBufferARB &&
                     glExt.glBufferDataARB && glExt.glGetBufferSubDataARB && glExt.glDeleteBuffersARB;
    run.pbo_has_data = 0;
    if (!run.pbo_in_use) return;
    glExt.glGenBuffersARB(1, &run.pbo_id);
    glExt.glBindBufferARB(GL_PIXEL_PACK_BUFFER_ARB, run.pbo_id);
    glExt.glBufferDataARB(GL_PIXEL_PACK_BUFFER_ARB, GLsizeiptrARB(frame_bytes()), nullptr, GL_STREAM_READ_ARB);
    glExt.glBindBufferARB(GL_PIXEL_PACK_BUFFER_ARB, 0);
}

static void free_pack_buffer()
{
    if (run.pbo_id) glExt.glDeleteBuffersARB(1, &run.pbo_id);
    run.pbo_id = 0;
    run.pbo_in_use = run.pbo_has_data = 0;
}

static void mov_startrecord()
{
    if (!run.qt_thread_made) start_compressor();
    if (mnw.window_w > movie_tex_side || mnw.window_h > movie_tex_side) return refuse_large_window();
    qtim.movie_height = qtim_movie_height(mnw.window_w, mnw.window_h, qtim.movie_width);
    if (qtim.movie_width < 1 || qtim.movie_height < 1) {
        qtim.state = qtim_idle;
        return;
    }
    // The size is fixed for the whole recording: the settings window may
    // change the width while frames are in flight.
    qt_width = qtim.movie_width;
    qt_height = qtim.movie_height;
    qt_array = new unsigned char[frame_bytes()];
    qtim.returned_count = 0;
    if (qtim.state == qtim_recording && !qtim_movie_open(qt_width, qt_height)) {
        delete[] qt_array;
        qt_array = nullptr;
        qtim.state = qtim_idle;
        return;
    }
    run.start_time = run.prev_time = ztim.elapsed;
    fill_pool();
    make_pack_buffer();
}

// A frame still in the pixel-pack buffer goes out before the flush, so a
// stop loses none.
static void send_buffered_frame()
{
    if (!run.pbo_in_use || !run.pbo_has_data) return;
    collect_returned();
    while (run.usable_buffers.empty()) {
        void* m = wait_from_thread();
        if (m != qtim_flush_mark) take_back(static_cast<qtim_frame*>(m));
    }
    take_from_buffer(run.usable_buffers.front());
    send_front_record();
}

static void flush_compressor()
{
    control_value = 1;
    UTL_message_queue_write(q_to_thread, qtim_flush_mark);
    for (;;) {
        void* m = wait_from_thread();
        if (m == qtim_flush_mark) return;
        take_back(static_cast<qtim_frame*>(m));
    }
}

static void mov_stoprecord()
{
    send_buffered_frame();
    flush_compressor();
    // A stop requested through state 2 finishes its movie too.
    if (qtim.state == qtim_recording || qtim_movie_is_open()) qtim_movie_finish();
    delete[] qt_array;
    qt_array = nullptr;
    free_pack_buffer();
    qtim.state = qtim_idle;
}

void qtim_class::mov_toggle(int new_state)
{
    if (!enabled) return;
    OGL_setstate(fog_fals, 1, lit_fals, al_none, deR_fals, deW_fals);
    if (state == qtim_idle) {
        if (new_state == qtim_idle) return;
        state = new_state;
        scratch_dx = scratch_dy = movie_tex_side;
        tman.load_texture(4, movie_tex_ref, 0x401, 100, "scratch_array-t_QT_movie");
        mov_startrecord();
        if (state == qtim_idle) tman.unload_texture(movie_tex_ref);
        return;
    }
    if (returned_count < pool_minimum) return;
    mov_stoprecord();
    tman.unload_texture(movie_tex_ref);
}

int qtim_class::mov_per_frame()
{
    switch (state) {
    case qtim_recording: return mov_add_frame();
    case qtim_stop_requested: {
        // A requested stop keeps capturing until enough records have come
        // back to stop; the frames captured meanwhile belong to the movie.
        const int swapped = mov_add_frame();
        mov_toggle(qtim_idle);
        return swapped;
    }
    default: return 0;
    }
}

void qtim_class::stop_thread()
{
    if (state != qtim_idle) {
        mov_stoprecord();
        tman.unload_texture(movie_tex_ref);
    }
    if (!run.qt_thread_made) return;
    control_value = 0;
    UTL_message_queue_write(q_to_thread, qtim_flush_mark);
    UTL_thread_join(&run.qt_thread, &run.qt_thread_join);
    UTL_message_queue_destroy(q_to_thread);
    UTL_message_queue_destroy(q_from_thread);
    q_to_thread = q_from_thread = nullptr;
    run.qt_thread_made = 0;
}

// [SECTION] settings window
void qtim_class::qtim_wind()
{
    BTN_fillwin(1, 21);
    BTN_subwin(0, 15, -1, -1, -1, 296, "", &wx1, &wy1);
    if (state != qtim_idle) mov_toggle(qtim_idle);
    BTN_flt_range(150, 415, &frames_per_second, 2, 0, 10, 99, stls[528]);
    BTN_int_range(130, 365, &movie_width, 4, 32, 2048, stls[529]);
    if (enabled) {
        OGL_string(47, 20, 285, stls[724], 600, charset_UI_diff_space, 0);
    } else {
        OGL_string(47, 20, 285, stls[725], 600, charset_UI_diff_space, 0);
        OGL_string(47, 20, 255, stls[726], 600, charset_UI_diff_space, 0);
        OGL_string(47, 20, 245, stls[727], 600, charset_UI_diff_space, 0);
    }
    static const float rows[5] = {225, 195, 165, 125, 85};
    for (int i = 0; i < 5; ++i) OGL_string(47, 20, rows[i], stls[728 + i], 600, charset_UI_diff_space, 0);
}
