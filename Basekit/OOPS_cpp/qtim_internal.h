// qtim_internal: what the recording side (qtim.cpp) and the writing side
// (qtim_movie.cpp) of movie recording share. Not for other modules.
// Threads: the queues are the only synchronisation. Everything else here is
// written by the main thread before the message that hands it over, or
// read by the main thread after the acknowledgement that hands it back.
#pragma once

#include <cstddef>

#include "UTL_thread.h"

// main -> compressor: frame records, and the flush mark.
extern UTL_message_queue* q_to_thread;
// compressor -> main: records back, and the flush mark as acknowledgement.
extern UTL_message_queue* q_from_thread;
// 1: a flush mark asks for a flush; 0: it also ends the thread. Written by
// the main thread before it sends the mark.
extern int control_value;
// The pixels the compressor compresses from: qt_width x qt_height x 4 bytes,
// A,R,G,B, rows top first; the size is fixed for a whole recording.
extern unsigned char* qt_array;
extern int qt_width, qt_height;  // px

// The flush request and its acknowledgement. NOTE: not null: a timed read
// of a queue answers null when nothing came.
extern void* const qtim_flush_mark;

// Movie open: the take's name, the file, the track, the compressor; the
// movie is then detached from the main thread. 1 when open; 0 when refused
// (a movie is already open). Every library error is a fatal alert.
int  qtim_movie_open(int width, int height);
// Movie finish, after the flush acknowledgement: completes and closes the
// file.
void qtim_movie_finish();
// 1 while a movie is open.
int  qtim_movie_is_open();
