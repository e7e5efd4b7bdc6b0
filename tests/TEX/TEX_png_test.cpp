// PNG reading into the texture layouts and PNG writing.
#include <gtest/gtest.h>

#include <dirent.h>

#include <thread>

#include "TEX_png.h"
#include "bk_globals.h"
#include "bk_memory.h"
#include "tex_fixtures.h"
#include "test_support.h"

using namespace tex_fix;

namespace {

// Reads into a fresh buffer of exactly the planned size; returns the bytes.
struct Read {
    int result = 0;
    TEX_image_desc desc;
    bytes_t pixels;
};

// Passes a null pointer and size 0 so that the loader allocates the buffer itself, then copies the
// bytes out and frees it. After a refused read `pixels` stays empty and `result` is 0. The name
// "fixture.png" is what the warning test later looks for in the log.
Read read_png(const std::string& file, int format, int row_width = 0, int power_of_two = 0, int alpha_follows = 0)
{
    Read r;
    unsigned char* data = nullptr;
    r.result = TEX_load_png("fixture.png", ubegin(file), uend(file), data, 0, format, row_width, power_of_two,
                            alpha_follows, r.desc);
    if (r.result) {
        // `desc.dy` stays the image height even when the buffer is padded to a power of two, so
        // the padded row count is worked out here: 50 rows become 64. The padded width needs no
        // such step because `desc.pad` already holds the extra bytes per row.
        size_t rows = power_of_two ? size_t(TEX_next_pow2(r.desc.dy)) : size_t(r.desc.dy);
        size_t row = size_t(TEX_bytes_per_pixel(r.desc.format)) * r.desc.dx + r.desc.pad;
        r.pixels.assign(data, data + row * rows);
    }
    nedfree(data);
    return r;
}

// Names starting with a dot are skipped, which drops "." and "..". The order is whatever readdir
// gives, so compare the result directly only when one name is expected. A folder that can't be
// opened gives an empty list.
std::vector<std::string> files_in(const std::string& dir)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

// `rows` holds the samples as the file packs them, top row first, and each row starts on a new
// byte. Ten 1-bit pixels therefore take two bytes a row, and five 4-bit pixels take three.
PngSpec spec(int w, int h, int color_type, int depth, bytes_t rows)
{
    PngSpec s;
    s.w = w;
    s.h = h;
    s.color_type = color_type;
    s.depth = depth;
    s.rows = rows;
    return s;
}

// Index 0 is red, 1 green and 2 blue. `trns` gives alpha by palette index and may be shorter than
// the palette; entries it leaves out are opaque. With {0, 128} red gets alpha 0, green 128 and
// blue 255.
PngSpec with_palette(PngSpec s, bytes_t trns)
{
    s.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    s.trns = trns;
    return s;
}

PngSpec interlaced(PngSpec s)
{
    s.interlace = PNG_INTERLACE_ADAM7;
    return s;
}

// 7 x 5 RGB pixels, each (x * 30, y * 50, x + y); file rows top-down.
bytes_t rgb_7x5(bool bottom_up)
{
    bytes_t out;
    for (int i = 0; i < 5; ++i) {
        // The picture is the same either way and only the row order changes. Bottom-up starts at y
        // = 4, so its first pixel is (0, 200, 4). The largest values, 180 and 200, still fit a
        // byte.
        int y = bottom_up ? 4 - i : i;
        for (int x = 0; x < 7; ++x) out.insert(out.end(), {(unsigned char)(x * 30), (unsigned char)(y * 50), (unsigned char)(x + y)});
    }
    return out;
}

}  // namespace

