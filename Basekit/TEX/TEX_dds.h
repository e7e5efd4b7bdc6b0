// TEX_dds: DirectDraw surface files: the header read so that the texture
// loader can take the S3TC or BGR(A) levels that follow it unchanged, and
// RGB or RGBA images written with every level S3TC-compressed.
// Depends on: TEX_utils (sizes, read errors, temporary files), libsquish,
// the data-path prefix app_path, the alert channel (wrong calls only).
// Does not: copy or flip pixels (the loader does), raise an alert for a file
// it refuses (it returns 0 and leaves the reason in TEX_last_read_error).
// Threads: any thread.
#pragma once

#include <cstddef>
#include <string>

#include "TEX_utils.h"

// Size of the file header; the levels follow it.
const size_t TEX_dds_header_bytes = 128;

// Reads the header of the DDS file held in [begin, end). On 1, desc holds
// the format (S3TC, GL_BGR or GL_BGRA), sides, pad 0 and has-mips, and data
// points at the first level inside the file (nothing is copied); the file
// has been checked to hold every level the descriptor covers. Returns 0 for
// a file shorter than its header, not DDS, of a format not taken, with a
// side of 0 or above TEX_max_side, a side not a power of two (unless
// exact_sizes is set), or cut short before the end of its levels.
int TEX_load_dds(const std::string& name, const unsigned char* begin, const unsigned char* end,
                 const unsigned char*& data, TEX_image_desc& desc, int exact_sizes);

// Writes a GL_RGB (DXT1) or GL_RGBA (DXT5) image with its whole mip chain
// to app_path + path, through a temporary name renamed when complete; any
// other format is a fatal alert. Returns 1 written, 0 when the file cannot
// be created or written, or the image is empty.
int TEX_save_dds(const std::string& path, const unsigned char* data, const TEX_image_desc& desc);
