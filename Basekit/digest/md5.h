// md5: the MD5 digest of RFC 1321 in its reference shape (context record,
// start, update, final). The caller owns the context; nothing is allocated.
// Depends on nothing. Any thread, one context per thread.
#pragma once

#include <cstdint>

struct MD5_CTX {
    uint32_t      count[2];    // message bits taken in, low word first
    uint32_t      state[4];    // chaining values A, B, C, D
    unsigned char buffer[64];  // input not yet transformed
    unsigned char digest[16];  // the result, written by MD5Final
};

void MD5Init(MD5_CTX* context);
// Takes in up to 65535 bytes.
void MD5Update(MD5_CTX* context, const unsigned char* input, uint16_t length);
// Takes in any number of bytes (64-bit length), in pieces of at most 65535.
void MD5UpdateWide(MD5_CTX* context, const unsigned char* input, uint64_t length);
void MD5Final(MD5_CTX* context);

// 32 lower-case hexadecimal digits of a digest, two per byte in byte order.
void MD5DigestToText(const unsigned char digest[16], char text[33]);
