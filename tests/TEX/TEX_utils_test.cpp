// Image utilities: sizes, reduction, flips (also S3TC blocks), colour key,
// compositing, and S3TC round trips through libsquish.
#include <gtest/gtest.h>

#include <squish.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "TEX_s3tc.h"
#include "TEX_utils.h"
#include "test_support.h"

namespace {

TEX_image_desc make_desc(int format, int dx, int dy, int pad = 0, int has_mips = 0)
{
    TEX_image_desc d;
    d.format = format;
    d.dx = dx;
    d.dy = dy;
    d.pad = pad;
    d.has_mips = has_mips;
    return d;
}

typedef std::vector<unsigned char> bytes_t;

// A smooth RGBA test picture: gradients and an alpha ramp.
bytes_t gradient_rgba(int w, int h)
{
    bytes_t img(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char* p = &img[(size_t(y) * w + x) * 4];
            p[0] = (unsigned char)(x * 255 / (w - 1));
            p[1] = (unsigned char)(y * 255 / (h - 1));
            p[2] = (unsigned char)(128 + (x - y) * 4);
            p[3] = (unsigned char)((x + y) * 255 / (w + h - 2));
        }
    return img;
}

// Colours along one line in colour space (what S3TC blocks hold), alpha
// rising along both axes.
bytes_t ramp_rgba(int w, int h)
{
    bytes_t img(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char* p = &img[(size_t(y) * w + x) * 4];
            p[0] = (unsigned char)(x * 255 / (w - 1));
            p[1] = (unsigned char)(40 + x * 8);
            p[2] = (unsigned char)(200 - x * 10);
            p[3] = (unsigned char)((x + y) * 255 / (w + h - 2));
        }
    return img;
}

// Rows of a packed RGBA image in reverse order.
bytes_t flipped_rows(const bytes_t& img, int w, int h)
{
    bytes_t out(img.size());
    const size_t row = size_t(w) * 4;
    for (int y = 0; y < h; ++y) std::memcpy(&out[row * y], &img[row * (h - 1 - y)], row);
    return out;
}

}  // namespace

// [SECTION] sizes
TEST(TexUtils, BytesNeededTable)
{
    struct Case {
        const char* what;
        TEX_image_desc desc;
        size_t bytes;
    } cases[] = {
        {"RGBA 8x4 chain", make_desc(GL_RGBA, 8, 4, 0, 1), 128 + 32 + 8 + 4},
        {"DXT5 8x4 chain, a block at least per level", make_desc(TEX_DXT5, 8, 4, 0, 1), 32 + 16 + 16 + 16},
        {"RGB 3x2 with pad 3", make_desc(GL_RGB, 3, 2, 3), 24},
        {"ALPHA 4x4 chain, pad on every level", make_desc(GL_ALPHA, 4, 4, 1, 1), 20 + 6 + 2},
        {"BGRA 2x1 chain", make_desc(GL_BGRA, 2, 1, 0, 1), 8 + 4},
        {"BGR 1x4 chain", make_desc(GL_BGR, 1, 4, 0, 1), 12 + 6 + 3},
        {"DXT1 5x5 started blocks", make_desc(TEX_DXT1_RGB, 5, 5), 4 * 8},
        {"DXT1 RGBA 4x4", make_desc(TEX_DXT1_RGBA, 4, 4), 8},
        {"DXT3 1x1", make_desc(TEX_DXT3, 1, 1), 16},
        {"DXT5 2048 square chain", make_desc(TEX_DXT5, 2048, 2048, 0, 1), 0},  // filled below
        {"depth has no size", make_desc(GL_DEPTH_COMPONENT, 4, 4), 0},
        {"unknown format", make_desc(0x1234, 4, 4, 0, 1), 0},
    };
    // A full DXT5 chain of 2048: the sum of each level's storage.
    size_t chain = 0;
    for (int s = 2048;; s /= 2) {
        chain += size_t(squish::GetStorageRequirements(s, s, squish::kDxt5));
        if (s == 1) break;
    }
    cases[9].bytes = chain;
    for (auto& c : cases) EXPECT_EQ(c.bytes, TEX_bytes_needed_for_image(c.desc)) << c.what;
}

