// The embedded images as the program carries them: sizes, the bytes the
// build converted from the committed PNG files, the hand-over through the
// scratch image, and the interface colours read from the sheet.
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <string>
#include <vector>

#include "art_test_util.h"
#include "bk_globals.h"
#include "colr.h"
#include "ins_art.h"
#include "test_support.h"

namespace {

// Decodes a committed PNG to RGBA rows, bottom row first (the stored order).
std::vector<unsigned char> png_bottom_up(const std::string& path, unsigned& w, unsigned& h)
{
    // libpng's simplified reader wants the struct zeroed and its version set before the first
    // call. On failure the result is empty and w and h stay untouched, so callers must check for
    // an empty vector.
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) return {};
    // Set before the buffer is sized, because PNG_IMAGE_SIZE and the row stride depend on the
    // format. Whatever the file holds is converted to four bytes per pixel.
    img.format = PNG_FORMAT_RGBA;
    std::vector<unsigned char> px(PNG_IMAGE_SIZE(img));
    // A negative stride makes libpng store the last row first.
    const int stride = -int(PNG_IMAGE_ROW_STRIDE(img));
    if (!png_image_finish_read(&img, nullptr, px.data(), stride, nullptr)) return {};
    w = img.width;
    h = img.height;
    return px;
}

// Points scratch_array at the first 16-byte boundary in its storage, unless it is already set. An
// address with remainder 5 moves up by 11; with remainder 0 the outer modulo turns 16 into 0.
void use_scratch_storage()
{
    if (scratch_array == nullptr) {
        const uintptr_t p = reinterpret_cast<uintptr_t>(scratch_array_storage);
        scratch_array = scratch_array_storage + ((16 - p % 16) % 16);
    }
}

struct expected_image {
    int id;
    const char* png;
    // May be less than the full picture: the installer sheet has rows of 1024 * 4 = 4096 bytes, so
    // 3086560 bytes end partway through row 753, counted from 0 at the bottom.
    size_t bytes;
    // width is the part in use and row_pixels the stored row length, 1010 against 1024 for the
    // installer. tex_side serves for both texture sides.
    int width, height, row_pixels, tex_side, tex_ref;
};
const expected_image expected[] = {
    {art_installer, "installer.png", 3086560, 1010, 764, 1024, 1024, 389},
    {art_back_1, "back_1.png", 3145728, 1024, 768, 1024, 1024, 390},
    {art_back_2, "back_2.png", 3145728, 1024, 768, 1024, 1024, 391},
    {art_interface, "interface.png", 1048576, 512, 512, 512, 512, 388},
};

}  // namespace

TEST(EmbeddedArt, SizesRefsAndLoadOrder)
{
    for (const expected_image& e : expected) {
        SCOPED_TRACE(e.png);
        const ins_art_image& im = ins_art_get(e.id);
        EXPECT_EQ(im.bytes, e.bytes);
        EXPECT_EQ(im.width, e.width);
        EXPECT_EQ(im.height, e.height);
        EXPECT_EQ(im.row_pixels, e.row_pixels);
        EXPECT_EQ(im.tex_ref, e.tex_ref);
        EXPECT_EQ(im.tex_w, e.tex_side);
        EXPECT_EQ(im.tex_h, e.tex_side);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(im.data) % 16, 0u);
    }
}

TEST(EmbeddedArt, BytesAreTheCommittedPngBottomRowFirst)
{
    for (const expected_image& e : expected) {
        SCOPED_TRACE(e.png);
        unsigned w = 0, h = 0;
        const std::vector<unsigned char> png = png_bottom_up(std::string(SKY_SOURCE_DIR) + "/assets/" + e.png, w, h);
        ASSERT_FALSE(png.empty());
        // The PNG is as wide as a stored row, which can be more than the image's width.
        EXPECT_EQ(w, unsigned(e.row_pixels));
        const ins_art_image& im = ins_art_get(e.id);
        // Keeps the comparison below from reading past the decoded PNG.
        ASSERT_LE(im.bytes, png.size());
        EXPECT_EQ(std::memcmp(im.data, png.data(), im.bytes), 0);
        // What the sprite sheet leaves out of its stored bytes is empty.
        for (size_t i = im.bytes; i < png.size(); ++i) ASSERT_EQ(png[i], 0) << "byte " << i;
    }
}