// [SECTION] layouts
TEST(TexPng, ReadsIntoTheRequestedLayouts)
{
    const bytes_t p_rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255};
    // `format`, `row_width` and `alpha_follows` are the request; `out_format` and `out_pad` are
    // what the descriptor must report. `row_width` counts pixels but `out_pad` counts bytes: 5 RGB
    // pixels padded to 8 leave 3 * 3 = 9. With `alpha_follows` set, the file decides between
    // GL_RGB and GL_RGBA: a palette with tRNS turns GL_RGB into GL_RGBA, and an opaque file turns
    // GL_RGBA into GL_RGB. 16-bit samples keep their high byte, so 0x56FF reads as 0x56.
    struct Case {
        const char* what;
        PngSpec file;
        int format, row_width, alpha_follows;
        int out_format, out_pad;
        bytes_t out;  // the whole buffer, bottom row first
    } cases[] = {
        {"1-bit grey, odd width, as GL_ALPHA: 0 or 255",
         spec(10, 3, PNG_COLOR_TYPE_GRAY, 1, {0xAA, 0x80, 0x00, 0x00, 0xFF, 0xC0}), GL_ALPHA, 0, 0, GL_ALPHA, 0,
         {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
          255, 0, 255, 0, 255, 0, 255, 0, 255, 0}},
        {"16-bit RGB as GL_RGBA: 8 bits, alpha 255",
         spec(3, 2, PNG_COLOR_TYPE_RGB, 16,
              {0x12, 0x00, 0x34, 0x00, 0x56, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x80, 0x80, 0x01, 0x01, 0x02, 0x02, 0x03, 0x03,
               0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xAB, 0x00, 0xCD, 0x00, 0xEF, 0x00, 0x7F, 0x7F, 0x80, 0x00, 0x00, 0x01}),
         GL_RGBA, 0, 0, GL_RGBA, 0,
         {0, 0, 0, 255, 0xAB, 0xCD, 0xEF, 255, 0x7F, 0x80, 0x00, 255,
          0x12, 0x34, 0x56, 255, 0xFF, 0x00, 0x80, 255, 0x01, 0x02, 0x03, 255}},
        {"palette with tRNS as GL_RGB, alpha follows: GL_RGBA",
         with_palette(spec(3, 1, PNG_COLOR_TYPE_PALETTE, 8, {0, 1, 2}), {0, 128}), GL_RGB, 0, 1, GL_RGBA, 0,
         {255, 0, 0, 0, 0, 255, 0, 128, 0, 0, 255, 255}},
        {"palette with tRNS as GL_RGB: the expanded alpha stripped",
         with_palette(spec(3, 1, PNG_COLOR_TYPE_PALETTE, 8, {0, 1, 2}), {0, 128}), GL_RGB, 0, 0, GL_RGB, 0, p_rgb},
        {"4-bit palette, odd width 5, rows padded to 8 pixels",
         with_palette(spec(5, 1, PNG_COLOR_TYPE_PALETTE, 4, {0x01, 0x20, 0x10}), {}), GL_RGB, 8, 0, GL_RGB, 9,
         {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"grey as GL_RGB", spec(2, 1, PNG_COLOR_TYPE_GRAY, 8, {7, 200}), GL_RGB, 0, 0, GL_RGB, 0, {7, 7, 7, 200, 200, 200}},
        {"RGB as GL_ALPHA: grey", spec(2, 1, PNG_COLOR_TYPE_RGB, 8, {255, 255, 255, 0, 0, 0}), GL_ALPHA, 0, 0, GL_ALPHA, 0,
         {255, 0}},
        {"grey with alpha as GL_ALPHA: the grey", spec(2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {10, 1, 20, 2}), GL_ALPHA, 0, 0,
         GL_ALPHA, 0, {10, 20}},
        {"RGBA as GL_RGB: alpha stripped", spec(1, 1, PNG_COLOR_TYPE_RGBA, 8, {1, 2, 3, 4}), GL_RGB, 0, 0, GL_RGB, 0,
         {1, 2, 3}},
        {"opaque RGB as GL_RGBA, alpha follows: GL_RGB", spec(1, 1, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3}), GL_RGBA, 0, 1,
         GL_RGB, 0, {1, 2, 3}},
        {"RGB 7x5, rows of 9 bytes stay unpadded", spec(7, 5, PNG_COLOR_TYPE_RGB, 8, rgb_7x5(false)), GL_RGB, 0, 0,
         GL_RGB, 0, rgb_7x5(true)},
        {"interlaced RGB 7x5", interlaced(spec(7, 5, PNG_COLOR_TYPE_RGB, 8, rgb_7x5(false))), GL_RGB, 0, 0, GL_RGB, 0,
         rgb_7x5(true)},
    };
    for (auto& c : cases) {
        // A fresh recorder for each case, so the count checked at the end of the loop belongs to
        // that case alone.
        sky_test::AlertRecorder alerts;
        const std::string file = make_png(c.file);
        ASSERT_FALSE(file.empty()) << c.what;
        Read r = read_png(file, c.format, c.row_width, 0, c.alpha_follows);
        ASSERT_EQ(1, r.result) << c.what << ": " << TEX_last_read_error().lines[1];
        EXPECT_EQ(c.out_format, r.desc.format) << c.what;
        EXPECT_EQ(c.file.w, r.desc.dx) << c.what;
        EXPECT_EQ(c.file.h, r.desc.dy) << c.what;
        EXPECT_EQ(c.out_pad, r.desc.pad) << c.what;
        EXPECT_EQ(0, r.desc.has_mips) << c.what;
        // Pad bytes of a fresh buffer hold anything: compare the pixels.
        const size_t px = size_t(TEX_bytes_per_pixel(c.out_format)) * c.file.w, row = px + c.out_pad;
        // Must stop the test on a mismatch: the row comparison below steps through both buffers
        // with the same stride and would run past the end of a shorter one.
        ASSERT_EQ(c.out.size(), r.pixels.size()) << c.what;
        for (int y = 0; y < c.file.h; ++y)
            EXPECT_EQ(bytes_t(c.out.begin() + row * y, c.out.begin() + row * y + px),
                      bytes_t(r.pixels.begin() + row * y, r.pixels.begin() + row * y + px))
                << c.what << " row " << y;
        EXPECT_EQ(0u, alerts.count()) << c.what;
    }
}

