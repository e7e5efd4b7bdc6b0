// MD5: the RFC 1321 test suite, equal digests however the input is cut,
// padding at the block boundaries, and agreement with md5sum on real files.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "md5.h"
#include "test_support.h"

namespace {

// Call this only after MD5Final, because it reads the finished digest from the context.
std::string digest_text_of(MD5_CTX& ctx)
{
    // Sixteen digest bytes give 32 hexadecimal digits; the last place is for the null that ends
    // the text when it is turned into a std::string.
    char text[33];
    MD5DigestToText(ctx.digest, text);
    return text;
}

std::string md5_whole(const std::string& bytes)
{
    MD5_CTX ctx;
    MD5Init(&ctx);
    MD5UpdateWide(&ctx, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    MD5Final(&ctx);
    return digest_text_of(ctx);
}

// piece must not be zero, or the loop would never advance. The last update takes what is left:
// 65535 bytes in pieces of 64 are 1023 full updates and one of 63. A piece as long as the input
// gives a single update, just as in md5_whole.
std::string md5_in_pieces(const std::string& bytes, size_t piece)
{
    MD5_CTX ctx;
    MD5Init(&ctx);
    for (size_t at = 0; at < bytes.size(); at += piece) {
        size_t n = std::min(piece, bytes.size() - at);
        MD5UpdateWide(&ctx, reinterpret_cast<const unsigned char*>(bytes.data() + at), n);
    }
    MD5Final(&ctx);
    return digest_text_of(ctx);
}

// The same seed gives the same bytes on every run, so a failing size can be reproduced.
std::string random_bytes(size_t n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (char& c : s) c = char(gen() & 0xFF);
    return s;
}

}  // namespace

TEST(Md5, Rfc1321TestSuite)
{
    struct Case { const char* text; const char* digest; };
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case& c : cases) EXPECT_EQ(md5_whole(c.text), c.digest) << '"' << c.text << '"';
}

TEST(Md5, DigestDoesNotDependOnHowTheInputIsCut)
{
    // 65535 is the largest length a uint16_t holds, and 65536 would become 0 if it were cut to 16
    // bits.
    for (size_t total : {size_t(65535), size_t(65536), size_t(200000)}) {
        const std::string bytes = random_bytes(total, unsigned(total));
        const std::string whole = md5_whole(bytes);
        // MD5 works on 64-byte blocks: pieces of 63 straddle the block edges, while pieces of 64
        // meet them exactly.
        for (size_t piece : {size_t(1), size_t(63), size_t(64), size_t(65535), size_t(65536), size_t(200000)})
            EXPECT_EQ(md5_in_pieces(bytes, piece), whole) << total << " bytes in pieces of " << piece;

        // The 16-bit update, fed 64 bytes at a time, agrees with the wide one.
        MD5_CTX ctx;
        MD5Init(&ctx);
        for (size_t at = 0; at < total; at += 64)
            MD5Update(&ctx, reinterpret_cast<const unsigned char*>(bytes.data() + at),
                      uint16_t(std::min<size_t>(64, total - at)));
        MD5Final(&ctx);
        EXPECT_EQ(digest_text_of(ctx), whole);
    }
}

TEST(Md5, AgreesWithMd5sumAcrossPaddingBoundariesAndFileSizes)
{
    sky_test::TempDir dir;
    // Padding adds one byte and an 8-byte length: 55 + 9 fills one 64-byte block, while 56 needs a
    // second. 119 and 120 do the same one block later, and 4096 + 55 after many.
    const size_t sizes[] = {55, 56, 63, 64, 119, 120, 128, 4096 + 55, 1000003, 3 * 1024 * 1024 + 7};
    for (size_t size : sizes) {
        const std::string bytes = random_bytes(size, unsigned(size * 7));
        const std::string file = dir / ("f" + std::to_string(size));
        sky_test::write_file(file, bytes);
        const std::string out = dir / "md5sum.out";
        ASSERT_EQ(sky_test::run_program({"/usr/bin/md5sum", file}, {}, "", out, ""), 0);
        // md5sum prints the 32 digits first and then the file name, which is cut off here.
        EXPECT_EQ(sky_test::read_file(out).substr(0, 32), md5_whole(bytes)) << size << " bytes";
    }
}

TEST(Md5, LengthCountCarriesPastFourGigabits)
{
    // 600 MB of zeros: the bit count's low word wraps at 512 MiB, so the high
    // word must carry for the digest to be right.
    const size_t chunk = 1 << 20;
    std::vector<unsigned char> zeros(chunk, 0);
    MD5_CTX ctx;
    MD5Init(&ctx);
    for (int i = 0; i < 600; ++i) MD5UpdateWide(&ctx, zeros.data(), chunk);
    // 600 MiB are 5033164800 bits, which is 1 * 2^32 + 738197504, so the high word must be exactly
    // 1.
    EXPECT_EQ(ctx.count[1], 1u);
    MD5Final(&ctx);
    // md5 of 600 MiB of zero bytes.
    EXPECT_EQ(digest_text_of(ctx), "e4d6540f99f187bab7d5e0f47e5969a9");
}
