// TEX_utils: image sizes, reduction, flips, colour key, compositing, and
// what the file readers share.
#include "TEX_utils.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <squish.h>

#include "bk_alert.h"
#include "bk_globals.h"
#include "bk_memory.h"

// [SECTION] sizes
int TEX_bytes_per_pixel(int format)
{
    switch (format) {
    case GL_ALPHA: return 1;
    case GL_RGB:
    case GL_BGR: return 3;
    case GL_RGBA:
    case GL_BGRA: return 4;
    default: return 0;
    }
}

// libsquish's method flag for an S3TC format; 0 for any other format.
static int squish_method(int format)
{
    switch (format) {
    case TEX_DXT1_RGB:
    case TEX_DXT1_RGBA: return squish::kDxt1;
    case TEX_DXT3: return squish::kDxt3;
    case TEX_DXT5: return squish::kDxt5;
    default: return 0;
    }
}

// Bytes of one level; 0 for a format without a size rule.
static size_t level_bytes(int format, int width, int height, int pad)
{
    int bytes = TEX_bytes_per_pixel(format);
    // The pad is counted after every row, the last one included, so a buffer of this size holds
    // height full strides.
    if (bytes) return (size_t(bytes) * size_t(width) + size_t(pad)) * size_t(height);
    int method = squish_method(format);
    if (!method) return 0;
    // The storage rule of libsquish, one block per started 4 x 4 area, kept
    // in 64 bits: its own answer is an int.
    size_t blocks = size_t((width + 3) / 4) * size_t((height + 3) / 4);
    // A 5 x 5 DXT1 level has 2 x 2 started blocks, so it takes 4 * 8 = 32 bytes; in DXT3 or DXT5
    // it takes 64.
    return blocks * (method == squish::kDxt1 ? 8 : 16);
}

size_t TEX_bytes_needed_for_image(const TEX_image_desc& desc)
{
    size_t total = 0;
    int width = desc.dx, height = desc.dy;
    for (;;) {
        size_t bytes = level_bytes(desc.format, width, height, desc.pad);
        // One level without a size makes the whole answer 0, so a caller never gets a partial sum.
        if (!bytes) return 0;
        total += bytes;
        // The chain ends only when both sides have reached 1; the shorter side stays at 1
        // meanwhile. An 8 x 2 image gives 8 x 2, 4 x 1, 2 x 1 and 1 x 1. TEX_flip_y walks the same
        // sequence and must stay in step with this one.
        if (!desc.has_mips || (width <= 1 && height <= 1)) return total;
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
    }
}

int TEX_next_pow2(int n)
{
    // Doubles from 1, so 5 gives 8. The bound stops the shift before it overflows an int; for n
    // above 2^30 the result is therefore 2^30, less than n, and TEX_plan_output refuses such a
    // width.
    int p = 1;
    while (p < n && p < (1 << 30)) p <<= 1;
    return p;
}

// [SECTION] reduction
void TEX_downscale(TEX_image_desc& desc, unsigned char* pixels, int fx, int fy)
{
    if (fx < 1 || fy < 1) MACIBM_ALERT(0, "Bad TEX_downscale call!", "", "", "", t_exit);
    int bytes = TEX_bytes_per_pixel(desc.format);
    if (!bytes) bytes = 1;
    // Integer division drops the remainder: 10 columns reduced by 3 give 3, and column 9 is never
    // read.
    const int nx = desc.dx / fx, ny = desc.dy / fy;
    const size_t in_stride = size_t(bytes) * size_t(desc.dx) + size_t(desc.pad);
    // The narrower output rows keep the same pad, so the two strides differ and each needs its own
    // multiplication.
    const size_t out_stride = size_t(bytes) * size_t(nx) + size_t(desc.pad);
    const uint64_t count = uint64_t(fx) * uint64_t(fy);
    // Every output byte lies at or before the first source byte still to be
    // read, so the reduction works in place.
    for (int y = 0; y < ny; ++y) {
        for (int x = 0; x < nx; ++x) {
            // The sums are 64 bits wide because a 32-bit one could overflow once a box holds more
            // than 16,843,009 pixels of value 255.
            uint64_t sum[4] = {0, 0, 0, 0};
            for (int sy = 0; sy < fy; ++sy) {
                const unsigned char* p = pixels + (size_t(y) * fy + sy) * in_stride + size_t(x) * fx * bytes;
                for (int sx = 0; sx < fx; ++sx, p += bytes)
                    for (int c = 0; c < bytes; ++c) sum[c] += p[c];
            }
            unsigned char* out = pixels + size_t(y) * out_stride + size_t(x) * bytes;
            // The mean is truncated, not rounded: 255, 255, 255 and 254 sum to 1019 and give 254.
            for (int c = 0; c < bytes; ++c) out[c] = (unsigned char)(sum[c] / count);
        }
    }
    desc.dx = nx;
    desc.dy = ny;
}

