// Image files built in code for the codec tests: PNG files written through
// libpng, PNG files assembled chunk by chunk (for hostile headers), 24-bit
// bitmaps and DDS headers.
#pragma once

#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace tex_fix {

typedef std::vector<unsigned char> bytes_t;

inline const unsigned char* ubegin(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }
inline const unsigned char* uend(const std::string& s) { return ubegin(s) + s.size(); }

// [SECTION] PNG through libpng
struct PngSpec {
    int w = 1, h = 1;
    int color_type = PNG_COLOR_TYPE_RGB;
    int depth = 8;
    bytes_t rows;                    // file rows top-down, packed as PNG stores them
    std::vector<png_color> palette;  // for palette images
    bytes_t trns;                    // tRNS alphas of the palette entries
    int interlace = PNG_INTERLACE_NONE;
};

inline void append_to_string(png_structp png, png_bytep data, size_t n)
{
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), n);
}

inline void flush_nothing(png_structp) {}

inline std::string make_png(const PngSpec& s)
{
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return std::string();
    }
    png_set_write_fn(png, &out, append_to_string, flush_nothing);
    png_set_IHDR(png, info, s.w, s.h, s.depth, s.color_type, s.interlace, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!s.palette.empty()) png_set_PLTE(png, info, s.palette.data(), int(s.palette.size()));
    if (!s.trns.empty()) png_set_tRNS(png, info, s.trns.data(), int(s.trns.size()), nullptr);
    png_write_info(png, info);
    const size_t row = s.rows.size() / size_t(s.h);
    std::vector<png_bytep> rows(size_t(s.h));
    bytes_t copy = s.rows;
    for (int y = 0; y < s.h; ++y) rows[size_t(y)] = copy.data() + row * size_t(y);
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

struct PngReader {
    const std::string* file;
    size_t at;
};

inline void read_from_string(png_structp png, png_bytep out, size_t n)
{
    PngReader* r = static_cast<PngReader*>(png_get_io_ptr(png));
    if (n > r->file->size() - r->at) png_error(png, "short");
    std::memcpy(out, r->file->data() + r->at, n);
    r->at += n;
}

// The stored 8-bit samples of a PNG file, rows top-down, untransformed;
// empty when libpng refuses the file.
inline bytes_t stored_rows(const std::string& file)
{
    bytes_t out;
    PngReader reader{&file, 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return bytes_t();
    }
    png_set_read_fn(png, &reader, read_from_string);
    png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_bytepp rows = png_get_rows(png, info);
    const size_t row = png_get_rowbytes(png, info);
    for (png_uint_32 y = 0; y < png_get_image_height(png, info); ++y) out.insert(out.end(), rows[y], rows[y] + row);
    png_destroy_read_struct(&png, &info, nullptr);
    return out;
}

// [SECTION] PNG chunk by chunk
inline void put_be32(std::string& s, uint32_t v)
{
    for (int i = 3; i >= 0; --i) s.push_back(char((v >> (8 * i)) & 0xFF));
}

inline std::string chunk(const char* type, const std::string& body)
{
    std::string c;
    put_be32(c, uint32_t(body.size()));
    std::string typed = std::string(type, 4) + body;
    c += typed;
    put_be32(c, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), uInt(typed.size()))));
    return c;
}

inline std::string ihdr(uint32_t w, uint32_t h, int depth, int color_type)
{
    std::string b;
    put_be32(b, w);
    put_be32(b, h);
    b += char(depth);
    b += char(color_type);
    b += std::string(3, '\0');
    return chunk("IHDR", b);
}

inline std::string deflated(const std::string& raw)
{
    uLongf size = compressBound(uLong(raw.size()));
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()));
    out.resize(size);
    return out;
}

inline const std::string png_signature() { return std::string("\x89PNG\r\n\x1a\n", 8); }

// A whole RGB file of w x h grey pixels, each row a filter byte 0 then data.
inline std::string raw_rgb_png(uint32_t w, uint32_t h)
{
    std::string raw;
    for (uint32_t y = 0; y < h; ++y) {
        raw += '\0';
        raw += std::string(size_t(w) * 3, char(0x40));
    }
    return png_signature() + ihdr(w, h, 8, 2) + chunk("IDAT", deflated(raw)) + chunk("IEND", "");
}

// [SECTION] bitmaps
inline void put_le(std::string& s, size_t offset, uint32_t v, int bytes)
{
    char b[4];
    for (int i = 0; i < bytes; ++i) b[i] = char((v >> (8 * i)) & 0xFF);
    s.replace(offset, size_t(bytes), b, size_t(bytes));
}

// A 24-bit bitmap; pixels are blue, green, red triples bottom row first,
// each row padded to 4 bytes here.
inline std::string make_bmp(int w, int h, const bytes_t& bgr, int depth = 24, int compression = 0)
{
    const size_t stride = (size_t(w) * 3 + 3) / 4 * 4;
    std::string f(54, '\0');
    f[0] = 'B';
    f[1] = 'M';
    put_le(f, 10, 54, 4);
    put_le(f, 14, 40, 4);
    put_le(f, 18, uint32_t(w), 4);
    put_le(f, 22, uint32_t(h), 4);
    put_le(f, 26, 1, 2);
    put_le(f, 28, uint32_t(depth), 2);
    put_le(f, 30, uint32_t(compression), 4);
    for (int y = 0; y < h; ++y) {
        std::string row(reinterpret_cast<const char*>(bgr.data()) + size_t(y) * w * 3, size_t(w) * 3);
        row.resize(stride, '\0');
        f += row;
    }
    put_le(f, 2, uint32_t(f.size()), 4);
    return f;
}

// [SECTION] DDS
// A DDS header with the given pixel-format flags and FourCC, header flags
// and caps, followed by body bytes.
inline std::string make_dds(uint32_t w, uint32_t h, uint32_t pf_flags, const char* fourcc, bool mips,
                            size_t body)
{
    std::string f(128, '\0');
    std::memcpy(&f[0], "DDS ", 4);
    put_le(f, 4, 124, 4);
    put_le(f, 8, mips ? 0xA1007 : 0x81007, 4);
    put_le(f, 12, h, 4);
    put_le(f, 16, w, 4);
    put_le(f, 76, 32, 4);
    put_le(f, 80, pf_flags, 4);
    if (fourcc) std::memcpy(&f[84], fourcc, 4);
    put_le(f, 108, mips ? 0x401008 : 0x1000, 4);
    return f + std::string(body, '\x55');
}

}  // namespace tex_fix
