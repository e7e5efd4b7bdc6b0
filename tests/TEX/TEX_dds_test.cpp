// DDS headers read for the texture loader, and DDS files written with an
// S3TC mip chain.
#include <gtest/gtest.h>

#include <squish.h>

#include "TEX_dds.h"
#include "tex_fixtures.h"
#include "test_support.h"

using namespace tex_fix;

namespace {

// Each char goes through unsigned char first; where char is signed, a byte of 0x80 or more would
// otherwise spread ones over the higher bits. The bytes 07 10 0A 00 give 0xA1007. The caller must
// keep at + 3 inside the string.
uint32_t le32(const std::string& f, size_t at)
{
    return uint32_t((unsigned char)f[at]) | uint32_t((unsigned char)f[at + 1]) << 8 |
           uint32_t((unsigned char)f[at + 2]) << 16 | uint32_t((unsigned char)f[at + 3]) << 24;
}

}  // namespace

// The reader allocates nothing here: it checks the header and the length of the level chain, then
// hands back a pointer into the caller's file bytes.
TEST(TexDds, ReadsTheHeader)
{
    struct Case {
        const char* what;
        uint32_t w, h, pf_flags;
        const char* fourcc;
        bool mips;
        // Bytes after the header. A compressed level takes at least one 4x4 block, so DXT1 at 4x4,
        // 2x2 and 1x1 needs 8 + 8 + 8 = 24. DXT5 at 8x4 needs 32 + 16 + 16 + 16 = 80, which makes
        // 79 one byte short. Uncompressed BGR at 4x4 needs 48 + 12 + 3.
        size_t body;
        int exact;
        int format, has_mips;  // format 0: refused
    } cases[] = {
        {"DXT1 chain 4x4, 2x2, 1x1", 4, 4, 0x4, "DXT1", true, 24, 0, TEX_DXT1_RGB, 1},
        {"DXT3", 4, 4, 0x4, "DXT3", true, 48, 0, TEX_DXT3, 1},
        {"DXT5 8x4", 8, 4, 0x4, "DXT5", true, 32 + 16 + 16 + 16, 0, TEX_DXT5, 1},
        {"DXT1 with the RGB flag is BGR", 4, 4, 0x44, "DXT1", true, 48 + 12 + 3, 0, GL_BGR, 1},
        {"RGB with alpha pixels is BGRA", 2, 2, 0x41, nullptr, true, 16 + 4, 0, GL_BGRA, 1},
        {"no mip-map flags: one level", 4, 4, 0x4, "DXT1", false, 8, 0, TEX_DXT1_RGB, 0},
        {"ATI2 is not taken", 4, 4, 0x4, "ATI2", true, 64, 0, 0, 0},
        {"neither FourCC nor RGB flag", 4, 4, 0x0, "DXT1", true, 64, 0, 0, 0},
        {"6x4 is not a power of two", 6, 4, 0x4, "DXT1", true, 32, 0, 0, 0},
        {"6x4 taken when exact sizes are asked", 6, 4, 0x4, "DXT1", true, 16 + 8 + 8, 1, TEX_DXT1_RGB, 1},
        {"chain one byte short", 8, 4, 0x4, "DXT5", true, 79, 0, 0, 0},
    };
    for (auto& c : cases) {
        const std::string file = make_dds(c.w, c.h, c.pf_flags, c.fourcc, c.mips, c.body);
        TEX_image_desc desc;
        const unsigned char* data = nullptr;
        int result = TEX_load_dds("t.dds", ubegin(file), uend(file), data, desc, c.exact);
        ASSERT_EQ(c.format ? 1 : 0, result) << c.what << ": " << TEX_last_read_error().lines[0];
        if (!result) {
            EXPECT_EQ(nullptr, data) << c.what;
            // After a refusal the description is not looked at; only the null pointer is part of
            // the check.
            continue;
        }
        EXPECT_EQ(c.format, desc.format) << c.what;
        EXPECT_EQ(int(c.w), desc.dx) << c.what;
        EXPECT_EQ(int(c.h), desc.dy) << c.what;
        EXPECT_EQ(0, desc.pad) << c.what;
        EXPECT_EQ(c.has_mips, desc.has_mips) << c.what;
        // The pixels start after 4 bytes of magic and 124 of header. They are not copied, so file
        // has to outlive data and nothing is freed.
        EXPECT_EQ(ubegin(file) + 128, data) << c.what;
    }
}

