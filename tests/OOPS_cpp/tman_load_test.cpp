// Texture load requests: the file search order in a temporary folder, the
// "--no_dds" switch, decoding by content, files the loader refuses, the
// colour modes and the scale of each resolution level.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstring>
#include <string>
#include <vector>

#include "../TEX/tex_fixtures.h"
#include "../TEX/tex_gl_seam.h"
#include "TEX_utils.h"
#include "UTL_cmdline.h"
#include "bk_globals.h"
#include "test_support.h"
#include "tman.h"
#include "tman_test_util.h"

using sky_test::write_file;
using tman_test::slot;

namespace {

// Files told apart by their size: DDS 8 x 8, PNG 4 x 4, BMP 2 x 2.
std::string dds8() { return tex_fix::make_dds(8, 8, 0x4, "DXT1", true, 56); }
// The byte count follows the colour type, so a 4 x 4 picture gets 48 bytes without alpha and 64
// with it.
std::string png_file(int w, int h, bool alpha = false)
{
    tex_fix::PngSpec s;
    s.w = w, s.h = h;
    s.color_type = alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
    s.rows.assign(size_t(w) * size_t(h) * (alpha ? 4 : 3), 0x60);
    return tex_fix::make_png(s);
}
std::string png4() { return png_file(4, 4); }
std::string bmp2() { return tex_fix::make_bmp(2, 2, tex_fix::bytes_t(12, 0x30)); }

// Members are built from top to bottom and destroyed in reverse. The GL seam must come before
// fresh_, whose blank texture is uploaded through it, and it is still there when the manager is
// torn down.
class TmanLoad : public ::testing::Test {
protected:
    tex_seam::Installed seam_;
    tman_test::Fresh fresh_;
    sky_test::AlertRecorder alerts_;
    sky_test::LogCapture log_;
    sky_test::TempDir dir_;

