// png_to_rgba: build-time converter for the embedded artwork. Reads one of
// the PNG files in assets/ and writes its pixels as raw 8-bit RGBA with the
// bottom row first, the layout the texture manager uploads from, so the
// program can carry the image in its constant data with .incbin.
// Depends on: libpng only (it runs before the program's libraries exist).
// Does not: scale, convert colours or apply gamma; a PNG of another size
// than the one expected is an error, so a wrong asset stops the build.
//
// Usage: png_to_rgba IN.png OUT.rgba WIDTH HEIGHT [BYTES]
// BYTES keeps only the first BYTES stored bytes; the bytes dropped must all
// be zero (fully transparent black), so nothing drawn is lost.
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// [SECTION] reading
namespace {

struct png_reader {
    FILE*       file = nullptr;
    png_structp png = nullptr;
    png_infop   info = nullptr;
    std::vector<png_bytep> rows;  // here, not a local: libpng errors longjmp
    ~png_reader()
    {
        if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        if (file) std::fclose(file);
    }
};

// Reads a PNG of the expected size as 8-bit RGBA rows, top row first.
// Returns false with a message on stderr when it cannot.
bool read_png(const char* path, png_uint_32 w, png_uint_32 h, std::vector<unsigned char>& pixels)
{
    png_reader r;
    r.file = std::fopen(path, "rb");
    if (!r.file) {
        std::fprintf(stderr, "png_to_rgba: cannot open %s\n", path);
        return false;
    }
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (r.png) r.info = png_create_info_struct(r.png);
    if (!r.png || !r.info) return false;
    if (setjmp(png_jmpbuf(r.png))) {
        std::fprintf(stderr, "png_to_rgba: %s is not a readable PNG file\n", path);
        return false;
    }
    png_init_io(r.png, r.file);
    png_read_info(r.png, r.info);
    if (png_get_image_width(r.png, r.info) != w || png_get_image_height(r.png, r.info) != h) {
        std::fprintf(stderr, "png_to_rgba: %s is %u x %u, expected %u x %u\n", path,
                     unsigned(png_get_image_width(r.png, r.info)),
                     unsigned(png_get_image_height(r.png, r.info)), unsigned(w), unsigned(h));
        return false;
    }
    png_set_expand(r.png);
    png_set_strip_16(r.png);
    png_set_gray_to_rgb(r.png);
    png_set_add_alpha(r.png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(r.png);
    png_read_update_info(r.png, r.info);
    if (png_get_rowbytes(r.png, r.info) != size_t(w) * 4) {
        std::fprintf(stderr, "png_to_rgba: %s did not expand to RGBA\n", path);
        return false;
    }
    pixels.assign(size_t(w) * h * 4, 0);
    r.rows.resize(h);
    for (png_uint_32 y = 0; y < h; ++y) r.rows[y] = &pixels[size_t(y) * w * 4];
    png_read_image(r.png, r.rows.data());
    png_read_end(r.png, nullptr);
    return true;
}

}  // namespace

// [SECTION] main
int main(int argc, char** argv)
{
    if (argc != 5 && argc != 6) {
        std::fprintf(stderr, "usage: png_to_rgba IN.png OUT.rgba WIDTH HEIGHT [BYTES]\n");
        return 2;
    }
    const unsigned long w = std::strtoul(argv[3], nullptr, 10);
    const unsigned long h = std::strtoul(argv[4], nullptr, 10);
    if (w == 0 || h == 0 || w > 4096 || h > 4096) {
        std::fprintf(stderr, "png_to_rgba: bad size %s x %s\n", argv[3], argv[4]);
        return 2;
    }
    std::vector<unsigned char> pixels;
    if (!read_png(argv[1], png_uint_32(w), png_uint_32(h), pixels)) return 1;
    // Bottom row first.
    std::vector<unsigned char> out(pixels.size());
    const size_t row = size_t(w) * 4;
    for (size_t y = 0; y < h; ++y)
        std::copy(&pixels[(h - 1 - y) * row], &pixels[(h - y) * row], &out[y * row]);

    size_t keep = out.size();
    if (argc == 6) {
        keep = std::strtoull(argv[5], nullptr, 10);
        if (keep > out.size()) {
            std::fprintf(stderr, "png_to_rgba: %s holds fewer than %s bytes\n", argv[1], argv[5]);
            return 1;
        }
        for (size_t i = keep; i < out.size(); ++i) {
            if (out[i] != 0) {
                std::fprintf(stderr, "png_to_rgba: %s has pixels beyond its first %s bytes\n", argv[1],
                             argv[5]);
                return 1;
            }
        }
    }
    const std::string tmp = std::string(argv[2]) + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "png_to_rgba: cannot write %s\n", tmp.c_str());
        return 1;
    }
    const bool ok = std::fwrite(out.data(), 1, keep, f) == keep;
    if (std::fclose(f) != 0 || !ok || std::rename(tmp.c_str(), argv[2]) != 0) {
        std::fprintf(stderr, "png_to_rgba: cannot write %s\n", argv[2]);
        std::remove(tmp.c_str());
        return 1;
    }
    return 0;
}