// [SECTION] reduction
TEST(TexUtils, DownscaleTable)
{
    struct Case {
        const char* what;
        TEX_image_desc desc;
        int fx, fy;
        bytes_t in;
        int out_dx, out_dy;
        bytes_t out;  // the first bytes of the buffer afterwards
    } cases[] = {
        {"2x2 boxes", make_desc(GL_ALPHA, 4, 2), 2, 2, {10, 20, 30, 40, 50, 60, 70, 80}, 2, 1, {35, 55}},
        {"factor 3 averages nine", make_desc(GL_ALPHA, 3, 3), 3, 3, {90, 90, 90, 90, 90, 90, 90, 90, 90}, 1, 1, {90}},
        {"factor 3 mean", make_desc(GL_ALPHA, 3, 3), 3, 3, {0, 9, 18, 27, 36, 45, 54, 63, 72}, 1, 1, {36}},
        {"left-over column dropped, rows kept in step", make_desc(GL_ALPHA, 5, 2), 2, 2,
         {1, 2, 3, 4, 100, 5, 6, 7, 8, 100}, 2, 1, {3, 5}},
        // The output rows keep the pad's length; its bytes are what was there.
        {"RGB with pad keeps the pad", make_desc(GL_RGB, 2, 2, 2), 2, 1,
         {10, 20, 30, 30, 40, 50, 0, 0, 100, 110, 120, 120, 130, 140, 0, 0}, 1, 2,
         {20, 30, 40, 30, 40, 110, 120, 130}},
        {"RGBA by 1x2", make_desc(GL_RGBA, 1, 2), 1, 2, {0, 100, 200, 255, 100, 200, 0, 1}, 1, 1, {50, 150, 100, 128}},
    };
    for (auto& c : cases) {
        bytes_t buf = c.in;
        TEX_image_desc d = c.desc;
        TEX_downscale(d, buf.data(), c.fx, c.fy);
        EXPECT_EQ(c.out_dx, d.dx) << c.what;
        EXPECT_EQ(c.out_dy, d.dy) << c.what;
        EXPECT_EQ(c.desc.pad, d.pad) << c.what;
        EXPECT_EQ(c.out, bytes_t(buf.begin(), buf.begin() + c.out.size())) << c.what;
    }
}

// [SECTION] flips
TEST(TexUtils, FlipTable)
{
    const bytes_t dxt1 = {1, 2, 3, 4, 0x10, 0x20, 0x30, 0x40};
    const bytes_t dxt1_flipped = {1, 2, 3, 4, 0x40, 0x30, 0x20, 0x10};
    // DXT5 alpha rows 0x123, 0x456, 0x789, 0xABC packed 12 bits each,
    // little-endian, after the two alphas.
    const bytes_t dxt5 = {7, 9, 0x23, 0x61, 0x45, 0x89, 0xC7, 0xAB, 1, 2, 3, 4, 0x10, 0x20, 0x30, 0x40};
    const bytes_t dxt5_flipped = {7, 9, 0xBC, 0x9A, 0x78, 0x56, 0x34, 0x12, 1, 2, 3, 4, 0x40, 0x30, 0x20, 0x10};
    struct Case {
        const char* what;
        TEX_image_desc desc;
        bytes_t in, out;
    } cases[] = {
        {"3-row RGB: middle row stays", make_desc(GL_RGB, 1, 3), {1, 1, 1, 2, 2, 2, 3, 3, 3}, {3, 3, 3, 2, 2, 2, 1, 1, 1}},
        {"ALPHA rows with pad", make_desc(GL_ALPHA, 2, 2, 1), {1, 2, 9, 3, 4, 8}, {3, 4, 8, 1, 2, 9}},
        {"ALPHA chain: each level on its own", make_desc(GL_ALPHA, 2, 2, 0, 1), {1, 2, 3, 4, 5}, {3, 4, 1, 2, 5}},
        {"DXT1 4x4: index bytes reversed", make_desc(TEX_DXT1_RGB, 4, 4), dxt1, dxt1_flipped},
        {"DXT3 4x4: alpha rows and index bytes reversed", make_desc(TEX_DXT3, 4, 4),
         {0xA0, 0xA1, 0xB0, 0xB1, 0xC0, 0xC1, 0xD0, 0xD1, 1, 2, 3, 4, 0x10, 0x20, 0x30, 0x40},
         {0xD0, 0xD1, 0xC0, 0xC1, 0xB0, 0xB1, 0xA0, 0xA1, 1, 2, 3, 4, 0x40, 0x30, 0x20, 0x10}},
        {"DXT5 4x4: 12-bit alpha rows reversed", make_desc(TEX_DXT5, 4, 4), dxt5, dxt5_flipped},
        {"DXT1 4x8: block rows exchanged and flipped", make_desc(TEX_DXT1_RGBA, 4, 8),
         {1, 1, 1, 1, 1, 2, 3, 4, 9, 9, 9, 9, 5, 6, 7, 8}, {9, 9, 9, 9, 8, 7, 6, 5, 1, 1, 1, 1, 4, 3, 2, 1}},
        {"DXT1 4x2 level: its two rows exchanged inside the block", make_desc(TEX_DXT1_RGB, 4, 2),
         {1, 1, 1, 1, 1, 2, 3, 4}, {1, 1, 1, 1, 2, 1, 3, 4}},
        {"DXT1 8x1 level: nothing to move", make_desc(TEX_DXT1_RGB, 8, 1),
         {1, 1, 1, 1, 1, 2, 3, 4, 5, 5, 5, 5, 5, 6, 7, 8}, {1, 1, 1, 1, 1, 2, 3, 4, 5, 5, 5, 5, 5, 6, 7, 8}},
    };
    for (auto& c : cases) {
        bytes_t buf = c.in;
        TEX_flip_y(c.desc, buf.data());
        EXPECT_EQ(c.out, buf) << c.what;
    }
}

