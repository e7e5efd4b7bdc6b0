// Hostile image files: every reader refuses them with a reason, allocates
// nothing, writes nothing and raises no alert. Run under the sanitizers,
// this also shows that nothing is read or written out of bounds.
#include <gtest/gtest.h>

#include "TEX_bmp.h"
#include "TEX_dds.h"
#include "TEX_png.h"
#include "tex_fixtures.h"
#include "test_support.h"

using namespace tex_fix;

namespace {

// Selects the loader that refusal() calls.
enum reader { bmp, dds, png };

// Takes the file by value, so the good sample stays intact and calls can be nested to patch two
// fields. bytes matters where fields adjoin: the colour depth at 28 is 2 bytes wide, and writing 4
// would also overwrite the compression field at 30.
std::string with_le(std::string f, size_t at, uint32_t value, int bytes = 4)
{
    put_le(f, at, value, bytes);
    return f;
}

// Also works on a copy. at must lie inside the string, since operator[] does not check it.
std::string with_byte(std::string f, size_t at, char value)
{
    f[at] = value;
    return f;
}

// Runs one reader on the file, both into a fresh buffer and into a small
// caller's buffer; returns the first line of the reason.
std::string refusal(reader kind, const std::string& file, const std::string& what)
{
    // Capacity 0 goes with a null pointer and asks the reader to allocate, while 4096 offers the
    // local buffer. Both ways have to be refused.
    for (size_t capacity : {size_t(0), size_t(4096)}) {
        bytes_t buffer(4096, 0xEE);
        unsigned char* data = capacity ? buffer.data() : nullptr;
        // The DDS reader gets a pointer of its own because it returns a position inside the file
        // and takes no output buffer.
        const unsigned char* dds_data = nullptr;
        TEX_image_desc desc;
        int result = 0;
        switch (kind) {
        case bmp: result = TEX_load_bmp("h", ubegin(file), uend(file), data, capacity, GL_RGBA, 0, 1, desc); break;
        case png: result = TEX_load_png("h", ubegin(file), uend(file), data, capacity, GL_RGBA, 0, 1, 1, desc); break;
        case dds: result = TEX_load_dds("h", ubegin(file), uend(file), dds_data, desc, 0); break;
        }
        EXPECT_EQ(0, result) << what;
        // The pointer must come back as it went in. Null after the first round means there is no
        // block for the caller to free, and in the second round the caller's buffer has not been
        // exchanged for another.
        EXPECT_EQ(capacity ? buffer.data() : nullptr, data) << what;
        EXPECT_EQ(nullptr, dds_data) << what;
        // The DDS reader isn't given this buffer, and for PNG the test makes no claim about its
        // contents.
        if (kind == bmp) {
            EXPECT_EQ(bytes_t(4096, 0xEE), buffer) << what << ": checked before writing";
        }
    }
    // This is the reason left by the second round, the one with the 4096-byte buffer; the first
    // round's text is not compared.
    return TEX_last_read_error().lines[0];
}

}  // namespace

