// Texture uploads on a real GL context (SDL offscreen on Mesa), read back
// from GL: the installer's atlases whose stored rows are wider than their
// width, generated mip levels, a DDS chain entered at a smaller level, rows
// of 3-byte texels, reduced images of no power-of-two width, wrap and
// filter settings, alpha bleeding, and the blank texture of a failed load.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>
#include <string>
#include <vector>

#include "../OGL/gl_test_context.h"
#include "../TEX/tex_fixtures.h"
#include "TEX_bind.h"
#include "bk_globals.h"
#include "ins_art.h"
#include "test_support.h"
#include "tman.h"
#include "tman_test_util.h"

using tman_test::slot;

namespace {

const int W = 64, H = 64;

struct Level {
    int w = 0, h = 0;
    std::vector<unsigned char> rgba;  // rows bottom first
    const unsigned char* at(int x, int y) const { return &rgba[(size_t(y) * size_t(w) + size_t(x)) * 4]; }
};

// One level of a texture as GL holds it, bound through the manager.
Level read_level(int ref, int level)
{
    Level out;
    tman.bind_ref(ref, 0, 0);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &out.w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &out.h);
    out.rgba.assign(size_t(out.w) * size_t(out.h) * 4, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (out.w && out.h) glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, out.rgba.data());
    return out;
}

GLint tex_param(int ref, GLenum pname)
{
    tman.bind_ref(ref, 0, 0);
    GLint v = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, pname, &v);
    return v;
}

std::string rgb(const unsigned char* p)
{
    return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
}

class TmanUpload : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gl_.ok()) << gl_.error();
        {
            sky_test::LogCapture quiet;
            glExt.init_extensions();
        }
        glExt.automini_avail = 0;  // levels made by halving, as on a card without generation
        mnw.tex_res_level = 5;
        tman_reset_for_tests();
        tman_register_blank();
    }
    void TearDown() override { tman_reset_for_tests(); }

    int load_file(const std::string& name, const std::string& bytes, int flags, int ref = 300, int fail = 0)
    {
        sky_test::write_file(dir_ / name, bytes);
        return tman.load_texture(fail, ref, flags, 101, dir_ / name);
    }

    gl_test::Context gl_{W, H};
    sky_test::AlertRecorder alerts_;
    sky_test::LogCapture log_;
    sky_test::TempDir dir_;
};

