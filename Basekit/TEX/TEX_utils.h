// TEX_utils: the image descriptor TEX_image_desc and the operations on an
// image in memory that the texture code shares: byte sizes of an image or a
// mip chain, in-place box reduction, flipping upside down (S3TC block by
// block), a colour key and bilinear compositing. Also what the file readers
// share: the output layout and buffer, the reason the last read refused its
// file, and writing a file under a temporary name.
// Depends on: the GL enum values (constants only, no GL call), libsquish's
// storage rule, the pool-allocator names, the log jer, the alert channel.
// Does not: read or write image files (TEX_png, TEX_bmp, TEX_dds), encode
// S3TC (TEX_s3tc), or check caller buffers in the utilities (the caller
// guarantees buffers of the described size).
// Threads: any thread; the read-error record is per thread.
#pragma once

#include <GL/gl.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// S3TC pixel formats (GL enum values of the S3TC extension).
const int TEX_DXT1_RGB = 0x83F0;
const int TEX_DXT1_RGBA = 0x83F1;
const int TEX_DXT3 = 0x83F2;
const int TEX_DXT5 = 0x83F3;

// An image in memory. Rows run bottom row first, bytes per pixel x dx + pad
// bytes apart; S3TC data are rows of 4 x 4 blocks, one block per started
// 4 x 4 area.
struct TEX_image_desc {
    int format = 0;    // GL pixel format, or one of the S3TC formats above
    int dx = 0;        // width, px
    int dy = 0;        // height, px
    int pad = 0;       // bytes after each row (uncompressed formats)
    int has_mips = 0;  // 1: every smaller level down to 1 x 1 follows
};

// Sides of an image read from a file above this are refused, and a reader
// that allocates its own buffer allocates at most TEX_max_alloc bytes.
const int    TEX_max_side = 16384;
const size_t TEX_max_alloc = size_t(64) << 20;

// [SECTION] sizes
// Bytes per pixel of an uncompressed format: GL_ALPHA 1, GL_RGB and GL_BGR 3,
// GL_RGBA and GL_BGRA 4; 0 for any other format.
int TEX_bytes_per_pixel(int format);
// Bytes of the image, or of its whole chain when has_mips is 1 (pad counted
// on every level); 0 for a format not listed above nor S3TC.
size_t TEX_bytes_needed_for_image(const TEX_image_desc& desc);
// The smallest power of two at or above n (1 for n up to 1).
int TEX_next_pow2(int n);

// [SECTION] reduction, flips, colour key, compositing
// Reduces the image in place by fx x fy boxes, each output channel the mean
// of its box; columns and rows left over at the end are dropped. dx and dy
// change, pad and format stay.
void TEX_downscale(TEX_image_desc& desc, unsigned char* pixels, int fx, int fy);
// Turns the image upside down in place, every level when has_mips is 1.
void TEX_flip_y(const TEX_image_desc& desc, unsigned char* pixels);

// The colour part of an S3TC block: two 565 colours, then one byte of 2-bit
// indices per pixel row, top row first.
struct DXTColBlock {
    uint16_t col0;
    uint16_t col1;
    uint8_t  row[4];
};
// The alpha part of a DXT5 block: two alphas, then 48 bits of 3-bit indices,
// 12 bits per pixel row, top row first.
struct DXT5AlphaBlock {
    uint8_t alpha0;
    uint8_t alpha1;
    uint8_t stuff[6];
};

// Flips one level of width x height pixels held in bytes bytes.
void nv_flip(int format, char* pixels, int width, int height, size_t bytes);
void nv_flip_blocks_dxtc1(DXTColBlock* blocks, int count);
void nv_flip_blocks_dxtc3(DXTColBlock* blocks, int count);
void nv_flip_blocks_dxtc5(DXTColBlock* blocks, int count);
void nv_flip_dxt5_alpha(DXT5AlphaBlock* block);
void nv_swap(void* a, void* b, size_t n);

// Clears the alpha of every pixel (4 bytes each) whose colour lies within
// threshold (sum of the channel distances) of key.
void TEX_chroma_key(const TEX_image_desc& desc, unsigned char* pixels, const unsigned char* key,
                    int threshold);
// Draws the whole source image into the destination rectangle (x1, y1) to
// (x2, y2), in destination pixels, with bilinear sampling and source alpha.
void TEX_composite(const TEX_image_desc& src_desc, const TEX_image_desc& dst_desc,
                   const unsigned char* src, unsigned char* dst, float x1, float y1, float x2, float y2);

// [SECTION] what the file readers share
// Why the last read on this thread refused its file: the four lines of the
// alert that a caller whose fail mode asks for one raises. Empty after a
// read that succeeded.
struct TEX_read_error {
    std::string lines[4];
};
const TEX_read_error& TEX_last_read_error();
void TEX_clear_read_error();
// Records the reason and writes it to the log as one line.
void TEX_set_read_error(const std::string& l1, const std::string& l2, const std::string& l3,
                        const std::string& l4);

// The layout of a decoded image in its output buffer.
struct TEX_out_layout {
    int    pad = 0;        // bytes after each row
    int    rows = 0;       // rows in the buffer (power of two with padding)
    size_t row_bytes = 0;  // bytes from one row to the next
    size_t total = 0;      // bytes of the whole buffer
};
// Plans the buffer of a dx x dy image of bytes per pixel: rows padded to
// row_width pixels when not 0, width and height padded to powers of two
// when power_of_two is set. False when row_width is narrower than the image
// (or so wide that its pad does not fit an int).
bool TEX_plan_output(int dx, int dy, int bytes, int row_width, int power_of_two, TEX_out_layout& out);
// Makes the output buffer ready: a null data gets a buffer from nedmalloc
// (at most TEX_max_alloc bytes; the caller frees it with nedfree), else the
// caller's buffer must hold capacity >= out.total bytes. The buffer is
// cleared when clear is set. False, with the read error set, when it cannot.
bool TEX_claim_output(const std::string& name, unsigned char*& data, size_t capacity,
                      const TEX_out_layout& out, bool clear, bool& allocated);

// Writing a file: opens a temporary file beside path ("wb"); TEX_end_write
// closes it and, when ok and every byte reached the disk, renames it to
// path, else removes it. Both return null / false on failure.
FILE* TEX_begin_write(const std::string& path, std::string& temp_path);
bool  TEX_end_write(FILE* file, const std::string& temp_path, const std::string& path, bool ok);
