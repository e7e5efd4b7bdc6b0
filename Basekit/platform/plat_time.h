// plat_time: the platform's monotonic microsecond counter and the C
// library's random source, each behind a seam that tests can replace.
// Owns: the current sources (function pointers). Depends on: POSIX clocks.
// Threads: any thread may read; replace the sources only while no other
// thread runs.
#pragma once

#include <cstdint>

// Microseconds of a monotonic counter (CLOCK_MONOTONIC); any origin.
uint64_t PLAT_microseconds();

// Replace the counter (tests); null restores the real one.
typedef uint64_t (*PLAT_microsecond_source)();
void PLAT_set_microsecond_source(PLAT_microsecond_source source);

// A value from 0 to 2^31 - 1, as the C library's rand() gives on Linux.
int PLAT_rand();
void PLAT_srand(unsigned seed);

// Replace the random source (tests); null restores rand().
typedef int (*PLAT_random_source)();
void PLAT_set_random_source(PLAT_random_source source);
