// TEX_dds: DDS header reading and DDS writing.
#include "TEX_dds.h"

#include <cstring>
#include <vector>

#include <squish.h>

#include "bk_alert.h"
#include "bk_globals.h"

// [SECTION] header fields
// Header flags, pixel-format flags and caps that the files carry.
static const uint32_t dds_flag_mipmap_count = 0x20000;
// Contains dds_flag_mipmap_count (0x20000), which TEX_load_dds needs to see before it reports mip
// levels.
static const uint32_t dds_flags_written = 0xA1007;
static const uint32_t pf_alpha_pixels = 0x1;
static const uint32_t pf_fourcc = 0x4;
static const uint32_t pf_rgb = 0x40;
static const uint32_t caps_mipmap = 0x400000;
// Contains caps_mipmap (0x400000), the second bit TEX_load_dds tests, so files written here read
// back as having mips.
static const uint32_t caps_written = 0x401008;

// Assembles the value byte by byte, so neither the host's byte order nor the pointer's alignment
// matters. The caller guarantees four readable bytes.
static uint32_t get_u32(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

static void put_u32(unsigned char* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = (unsigned char)(v >> (8 * i));
}

// The GL format of a header's pixel format; 0 when not taken. The RGB flag
// wins over any FourCC.
static int format_of(const unsigned char* header)
{
    // Reads up to offset 87 unchecked; TEX_load_dds has already made sure of the whole 128-byte
    // header.
    const uint32_t pf_flags = get_u32(header + 80);
    int format = 0;
    if (pf_flags & pf_fourcc) {
        if (!std::memcmp(header + 84, "DXT1", 4)) format = TEX_DXT1_RGB;
        else if (!std::memcmp(header + 84, "DXT3", 4)) format = TEX_DXT3;
        else if (!std::memcmp(header + 84, "DXT5", 4)) format = TEX_DXT5;
    }
    if (pf_flags & pf_rgb) format = (pf_flags & pf_alpha_pixels) ? GL_BGRA : GL_BGR;
    return format;
}

// n & (n - 1) clears the lowest set bit: 64 & 63 is 0, but 96 & 95 leaves 64. Zero needs its own
// test because it would pass otherwise.
static bool is_pow2(uint32_t n) { return n && !(n & (n - 1)); }

// [SECTION] reading
static int refuse(const std::string& l1, const std::string& name, const std::string& detail)
{
    TEX_set_read_error(l1, name, detail, "");
    return 0;
}

// desc and data are assigned only after the last check, so a refusal leaves the caller's values
// untouched. On success data points into the caller's buffer, which must outlive its use.
int TEX_load_dds(const std::string& name, const unsigned char* begin, const unsigned char* end,
                 const unsigned char*& data, TEX_image_desc& desc, int exact_sizes)
{
    TEX_clear_read_error();
    // The order test comes before the cast, since a negative difference would turn into a huge
    // size_t.
    if (!begin || end < begin || size_t(end - begin) < TEX_dds_header_bytes)
        return refuse("DDS file is cut short!", name, "no whole header");
    if (std::memcmp(begin, "DDS ", 4)) return refuse("Not a DDS file!", name, "");
    const int format = format_of(begin);
    if (!format) return refuse("DDS pixel format not supported!", name, "");
    const uint32_t width = get_u32(begin + 16), height = get_u32(begin + 12);
    const std::string sides = std::to_string(width) + " x " + std::to_string(height);
    // Compared unsigned, so a field such as 0xFFFFFFFF is refused here instead of becoming -1 in
    // the int casts below.
    if (width < 1 || height < 1 || width > uint32_t(TEX_max_side) || height > uint32_t(TEX_max_side))
        return refuse("DDS size not supported!", name, sides);
    if (!exact_sizes && (!is_pow2(width) || !is_pow2(height)))
        return refuse("DDS sides are not powers of two!", name, sides);
    TEX_image_desc d;
    d.format = format;
    d.dx = int(width);
    d.dy = int(height);
    d.pad = 0;
    // Both the header flag and the caps bit must be set. The level count stored at offset 28 is
    // not consulted.
    d.has_mips = (get_u32(begin + 8) & dds_flag_mipmap_count) && (get_u32(begin + 108) & caps_mipmap) ? 1 : 0;
    // The subtraction cannot wrap, because the length was checked against the header size first.
    if (TEX_bytes_needed_for_image(d) > size_t(end - begin) - TEX_dds_header_bytes)
        return refuse("DDS file is cut short!", name, sides);
    desc = d;
    data = begin + TEX_dds_header_bytes;
    return 1;
}

// [SECTION] writing
// The next level of a packed RGBA working image, in place: 2 x 2 boxes, or
// pairs along the one side longer than 1; odd sizes drop their last column
// or row.
static void halve(unsigned char* img, int& width, int& height)
{
    // The sides are copied because width and height are references that change below, while the
    // indexing needs the old values.
    const int w = width, h = height;
    if (w >= 2 && h >= 2) {
        for (int y = 0; y < h / 2; ++y)
            for (int x = 0; x < w / 2; ++x)
                for (int c = 0; c < 4; ++c) {
                    // Working in place is safe because a target never lies beyond its own sources,
                    // and later boxes read further on. In a 5 x 4 image, box (1, 1) reads pixels
                    // 12, 13, 17 and 18 and writes pixel 3.
                    const unsigned char* p = img + (size_t(2 * y) * w + 2 * x) * 4 + c;
                    const size_t down = size_t(w) * 4;
                    img[(size_t(y) * (w / 2) + x) * 4 + c] = (unsigned char)((p[0] + p[4] + p[down] + p[down + 4]) >> 2);
                }
        width = w / 2;
        height = h / 2;
    } else if (h == 1) {
        // Expects w of at least 2: a 1 x 1 image would end with width 0, so write_levels stops
        // before calling with one.
        for (int x = 0; x < w / 2; ++x)
            for (int c = 0; c < 4; ++c) img[size_t(x) * 4 + c] = (unsigned char)((img[size_t(2 * x) * 4 + c] + img[size_t(2 * x + 1) * 4 + c]) >> 1);
        width = w / 2;
    } else {
        for (int y = 0; y < h / 2; ++y)
            for (int c = 0; c < 4; ++c) img[size_t(y) * 4 + c] = (unsigned char)((img[size_t(2 * y) * 4 + c] + img[size_t(2 * y + 1) * 4 + c]) >> 1);
        height = h / 2;
    }
}

// The working image: packed RGBA, top row first.
static std::vector<unsigned char> working_image(const unsigned char* data, const TEX_image_desc& desc)
{
    const int bytes = desc.format == GL_RGBA ? 4 : 3;
    const size_t stride = size_t(bytes) * size_t(desc.dx) + size_t(desc.pad);
    std::vector<unsigned char> img(size_t(desc.dx) * size_t(desc.dy) * 4);
    for (int r = 0; r < desc.dy; ++r) {
        const unsigned char* in = data + stride * size_t(r);
        // Source row 0 goes to the last row of the working image: with dy 4, row 0 lands in row 3.
        unsigned char* out = img.data() + size_t(desc.dy - 1 - r) * size_t(desc.dx) * 4;
        for (int x = 0; x < desc.dx; ++x, in += bytes, out += 4) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
            out[3] = bytes == 4 ? in[3] : 255;
        }
    }
    return img;
}