TEST_F(TmanUpload, TheEmbeddedArtworkUploadsRowForRow)
{
    tman_test::progress_lines().clear();
    tman_set_show_init(tman_test::collect_progress);
    recall_ins_texes();
    tman_set_show_init(nullptr);
    EXPECT_TRUE(tman_test::progress_lines().empty());
    for (int id = 0; id < art_count; ++id) {
        const ins_art_image& im = ins_art_get(id);
        SCOPED_TRACE(im.tex_ref);
        EXPECT_EQ(slot(im.tex_ref).dx, im.width);
        EXPECT_EQ(slot(im.tex_ref).dy, im.height);
        const Level l = read_level(im.tex_ref, 0);
        ASSERT_EQ(l.w, im.tex_w);
        ASSERT_EQ(l.h, im.tex_h);
        // The sprite sheet is handed over as 1010 x 764 with rows of 1024:
        // every stored byte lands on its texel, the rest is clear.
        EXPECT_EQ(std::memcmp(l.rgba.data(), im.data, im.bytes), 0);
        size_t stale = 0;
        for (size_t i = im.bytes; i < l.rgba.size(); ++i) stale += l.rgba[i] != 0;
        EXPECT_EQ(stale, 0u);
    }
    EXPECT_EQ(tex_param(388, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_EQ(tex_param(389, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(tman.tex_hash.at("scratch_array:hardwired textures"), 389);
    EXPECT_EQ(alerts_.count(), 0u);
}

TEST_F(TmanUpload, MipLevelsOfA256By64Image)
{
    // Left half red, right half blue, opaque RGB.
    tex_fix::PngSpec s;
    s.w = 256, s.h = 64;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 256; ++x) {
            s.rows.push_back(x < 128 ? 200 : 0);
            s.rows.push_back(0);
            s.rows.push_back(x < 128 ? 0 : 100);
        }
    ASSERT_EQ(load_file("m.png", tex_fix::make_png(s), 0x409), 300);
    const int sizes[][2] = {{256, 64}, {128, 32}, {64, 16}, {32, 8}, {16, 4}, {8, 2}, {4, 1}, {2, 1}, {1, 1}};
    for (int level = 0; level < 9; ++level) {
        SCOPED_TRACE(level);
        const Level l = read_level(300, level);
        EXPECT_EQ(l.w, sizes[level][0]);
        EXPECT_EQ(l.h, sizes[level][1]);
        if (l.w >= 2) {
            EXPECT_EQ(rgb(l.at(0, l.h - 1)), "200,0,0");
            EXPECT_EQ(rgb(l.at(l.w - 1, 0)), "0,0,100");
        } else {
            EXPECT_EQ(rgb(l.at(0, 0)), "100,0,50");
        }
    }
    EXPECT_EQ(read_level(300, 9).w, 0);
    EXPECT_EQ(tex_param(300, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(slot(300).vram, int(256 * 64 * 3 * 1.33f));
}

// A DXT1 chain from side x side down to 1 x 1, each level one solid colour
// (565: red k, green 2k + 8, blue 31 - k for level k).
std::string dxt1_chain(int side)
{
    std::string body;
    int k = 0;
    for (int w = side;; w /= 2, ++k) {
        const uint16_t c = uint16_t((k & 31) << 11 | ((2 * k + 8) & 63) << 5 | ((31 - k) & 31));
        const size_t blocks = size_t((w + 3) / 4) * size_t((w + 3) / 4);
        for (size_t b = 0; b < blocks; ++b) {
            const char block[8] = {char(c & 0xFF), char(c >> 8), char(c & 0xFF), char(c >> 8), 0, 0, 0, 0};
            body.append(block, 8);
        }
        if (w == 1) break;
    }
    std::string f = tex_fix::make_dds(uint32_t(side), uint32_t(side), 0x4, "DXT1", true, 0);
    return f + body;
}

TEST_F(TmanUpload, ADdsChainEntersAtTheLevelOfTheResolution)
{
    if (!glExt.tex_comp_avail || !glExt.glCompressedTexImage2DARB) GTEST_SKIP() << "no S3TC on this GL";
    mnw.tex_res_level = 4;
    ASSERT_EQ(load_file("chain.dds", dxt1_chain(1024), 0x40D), 300);
    EXPECT_EQ(slot(300).format, 0x83F0);
    for (int level = 0; level < 10; ++level) {
        SCOPED_TRACE(level);
        const Level l = read_level(300, level);
        EXPECT_EQ(l.w, 512 >> level);
        const int k = level + 1;  // the file's level
        const int r = k << 3 | k >> 2, g = (2 * k + 8) << 2 | (2 * k + 8) >> 4, b = (31 - k) << 3 | (31 - k) >> 2;
        EXPECT_EQ(rgb(l.at(0, 0)), std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b));
    }
    EXPECT_EQ(read_level(300, 10).w, 0);
    GLint compressed = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_COMPRESSED_ARB, &compressed);
    EXPECT_NE(compressed, 0);
    EXPECT_GT(slot(300).vram, 0);
    EXPECT_LT(slot(300).vram, 512 * 512 * 3);  // the compressed size, not the texel count
}

TEST_F(TmanUpload, RowsOf3ByteTexelsAndReducedOddWidths)
{
    // 5 x 3 RGB at its own size: 15-byte rows, packed.
    tex_fix::PngSpec odd;
    odd.w = 5, odd.h = 3;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) odd.rows.insert(odd.rows.end(), {uint8_t(x * 50), uint8_t(y * 80), 7});
    ASSERT_EQ(load_file("odd.png", tex_fix::make_png(odd), 0x2401), 300);
    Level l = read_level(300, 0);
    ASSERT_EQ(l.w, 5);
    ASSERT_EQ(l.h, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(rgb(l.at(x, y)), std::to_string(x * 50) + "," + std::to_string((2 - y) * 80) + ",7");

    // 300 x 100 at level 4: 150 x 50 in a 256 x 64 texture, columns in place.
    tex_fix::PngSpec wide;
    wide.w = 300, wide.h = 100;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 300; ++x) wide.rows.insert(wide.rows.end(), {uint8_t(x / 2), uint8_t(y < 50 ? 240 : 16), 9});
    mnw.tex_res_level = 4;
    ASSERT_EQ(load_file("wide.png", tex_fix::make_png(wide), 0x401, 301), 301);
    EXPECT_EQ(slot(301).dx, 150);
    EXPECT_EQ(slot(301).tex_dx, 256);
    l = read_level(301, 0);
    ASSERT_EQ(l.w, 256);
    ASSERT_EQ(l.h, 64);
    for (int x : {0, 1, 77, 149}) {
        EXPECT_EQ(rgb(l.at(x, 0)), std::to_string(x) + ",16,9") << x;    // bottom row: the image's last rows
        EXPECT_EQ(rgb(l.at(x, 49)), std::to_string(x) + ",240,9") << x;  // top row of the image
    }
    EXPECT_EQ(rgb(l.at(150, 10)), "0,0,0");  // beyond the image: clear
    EXPECT_EQ(rgb(l.at(10, 50)), "0,0,0");
}

TEST_F(TmanUpload, WrapAndFilterSettings)
{
    const struct {
        int ref, flags;
        GLint wrap_s, wrap_t, min, mag;
    } cases[] = {
        {300, 0x402, GL_REPEAT, GL_REPEAT, GL_LINEAR, GL_LINEAR},
        {300, 0x412, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_LINEAR, GL_LINEAR},
        {300, 0x422, GL_CLAMP_TO_EDGE, GL_REPEAT, GL_LINEAR, GL_LINEAR},
        {300, 0x40A, GL_REPEAT, GL_REPEAT, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR},
        {421, 0x40A, GL_REPEAT, GL_REPEAT, GL_NEAREST, GL_NEAREST},
        {430, 0x412, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_NEAREST, GL_NEAREST},
    };
    ASSERT_EQ(glExt.tex_clamp_avail, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.ref) + " flags " + std::to_string(c.flags));
        tman_test::fill_scratch(8, 8, 50, 60, 70);
        ASSERT_EQ(tman.load_texture(4, c.ref, c.flags, 101, "scratch_array:t"), c.ref);
        EXPECT_EQ(tex_param(c.ref, GL_TEXTURE_WRAP_S), c.wrap_s);
        EXPECT_EQ(tex_param(c.ref, GL_TEXTURE_WRAP_T), c.wrap_t);
        EXPECT_EQ(tex_param(c.ref, GL_TEXTURE_MIN_FILTER), c.min);
        EXPECT_EQ(tex_param(c.ref, GL_TEXTURE_MAG_FILTER), c.mag);
    }
}