// 100 RGB pixels are 300 bytes and the next power of two, 128 pixels, is 384, which gives the pad
// of 84. Height 50 grows to 64 rows. `dx` and `dy` keep the image's own size. Here the padding has
// to be zero, both to the right of each row and in rows 50 to 63; the 0x33 fill keeps image bytes
// distinct from it.
TEST(TexPng, PowerOfTwoPadsWithZeros)
{
    bytes_t rows(100 * 50 * 3, 0x33);
    Read r = read_png(make_png(spec(100, 50, PNG_COLOR_TYPE_RGB, 8, rows)), GL_RGB, 0, 1);
    ASSERT_EQ(1, r.result);
    EXPECT_EQ(100, r.desc.dx);
    EXPECT_EQ(50, r.desc.dy);
    EXPECT_EQ(84, r.desc.pad);
    ASSERT_EQ(size_t(64 * 384), r.pixels.size());
    for (size_t y = 0; y < 64; ++y)
        for (size_t x = 0; x < 384; ++x) {
            const bool image = y < 50 && x < 300;
            ASSERT_EQ(image ? 0x33 : 0, r.pixels[y * 384 + x]) << y << "," << x;
        }
}

TEST(TexPng, ReadsIntoTheCallersBufferOnlyWhenItFits)
{
    const std::string file = make_png(spec(7, 5, PNG_COLOR_TYPE_RGB, 8, rgb_7x5(false)));
    TEX_image_desc desc;
    // The image needs 105 bytes. The 4 extra ones act as a guard zone, and the 0xEE fill shows any
    // byte written where it should not be.
    bytes_t buffer(7 * 5 * 3 + 4, 0xEE);
    unsigned char* data = buffer.data();
    EXPECT_EQ(0, TEX_load_png("small", ubegin(file), uend(file), data, 7 * 5 * 3 - 1, GL_RGB, 0, 0, 0, desc));
    EXPECT_EQ("Image too large for its buffer!", TEX_last_read_error().lines[0]);
    EXPECT_EQ(bytes_t(buffer.size(), 0xEE), buffer) << "nothing written before the check";
    EXPECT_EQ(buffer.data(), data);

    // The size check is exact: 104 bytes were refused above and 105 are accepted. `data` still
    // points at the caller's buffer, so the same pointer can be used again after a refusal.
    ASSERT_EQ(1, TEX_load_png("exact", ubegin(file), uend(file), data, 7 * 5 * 3, GL_RGB, 0, 0, 0, desc));
    EXPECT_EQ(rgb_7x5(true), bytes_t(buffer.begin(), buffer.begin() + 105));
    EXPECT_EQ(bytes_t(4, 0xEE), bytes_t(buffer.begin() + 105, buffer.end()));
    // The refused read before this one filled the error record, so an empty first line shows that
    // a successful read clears it.
    EXPECT_TRUE(TEX_last_read_error().lines[0].empty());
}

