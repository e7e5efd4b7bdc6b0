// io_locate_tile: the path of a scenery tile file, "+40-130/+47-122.dsf":
// the 10-degree block's south-west corner as the folder, the tile's own
// corner as the name.
#include <cstdint>

#include "io_locate.h"

// [SECTION] internal helpers
static char sign_of(int64_t v) { return v < 0 ? '-' : '+'; }

// The digit of the absolute value at the position of divisor; a position
// whose quotient is 10 or more is written '0'.
static char digit(int64_t magnitude, int64_t divisor, bool leading)
{
    const int64_t q = magnitude / divisor;
    if (leading) return q >= 10 ? '0' : char('0' + q);
    return char('0' + q % 10);
}

static void put_field(std::string& out, size_t& at, int64_t value, int digits)
{
    const int64_t magnitude = value < 0 ? -value : value;
    out[at++] = sign_of(value);
    int64_t divisor = digits == 3 ? 100 : 10;
    for (int i = 0; i < digits; ++i, divisor /= 10) out[at++] = digit(magnitude, divisor, i == 0);
}

// [SECTION] tile name
void return_latlon_str_dsf(int lat, int lon, std::string* out)
{
    // 64-bit sums: a caller's value far off the Earth must not overflow.
    const int64_t block_lat = (int64_t(lat) + 90) / 10 * 10 - 90;
    const int64_t block_lon = (int64_t(lon) + 180) / 10 * 10 - 180;
    out->assign(19, ' ');
    size_t at = 0;
    put_field(*out, at, block_lat, 2);
    put_field(*out, at, block_lon, 3);
    (*out)[at++] = '/';
    put_field(*out, at, lat, 2);
    put_field(*out, at, lon, 3);
    out->replace(at, 4, ".dsf");
}