TEST(EmbeddedArt, ScratchCopyClearsTheRestOfTheTexture)
{
    use_scratch_storage();
    for (const expected_image& e : expected) {
        SCOPED_TRACE(e.png);
        const ins_art_image& im = ins_art_get(e.id);
        // For the installer this is 1024 * 1024 * 4 = 4194304 bytes, of which 3086560 are stored,
        // so the copy has to clear the other 1107744.
        const size_t tex_bytes = size_t(im.tex_w) * im.tex_h * 4;
        // The pattern makes leftovers visible, and the 64 bytes past the texture act as a guard
        // zone. The scratch storage must have room for them.
        std::memset(scratch_array, 0xAB, tex_bytes + 64);
        ins_art_to_scratch(e.id);
        EXPECT_EQ(scratch_dx, e.width);
        EXPECT_EQ(scratch_dy, e.height);
        EXPECT_EQ(std::memcmp(scratch_array, im.data, im.bytes), 0);
        // Counted instead of checked byte by byte, so a missing clear gives one failure and not a
        // million.
        size_t stale = 0;
        for (size_t i = im.bytes; i < tex_bytes; ++i) stale += scratch_array[i] != 0;
        EXPECT_EQ(stale, 0u);
        EXPECT_EQ(scratch_array[tex_bytes], 0xAB);  // nothing beyond the texture is touched
    }
}

TEST(EmbeddedArt, RecallLeavesTheInterfaceSheetForTheColours)
{
    use_scratch_storage();
    // The interface sheet must be what this leaves in the scratch image, because
    // ins_art_read_colours takes the colours from there. Loading another image in between makes
    // that call fatal.
    recall_ins_texes();
    EXPECT_EQ(scratch_dx, 512);
    EXPECT_EQ(scratch_dy, 512);
    const ins_art_image& sheet = ins_art_get(art_interface);
    EXPECT_EQ(std::memcmp(scratch_array, sheet.data, sheet.bytes), 0);

    ins_art_read_colours();
    for (const art_test::swatch& s : art_test::swatches()) {
        SCOPED_TRACE(s.id);
        const art_test::rgba px = art_test::texel(art_interface, s.col, s.row);
        EXPECT_FLOAT_EQ(colr.colours[s.id][0], px.r / 255.0f);
        EXPECT_FLOAT_EQ(colr.colours[s.id][1], px.g / 255.0f);
        EXPECT_FLOAT_EQ(colr.colours[s.id][2], px.b / 255.0f);
        EXPECT_EQ(px.a, 255);
    }
    // Colour 39 is the mean of colours 35 and 38, channel by channel, so a change to either must
    // carry over to it.
    for (int k = 0; k < 3; ++k)
        EXPECT_FLOAT_EQ(colr.colours[39][k], (colr.colours[35][k] + colr.colours[38][k]) * 0.5f);
    // The window background is a light surface, the normal text dark.
    EXPECT_GT(art_test::luminance(colr.colours[34][0], colr.colours[34][1], colr.colours[34][2]), 0.7);
    EXPECT_LT(art_test::luminance(colr.colours[46][0], colr.colours[46][1], colr.colours[46][2]), 0.05);
}

TEST(EmbeddedArt, WrongCallsAreFatal)
{
    use_scratch_storage();
    sky_test::AlertRecorder alerts;
    // art_count is one past the last valid id and -1 one below the first, so both ends of the
    // range are covered.
    EXPECT_THROW(ins_art_get(art_count), sky_test::FatalAlert);
    EXPECT_THROW(ins_art_get(-1), sky_test::FatalAlert);
    ins_art_to_scratch(art_back_1);  // a background, not the sheet
    EXPECT_THROW(ins_art_read_colours(), sky_test::FatalAlert);
    // Guards the indexing below. The third alert, entry 2, is the one from the colour read.
    ASSERT_EQ(alerts.count(), 3u);
    EXPECT_EQ(alerts.alerts()[0].lines[0], "Bad ins_art_get call!");
    EXPECT_EQ(alerts.alerts()[2].lines[0], "Bad ins_art_read_colours call!");
}