static void build_header(unsigned char* h, const TEX_image_desc& desc, int flags, int levels)
{
    std::memset(h, 0, TEX_dds_header_bytes);
    std::memcpy(h, "DDS ", 4);
    // The size field leaves out the four magic bytes: 124 + 4 = 128.
    put_u32(h + 4, 124);
    put_u32(h + 8, dds_flags_written);
    put_u32(h + 12, uint32_t(desc.dy));
    put_u32(h + 16, uint32_t(desc.dx));
    // Size of the largest level alone, not of the whole chain.
    put_u32(h + 20, uint32_t(squish::GetStorageRequirements(desc.dx, desc.dy, flags)));
    put_u32(h + 28, uint32_t(levels));
    put_u32(h + 76, 32);
    put_u32(h + 80, pf_fourcc);
    // flags must be the bare format here. With a quality flag added, the comparison would fail and
    // DXT5 data would be labelled DXT1; write_levels adds that flag itself.
    std::memcpy(h + 84, flags == squish::kDxt5 ? "DXT5" : "DXT1", 4);
    put_u32(h + 108, caps_written);
}

// Writes the levels from largest to smallest and uses up img, since each halving overwrites the
// level before it.
static bool write_levels(FILE* file, std::vector<unsigned char>& img, int width, int height, int flags)
{
    std::vector<unsigned char> blocks;
    for (;;) {
        // Storage is counted in whole 4 x 4 blocks, so even the 1 x 1 level takes a full block.
        blocks.resize(size_t(squish::GetStorageRequirements(width, height, flags)));
        squish::CompressImage(img.data(), width, height, blocks.data(), flags | squish::kColourIterativeClusterFit);
        if (fwrite(blocks.data(), 1, blocks.size(), file) != blocks.size()) return false;
        if (width == 1 && height == 1) return true;
        halve(img.data(), width, height);
    }
}

int TEX_save_dds(const std::string& path, const unsigned char* data, const TEX_image_desc& desc)
{
    if (desc.format != GL_RGBA && desc.format != GL_RGB)
        MACIBM_ALERT(0, "rel_assert Error! Possibly an out of range vector! Attach the debugger and see who called this!",
                     "in_desc.format == GL_RGBA || in_desc.format == GL_RGB", "TEX_save_dds",
                     "Please report this to Corvane.", t_exit);
    // Refused before any buffer is sized from the sides and before a file is created.
    if (desc.dx < 1 || desc.dy < 1) return 0;
    const int flags = desc.format == GL_RGBA ? squish::kDxt5 : squish::kDxt1;
    int levels = 1;
    // Must halve exactly as halve does, or the header's count would disagree with the levels
    // written. For 8 x 2 the steps are 4 x 1, 2 x 1 and 1 x 1, giving 4 levels.
    for (int w = desc.dx, h = desc.dy; w > 1 || h > 1; ++levels) {
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    std::vector<unsigned char> img = working_image(data, desc);
    unsigned char header[TEX_dds_header_bytes];
    build_header(header, desc, flags, levels);

    const std::string full = app_path + path;
    std::string temp;
    FILE* file = TEX_begin_write(full, temp);
    if (!file) return 0;
    bool ok = fwrite(header, 1, sizeof header, file) == sizeof header;
    ok = ok && write_levels(file, img, desc.dx, desc.dy, flags);
    // Called after a failed write too, with ok false, so that the temporary file is dealt with on
    // either outcome.
    return TEX_end_write(file, temp, full, ok) ? 1 : 0;
}
