// Reads a directory file and compares it with an installed tree, as the
// installer does before it offers INSTALL; prints the time taken and what
// the comparison found, so the script can check that every file was read.
// Usage: compare_bench DIRECTORY_FILE DESTINATION_FOLDER/
#include <chrono>
#include <cstdio>
#include <string>

#include "bk_globals.h"
#include "bk_hooks.h"
#include "ins_directory.h"
#include "ins_globals.h"
#include "ins_release.h"

int main(int argc, char** argv)
{
    MACIBM_install_hooks();
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s DIRECTORY_FILE DESTINATION_FOLDER/\n", argv[0]);
        return 2;
    }
    dest_dir_path = argv[2];
    stg.download_os = 1;
    g_case_sensitive = 1;  // as at run time
    const auto t0 = std::chrono::steady_clock::now();
    const int result = read_directory(argv[1], "Scanning");
    const auto t1 = std::chrono::steady_clock::now();
    size_t current = 0;
    for (const file_history_struct& h : sim_info) current += size_t(h.versions.back().up_to_date);
    std::printf("result=%d files=%zu up_to_date=%zu kb_to_fetch=%.0f seconds=%.3f\n", result, sim_info.size(),
                current, double(stg.kb_to_fetch), std::chrono::duration<double>(t1 - t0).count());
    return result == 3 ? 0 : 1;
}