// [SECTION] flips
void nv_swap(void* a, void* b, size_t n)
{
    unsigned char* p = static_cast<unsigned char*>(a);
    unsigned char* q = static_cast<unsigned char*>(b);
    // Exchanges byte by byte without a temporary buffer, so the two ranges must not partly
    // overlap.
    for (size_t i = 0; i < n; ++i) {
        unsigned char t = p[i];
        p[i] = q[i];
        q[i] = t;
    }
}

// Reverses the first n pixel rows of the parts of one block. Colour rows
// are one byte each, DXT3 alpha rows 16 bits, DXT5 alpha rows 12 bits of a
// little-endian 48-bit field.
static void flip_colour_rows(unsigned char* colour_block, int n)
{
    unsigned char* rows = colour_block + 4;
    // Only the first n rows trade places. With n = 3, rows 0 and 2 swap while rows 1 and 3 stay;
    // with n = 1 nothing moves.
    for (int i = 0; i < n / 2; ++i) nv_swap(rows + i, rows + n - 1 - i, 1);
}

static void flip_alpha3_rows(unsigned char* block, int n)
{
    for (int i = 0; i < n / 2; ++i) nv_swap(block + 2 * i, block + 2 * (n - 1 - i), 2);
}

static void flip_alpha5_rows(unsigned char* block, int n)
{
    unsigned char* bits = block + 2;
    uint64_t field = 0;
    // Once the six bytes are joined lowest first, pixel row r occupies bits 12r to 12r + 11. Row 1
    // straddles two bytes, which is why bytes cannot simply be swapped as in the other two
    // formats.
    for (int i = 0; i < 6; ++i) field |= uint64_t(bits[i]) << (8 * i);
    uint64_t row[4];
    for (int r = 0; r < 4; ++r) row[r] = (field >> (12 * r)) & 0xFFF;
    for (int i = 0; i < n / 2; ++i) {
        uint64_t t = row[i];
        row[i] = row[n - 1 - i];
        row[n - 1 - i] = t;
    }
    // All four rows are packed again, including those beyond n that kept their place. The two
    // alpha values before the field stay as they are, since the indices still refer to them.
    field = row[0] | row[1] << 12 | row[2] << 24 | row[3] << 36;
    for (int i = 0; i < 6; ++i) bits[i] = (unsigned char)(field >> (8 * i));
}

// Kinds of S3TC block: their size and which parts they hold.
enum block_kind { block_dxt1, block_dxt3, block_dxt5 };

static void flip_block_rows(unsigned char* block, block_kind kind, int n)
{
    switch (kind) {
    case block_dxt1: flip_colour_rows(block, n); break;
    case block_dxt3:
        flip_alpha3_rows(block, n);
        // In 16-byte blocks the alpha part fills the first 8 bytes and the colour part follows.
        flip_colour_rows(block + 8, n);
        break;
    case block_dxt5:
        flip_alpha5_rows(block, n);
        flip_colour_rows(block + 8, n);
        break;
    }
}

static void flip_blocks(unsigned char* blocks, block_kind kind, int count, int rows)
{
    const size_t size = kind == block_dxt1 ? 8 : 16;
    for (int i = 0; i < count; ++i) flip_block_rows(blocks + size * i, kind, rows);
}

// This and the two functions below reverse all four rows inside each block but leave the blocks
// where they are; turning a taller image over also needs its block rows exchanged, as flip_s3tc
// does.
void nv_flip_blocks_dxtc1(DXTColBlock* blocks, int count)
{
    flip_blocks(reinterpret_cast<unsigned char*>(blocks), block_dxt1, count, 4);
}

void nv_flip_blocks_dxtc3(DXTColBlock* blocks, int count)
{
    flip_blocks(reinterpret_cast<unsigned char*>(blocks), block_dxt3, count, 4);
}

void nv_flip_blocks_dxtc5(DXTColBlock* blocks, int count)
{
    flip_blocks(reinterpret_cast<unsigned char*>(blocks), block_dxt5, count, 4);
}

void nv_flip_dxt5_alpha(DXT5AlphaBlock* block) { flip_alpha5_rows(reinterpret_cast<unsigned char*>(block), 4); }