TEST(TexUtils, FlipOfUnknownFormatIsFatal)
{
    sky_test::AlertRecorder alerts;
    bytes_t buf(16);
    EXPECT_THROW(TEX_flip_y(make_desc(GL_DEPTH_COMPONENT, 2, 2), buf.data()), sky_test::FatalAlert);
    EXPECT_EQ("Illegal format!", alerts.alerts().at(0).lines[0]);
}

// Flipping blocks must give exactly the flipped picture once decoded, for
// every S3TC kind, on whole blocks and on the 2-row level of a chain.
TEST(TexUtils, S3tcBlockFlipMatchesFlippedPicture)
{
    const int formats[] = {TEX_DXT1_RGBA, TEX_DXT3, TEX_DXT5};
    const int sizes[][2] = {{8, 8}, {8, 12}, {4, 2}};
    for (int format : formats)
        for (auto& s : sizes) {
            const int w = s[0], h = s[1];
            TEX_image_desc rgba = make_desc(GL_RGBA, w, h), packed = make_desc(format, w, h);
            bytes_t src = gradient_rgba(w, h), blocks(TEX_bytes_needed_for_image(packed));
            TEX_encode_s3tc(rgba, packed, src.data(), blocks.data(), s3tc_fast);
            bytes_t before(src.size()), after(src.size());
            TEX_decode_s3tc(packed, rgba, blocks.data(), before.data());
            TEX_flip_y(packed, blocks.data());
            TEX_decode_s3tc(packed, rgba, blocks.data(), after.data());
            EXPECT_EQ(flipped_rows(before, w, h), after) << std::hex << format << std::dec << " " << w << "x" << h;
        }
}

// [SECTION] colour key and compositing
TEST(TexUtils, ChromaKeyThreshold)
{
    struct Case {
        int threshold;
        bytes_t alphas;
    } cases[] = {
        {1, {0, 200, 200, 200}},  // exact magenta only
        {2, {0, 0, 0, 200}},      // one step off counts at 2
        {0, {200, 200, 200, 200}},
    };
    const unsigned char key[3] = {255, 0, 255};
    for (auto& c : cases) {
        // Two rows of two pixels with a pad of 3 bytes between the rows.
        bytes_t img = {255, 0, 255, 200, 255, 1, 255, 200, 0xEE, 0xEE, 0xEE,
                       254, 0, 255, 200, 0, 0, 0, 200, 0xEE, 0xEE, 0xEE};
        TEX_chroma_key(make_desc(GL_RGBA, 2, 2, 3), img.data(), key, c.threshold);
        EXPECT_EQ(c.alphas, (bytes_t{img[3], img[7], img[14], img[18]})) << c.threshold;
        EXPECT_EQ(0xEE, img[8]);  // pad untouched
    }
}

TEST(TexUtils, CompositeSamplesBilinearly)
{
    // A 2-pixel RGB source stretched over a 4-pixel RGBA row samples at
    // u = 0, 0.5, 1 and 1.5; the last tap falls half outside the source.
    bytes_t src = {0, 0, 0, 200, 100, 50};
    bytes_t dst = {100, 100, 100, 0, 100, 100, 100, 0, 100, 100, 100, 0, 100, 100, 100, 0};
    TEX_composite(make_desc(GL_RGB, 2, 1), make_desc(GL_RGBA, 4, 1), src.data(), dst.data(), 0, 0, 4, 1);
    EXPECT_EQ((bytes_t{0, 0, 0, 255, 100, 50, 25, 255, 200, 100, 50, 255, 150, 100, 75, 127}), dst);
}