TEST_F(TmanUpload, TransparentTexelsTakeTheirNeighboursColour)
{
    // 8 x 8 RGBA: an opaque red 2 x 2 block at (3, 3), the rest clear black.
    tex_fix::PngSpec s;
    s.w = 8, s.h = 8;
    s.color_type = PNG_COLOR_TYPE_RGB_ALPHA;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool in = x >= 3 && x <= 4 && y >= 3 && y <= 4;
            s.rows.insert(s.rows.end(), {uint8_t(in ? 220 : 0), 0, 0, uint8_t(in ? 255 : 0)});
        }
    ASSERT_EQ(load_file("cut.png", tex_fix::make_png(s), 0x405), 300);
    const Level l = read_level(300, 0);
    EXPECT_EQ(rgb(l.at(1, 3)), "220,0,0");  // two texels away: bled
    EXPECT_EQ(l.at(1, 3)[3], 0);            // and still clear
    EXPECT_EQ(rgb(l.at(0, 0)), "0,0,0");    // three away: unchanged
    EXPECT_EQ(rgb(l.at(3, 3)), "220,0,0");

    // The same pixels from the scratch image are not bled.
    std::memset(scratch_array, 0, 8 * 8 * 4);
    for (int y = 3; y <= 4; ++y)
        for (int x = 3; x <= 4; ++x) std::memcpy(scratch_array + (y * 8 + x) * 4, "\xDC\x00\x00\xFF", 4);
    scratch_dx = scratch_dy = 8;
    ASSERT_EQ(tman.load_texture(4, 301, 0x402, 101, "scratch_array:cut"), 301);
    EXPECT_EQ(rgb(read_level(301, 0).at(1, 3)), "0,0,0");
}

