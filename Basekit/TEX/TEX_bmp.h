// TEX_bmp: uncompressed 24-bit Windows bitmaps read into the three 8-bit
// layouts of the textures (magenta is the transparent colour), and
// TEX_load_any, which reads a BMP or PNG file from disk without the texture
// manager, choosing the reader by the file's first bytes.
// Depends on: TEX_utils (layout, buffers, read errors), TEX_png, the data-path
// prefix app_path, the alert channel (wrong calls only).
// Does not: raise an alert for a file it refuses (it returns 0 and leaves the
// reason in TEX_last_read_error), read other depths or compressed bitmaps.
// Threads: any thread.
#pragma once

#include <cstddef>
#include <string>

#include "TEX_utils.h"

// Decodes the bitmap held in [begin, end) into data: format GL_RGB, GL_RGBA
// or GL_ALPHA (any other is a fatal alert: a wrong call); data, capacity,
// row_width and power_of_two as for TEX_load_png. Every field and row is
// checked against the file's length. Returns 1 read (desc filled), 0
// refused: empty, not 24-bit, compressed, no pixels, sides above
// TEX_max_side, a pixel offset inside the header or past the end, rows
// beyond the end, wider than row_width, or too large for the buffer.
int TEX_load_bmp(const std::string& name, const unsigned char* begin, const unsigned char* end,
                 unsigned char*& data, size_t capacity, unsigned long format, int row_width,
                 int power_of_two, TEX_image_desc& desc);

// Reads the BMP (first bytes "BM") or PNG file at app_path + path into data,
// without powers of two; data and capacity as for TEX_load_png. Returns 1
// read, 0 not (missing, unreadable or refused; TEX_last_read_error says why).
int TEX_load_any(const std::string& path, unsigned char*& data, size_t capacity, unsigned long format,
                 int row_width, int alpha_follows_file, TEX_image_desc& desc);
