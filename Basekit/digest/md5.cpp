// md5: RFC 1321 message digest.
//
// Full 64-byte blocks are transformed straight from the caller's bytes when
// the context's buffer is empty; only a partial block is copied into it.
// The result is the same as copying every byte, and it keeps the digest of a
// mapped file close to the speed of memory.
#include "md5.h"

#include <cstring>

// [SECTION] block transform
#define F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
#define G(x, y, z) (((x) & (z)) | ((y) & ~(z)))
#define H(x, y, z) ((x) ^ (y) ^ (z))
#define I(x, y, z) ((y) ^ ((x) | ~(z)))
#define ROTATE_LEFT(x, n) (((x) << (n)) | ((x) >> (32 - (n))))
#define STEP(f, a, b, c, d, x, s, ac)                    \
    {                                                    \
        (a) += f((b), (c), (d)) + (x) + (uint32_t)(ac);  \
        (a) = ROTATE_LEFT((a), (s));                     \
        (a) += (b);                                      \
    }
// G's two terms never share a bit, so they can be added separately, which
// shortens the dependency chain of the round.
#undef G
#define STEP_G(a, b, c, d, x, s, ac)                     \
    {                                                    \
        (a) += (x) + (uint32_t)(ac) + ((c) & ~(d));      \
        (a) += (b) & (d);                                \
        (a) = ROTATE_LEFT((a), (s));                     \
        (a) += (b);                                      \
    }