    // Fail mode 0 makes a failed load return quietly, so the tests can check the 0 it gives for a
    // manual ref. The low digit of the flags is the colour mode, here 5.
    int load(const std::string& name, int flags = 0x405, int ref = 300)
    {
        return tman.load_texture(0, ref, flags, 101, dir_ / name);
    }
};

TEST_F(TmanLoad, FileSearchOrder)
{
    // Each kind of file has its own side, so the width of the loaded slot tells which file won the
    // search. With all three present a request for b.png gives 8, which means b.dds was read.
    const struct {
        const char* what;
        bool no_dds;
        std::vector<std::pair<const char*, std::string>> files;
        const char* request;
        int side;  // 0: nothing loads
    } cases[] = {
        {"DDS first", false, {{"b.dds", dds8()}, {"b.png", png4()}, {"b.bmp", bmp2()}}, "b.png", 8},
        {"then PNG", false, {{"b.png", png4()}, {"b.bmp", bmp2()}}, "b.png", 4},
        {"then BMP", false, {{"b.bmp", bmp2()}}, "b.png", 2},
        {"any extension is replaced", false, {{"b.png", png4()}}, "b.tga", 4},
        {"a BMP under a .png name is read as a BMP", false, {{"b.png", bmp2()}}, "b.png", 2},
        {"--no_dds: the name as given first, still decoded as DDS", true, {{"b.dds", dds8()}, {"b.png", png4()}},
         "b.dds", 8},
        {"--no_dds: no DDS tried for a PNG name", true, {{"b.dds", dds8()}, {"b.png", png4()}}, "b.png", 4},
        {"--no_dds: then .png and .bmp", true, {{"b.bmp", bmp2()}}, "b.tga", 2},
        {"no extension: the name is tried unchanged", false, {{"abc", png4()}}, "abc", 4},
        {"no extension and no such file", false, {{"abc.png", png4()}}, "abc", 0},
        {"content of no known kind", false, {{"b.png", "just some text, no image"}}, "b.png", 0},
        {"too short to tell", false, {{"b.png", "BM12345"}}, "b.png", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share one folder. A b.dds left by the first case would win the search in the
        // second.
        for (const char* old : {"b.dds", "b.png", "b.bmp", "abc", "abc.png"}) std::remove((dir_ / old).c_str());
        for (const auto& f : c.files) write_file(dir_ / f.first, f.second);
        // The command line is global, so a "--no_dds" from one case would otherwise reach the
        // next.
        cmdline.clear();
        if (c.no_dds) {
            const char* argv[] = {"prog", "--no_dds"};
            cmdline.parse_unix(2, argv);
        }
        // The slot must start empty, or a texture from the case before could pass for the result
        // of this one.
        tman.unload_texture(300);
        EXPECT_EQ(load(c.request), c.side ? 300 : 0);
        EXPECT_EQ(slot(300).tex_dx, c.side ? c.side : 8);  // a failed load shows the 8 x 8 blank
        EXPECT_EQ(slot(300).gl_id, c.side ? 300 : tman_blank_ref);
        EXPECT_EQ(slot(300).name, dir_ / c.request);  // the slot keeps the name asked for
    }
    EXPECT_EQ(alerts_.count(), 0u);
}

TEST_F(TmanLoad, FilesTheLoaderRefuses)
{
    // An 8 x 8 DXT1 chain takes 32 + 8 + 8 + 8 = 56 bytes. With 40 bytes the 2 x 2 and 1 x 1
    // levels are absent. The 4096 x 1 chain needs 16392 bytes, so 17000 are enough and its width
    // is the reason for the refusal.
    const struct {
        const char* what;
        std::string file;
        const char* logged;
    } cases[] = {
        {"DDS without the mip-map flags", tex_fix::make_dds(8, 8, 0x4, "DXT1", false, 56), "whole mip chain"},
        {"DDS whose chain is cut short", tex_fix::make_dds(8, 8, 0x4, "DXT1", true, 40), "cut short"},
        {"PNG wider than 2048", tex_fix::raw_rgb_png(4096, 1), "greater than 2048"},
        {"BMP higher than 2048", tex_fix::make_bmp(1, 2049, tex_fix::bytes_t(2049 * 3, 1)), "greater than 2048"},
        {"DDS wider than 2048", tex_fix::make_dds(4096, 1, 0x4, "DXT1", true, 17000), "greater than 2048"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Three cases expect the same words, so an old log line would satisfy a later case.
        log_.clear();
        // The PNG and BMP cases also go under the .dds name, since the decoder is picked by
        // content.
        write_file(dir_ / "f.dds", c.file);
        EXPECT_EQ(load("f.dds", 0x405 | 0x100), 0);
        EXPECT_NE(log_.text().find(c.logged), std::string::npos) << log_.text();
    }
    // Outside files never end the program.
    EXPECT_EQ(alerts_.count(), 0u);
}

TEST_F(TmanLoad, ColourModesAndTheAlphaRule)
{
    // Mode 4 follows the file: RGBA with alpha, RGB without. Mode 1 drops the alpha a file has,
    // and mode 2 gives RGBA even to a file that has none.
    const struct {
        int mode;
        bool file_alpha;
        int format;
    } cases[] = {
        {4, true, GL_RGBA}, {4, false, GL_RGB}, {5, false, GL_RGB}, {1, true, GL_RGB},
        {2, false, GL_RGBA}, {3, true, GL_ALPHA},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        write_file(dir_ / "p.png", png_file(4, 2, c.file_alpha));
        tman.unload_texture(300);
        ASSERT_EQ(load("p.png", 0x400 | c.mode), 300);
        EXPECT_EQ(slot(300).format, c.format);
        // No mipmaps are asked for, so the size is plain pixels times bytes: 8 pixels in RGBA make
        // 32 bytes.
        EXPECT_EQ(slot(300).vram, 4 * 2 * TEX_bytes_per_pixel(c.format));
    }
}

TEST_F(TmanLoad, Flag0x200LeavesTheDecodedImageInTheScratchImage)
{
    tex_fix::PngSpec s;
    s.w = 2, s.h = 2;
    s.rows = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};  // top row first
    write_file(dir_ / "s.png", tex_fix::make_png(s));
    // The filler keeps bytes left by an earlier load from passing the comparison below.
    std::memset(scratch_array, 0xEE, 64);
    ASSERT_EQ(load("s.png", 0x401 | 0x200), 300);
    // The two rows of six bytes change places, while the pixels inside a row keep their order.
    const unsigned char bottom_first[12] = {7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6};
    EXPECT_EQ(std::memcmp(scratch_array, bottom_first, 12), 0);
}

TEST(TmanScale, SizesPerLevelAndFlag)
{
    tex_seam::Installed seam;
    tman_test::Fresh fresh;
    // Kind 2 is a file and kind 1 the scratch image. Each level below 5 halves the sides, so 1024
    // becomes 32 at level 0. For 100 x 20 the short side stops at 1, a twentieth, and the long
    // side follows with 100 / 20 = 5. Texture sides then round up to a power of two, 5 to 8,
    // unless flag 0x2000 is set.
    const struct {
        int sw, sh, level, flags, kind, max;
        int dx, dy, tex_dx, tex_dy;
    } cases[] = {
        {1024, 512, 5, 0, 2, 2048, 1024, 512, 1024, 512},
        {1024, 512, 4, 0, 2, 2048, 512, 256, 512, 256},
        {1024, 512, 3, 0, 2, 2048, 256, 128, 256, 128},
        {1024, 512, 2, 0, 2, 2048, 128, 64, 128, 64},
        {1024, 512, 1, 0, 2, 2048, 64, 32, 64, 32},
        {1024, 512, 0, 0, 2, 2048, 32, 16, 32, 16},
        {16, 16, 0, 0, 2, 2048, 1, 1, 1, 1},         // at least one pixel
        {100, 20, 0, 0, 2, 2048, 5, 1, 8, 1},         // the short side holds at one pixel
        {1024, 512, 4, 0x40, 2, 2048, 1024, 512, 1024, 512},
        {1024, 512, 5, 0x80, 2, 2048, 512, 256, 512, 256},
        {1024, 512, 0, 0x100, 2, 2048, 1024, 512, 1024, 512},
        {1024, 512, 0, 0, 1, 2048, 1024, 512, 1024, 512},  // the scratch image is never scaled
        {2048, 2048, 5, 0, 2, 1024, 1024, 1024, 1024, 1024},
        {1010, 764, 5, 0, 1, 2048, 1010, 764, 1024, 1024},
        {1010, 764, 5, 0x2000, 1, 2048, 1010, 764, 1010, 764},
        {300, 100, 4, 0, 2, 2048, 150, 50, 256, 64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.sw) + "x" + std::to_string(c.sh) + " level " + std::to_string(c.level) +
                     " flags " + std::to_string(c.flags));
        // TEX_get_scale takes the level and the card's limit from these globals, not from its
        // arguments, so both must be set before the call.
        mnw.tex_res_level = c.level;
        glExt.max_tex_size = c.max;
        int dx = 0, dy = 0, tx = 0, ty = 0;
        TEX_get_scale("t", 0, c.flags, c.sw, c.sh, &dx, &dy, &tx, &ty, c.kind);
        EXPECT_EQ(dx, c.dx);
        EXPECT_EQ(dy, c.dy);
        EXPECT_EQ(tx, c.tex_dx);
        EXPECT_EQ(ty, c.tex_dy);
    }
    // The ratio halves with each level below 5, so level 1 gives 1/16 = 0.0625. A level above 5 is
    // held at 1.
    mnw.tex_res_level = 5;
    EXPECT_FLOAT_EQ(tman.scale_rat(), 1.0f);
    mnw.tex_res_level = 1;
    EXPECT_FLOAT_EQ(tman.scale_rat(), 0.0625f);
    mnw.tex_res_level = 9;
    EXPECT_FLOAT_EQ(tman.scale_rat(), 1.0f);
}

}  // namespace