TEST(TexHostile, HeadersAreRefusedCleanly)
{
    // The three samples are well-formed, so a case that changes one of them fails for that change
    // alone. The bitmap is 54 bytes of headers plus 2 rows of 12, or 78. The 80 bytes in the DDS
    // are exactly its chain of levels.
    const std::string good_bmp = make_bmp(3, 2, bytes_t(18, 7));
    const std::string good_png = raw_rgb_png(3, 2);
    const std::string good_dds = make_dds(8, 4, 0x4, "DXT5", true, 80);
    const std::string sig = png_signature();
    std::string huge_length;
    // A chunk that announces almost 4 GiB and ends right after its type. Adding such a length to a
    // position in 32 bits would wrap: 0xFFFFFFF0 + 16 is 0.
    put_be32(huge_length, 0xFFFFFFF0u);
    huge_length += "IDAT";

    // Some rows sit right at a limit. A pixel offset of 60 leaves 78 - 60 = 18 bytes where 24 are
    // needed. The PNG checksum row changes byte 8 + 4 + 4 + 13 = 29, the first one after the IHDR
    // data. The palette row carries 8 valid bytes, two rows of a filter byte and three indices, so
    // the missing palette is what is wrong with it.
    struct Case {
        const char* what;
        reader kind;
        std::string file;
        // Null means that the text is not compared in full; the loop then only looks for "Image
        // too large" in it.
        const char* line0;
    } cases[] = {
        {"BMP: empty", bmp, "", "Bitmap file is empty!"},
        {"BMP: magic only, fields past the end read 0", bmp, "BM", "Wrong bitmap color depth for texture!"},
        {"BMP: header cut inside, pixel offset past the end", bmp, good_bmp.substr(0, 40),
         "Bitmap pixel offset is out of the file!"},
        {"BMP: 32-bit", bmp, with_le(good_bmp, 28, 32, 2), "Wrong bitmap color depth for texture!"},
        {"BMP: RLE", bmp, with_le(good_bmp, 30, 1), "Bitmap is compressed!"},
        {"BMP: width 0", bmp, with_le(good_bmp, 18, 0), "Bitmap size not supported!"},
        {"BMP: negative height", bmp, with_le(good_bmp, 22, uint32_t(-2)), "Bitmap size not supported!"},
        {"BMP: width 2^31 - 1", bmp, with_le(good_bmp, 18, 0x7FFFFFFF), "Bitmap size not supported!"},
        {"BMP: 16384 square in 78 bytes", bmp, with_le(with_le(good_bmp, 18, 16384), 22, 16384),
         "Bitmap file is cut short!"},
        {"BMP: rows a byte short", bmp, good_bmp.substr(0, good_bmp.size() - 1), "Bitmap file is cut short!"},
        {"BMP: pixel offset inside the header", bmp, with_le(good_bmp, 10, 10), "Bitmap pixel offset is out of the file!"},
        {"BMP: pixel offset 4 GiB", bmp, with_le(good_bmp, 10, 0xFFFFFFFF), "Bitmap pixel offset is out of the file!"},
        {"BMP: pixel offset leaves too few rows", bmp, with_le(good_bmp, 10, 60), "Bitmap file is cut short!"},

        {"DDS: empty", dds, "", "DDS file is cut short!"},
        {"DDS: 127 bytes of header", dds, good_dds.substr(0, 127), "DDS file is cut short!"},
        {"DDS: wrong magic", dds, with_byte(good_dds, 3, 'X'), "Not a DDS file!"},
        {"DDS: ATI2", dds, make_dds(8, 4, 0x4, "ATI2", true, 80), "DDS pixel format not supported!"},
        {"DDS: width 0", dds, make_dds(0, 4, 0x4, "DXT5", true, 80), "DDS size not supported!"},
        {"DDS: width 2^32 - 1", dds, make_dds(0xFFFFFFFF, 4, 0x4, "DXT5", true, 80), "DDS size not supported!"},
        {"DDS: 3 x 4", dds, make_dds(3, 4, 0x4, "DXT5", true, 80), "DDS sides are not powers of two!"},
        {"DDS: 8192 square chain in 80 bytes", dds, make_dds(8192, 8192, 0x4, "DXT5", true, 80), "DDS file is cut short!"},
        {"DDS: BGRA 16384 square, no chain, 80 bytes", dds, make_dds(16384, 16384, 0x41, nullptr, false, 80),
         "DDS file is cut short!"},
        {"DDS: chain a byte short", dds, good_dds.substr(0, good_dds.size() - 1), "DDS file is cut short!"},

        {"PNG: 7 bytes", png, sig.substr(0, 7), "PING-FILE ERROR!"},
        {"PNG: wrong signature", png, with_byte(good_png, 1, 'Q'), "PING-FILE ERROR!"},
        {"PNG: signature only", png, sig, "PNG error!"},
        {"PNG: width 0", png, sig + ihdr(0, 2, 8, 2) + chunk("IEND", ""), "PNG error!"},
        {"PNG: width 2^31 - 1", png, sig + ihdr(0x7FFFFFFF, 1, 8, 2) + chunk("IEND", ""), "PNG error!"},
        {"PNG: width above the side limit", png, sig + ihdr(TEX_max_side + 1, 1, 8, 2) + chunk("IEND", ""), "PNG error!"},
        {"PNG: bad IHDR CRC", png, with_byte(good_png, 8 + 4 + 4 + 13, 0x5A), "PNG error!"},
        {"PNG: RGB at depth 3", png, sig + ihdr(3, 2, 3, 2) + chunk("IEND", ""), "PNG error!"},
        {"PNG: colour type 5", png, sig + ihdr(3, 2, 8, 5) + chunk("IEND", ""), "PNG error!"},
        {"PNG: chunk length near 4 GiB", png, sig + ihdr(3, 2, 8, 2) + huge_length, "PNG error!"},
        {"PNG: IDAT not zlib", png, sig + ihdr(3, 2, 8, 2) + chunk("IDAT", "garbage!") + chunk("IEND", ""), "PNG error!"},
        {"PNG: no IDAT", png, sig + ihdr(3, 2, 8, 2) + chunk("IEND", ""), "PNG error!"},
        {"PNG: palette image without a palette", png,
         sig + ihdr(3, 2, 8, 3) + chunk("IDAT", deflated(std::string(8, '\0'))) + chunk("IEND", ""), "PNG error!"},
        {"PNG: 8000 square, too large to allocate or for the buffer", png,
         sig + ihdr(8000, 8000, 8, 2) + chunk("IDAT", "x") + chunk("IEND", ""), nullptr},
    };
    // These two stay in place for the whole table, so the checks after the loop cover every row
    // together.
    sky_test::AlertRecorder alerts;
    sky_test::LogCapture log;
    for (auto& c : cases) {
        std::string line0 = refusal(c.kind, c.file, c.what);
        // The comparison is by content, since line0 is a std::string.
        if (c.line0) EXPECT_EQ(c.line0, line0) << c.what;
        else EXPECT_NE(std::string::npos, line0.find("Image too large")) << c.what << ": " << line0;
    }
    EXPECT_EQ(0u, alerts.count()) << alerts.text();
    // The log line joins the reason with the name handed to the reader, which is the "h" used in
    // refusal().
    EXPECT_NE(std::string::npos, log.text().find("Image not read: DDS file is cut short! h"));
}

// Both images are 5 pixels wide and rows of 4 are asked for. The pad would be (4 - 5) * 3 = -3
// bytes, so the request has to be turned down before any row is laid out.
TEST(TexHostile, RowWidthNarrowerThanTheImageIsRefused)
{
    const std::string png_file = raw_rgb_png(5, 1), bmp_file = make_bmp(5, 1, bytes_t(15, 1));
    TEX_image_desc desc;
    unsigned char* data = nullptr;
    EXPECT_EQ(0, TEX_load_png("n", ubegin(png_file), uend(png_file), data, 0, GL_RGB, 4, 0, 0, desc));
    EXPECT_EQ("PNG image wider than its rows!", TEX_last_read_error().lines[0]);
    EXPECT_EQ(0, TEX_load_bmp("n", ubegin(bmp_file), uend(bmp_file), data, 0, GL_RGB, 4, 0, desc));
    EXPECT_EQ("Bitmap wider than its rows!", TEX_last_read_error().lines[0]);
    // Checked once after both calls: neither reader may leave a block behind when it refuses.
    EXPECT_EQ(nullptr, data);
}