// NOTE: the data hold one block per started 4 x 4 area. Levels 1 to 3 rows
// high (the small levels of every chain) lie in one block row and are
// flipped inside their blocks; taller levels exchange whole block rows,
// which is exact when the height is a multiple of 4.
static void flip_s3tc(block_kind kind, unsigned char* data, int width, int height)
{
    const int per_row = (width + 3) / 4, block_rows = (height + 3) / 4;
    const size_t size = kind == block_dxt1 ? 8 : 16;
    const size_t row_bytes = size * size_t(per_row);
    if (height < 4) {
        flip_blocks(data, kind, per_row, height);
        return;
    }
    for (int j = 0; j < block_rows / 2; ++j) {
        unsigned char* top = data + row_bytes * j;
        unsigned char* bottom = data + row_bytes * (block_rows - 1 - j);
        // The swap moves blocks whole, so the pixel rows inside them must be reversed separately.
        flip_blocks(top, kind, per_row, 4);
        flip_blocks(bottom, kind, per_row, 4);
        nv_swap(top, bottom, row_bytes);
    }
    // With an odd number of block rows the middle one keeps its place but still needs its inner
    // rows reversed: at height 12, block rows 0 and 2 change places and row 1 is flipped here.
    if (block_rows % 2) flip_blocks(data + row_bytes * (block_rows / 2), kind, per_row, 4);
}

void nv_flip(int format, char* pixels, int width, int height, size_t bytes)
{
    unsigned char* data = reinterpret_cast<unsigned char*>(pixels);
    if (TEX_bytes_per_pixel(format)) {
        // A single row is its own mirror image, and a height of 0 must not reach the division
        // below.
        if (height < 2) return;
        // The stride is derived from the byte count, so it includes the pad; bytes must be exactly
        // height strides or the rows shift. The S3TC branch below works from width and height
        // alone.
        const size_t row = bytes / size_t(height);
        for (int i = 0; i < height / 2; ++i) nv_swap(data + row * i, data + row * (height - 1 - i), row);
        return;
    }
    switch (format) {
    case TEX_DXT1_RGB:
    case TEX_DXT1_RGBA: flip_s3tc(block_dxt1, data, width, height); return;
    case TEX_DXT3: flip_s3tc(block_dxt3, data, width, height); return;
    case TEX_DXT5: flip_s3tc(block_dxt5, data, width, height); return;
    default: MACIBM_ALERT(0, "Illegal format!", "", "", "", t_exit);
    }
}

void TEX_flip_y(const TEX_image_desc& desc, unsigned char* pixels)
{
    int width = desc.dx, height = desc.dy;
    for (;;) {
        TEX_image_desc level = desc;
        level.dx = width;
        level.dy = height;
        // With the flag cleared, the size covers this level alone; it serves both as the flip's
        // byte count and as the step to the next level.
        level.has_mips = 0;
        size_t bytes = TEX_bytes_needed_for_image(level);
        nv_flip(desc.format, reinterpret_cast<char*>(pixels), width, height, bytes);
        if (!desc.has_mips || (width <= 1 && height <= 1)) return;
        pixels += bytes;
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
    }
}

// [SECTION] colour key and compositing
void TEX_chroma_key(const TEX_image_desc& desc, unsigned char* pixels, const unsigned char* key,
                    int threshold)
{
    // Pixels are stepped 4 bytes at a time whatever desc.format says, and key must list its
    // channels in the same order as the pixels.
    const size_t stride = size_t(4) * size_t(desc.dx) + size_t(desc.pad);
    for (int y = 0; y < desc.dy; ++y) {
        unsigned char* p = pixels + stride * y;
        for (int x = 0; x < desc.dx; ++x, p += 4) {
            int distance = std::abs(p[0] - key[0]) + std::abs(p[1] - key[1]) + std::abs(p[2] - key[2]);
            // The comparison is strict: threshold 0 clears nothing and 1 clears exact matches
            // only. Key (10, 20, 30) against pixel (12, 19, 30) has distance 3, so it is cleared
            // from threshold 4 up.
            if (distance < threshold) p[3] = 0;
        }
    }
}

// Everything but GL_RGBA counts as 3 bytes, so GL_ALPHA or GL_BGRA images must not be passed to
// TEX_composite.
static int composite_bytes(int format) { return format == GL_RGBA ? 4 : 3; }

// One bilinear tap of the source: the pixel and its weight (0 outside).
struct tap {
    const unsigned char* pixel;
    float weight;
};