TEST(TexPng, TruncatedFileIsAFailedReadWithoutAlert)
{
    bytes_t noise(64 * 64 * 3);
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = (unsigned char)(i * 2654435761u >> 13);
    const std::string whole = make_png(spec(64, 64, PNG_COLOR_TYPE_RGB, 8, noise));
    sky_test::AlertRecorder alerts;
    sky_test::LogCapture log;
    // A PNG ends with a 12-byte IEND chunk, so taking off 13 bytes also breaks the checksum of the
    // chunk before it. 40 bytes hold the 8-byte signature, the 25-byte IHDR chunk and only 7 bytes
    // of the next chunk's 8-byte header.
    for (size_t cut : {whole.size() / 2, whole.size() - 13, size_t(40)}) {
        const std::string file = whole.substr(0, cut);
        TEX_image_desc desc;
        unsigned char* data = nullptr;
        EXPECT_EQ(0, TEX_load_png("cut.png", ubegin(file), uend(file), data, 0, GL_RGB, 0, 0, 0, desc)) << cut;
        EXPECT_EQ(nullptr, data) << "the buffer it allocated is freed";
        const TEX_read_error& e = TEX_last_read_error();
        EXPECT_EQ("PNG error!", e.lines[0]) << cut;
        EXPECT_EQ("PNG Read Error, overran end of buffer!", e.lines[1]) << cut;
        EXPECT_EQ("cut.png", e.lines[2]);
    }
    // A damaged file is reported through the return value, the error record and the log, but
    // raises no alert.
    EXPECT_EQ(0u, alerts.count());
    EXPECT_NE(std::string::npos, log.text().find("PNG Read Error, overran end of buffer!"));
}

// Reads share no state: a failing read on one thread leaves another's reads
// and its error record alone.
TEST(TexPng, ReadsOnTwoThreadsStayApart)
{
    const std::string good = make_png(spec(7, 5, PNG_COLOR_TYPE_RGB, 8, rgb_7x5(false)));
    const std::string cut = good.substr(0, good.size() - 20);
    sky_test::LogCapture log;
    // Each counter is changed by one thread only, and `cut_refusals` is read after `join`, so
    // neither needs to be atomic.
    int good_reads = 0, cut_refusals = 0;
    std::thread other([&] {
        for (int i = 0; i < 200; ++i) {
            TEX_image_desc desc;
            unsigned char* data = nullptr;
            // Counted only if the record read on this thread names this thread's own file; the
            // main loop likewise requires its record to be empty after each good read.
            if (!TEX_load_png("cut", ubegin(cut), uend(cut), data, 0, GL_RGB, 0, 0, 0, desc) &&
                TEX_last_read_error().lines[2] == "cut")
                ++cut_refusals;
            nedfree(data);
        }
    });
    for (int i = 0; i < 200; ++i) {
        Read r = read_png(good, GL_RGB);
        if (r.result && r.pixels == rgb_7x5(true) && TEX_last_read_error().lines[0].empty()) ++good_reads;
    }
    other.join();
    EXPECT_EQ(200, good_reads);
    EXPECT_EQ(200, cut_refusals);
}

