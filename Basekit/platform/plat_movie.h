// plat_movie: writing a movie file: one MJPEG video track in a QuickTime
// ".mov" container, media time scale 600, each frame one JPEG sample with
// its own duration. The steps follow the order a recorder takes them (the
// output's format, the file, the track and media, the edit session, the
// compressor, the samples, the end of the edits, the movie index, the
// close), each returning 0 or the library's error code, so a caller can
// tell the user which step failed.
// Owns: the plat_movie objects it hands out. Depends on: FFmpeg's
// libavformat, libavcodec, libavutil and libswscale (Debian), when the build
// has them (SKY_HAVE_MOVIE); without them PLAT_movie_available answers 0 and
// every step fails.
// Does not: choose file names, draw, read GL, or report to the user.
// Threads: a movie belongs to one thread at a time: the thread that made it
// owns it until it detaches it, and another thread attaches it before use.
// A step called by a thread that does not own the movie does nothing and
// answers plat_movie_err_not_owner. Hand-overs must be ordered by the caller
// (a message queue does it).
#pragma once

#include <cerrno>
#include <string>

struct plat_movie;

// Error code of a file that already exists (the exclusive create refused).
const int plat_movie_err_exists = -EEXIST;
// Error code of a step called by a thread that does not own the movie.
const int plat_movie_err_not_owner = -EPERM;

// 1 when movies can be written: the libraries are built in and offer the
// JPEG encoder and the QuickTime muxer.
int PLAT_movie_available();

// [SECTION] opening (the creating thread owns the movie)
// The movie object for a file at path; *out is null on failure.
int PLAT_movie_spec(const std::string& path, plat_movie** out);
// Creates the file, exclusively: an existing entry of the name, even a
// dangling link, is plat_movie_err_exists and is left alone.
int PLAT_movie_create_file(plat_movie* m);
// The video track and its media: width x height pixels, time scale.
int PLAT_movie_new_track(plat_movie* m, int width, int height, int time_scale);
// Starts the media data (writes the file's head).
int PLAT_movie_begin_edits(plat_movie* m);
// Opens the JPEG compressor; quality 0..1023 (512 normal).
int PLAT_movie_compress_begin(plat_movie* m, int quality);
// Makes the buffers one frame compresses through.
int PLAT_movie_compress_buffers(plat_movie* m);

// [SECTION] frames
// Compresses one frame: width x height pixels of 4 bytes in the order A, R,
// G, B, rows top first.
int PLAT_movie_compress_frame(plat_movie* m, const unsigned char* argb);
// Appends the frame last compressed as one sample of `duration` time units.
int PLAT_movie_add_sample(plat_movie* m, int duration);

// [SECTION] finishing
// Releases the compressor.
void PLAT_movie_compress_end(plat_movie* m);
// Ends the media data: everything written so far reaches the file.
int PLAT_movie_end_edits(plat_movie* m);
// Puts the whole media into the track from time 0.
int PLAT_movie_insert_media(plat_movie* m);
// Writes the movie's index and closes the file; the movie is complete only
// when this answered 0.
int PLAT_movie_add_resource(plat_movie* m);
// Frees the movie. A file that was not completed is removed: a half-written
// movie is never left looking like a finished one.
void PLAT_movie_dispose(plat_movie* m);

// [SECTION] ownership
void PLAT_movie_attach(plat_movie* m);
void PLAT_movie_detach(plat_movie* m);

// [SECTION] facts
int PLAT_movie_samples(const plat_movie* m);      // samples added
long PLAT_movie_duration(const plat_movie* m);    // their total duration, time units
// The library's text for an error code.
std::string PLAT_movie_error_text(int code);
