// io_listing_bench: time to list one large folder with opensave_getitems,
// and, for comparison, the same names put in order by the pairwise
// insertion sort that the stable sort replaced.
// Usage: io_listing_bench FOLDER/ [REPEATS]
// Prints: entries, ms per listing, ms for the pairwise sort, peak RSS in KiB.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bk_hooks.h"
#include "io_listing.h"

static double ms_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

static unsigned char fold(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

static bool before(const std::string& a, const std::string& b)
{
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i)
        if (fold(a[i]) != fold(b[i])) return fold(a[i]) < fold(b[i]);
    return a.size() < b.size();
}

// Each entry from the second on is compared with every earlier one and
// swapped whenever it sorts before it.
static void pairwise_sort(std::vector<std::string>& names, std::vector<int>& codes)
{
    for (size_t i = 1; i < names.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (before(names[i], names[j])) {
                std::swap(names[i], names[j]);
                std::swap(codes[i], codes[j]);
            }
}

int main(int argc, char** argv)
{
    MACIBM_install_hooks();
    if (argc < 2) {
        fprintf(stderr, "usage: %s FOLDER/ [REPEATS]\n", argv[0]);
        return 2;
    }
    int repeats = argc > 2 ? atoi(argv[2]) : 5;
    if (repeats < 1) repeats = 1;
    std::vector<std::string> names;
    std::vector<int> codes;
    int count = 0;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < repeats; ++i) count = opensave_getitems(argv[1], 0, names, codes);
    double list_ms = ms_since(start) / repeats;

    // The pairwise sort from the system's order (reversed listing: its
    // number of swaps is at its worst, the comparisons are the same anyway).
    std::vector<std::string> again(names.rbegin(), names.rend());
    std::vector<int> again_codes(codes.rbegin(), codes.rend());
    start = std::chrono::steady_clock::now();
    pairwise_sort(again, again_codes);
    double pairwise_ms = ms_since(start);
    if (again != names) fprintf(stderr, "the two orders differ\n");

    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    printf("entries=%d list_ms=%.2f pairwise_sort_ms=%.2f peak_rss_kib=%ld\n", count, list_ms, pairwise_ms,
           usage.ru_maxrss);
    return 0;
}
