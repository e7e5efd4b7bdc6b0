// 24-bit bitmaps read into the texture layouts, and TEX_load_any choosing
// the reader by content.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "TEX_bmp.h"
#include "bk_memory.h"
#include "tex_fixtures.h"
#include "test_support.h"

using namespace tex_fix;

namespace {

// 3 x 2 pixels, bottom row first, as blue-green-red: white, red, magenta;
// (255, 1, 255) which is not magenta, black, and (30, 20, 10).
const bytes_t bgr_3x2 = {255, 255, 255, 0, 0, 255, 255, 0, 255, 255, 1, 255, 0, 0, 0, 10, 20, 30};

}  // namespace

// The file holds blue-green-red rows, and the loader must reorder the channels while keeping the
// bottom row first. Each case asks for one layout and checks the description, the pixels and the
// pad separately.
TEST(TexBmp, ReadsIntoTheRequestedLayouts)
{
    const std::string file = make_bmp(3, 2, bgr_3x2);
    ASSERT_EQ(size_t(54 + 2 * 12), file.size()) << "rows of 9 bytes padded to 12";
    struct Case {
        const char* what;
        // A row_width of 0 leaves rows as wide as the image. pad counts bytes: rows of 5 pixels
        // for a 3-pixel RGB image give (5 - 3) * 3 = 6, and 3 alpha bytes rounded up to 4 give 1.
        int format, row_width, power_of_two, pad;
        // Alpha is the sum of the channels divided by three, rounded down: red gives 255 / 3 = 85,
        // (255, 1, 255) gives 511 / 3 = 170, and (30, 20, 10) gives 20. In RGBA only exact magenta
        // turns transparent, so (255, 1, 255) keeps alpha 255.
        bytes_t out;  // the image rows, bottom first, without their pads
    } cases[] = {
        {"GL_RGB", GL_RGB, 0, 0, 0, {255, 255, 255, 255, 0, 0, 255, 0, 255, 255, 1, 255, 0, 0, 0, 30, 20, 10}},
        {"GL_RGBA: magenta only is transparent black", GL_RGBA, 0, 0, 0,
         {255, 255, 255, 255, 255, 0, 0, 255, 0, 0, 0, 0, 255, 1, 255, 255, 0, 0, 0, 255, 30, 20, 10, 255}},
        {"GL_ALPHA: the mean of the channels", GL_ALPHA, 0, 0, 0, {255, 85, 170, 170, 0, 20}},
        {"GL_RGB in rows of 5 pixels", GL_RGB, 5, 0, 6, {255, 255, 255, 255, 0, 0, 255, 0, 255, 255, 1, 255, 0, 0, 0, 30, 20, 10}},
        {"GL_ALPHA padded to powers of two", GL_ALPHA, 0, 1, 1, {255, 85, 170, 170, 0, 20}},
    };
    for (auto& c : cases) {
        sky_test::AlertRecorder alerts;
        TEX_image_desc desc;
        // A null pointer with capacity 0 makes the loader allocate. The caller then owns the block
        // and releases it with nedfree.
        unsigned char* data = nullptr;
        ASSERT_EQ(1, TEX_load_bmp("t.bmp", ubegin(file), uend(file), data, 0, c.format, c.row_width, c.power_of_two, desc))
            << c.what << ": " << TEX_last_read_error().lines[0];
        EXPECT_EQ(c.format, desc.format) << c.what;
        EXPECT_EQ(3, desc.dx) << c.what;
        EXPECT_EQ(2, desc.dy) << c.what;
        EXPECT_EQ(c.pad, desc.pad) << c.what;
        // px is the pixel bytes of one row and row the distance between rows: 9 and 15 for RGB in
        // rows of 5 pixels.
        const size_t px = size_t(TEX_bytes_per_pixel(c.format)) * 3, row = px + c.pad;
        bytes_t rows;
        for (size_t y = 0; y < 2; ++y) rows.insert(rows.end(), data + row * y, data + row * y + px);
        EXPECT_EQ(c.out, rows) << c.what;
        if (c.power_of_two) {
            // Three alpha bytes fill offsets 0 to 2, so offset 3 is the first row's pad byte.
            EXPECT_EQ(0, data[3]) << "pad cleared";
        }
        nedfree(data);
        EXPECT_EQ(0u, alerts.count()) << c.what;
    }
}

