// Fuzz target for the HTTP response-head parser: arbitrary bytes, whole and
// in a split, must never crash, never claim more bytes than given, and give
// the same answer however they arrive.
#include <cstdint>
#include <cstdlib>

#include "http.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    http_response_head whole;
    const long result = HTTP_parse_head(bytes, size, &whole);
    if (result > long(size) || result < http_too_long) abort();
    if (result > 0 && (whole.status_code < 100 || whole.status_code > 999)) abort();

    // A prefix either still needs more or already has the same answer.
    const size_t split = size ? size_t(data[0]) % (size + 1) : 0;
    http_response_head part;
    const long early = HTTP_parse_head(bytes, split, &part);
    if (early != http_need_more && early != result) abort();
    if (early > 0 && (part.status_code != whole.status_code || part.content_length != whole.content_length))
        abort();
    return 0;
}