TEST(TexPng, WrongFormatRequestIsFatal)
{
    sky_test::AlertRecorder alerts;
    const std::string file = make_png(spec(1, 1, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3}));
    TEX_image_desc desc;
    unsigned char* data = nullptr;
    // The file itself is valid, so the requested format is the only cause. Unlike a damaged file,
    // this ends in a fatal alert, seen here as an exception, and `data` must still be null
    // afterwards.
    EXPECT_THROW(TEX_load_png("x", ubegin(file), uend(file), data, 0, GL_BGRA, 0, 0, 0, desc), sky_test::FatalAlert);
    EXPECT_EQ("Illegal bits per pixel", alerts.alerts().at(0).lines[0]);
    EXPECT_EQ(nullptr, data);
}

TEST(TexPng, WarningsGoToTheLog)
{
    // A gAMA chunk of 0 is invalid; libpng warns and reads on.
    std::string body;
    put_be32(body, 0);
    std::string file = raw_rgb_png(2, 2);
    // Offset 33 is just past the signature (8) and the IHDR chunk (4 length + 4 type + 13 data + 4
    // checksum = 25). gAMA has to come before the image data.
    file.insert(8 + 25, chunk("gAMA", body));
    sky_test::LogCapture log;
    Read r = read_png(file, GL_RGB);
    EXPECT_EQ(1, r.result);
    EXPECT_NE(std::string::npos, log.text().find("PNG warning! ")) << log.text();
    EXPECT_NE(std::string::npos, log.text().find(", fixture.png\n"));
}

// [SECTION] writing
TEST(TexPng, SavedFilesReadBackTopRowFirst)
{
    sky_test::TempDir dir;
    // 2 x 2 RGBA, buffer rows bottom-up: row 0 (1..8), row 1 (9..16).
    const bytes_t rgba = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    TEX_image_desc desc;
    desc.format = GL_RGBA;
    desc.dx = desc.dy = 2;
    ASSERT_EQ(1, TEX_save_png(dir / "a.png", desc, rgba.data()));
    const std::string file = sky_test::read_file(dir / "a.png");
    // Guards the indexing below. The signature, the IHDR chunk header, width and height take 8 + 8
    // + 4 + 4 = 24 bytes, which puts the bit depth at 24 and the colour type at 25.
    ASSERT_GT(file.size(), size_t(33));
    EXPECT_EQ(8, file[24]) << "bit depth";
    EXPECT_EQ(6, file[25]) << "colour type RGBA";
    // PNG stores the top row first, so the buffer's last row (9..16) must lead in the file.
    EXPECT_EQ((bytes_t{9, 10, 11, 12, 13, 14, 15, 16, 1, 2, 3, 4, 5, 6, 7, 8}), stored_rows(file));
    EXPECT_EQ(std::vector<std::string>{"a.png"}, files_in(dir.path())) << "no temporary file left";
}