TEST_F(TmanUpload, AFailedLoadDrawsTheBlankTexture)
{
    EXPECT_EQ(tman.load_texture(2, 300, 0x405, 101, dir_ / "missing.png"), 0);
    EXPECT_EQ(tman.plane_fail, 1);
    EXPECT_EQ(tman.has_plane_load_fail(), 1);
    EXPECT_NE(log_.text().find("WARNING: we are missing the texture: " + (dir_ / "missing.png") + ".\n"),
              std::string::npos);
    EXPECT_EQ(slot(300).state, tex_loaded);
    EXPECT_EQ(tex_param(300, GL_TEXTURE_MIN_FILTER), GL_LINEAR);  // 925's own settings
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, tman_blank_ref);
    const Level blank = read_level(300, 0);
    ASSERT_EQ(blank.w, 8);
    EXPECT_EQ(rgb(blank.at(4, 4)), "128,128,128");

    // Drawn through the 2-D layer: a white quad with ref 300 shows grey.
    OGL_2dquad(300, 0, 1, 10, 10, 0, 0, 10, 30, 0, 1, 30, 30, 1, 1, 30, 10, 1, 0, 1, al_blend);
    EXPECT_TRUE(gl_test::near(gl_.at(20, 20), 128, 128, 128, 2)) << gl_.at(20, 20);
    EXPECT_EQ(alerts_.count(), 0u);
}

// A manual ref unloaded while it is bound and loaded again (as movie
// recording does with 405 at every take) lives in its own GL texture again:
// GL unbound the deleted name, so the new upload must bind it for real.
TEST_F(TmanUpload, ARefUnloadedWhileBoundAndLoadedAgainHoldsItsNewImage)
{
    tman_test::fill_scratch(8, 8, 200, 0, 0);
    tman.load_texture(4, 405, 0x402, 100, "scratch_array-t_first");
    tman.bind_ref(405, 0, 0);
    tman.unload_texture(405);
    tman_test::fill_scratch(16, 16, 0, 200, 0);
    tman.load_texture(4, 405, 0x402, 100, "scratch_array-t_second");
    tman_test::fill_scratch(4, 4, 0, 0, 200);
    tman.load_texture(4, 301, 0x402, 100, "scratch_array-t_other");  // something else bound meanwhile
    const Level again = read_level(405, 0);
    ASSERT_EQ(again.w, 16);
    EXPECT_EQ(rgb(again.at(8, 8)), "0,200,0");
    GLint on_zero = 0;
    glBindTexture(GL_TEXTURE_2D, 0);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &on_zero);
    EXPECT_EQ(on_zero, 0) << "an upload went to the default texture";
    TEX_reset_bind();
    EXPECT_EQ(alerts_.count(), 0u);
}

}  // namespace