TEST(TexBmp, CallersBufferMustHoldTheImage)
{
    const std::string file = make_bmp(3, 2, bgr_3x2);
    TEX_image_desc desc;
    // The RGB image needs exactly 3 * 2 * 3 = 18 bytes, so a capacity of 17 is one short and 18
    // must pass. The 0xEE fill would reveal a write made before the size check.
    bytes_t buffer(18, 0xEE);
    unsigned char* data = buffer.data();
    EXPECT_EQ(0, TEX_load_bmp("t.bmp", ubegin(file), uend(file), data, 17, GL_RGB, 0, 0, desc));
    EXPECT_EQ("Image too large for its buffer!", TEX_last_read_error().lines[0]);
    EXPECT_EQ(bytes_t(18, 0xEE), buffer);
    // Rows of 2 pixels can't hold 3, and this is refused even though the capacity would fit the
    // image.
    EXPECT_EQ(0, TEX_load_bmp("t.bmp", ubegin(file), uend(file), data, 18, GL_RGB, 2, 0, desc));
    EXPECT_EQ("Bitmap wider than its rows!", TEX_last_read_error().lines[0]);
    EXPECT_EQ(1, TEX_load_bmp("t.bmp", ubegin(file), uend(file), data, 18, GL_RGB, 0, 0, desc));
}

// An output format the reader can't produce is a mistake of the caller, not of the file, so it
// raises a fatal alert instead of returning 0.
TEST(TexBmp, WrongCallIsFatal)
{
    sky_test::AlertRecorder alerts;
    const std::string file = make_bmp(3, 2, bgr_3x2);
    TEX_image_desc desc;
    unsigned char* data = nullptr;
    EXPECT_THROW(TEX_load_bmp("t.bmp", ubegin(file), uend(file), data, 0, GL_BGR, 0, 0, desc), sky_test::FatalAlert);
    EXPECT_EQ("Illegal desired format for bmp.", alerts.alerts().at(0).lines[0]);
    EXPECT_EQ("t.bmp", alerts.alerts().at(0).lines[1]);
}

// [SECTION] files from disk
TEST(TexLoadAny, ChoosesTheReaderByContent)
{
    sky_test::TempDir dir;
    PngSpec png;
    png.w = 2;
    png.color_type = PNG_COLOR_TYPE_RGBA;
    png.rows = {1, 2, 3, 4, 5, 6, 7, 8};
    // The extensions are crossed: bitmap bytes under .png and PNG bytes under .bmp. Both loads can
    // succeed only if the content decides.
    sky_test::write_file(dir / "bitmap.png", make_bmp(3, 2, bgr_3x2));
    sky_test::write_file(dir / "image.bmp", make_png(png));
    sky_test::AlertRecorder alerts;

    TEX_image_desc desc;
    unsigned char* data = nullptr;
    ASSERT_EQ(1, TEX_load_any(dir / "bitmap.png", data, 0, GL_RGB, 0, 1, desc));
    EXPECT_EQ(3, desc.dx);
    EXPECT_EQ((bytes_t{255, 255, 255, 255, 0, 0}), bytes_t(data, data + 6));
    nedfree(data);
    // The freed address must not go into the next call, where a null pointer is what asks for a
    // new block.
    data = nullptr;

    ASSERT_EQ(1, TEX_load_any(dir / "image.bmp", data, 0, GL_RGB, 0, 1, desc));
    // GL_RGB was requested, yet the result has four bytes per pixel. Callers must therefore read
    // desc.format instead of assuming the format they asked for.
    EXPECT_EQ(GL_RGBA, desc.format) << "alpha follows the file";
    EXPECT_EQ((bytes_t{1, 2, 3, 4, 5, 6, 7, 8}), bytes_t(data, data + 8));
    nedfree(data);
    EXPECT_EQ(0u, alerts.count());
}

// Paths and contents that can't be loaded return 0 and leave a reason in TEX_last_read_error,
// without raising an alert.
TEST(TexLoadAny, RefusalsAreFailedLoads)
{
    sky_test::TempDir dir;
    sky_test::write_file(dir / "text.png", "not an image at all");
    sky_test::write_file(dir / "big.bmp", make_bmp(3, 2, bgr_3x2));
    ASSERT_EQ(0, mkfifo((dir / "pipe.png").c_str(), 0600));
    sky_test::AlertRecorder alerts;
    struct Case {
        std::string path;
        size_t capacity;
        const char* line0;
    } cases[] = {
        {dir / "missing.png", 0, "Image file could not be read!"},
        {dir.path(), 0, "Image file could not be read!"},
        {dir / "pipe.png", 0, "Image file could not be read!"},  // must not wait for a writer
        {dir / "text.png", 0, "PING-FILE ERROR!"},
        {dir / "big.bmp", 17, "Image too large for its buffer!"},
    };
    for (auto& c : cases) {
        // Only the last case passes this buffer on. It is larger than the stated capacity of 17,
        // so a write beyond that limit would still land inside it and show up in the comparison.
        bytes_t buffer(64, 0xEE);
        unsigned char* data = c.capacity ? buffer.data() : nullptr;
        TEX_image_desc desc;
        EXPECT_EQ(0, TEX_load_any(c.path, data, c.capacity, GL_RGB, 0, 0, desc)) << c.path;
        EXPECT_EQ(c.line0, TEX_last_read_error().lines[0]) << c.path;
        EXPECT_EQ(bytes_t(64, 0xEE), buffer) << c.path;
    }
    EXPECT_EQ(0u, alerts.count());
}
