// TEX_s3tc: S3TC (DXT1, DXT3, DXT5) compression and decompression of one
// image level through libsquish.
// Depends on: libsquish, the image descriptor of TEX_utils. Does not: handle
// mip chains or row pads (sources and results are packed RGBA rows), check
// buffers (the caller sizes them with TEX_bytes_needed_for_image).
// Threads: any thread; no state.
#pragma once

#include "TEX_utils.h"

// How hard the encoder searches for block colours.
enum TEX_s3tc_quality { s3tc_fast = 0, s3tc_normal = 1, s3tc_best = 2 };

// Compresses the src_desc.dx x src_desc.dy RGBA pixels of src (4 bytes each,
// no pad) into dst in the S3TC format of dst_desc: DXT1 for 0x83F0 and
// 0x83F1, DXT3 for 0x83F2, DXT5 for any other.
void TEX_encode_s3tc(const TEX_image_desc& src_desc, const TEX_image_desc& dst_desc,
                     const unsigned char* src, unsigned char* dst, TEX_s3tc_quality quality);
// Decompresses the blocks of src (format and size from src_desc) into packed
// RGBA pixels in dst; dst_desc is not consulted.
void TEX_decode_s3tc(const TEX_image_desc& src_desc, const TEX_image_desc& dst_desc,
                     const unsigned char* src, unsigned char* dst);