TEST(TexDds, WritesTheHeaderAndEveryLevel)
{
    sky_test::TempDir dir;
    struct Case {
        int format, w, h;
        const char* fourcc;
        // linear is the size of the top level alone: 4x16 is 4 blocks of 16 bytes, or 64, and 5x3
        // rounds up to 2 blocks of 8, or 16. Levels halve rounding down to 1x1, so 5x3, 2x1, 1x1
        // makes 3.
        uint32_t levels, linear;
        size_t size;
    } cases[] = {
        // 4x16, 2x8, 1x4, 1x2, 1x1: 4 + 2 + 1 + 1 + 1 blocks of 16 bytes.
        {GL_RGBA, 4, 16, "DXT5", 5, 64, 128 + 9 * 16},
        {GL_RGB, 2, 2, "DXT1", 2, 8, 128 + 2 * 8},
        {GL_RGB, 5, 3, "DXT1", 3, 16, 128 + 16 + 8 + 8},
    };
    for (auto& c : cases) {
        // One flat value is enough, because only the header fields and the file size are compared.
        bytes_t img(size_t(c.w) * c.h * (c.format == GL_RGBA ? 4 : 3), 0x80);
        TEX_image_desc desc;
        desc.format = c.format;
        desc.dx = c.w;
        desc.dy = c.h;
        ASSERT_EQ(1, TEX_save_dds(dir / "out.dds", img.data(), desc));
        const std::string f = sky_test::read_file(dir / "out.dds");
        ASSERT_EQ(c.size, f.size()) << c.fourcc << " " << c.w << "x" << c.h;
        EXPECT_EQ("DDS ", f.substr(0, 4));
        // Offsets count from the start of the file, magic included. Height at 12 comes before
        // width at 16, and the sizes that are not square would expose a swap.
        const struct {
            size_t at;
            uint32_t value;
        } fields[] = {{4, 124}, {8, 0xA1007}, {12, uint32_t(c.h)}, {16, uint32_t(c.w)}, {20, c.linear}, {24, 0},
                      {28, c.levels}, {76, 32}, {80, 4}, {88, 0}, {108, 0x401008}, {112, 0}};
        for (auto& fld : fields) EXPECT_EQ(fld.value, le32(f, fld.at)) << "offset " << fld.at;
        EXPECT_EQ(c.fourcc, f.substr(84, 4));
    }
}

TEST(TexDds, WrittenLevelsRunTopDownAndReadBack)
{
    sky_test::TempDir dir;
    // 4 x 8 RGBA, rows bottom-up: the lower half blue, the upper half red.
    const int w = 4, h = 8;
    bytes_t img;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // y counts from the bottom, so rows 0 to 3 are blue and rows 4 to 7 red. Each half is
            // exactly one block high, so no block of level 0 mixes the colours and they can be
            // compared exactly.
            bool upper = y >= h / 2;
            img.insert(img.end(), {(unsigned char)(upper ? 255 : 0), 0, (unsigned char)(upper ? 0 : 255), 255});
        }
    TEX_image_desc desc;
    desc.format = GL_RGBA;
    desc.dx = w;
    desc.dy = h;
    ASSERT_EQ(1, TEX_save_dds(dir / "o.dds", img.data(), desc));
    const std::string f = sky_test::read_file(dir / "o.dds");

    TEX_image_desc read;
    const unsigned char* data = nullptr;
    ASSERT_EQ(1, TEX_load_dds("o.dds", ubegin(f), uend(f), data, read, 0));
    EXPECT_EQ(TEX_DXT5, read.format);
    EXPECT_EQ(1, read.has_mips);
    // The levels 4x8, 2x4, 1x2 and 1x1 take 2 + 1 + 1 + 1 blocks, or 80 bytes, and must account
    // for everything behind the header.
    EXPECT_EQ(f.size() - 128, TEX_bytes_needed_for_image(read));

    // Level 0: the file's first rows are the image's top: red.
    bytes_t top(w * h * 4);
    // Decompression keeps the order of the file, so red in the first pixel proves that the writer
    // turned the bottom-up rows over.
    squish::DecompressImage(top.data(), w, h, data, squish::kDxt5);
    EXPECT_EQ((bytes_t{255, 0, 0, 255}), bytes_t(top.begin(), top.begin() + 4));
    EXPECT_EQ((bytes_t{0, 0, 255, 255}), bytes_t(top.end() - 4, top.end()));
    // The last level, 1 x 1: the mean of both halves.
    bytes_t last(4);
    // The last level is a single DXT5 block, the final 16 bytes of the file.
    squish::DecompressImage(last.data(), 1, 1, ubegin(f) + f.size() - 16, squish::kDxt5);
    // The mean of 255 and 0 is about 127. The tolerance is needed because the block stores its
    // colours with reduced precision.
    EXPECT_NEAR(127, last[0], 8);
    EXPECT_NEAR(127, last[2], 8);
}

TEST(TexDds, WrongFormatIsFatalAndNoFileIsLeft)
{
    sky_test::TempDir dir;
    sky_test::AlertRecorder alerts;
    bytes_t img(4 * 4 * 3);
    TEX_image_desc desc;
    desc.format = GL_ALPHA;
    desc.dx = desc.dy = 4;
    // GL_ALPHA is a wrong call and therefore fatal, and the path must not exist afterwards.
    EXPECT_THROW(TEX_save_dds(dir / "a.dds", img.data(), desc), sky_test::FatalAlert);
    EXPECT_EQ("TEX_save_dds", alerts.alerts().at(0).lines[2]);
    desc.format = GL_RGB;
    // A folder that does not exist is an ordinary failure: the save returns 0 and does not throw.
    EXPECT_EQ(0, TEX_save_dds(dir / "no/folder/a.dds", img.data(), desc));
    EXPECT_FALSE(sky_test::path_exists(dir / "a.dds"));
}
