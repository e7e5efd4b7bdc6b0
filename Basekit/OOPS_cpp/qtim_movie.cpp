// qtim_movie: the writing side of movie recording: the movie file with its
// take number, the compressor thread, the movie's finish and the fatal
// alerts of the movie steps.
#include <cstring>
#include <string>

#include "UTL_convert.h"
#include "bk_alert.h"
#include "bk_globals.h"
#include "io_utils.h"
#include "plat_movie.h"
#include "qtim.h"
#include "qtim_internal.h"
#include "zmap.h"

// [SECTION] globals
// One movie at a time. The compressor reads `movie` only between the
// message that hands it a frame and the flush acknowledgement.
struct qtim_movie_state {
    plat_movie* movie = nullptr;  // the open movie; null when none
    std::string path;             // its file
    int         take = 0;         // the last take number used; never reset
};
static qtim_movie_state mv;

const int movie_time_scale = 600;  // media units per second
const int movie_quality = 512;     // normal JPEG quality, 0..1023

int  qtim_last_take() { return mv.take; }
void qtim_set_last_take(int take) { mv.take = take; }
int  qtim_movie_is_open() { return mv.movie != nullptr; }

// [SECTION] alerts
void mov_alert(const std::string& message, const std::string& detail, const char* text, int code)
{
    char number[16];
    int_to_str(code, number, 1, 1);
    MACIBM_ALERT(0, message, detail, text, number, t_exit);
}

// A failed step: the incomplete file goes (a half-written movie is never
// left looking finished), then the fatal alert.
static void movie_failed(const std::string& message, const std::string& detail, const char* text, int code)
{
    PLAT_movie_dispose(mv.movie);
    mv.movie = nullptr;
    mov_alert(message, detail, text, code);
}

// [SECTION] movie open
// The next take whose name no file holds, as the mapped reader sees it.
static std::string next_free_take(std::string* name)
{
    char buf[64];
    for (;;) {
        *name = qtim_take_name(++mv.take, buf);
        zmap_class existing(*name);
        if (!existing.begin) return app_path + *name;
    }
}

// Creates the file of a free take. A name taken meanwhile (or held by
// something the reader does not map: an empty file, a folder, a link) is
// refused by the exclusive create, and the next take is tried.
static bool create_take_file(std::string name)
{
    for (;;) {
        char checked[io_path_buf_size];
        if (!io_copy_path(checked, mv.path)) return false;
        int r = PLAT_movie_spec(mv.path, &mv.movie);
        if (r) {
            movie_failed("Could not FSMakeFSSpec.", mv.path, "(CreateMovieFile failed)", r);
            return false;
        }
        r = PLAT_movie_create_file(mv.movie);
        if (!r) return true;
        if (r != plat_movie_err_exists) {
            movie_failed("Could not CreateMovieFile to file: " + name, mv.path, "(CreateMovieFile failed)", r);
            return false;
        }
        PLAT_movie_dispose(mv.movie);
        mv.movie = nullptr;
        mv.path = next_free_take(&name);
    }
}

int qtim_movie_open(int width, int height)
{
    std::string name;
    const std::string path = next_free_take(&name);
    if (mv.movie) {
        MACIBM_ALERT(0, "Trying to create a movie but one already exists", path, "", "", t_alert);
        return 0;
    }
    mv.path = path;
    if (!create_take_file(name)) return 0;
    int r = PLAT_movie_new_track(mv.movie, width, height, movie_time_scale);
    if (!r) r = PLAT_movie_begin_edits(mv.movie);
    if (r) return movie_failed("Could not BeginMediaEdits.", mv.path, "(BeginMediaEdits failed)", r), 0;
    r = PLAT_movie_compress_begin(mv.movie, movie_quality);
    if (r) return movie_failed("Could not CompressSequenceBegin.", "", "(CompressSequenceBegin failed.)", r), 0;
    r = PLAT_movie_compress_buffers(mv.movie);
    if (r) return movie_failed("Could not GetMaxCompressionSize.", "", "(GetMaxCompressionSize failed.)", r), 0;
    qtim.returned_count = 0;
    PLAT_movie_detach(mv.movie);
    return 1;
}

// [SECTION] compressor thread
static const char* const install_line =
    "Please install the latest FFmpeg libraries from Debian: libavcodec-dev, libavformat-dev, libavutil-dev "
    "and libswscale-dev.";

// One record: its pixels into qt_array, then (with a movie open) one sample.
static void compress_record(const qtim_frame* f)
{
    std::memcpy(qt_array, f->pixels, size_t(qt_width) * size_t(qt_height) * 4);
    if (!mv.movie) return;  // a recording without a movie: the record only goes back
    int r = PLAT_movie_compress_frame(mv.movie, qt_array);
    if (r) return movie_failed("Could not CompressSequenceFrame.", install_line, "(CompressSequenceBegin failed.)", r);
    r = PLAT_movie_add_sample(mv.movie, qtim_sample_duration(f->seconds));
    if (r) movie_failed("Could not AddMediaSample.", "", "AddMediaSample failed.", r);
}

void* QT_Thread(void*)
{
    bool attached = false;
    for (;;) {
        void* m = UTL_message_queue_read(q_to_thread, -1);
        if (!m) continue;
        if (m == qtim_flush_mark) {
            if (attached && mv.movie) PLAT_movie_detach(mv.movie);
            attached = false;
            // Read before the acknowledgement: after it the main thread may
            // write the value again.
            const int ending = control_value == 0;
            // NOTE: every flush is acknowledged, even with no frame since
            // the last one, so a stop never waits for an answer not owed.
            UTL_message_queue_write(q_from_thread, qtim_flush_mark);
            if (ending) return nullptr;
            continue;
        }
        if (!attached && mv.movie) {
            PLAT_movie_attach(mv.movie);
            attached = true;
        }
        qtim_frame* f = static_cast<qtim_frame*>(m);
        compress_record(f);
        UTL_message_queue_write(q_from_thread, f);
    }
}

// [SECTION] movie finish
void qtim_movie_finish()
{
    if (!mv.movie) {
        MACIBM_ALERT(0, "Cannot finish record of a movie that was not started!", "", "", "", t_alert);
        return;
    }
    PLAT_movie_attach(mv.movie);
    // A recording stopped before its first frame has nothing to show: a
    // file without its video track would only look like a movie.
    if (PLAT_movie_samples(mv.movie) == 0) {
        jer << "Movie recording stopped before any frame: " << mv.path << " was not kept.\n";
        PLAT_movie_dispose(mv.movie);
        mv.movie = nullptr;
        return;
    }
    PLAT_movie_compress_end(mv.movie);
    int r = PLAT_movie_end_edits(mv.movie);
    if (r) return movie_failed("Could not EndMediaEdits.", "", "(EndMediaEdits failed.)", r);
    r = PLAT_movie_insert_media(mv.movie);
    if (r) return movie_failed("Could not InsertMediaIntoTrack.", "", "(InsertMediaIntoTrack failed.)", r);
    r = PLAT_movie_add_resource(mv.movie);
    if (r) return movie_failed("Could not AddMovieResource.", "", "(AddMovieResource failed.)", r);
    PLAT_movie_dispose(mv.movie);
    mv.movie = nullptr;
}
