// TEX_s3tc: the libsquish wrappers.
#include "TEX_s3tc.h"

#include <squish.h>

// [SECTION] flags
static int method_for(int format)
{
    // Both DXT1 codes share one method because their blocks have the same 8-byte layout.
    if (format == TEX_DXT1_RGB || format == TEX_DXT1_RGBA) return squish::kDxt1;
    if (format == TEX_DXT3) return squish::kDxt3;
    // Anything else lands here, uncompressed formats included, so callers must pass an S3TC
    // format.
    return squish::kDxt5;
}

static int fit_for(TEX_s3tc_quality quality)
{
    if (quality == s3tc_fast) return squish::kColourRangeFit;
    if (quality == s3tc_best) return squish::kColourIterativeClusterFit;
    return squish::kColourClusterFit;
}

// [SECTION] encode and decode
void TEX_encode_s3tc(const TEX_image_desc& src_desc, const TEX_image_desc& dst_desc,
                     const unsigned char* src, unsigned char* dst, TEX_s3tc_quality quality)
{
    // Method and fit occupy separate flag bits, so OR combines them.
    squish::CompressImage(src, src_desc.dx, src_desc.dy, dst, method_for(dst_desc.format) | fit_for(quality));
}

// No fit flag is passed: it only steers the encoder's colour search.
void TEX_decode_s3tc(const TEX_image_desc& src_desc, const TEX_image_desc&, const unsigned char* src,
                     unsigned char* dst)
{
    squish::DecompressImage(dst, src_desc.dx, src_desc.dy, src, method_for(src_desc.format));
}