TEST(TexUtils, CompositeWeighsBySourceAlphaAndClips)
{
    // An RGBA source at 20% alpha over an RGB destination; the rectangle
    // reaches past the destination and is clipped to it.
    bytes_t src = {250, 0, 0, 51};
    bytes_t dst = {0, 0, 250, 0, 0, 250};
    TEX_composite(make_desc(GL_RGBA, 1, 1), make_desc(GL_RGB, 2, 1), src.data(), dst.data(), -1, 0, 1, 1);
    // Destination pixel 0 samples u = 0.5: half a tap inside, at 20%.
    EXPECT_NEAR(25, dst[0], 1);
    EXPECT_NEAR(225, dst[2], 1);
    EXPECT_EQ((bytes_t{0, 0, 250}), bytes_t(dst.begin() + 3, dst.end()));
}

// [SECTION] S3TC
TEST(TexUtils, S3tcRoundTripWithinTolerance)
{
    const int w = 16, h = 16;
    struct Case {
        int format;
        TEX_s3tc_quality quality;
        size_t block_bytes;
        double colour_rms;  // root-mean-square error allowed on colour
        int alpha_max;      // largest alpha error allowed
    } cases[] = {
        {TEX_DXT1_RGB, s3tc_fast, 8, 3, 0},
        {TEX_DXT1_RGB, s3tc_normal, 8, 3, 0},
        {TEX_DXT1_RGB, s3tc_best, 8, 3, 0},
        {TEX_DXT3, s3tc_normal, 16, 3, 9},
        {TEX_DXT5, s3tc_fast, 16, 3, 6},
        {TEX_DXT5, s3tc_best, 16, 3, 6},
    };
    for (auto& c : cases) {
        // DXT1 keeps no alpha (libsquish makes pixels below 128 transparent):
        // its source is opaque.
        bytes_t src = ramp_rgba(w, h);
        if (c.format == TEX_DXT1_RGB)
            for (size_t i = 3; i < src.size(); i += 4) src[i] = 255;
        TEX_image_desc rgba = make_desc(GL_RGBA, w, h), packed = make_desc(c.format, w, h);
        const size_t size = TEX_bytes_needed_for_image(packed);
        ASSERT_EQ(c.block_bytes * 16, size);
        bytes_t blocks(size + 8, 0xCD), out(src.size());
        TEX_encode_s3tc(rgba, packed, src.data(), blocks.data(), c.quality);
        EXPECT_EQ(bytes_t(8, 0xCD), bytes_t(blocks.end() - 8, blocks.end())) << "wrote past its blocks";
        TEX_decode_s3tc(packed, rgba, blocks.data(), out.data());
        double squares = 0;
        int alpha_err = 0;
        for (size_t i = 0; i < src.size(); ++i) {
            int e = std::abs(int(src[i]) - int(out[i]));
            if (i % 4 == 3) alpha_err = std::max(alpha_err, e);
            else squares += double(e) * e;
        }
        const double rms = std::sqrt(squares / (w * h * 3));
        EXPECT_LE(rms, c.colour_rms) << std::hex << c.format;
        EXPECT_LE(alpha_err, c.alpha_max) << std::hex << c.format;
    }
}

// The quality reaches the encoder: on a picture whose blocks hold no single
// colour line, the cluster fits beat the range fit.
TEST(TexUtils, S3tcQualityChoosesTheFit)
{
    const int w = 16, h = 16;
    const bytes_t src = gradient_rgba(w, h);
    double rms[3];
    for (int q = 0; q < 3; ++q) {
        TEX_image_desc rgba = make_desc(GL_RGBA, w, h), packed = make_desc(TEX_DXT5, w, h);
        bytes_t blocks(TEX_bytes_needed_for_image(packed)), out(src.size());
        TEX_encode_s3tc(rgba, packed, src.data(), blocks.data(), TEX_s3tc_quality(q));
        TEX_decode_s3tc(packed, rgba, blocks.data(), out.data());
        double squares = 0;
        for (size_t i = 0; i < src.size(); ++i)
            if (i % 4 != 3) squares += double(int(src[i]) - int(out[i])) * (int(src[i]) - int(out[i]));
        rms[q] = std::sqrt(squares / (w * h * 3));
    }
    EXPECT_LT(rms[s3tc_normal], rms[s3tc_fast]);
    EXPECT_LE(rms[s3tc_best], rms[s3tc_normal]);
    EXPECT_LT(rms[s3tc_fast], 16.0);
}