static void source_taps(const TEX_image_desc& s, const unsigned char* src, float u, float v, tap taps[4])
{
    const int bytes = composite_bytes(s.format);
    const size_t stride = size_t(bytes) * size_t(s.dx) + size_t(s.pad);
    // Floor, unlike a cast, keeps the fraction in 0 to 1 left of the image too: u = -0.25 gives
    // column -1 with fraction 0.75.
    const int i = int(std::floor(u)), j = int(std::floor(v));
    const float fu = u - float(i), fv = v - float(j);
    const int xs[4] = {i, i + 1, i, i + 1}, ys[4] = {j, j, j + 1, j + 1};
    const float ws[4] = {(1 - fu) * (1 - fv), fu * (1 - fv), (1 - fu) * fv, fu * fv};
    for (int k = 0; k < 4; ++k) {
        bool inside = xs[k] >= 0 && xs[k] < s.dx && ys[k] >= 0 && ys[k] < s.dy;
        // Taps outside the source lose their weight instead of repeating the edge pixel, so the
        // weights sum to less than 1 there and the border fades into the destination. In a
        // 4-pixel-wide source, u = 3.5 keeps only half the weight.
        taps[k].pixel = inside ? src + stride * ys[k] + size_t(xs[k]) * bytes : nullptr;
        taps[k].weight = inside ? ws[k] : 0.0f;
    }
}

static unsigned char clamp_byte(float value)
{
    // Written as a negation so that NaN, which fails every comparison, also becomes 0; converting
    // it or an out-of-range value to a byte would be undefined.
    if (!(value > 0.0f)) return 0;
    return value >= 255.0f ? 255 : (unsigned char)value;
}

static void blend_pixel(int src_bytes, int dst_bytes, tap taps[4], unsigned char* out)
{
    float total = 0.0f;
    for (int k = 0; k < 4; ++k) total += taps[k].weight;
    if (dst_bytes == 4) {
        // Alpha is handled before the weights are scaled below, since it needs the plain bilinear
        // weights. The source's alpha is added to the destination's and clamped, so 200 plus 100
        // gives 255.
        float alpha = out[3];
        if (src_bytes == 4) {
            for (int k = 0; k < 4; ++k)
                if (taps[k].pixel) alpha += taps[k].weight * taps[k].pixel[3];
        } else {
            alpha += 255.0f * total;
        }
        out[3] = clamp_byte(alpha);
    }
    if (src_bytes == 4) {
        total = 0.0f;
        for (int k = 0; k < 4; ++k) {
            // Scaling each weight by its pixel's own alpha keeps the colour of transparent pixels
            // out of the mix.
            if (taps[k].pixel) taps[k].weight *= taps[k].pixel[3] / 255.0f;
            total += taps[k].weight;
        }
    }
    // The destination keeps whatever share the taps leave. A fully weighted source value of 200
    // with alpha 128 over 100 gives about 100.4 + 49.8, stored as 150.
    const float keep = 1.0f - total;
    for (int c = 0; c < 3; ++c) {
        float value = out[c] * keep;
        for (int k = 0; k < 4; ++k)
            if (taps[k].pixel) value += taps[k].weight * taps[k].pixel[c];
        out[c] = clamp_byte(value);
    }
}

// The first and one-past-last destination index covered by a to b.
static void span(float a, float b, int size, int& first, int& end)
{
    // Partly covered pixels count as covered: 2.3 to 5.1 gives indices 2 to 5. Reversed edges such
    // as 5 to 2 give an empty range, so nothing is drawn.
    first = std::max(0, int(std::floor(a)));
    end = std::min(size, int(std::ceil(b)));
}

void TEX_composite(const TEX_image_desc& s, const TEX_image_desc& d, const unsigned char* src,
                   unsigned char* dst, float x1, float y1, float x2, float y2)
{
    const int src_bytes = composite_bytes(s.format), dst_bytes = composite_bytes(d.format);
    const size_t dst_stride = size_t(dst_bytes) * size_t(d.dx) + size_t(d.pad);
    int x_first, x_end, y_first, y_end;
    span(x1, x2, d.dx, x_first, x_end);
    span(y1, y2, d.dy, y_first, y_end);
    for (int y = y_first; y < y_end; ++y) {
        // Destination rows map linearly to source rows: 4 source rows drawn from 0 to 8 put y = 3
        // at v = 1.5, an even mix of rows 1 and 2. Equal edges would divide by zero, so they
        // sample the middle instead.
        float v = y1 == y2 ? s.dy * 0.5f : s.dy / (y2 - y1) * (y - y1);
        for (int x = x_first; x < x_end; ++x) {
            float u = x1 == x2 ? s.dx * 0.5f : s.dx / (x2 - x1) * (x - x1);
            tap taps[4];
            source_taps(s, src, u, v, taps);
            blend_pixel(src_bytes, dst_bytes, taps, dst + dst_stride * y + size_t(x) * dst_bytes);
        }
    }
}

