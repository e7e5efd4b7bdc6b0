// calc_file_md5_bench: takes the MD5 text of one file through calc_file_md5
// (the mapped reader and the digest), as the installer does for each local
// file, and prints the digest and the seconds it took.
// Usage: calc_file_md5_bench FILE [REPEATS]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bk_hooks.h"
#include "io_utils.h"

int main(int argc, char** argv)
{
    MACIBM_install_hooks();
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE [REPEATS]\n", argv[0]);
        return 2;
    }
    const int repeats = argc > 2 ? std::atoi(argv[2]) : 1;
    double best = 1e30;
    std::string digest;
    for (int i = 0; i < repeats; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const int rc = calc_file_md5(argv[1], digest);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (rc != 0) {
            std::fprintf(stderr, "calc_file_md5 failed: %d\n", rc);
            return 1;
        }
        if (seconds < best) best = seconds;
    }
    std::printf("%s %.4f\n", digest.c_str(), best);
    return 0;
}