TEST(TexPng, SaveAndReadRoundTripsEachLayout)
{
    sky_test::TempDir dir;
    struct Case {
        int format, dx, dy, pad;
    } cases[] = {{GL_RGB, 3, 2, 3}, {GL_ALPHA, 5, 3, 1}, {GL_RGBA, 1, 4, 0}};
    for (auto& c : cases) {
        TEX_image_desc desc;
        desc.format = c.format;
        desc.dx = c.dx;
        desc.dy = c.dy;
        desc.pad = c.pad;
        const int bytes = TEX_bytes_per_pixel(c.format);
        const size_t row = size_t(bytes) * c.dx + c.pad;
        bytes_t img(row * c.dy);
        // 37 is odd, so the values repeat only after 256 bytes. The largest image here has 24, so
        // every byte in it is distinct and a shifted or swapped one shows up.
        for (size_t i = 0; i < img.size(); ++i) img[i] = (unsigned char)(i * 37 + 11);
        ASSERT_EQ(1, TEX_save_png(dir / "r.png", desc, img.data()));
        const std::string file = sky_test::read_file(dir / "r.png");
        // Read back without a row width, so the result is tightly packed while the source keeps
        // its pad. For the RGB case row y starts at 12 * y in `img` but at 9 * y in `r.pixels`,
        // which is why the two sides below use different strides.
        Read r = read_png(file, c.format);
        ASSERT_EQ(1, r.result);
        for (int y = 0; y < c.dy; ++y)
            EXPECT_EQ(bytes_t(img.begin() + row * y, img.begin() + row * y + bytes * c.dx),
                      bytes_t(r.pixels.begin() + bytes * c.dx * y, r.pixels.begin() + bytes * c.dx * (y + 1)))
                << c.format << " row " << y;
    }
}

// Three ways to fail: a header libpng refuses and a path in a missing folder both return 0, while
// an unsupported pixel format ends in a fatal alert. The target exists beforehand, so the first
// case also shows that a failed save does not replace it.
TEST(TexPng, FailedSaveLeavesTheOldFileAndNoTemporary)
{
    sky_test::TempDir dir;
    sky_test::write_file(dir / "keep.png", "old contents");
    sky_test::AlertRecorder alerts;
    TEX_image_desc empty;
    empty.format = GL_RGB;  // 0 x 0: libpng refuses the header
    unsigned char pixel[3] = {0, 0, 0};
    EXPECT_EQ(0, TEX_save_png(dir / "keep.png", empty, pixel));
    EXPECT_EQ("old contents", sky_test::read_file(dir / "keep.png"));
    EXPECT_EQ(std::vector<std::string>{"keep.png"}, files_in(dir.path()));
    ASSERT_EQ(1u, alerts.count());
    EXPECT_EQ("PNG error!", alerts.alerts()[0].lines[0]);
    EXPECT_EQ(1, alerts.alerts()[0].type);

    EXPECT_EQ(0, TEX_save_png(dir / "no/such/folder.png", empty, pixel));
    TEX_image_desc grey_alpha;
    grey_alpha.format = GL_LUMINANCE_ALPHA;
    EXPECT_THROW(TEX_save_png(dir / "x.png", grey_alpha, pixel), sky_test::FatalAlert);
    EXPECT_EQ("Illegal pixel format for png-write.", alerts.alerts().back().lines[0]);
}

TEST(TexPng, ScratchImageSavedAsRgb)
{
    sky_test::TempDir dir;
    if (!scratch_array) scratch_array = scratch_array_storage;  // start-up sets it
    // 4 x 3 pixels of 3 bytes make 36 bytes, and the largest value, 35 * 5 = 175, fits a byte.
    for (int i = 0; i < 4 * 3 * 3; ++i) scratch_array[i] = (unsigned char)(i * 5);
    write_png_to_disk(dir / "shot.png", 4, 3, 3);
    const std::string file = sky_test::read_file(dir / "shot.png");
    ASSERT_GT(file.size(), size_t(33));
    EXPECT_EQ(2, file[25]) << "colour type RGB";
    Read r = read_png(file, GL_RGB);
    ASSERT_EQ(1, r.result);
    // The reader returns the bottom row first, so equality without any flip shows that the scratch
    // image is written as bottom-up rows too.
    EXPECT_EQ(bytes_t(scratch_array, scratch_array + 36), r.pixels);
}