// [SECTION] read errors
static thread_local TEX_read_error last_error;

// The reference is to the calling thread's own record, which that thread's next clear or set
// overwrites; copy the lines to keep them.
const TEX_read_error& TEX_last_read_error() { return last_error; }

void TEX_clear_read_error()
{
    for (auto& line : last_error.lines) line.clear();
}

void TEX_set_read_error(const std::string& l1, const std::string& l2, const std::string& l3,
                        const std::string& l4)
{
    // All four lines are replaced, so nothing from an earlier refusal survives; the log text skips
    // empty ones.
    last_error.lines[0] = l1;
    last_error.lines[1] = l2;
    last_error.lines[2] = l3;
    last_error.lines[3] = l4;
    std::string text = "Image not read:";
    for (auto& line : last_error.lines)
        if (!line.empty()) text += " " + line;
    jer << text << "\n";
    jer.flush();
}

// [SECTION] output buffers
bool TEX_plan_output(int dx, int dy, int bytes, int row_width, int power_of_two, TEX_out_layout& out)
{
    int padded_width = dx;
    if (power_of_two) padded_width = TEX_next_pow2(dx);
    else if (row_width) padded_width = row_width;
    // The product is taken in 64 bits because it may exceed an int before the check. On refusal,
    // out is left untouched.
    if (padded_width < dx || int64_t(padded_width - dx) * bytes > INT32_MAX) return false;
    out.pad = (padded_width - dx) * bytes;
    out.rows = power_of_two ? TEX_next_pow2(dy) : dy;
    out.row_bytes = size_t(bytes) * size_t(padded_width);
    // A 5 x 3 GL_RGB image padded to powers of two becomes 8 x 4: pad 9, row_bytes 24, total 96.
    out.total = out.row_bytes * size_t(out.rows);
    return true;
}

bool TEX_claim_output(const std::string& name, unsigned char*& data, size_t capacity,
                      const TEX_out_layout& out, bool clear, bool& allocated)
{
    // Set before any return, so a caller whose decoding fails later can tell whether the buffer is
    // its own to free.
    allocated = false;
    if (data) {
        if (out.total > capacity) {
            TEX_set_read_error("Image too large for its buffer!", name,
                               std::to_string(out.total) + " bytes needed", std::to_string(capacity) + " bytes");
            return false;
        }
    } else {
        // The allocation limit applies only here; a buffer supplied by the caller is bounded by
        // its capacity alone.
        if (out.total > TEX_max_alloc) {
            TEX_set_read_error("Image too large!", name, std::to_string(out.total) + " bytes needed", "");
            return false;
        }
        data = static_cast<unsigned char*>(nedmalloc(out.total));
        if (!data) {
            TEX_set_read_error("Out of memory for image!", name, "", "");
            return false;
        }
        allocated = true;
    }
    // Clearing covers the pads and extra rows too, which would otherwise hold whatever the memory
    // held before.
    if (clear) std::memset(data, 0, out.total);
    return true;
}

// [SECTION] writing files
FILE* TEX_begin_write(const std::string& path, std::string& temp_path)
{
    static std::atomic<unsigned> counter{0};
    // The process id and the atomic counter keep concurrent writers of one path apart, and staying
    // in the same directory lets the final step be a plain rename.
    temp_path = path + "." + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".tmp";
    // O_EXCL makes the open fail rather than reuse an existing file.
    int fd = open(temp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    FILE* file = fdopen(fd, "wb");
    // A failed fdopen does not take over the descriptor, so it is closed here and the empty file
    // removed before null is returned.
    if (!file) {
        close(fd);
        unlink(temp_path.c_str());
    }
    return file;
}

bool TEX_end_write(FILE* file, const std::string& temp_path, const std::string& path, bool ok)
{
    // Flushing first brings out errors still waiting in the buffer, and ferror catches those of
    // earlier writes. The close below runs even after a failure, so the stream is always released.
    if (fflush(file) != 0 || ferror(file)) ok = false;
    if (fclose(file) != 0) ok = false;
    // The rename replaces an existing file in one step, so readers see either the old file or the
    // complete new one; after a failure the old one remains.
    if (ok && rename(temp_path.c_str(), path.c_str()) != 0) ok = false;
    if (!ok) unlink(temp_path.c_str());
    return ok;
}
