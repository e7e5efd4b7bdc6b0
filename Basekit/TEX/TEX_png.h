// TEX_png: PNG images read into the three 8-bit layouts of the textures
// (GL_RGB, GL_RGBA, GL_ALPHA), rows bottom-up, optionally padded, and
// written as 8-bit PNG files; write_png_to_disk saves the scratch image.
// Depends on: libpng 1.6 (its io and error pointers carry every read's
// state: no globals), TEX_utils (layout, buffers, read errors, temporary
// files), the pool-allocator names, the log jer, the alert channel.
// Does not: open the file it reads (the caller maps or reads it and passes
// its bytes), raise an alert for a file it refuses (it returns 0 and leaves
// the reason in TEX_last_read_error for the caller's fail mode).
// Threads: any thread; reads and writes share nothing.
#pragma once

#include <cstddef>
#include <string>

#include "TEX_utils.h"

// Decodes the PNG image held in [begin, end) into data. format is GL_RGB,
// GL_RGBA or GL_ALPHA (any other is a fatal alert: a wrong call). A null data
// gets a buffer from nedmalloc that the caller frees with nedfree; else
// data holds capacity bytes and the image must fit them. row_width, when not
// 0, pads rows to that many pixels; power_of_two pads width and height to
// powers of two instead. With alpha_follows_file, an image with alpha reads
// as GL_RGBA and one without as GL_RGB whichever of the two was asked.
// Returns 1 read (desc filled), 0 refused: not a PNG, corrupt or cut short,
// sides above TEX_max_side, wider than row_width, or too large for the
// buffer; nothing is then allocated and TEX_last_read_error says why.
int TEX_load_png(const std::string& name, const unsigned char* begin, const unsigned char* end,
                 unsigned char*& data, size_t capacity, unsigned long format, int row_width,
                 int power_of_two, int alpha_follows_file, TEX_image_desc& desc);

// Writes a GL_RGB, GL_RGBA or GL_ALPHA image (any other format is a fatal
// alert) as an 8-bit PNG file at app_path + path, through a temporary name
// renamed when complete. Returns 1 written, 0 when the file cannot be
// created or written (a libpng error also shows a "PNG error!" alert).
int TEX_save_png(const std::string& path, const TEX_image_desc& desc, const unsigned char* data);

// Saves the first width x height pixels of the scratch image as GL_RGBA when
// bytes_per_pixel is 4, else GL_RGB, with no row pad.
void write_png_to_disk(std::string name, int width, int height, int bytes_per_pixel);
