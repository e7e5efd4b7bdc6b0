// plat_time: CLOCK_MONOTONIC and the C library's rand(), with test seams.
#include "plat_time.h"

#include <cstdlib>
#include <ctime>

// [SECTION] sources
static PLAT_microsecond_source g_microsecond_source = nullptr;
static PLAT_random_source g_random_source = nullptr;

static uint64_t monotonic_microseconds()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Seconds are widened to 64 bits before multiplying, and leftover nanoseconds are cut off: 2 s
    // and 5999 ns give 2000005.
    return uint64_t(ts.tv_sec) * 1000000u + uint64_t(ts.tv_nsec) / 1000u;
}

// [SECTION] public
uint64_t PLAT_microseconds()
{
    return g_microsecond_source ? g_microsecond_source() : monotonic_microseconds();
}

void PLAT_set_microsecond_source(PLAT_microsecond_source source) { g_microsecond_source = source; }

int PLAT_rand() { return g_random_source ? g_random_source() : rand(); }

// Seeds rand() only: while a replacement source is installed, PLAT_rand doesn't draw from rand(),
// so the seed shows only once null restores it.
void PLAT_srand(unsigned seed) { srand(seed); }

void PLAT_set_random_source(PLAT_random_source source) { g_random_source = source; }