// Building the word from single bytes gives the little-endian value on any host and puts no
// alignment demand on p, which may point anywhere into the caller's input. Bytes 01 02 03 04 give
// 0x04030201.
static inline uint32_t load_le32(const unsigned char* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

static void Transform(uint32_t state[4], const uint32_t x[16])
{
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];

    // A step changes only its first argument, and the roles rotate from a, b, c, d to d, a, b, c
    // and so on, so no values are shuffled between steps. Each step needs the result of the one
    // before, so the order is fixed.
    STEP(F, a, b, c, d, x[0], 7, 0xd76aa478) STEP(F, d, a, b, c, x[1], 12, 0xe8c7b756)
    STEP(F, c, d, a, b, x[2], 17, 0x242070db) STEP(F, b, c, d, a, x[3], 22, 0xc1bdceee)
    STEP(F, a, b, c, d, x[4], 7, 0xf57c0faf) STEP(F, d, a, b, c, x[5], 12, 0x4787c62a)
    STEP(F, c, d, a, b, x[6], 17, 0xa8304613) STEP(F, b, c, d, a, x[7], 22, 0xfd469501)
    STEP(F, a, b, c, d, x[8], 7, 0x698098d8) STEP(F, d, a, b, c, x[9], 12, 0x8b44f7af)
    STEP(F, c, d, a, b, x[10], 17, 0xffff5bb1) STEP(F, b, c, d, a, x[11], 22, 0x895cd7be)
    STEP(F, a, b, c, d, x[12], 7, 0x6b901122) STEP(F, d, a, b, c, x[13], 12, 0xfd987193)
    STEP(F, c, d, a, b, x[14], 17, 0xa679438e) STEP(F, b, c, d, a, x[15], 22, 0x49b40821)

    STEP_G(a, b, c, d, x[1], 5, 0xf61e2562) STEP_G(d, a, b, c, x[6], 9, 0xc040b340)
    STEP_G(c, d, a, b, x[11], 14, 0x265e5a51) STEP_G(b, c, d, a, x[0], 20, 0xe9b6c7aa)
    STEP_G(a, b, c, d, x[5], 5, 0xd62f105d) STEP_G(d, a, b, c, x[10], 9, 0x02441453)
    STEP_G(c, d, a, b, x[15], 14, 0xd8a1e681) STEP_G(b, c, d, a, x[4], 20, 0xe7d3fbc8)
    STEP_G(a, b, c, d, x[9], 5, 0x21e1cde6) STEP_G(d, a, b, c, x[14], 9, 0xc33707d6)
    STEP_G(c, d, a, b, x[3], 14, 0xf4d50d87) STEP_G(b, c, d, a, x[8], 20, 0x455a14ed)
    STEP_G(a, b, c, d, x[13], 5, 0xa9e3e905) STEP_G(d, a, b, c, x[2], 9, 0xfcefa3f8)
    STEP_G(c, d, a, b, x[7], 14, 0x676f02d9) STEP_G(b, c, d, a, x[12], 20, 0x8d2a4c8a)

    STEP(H, a, b, c, d, x[5], 4, 0xfffa3942) STEP(H, d, a, b, c, x[8], 11, 0x8771f681)
    STEP(H, c, d, a, b, x[11], 16, 0x6d9d6122) STEP(H, b, c, d, a, x[14], 23, 0xfde5380c)
    STEP(H, a, b, c, d, x[1], 4, 0xa4beea44) STEP(H, d, a, b, c, x[4], 11, 0x4bdecfa9)
    STEP(H, c, d, a, b, x[7], 16, 0xf6bb4b60) STEP(H, b, c, d, a, x[10], 23, 0xbebfbc70)
    STEP(H, a, b, c, d, x[13], 4, 0x289b7ec6) STEP(H, d, a, b, c, x[0], 11, 0xeaa127fa)
    STEP(H, c, d, a, b, x[3], 16, 0xd4ef3085) STEP(H, b, c, d, a, x[6], 23, 0x04881d05)
    STEP(H, a, b, c, d, x[9], 4, 0xd9d4d039) STEP(H, d, a, b, c, x[12], 11, 0xe6db99e5)
    STEP(H, c, d, a, b, x[15], 16, 0x1fa27cf8) STEP(H, b, c, d, a, x[2], 23, 0xc4ac5665)

    STEP(I, a, b, c, d, x[0], 6, 0xf4292244) STEP(I, d, a, b, c, x[7], 10, 0x432aff97)
    STEP(I, c, d, a, b, x[14], 15, 0xab9423a7) STEP(I, b, c, d, a, x[5], 21, 0xfc93a039)
    STEP(I, a, b, c, d, x[12], 6, 0x655b59c3) STEP(I, d, a, b, c, x[3], 10, 0x8f0ccc92)
    STEP(I, c, d, a, b, x[10], 15, 0xffeff47d) STEP(I, b, c, d, a, x[1], 21, 0x85845dd1)
    STEP(I, a, b, c, d, x[8], 6, 0x6fa87e4f) STEP(I, d, a, b, c, x[15], 10, 0xfe2ce6e0)
    STEP(I, c, d, a, b, x[6], 15, 0xa3014314) STEP(I, b, c, d, a, x[13], 21, 0x4e0811a1)
    STEP(I, a, b, c, d, x[4], 6, 0xf7537e82) STEP(I, d, a, b, c, x[11], 10, 0xbd3af235)
    STEP(I, c, d, a, b, x[2], 15, 0x2ad7d2bb) STEP(I, b, c, d, a, x[9], 21, 0xeb86d391)

    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

static void transform_bytes(uint32_t state[4], const unsigned char* block)
{
    uint32_t x[16];
    for (int i = 0; i < 16; ++i) x[i] = load_le32(block + 4 * i);
    Transform(state, x);
}

// [SECTION] public
void MD5Init(MD5_CTX* context)
{
    context->count[0] = context->count[1] = 0;
    context->state[0] = 0x67452301;
    context->state[1] = 0xefcdab89;
    context->state[2] = 0x98badcfe;
    context->state[3] = 0x10325476;
}

void MD5Update(MD5_CTX* context, const unsigned char* input, uint16_t length)
{
    // The bit count also tells how many bytes wait in buffer, so no field is kept for that. After
    // 100 bytes count[0] is 800, and 800 >> 3 is 100, which leaves fill at 36.
    unsigned fill = (context->count[0] >> 3) & 0x3F;
    uint32_t bits = uint32_t(length) << 3;
    // An unsigned sum smaller than what was added has wrapped, so a carry goes to the high word.
    // bits is at most 524280, so one call carries at most once.
    if ((context->count[0] += bits) < bits) context->count[1]++;

    unsigned i = 0;
    // A partial block must be completed before blocks are read straight from input, or bytes would
    // be hashed out of order. With fill 36 and length 50, 28 bytes finish the block and the other
    // 22 start the next one in buffer.
    if (fill && length >= 64 - fill) {
        std::memcpy(&context->buffer[fill], input, 64 - fill);
        transform_bytes(context->state, context->buffer);
        i = 64 - fill;
        fill = 0;
    }
    if (fill == 0)
        for (; i + 63 < length; i += 64) transform_bytes(context->state, &input[i]);
    if (i < length) std::memcpy(&context->buffer[fill], &input[i], length - i);
}

void MD5UpdateWide(MD5_CTX* context, const unsigned char* input, uint64_t length)
{
    while (length > 0) {
        // 65535 is not a multiple of 64, so a full piece can end inside a block, and MD5Update
        // carries the rest over in buffer. On a fresh context 100000 bytes go in as 65535, leaving
        // 63 buffered, and then 34465.
        uint16_t piece = uint16_t(length < 65535 ? length : 65535);
        MD5Update(context, input, piece);
        input += piece;
        length -= piece;
    }
}

void MD5Final(MD5_CTX* context)
{
    static const unsigned char padding[64] = {0x80};
    // Saved before the padding goes in, because MD5Update counts the padding too and the last
    // block must hold the length of the message alone.
    uint32_t bits[2] = {context->count[0], context->count[1]};
    unsigned fill = (context->count[0] >> 3) & 0x3F;
    // Pads to 56 bytes modulo 64, which leaves 8 for the length, and adds at least the 0x80 byte.
    // A fill of 10 gets 46 bytes; a fill of 56 gets 64, which finish that block and put 56 bytes
    // in the next.
    unsigned pad_length = fill < 56 ? 56 - fill : 120 - fill;
    MD5Update(context, padding, uint16_t(pad_length));

    uint32_t x[16];
    for (int i = 0; i < 14; ++i) x[i] = load_le32(context->buffer + 4 * i);
    // The length enters as two words, low word first, without passing through buffer, so the last
    // 8 bytes there are stale and are not read.
    x[14] = bits[0];
    x[15] = bits[1];
    Transform(context->state, x);

    // Low byte first, the reverse of load_le32, so the digest does not depend on the host: a state
    // word 0x67452301 is written as 01 23 45 67.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) context->digest[4 * i + j] = (unsigned char)(context->state[i] >> (8 * j));
}

void MD5DigestToText(const unsigned char digest[16], char text[33])
{
    static const char hex[] = "0123456789abcdef";
    for (int i = 0; i < 16; ++i) {
        text[2 * i] = hex[digest[i] >> 4];
        text[2 * i + 1] = hex[digest[i] & 15];
    }
    text[32] = 0;
}
