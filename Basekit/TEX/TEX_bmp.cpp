// TEX_bmp: 24-bit bitmap reading and TEX_load_any.
#include "TEX_bmp.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "TEX_png.h"
#include "bk_alert.h"
#include "bk_globals.h"

// [SECTION] header
// Where the pixels may start: after the file and information headers.
static const uint64_t bmp_header_bytes = 54;

// A little-endian field at offset; bytes at or past the end read as 0.
static uint32_t field(const unsigned char* begin, size_t size, size_t offset, int bytes)
{
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        if (offset + i < size) value |= uint32_t(begin[offset + i]) << (8 * i);
    return value;
}

struct bmp_header {
    uint64_t pixel_offset;
    int32_t  width;
    int32_t  height;
    uint32_t depth;
    uint32_t compression;
};

static bmp_header read_header(const unsigned char* begin, size_t size)
{
    bmp_header h;
    h.pixel_offset = field(begin, size, 10, 4);
    h.width = int32_t(field(begin, size, 18, 4));
    h.height = int32_t(field(begin, size, 22, 4));
    h.depth = field(begin, size, 28, 2);
    h.compression = field(begin, size, 30, 4);
    return h;
}

// Bytes from one stored row to the next: 3 per pixel, padded to 4.
static uint64_t stored_row_bytes(int32_t width) { return (uint64_t(width) * 3 + 3) / 4 * 4; }

// Refuses what the reader cannot take; true when the pixels can be read.
static bool header_ok(const std::string& name, const bmp_header& h, size_t size)
{
    if (h.depth != 24) {
        TEX_set_read_error("Wrong bitmap color depth for texture!", "We need 24-bit color.", "", name);
        return false;
    }
    if (h.compression != 0) {
        TEX_set_read_error("Bitmap is compressed!", "", "", name);
        return false;
    }
    if (h.width < 1 || h.height < 1 || h.width > TEX_max_side || h.height > TEX_max_side) {
        TEX_set_read_error("Bitmap size not supported!", name,
                           std::to_string(h.width) + " x " + std::to_string(h.height), "");
        return false;
    }
    if (h.pixel_offset < bmp_header_bytes || h.pixel_offset >= size) {
        TEX_set_read_error("Bitmap pixel offset is out of the file!", name, std::to_string(h.pixel_offset), "");
        return false;
    }
    if (h.pixel_offset + stored_row_bytes(h.width) * uint64_t(h.height) > size) {
        TEX_set_read_error("Bitmap file is cut short!", name, "", "");
        return false;
    }
    return true;
}

// [SECTION] pixels
static void convert_row(const unsigned char* in, unsigned char* out, int width, int format)
{
    for (int x = 0; x < width; ++x, in += 3) {
        const unsigned char b = in[0], g = in[1], r = in[2];
        if (format == GL_RGB) {
            *out++ = r;
            *out++ = g;
            *out++ = b;
        } else if (format == GL_RGBA) {
            const bool key = r == 255 && g == 0 && b == 255;
            *out++ = key ? 0 : r;
            *out++ = key ? 0 : g;
            *out++ = key ? 0 : b;
            *out++ = key ? 0 : 255;
        } else {
            *out++ = (unsigned char)((b + g + r) / 3);
        }
    }
}

int TEX_load_bmp(const std::string& name, const unsigned char* begin, const unsigned char* end,
                 unsigned char*& data, size_t capacity, unsigned long format, int row_width,
                 int power_of_two, TEX_image_desc& desc)
{
    const int bytes = format == GL_RGB ? 3 : format == GL_RGBA ? 4 : format == GL_ALPHA ? 1 : 0;
    if (!bytes) MACIBM_ALERT(0, "Illegal desired format for bmp.", name, "", "", t_exit);
    TEX_clear_read_error();
    if (!begin || end <= begin) {
        TEX_set_read_error("Bitmap file is empty!", name, "", "");
        return 0;
    }
    const size_t size = size_t(end - begin);
    const bmp_header h = read_header(begin, size);
    if (!header_ok(name, h, size)) return 0;
    TEX_out_layout out;
    if (!TEX_plan_output(h.width, h.height, bytes, row_width, power_of_two, out)) {
        TEX_set_read_error("Bitmap wider than its rows!", name, "", "");
        return 0;
    }
    bool allocated = false;
    const bool clear = power_of_two && (out.pad > 0 || out.rows > h.height);
    if (!TEX_claim_output(name, data, capacity, out, clear, allocated)) return 0;
    const uint64_t stored = stored_row_bytes(h.width);
    for (int r = 0; r < h.height; ++r)
        convert_row(begin + h.pixel_offset + stored * uint64_t(r), data + out.row_bytes * size_t(r), h.width,
                    int(format));
    desc.format = int(format);
    desc.dx = h.width;
    desc.dy = h.height;
    desc.pad = out.pad;
    desc.has_mips = 0;
    return 1;
}

// [SECTION] files from disk
// Files larger than this are not images the system reads.
static const off_t max_file_bytes = off_t(256) << 20;

// Reads the whole regular file at path; false when it cannot.
static bool read_whole_file(const std::string& path, std::vector<unsigned char>& bytes)
{
    // NOTE: O_NONBLOCK so that a named pipe at the path cannot hang the
    // read; it is refused below as not a regular file.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= max_file_bytes;
    if (ok) bytes.resize(size_t(st.st_size));
    size_t done = 0;
    while (ok && done < bytes.size()) {
        ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) ok = false;
        else done += size_t(n);
    }
    close(fd);
    return ok;
}

int TEX_load_any(const std::string& path, unsigned char*& data, size_t capacity, unsigned long format,
                 int row_width, int alpha_follows_file, TEX_image_desc& desc)
{
    std::vector<unsigned char> file;
    if (!read_whole_file(app_path + path, file)) {
        TEX_clear_read_error();
        TEX_set_read_error("Image file could not be read!", path, "", "");
        return 0;
    }
    const unsigned char* begin = file.data();
    const unsigned char* end = begin + file.size();
    // A file beginning "BM" is a bitmap; its refusal stands.
    if (file.size() >= 2 && begin[0] == 'B' && begin[1] == 'M')
        return TEX_load_bmp(path, begin, end, data, capacity, format, row_width, 0, desc);
    return TEX_load_png(path, begin, end, data, capacity, format, row_width, 0, alpha_follows_file, desc);
}
