// zip_bench: makes benchmark data and runs the zip routines on it, for
// bench/zip.sh, which times them against the reference tool.
//   zip_bench gen FILE MEGABYTES        text-like data, about 3:1 compressible
//   zip_bench tree FOLDER COUNT KILOBYTES  COUNT such files in 10 subfolders
//   zip_bench pack SOURCE ARCHIVE       file_to_zip
//   zip_bench unpack ARCHIVE FOLDER     zip_to_file; prints seconds and peak memory
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bk_hooks.h"
#include "io_zip.h"

static const char* const kWords[] = {
    "runway", "altitude", "heading", "flaps", "throttle", "scenery", "airport", "taxiway",
    "approach", "glide", "slope", "vector", "engine", "propeller", "mixture", "trim",
    "aileron", "rudder", "elevator", "beacon", "tower", "ground", "clearance", "squawk"};

// Words from a fixed vocabulary with numbers between, so the data deflates
// about as well as the text and tables of a release.
static void fill_text(std::vector<char>& block, uint64_t& state)
{
    size_t at = 0;
    while (at < block.size()) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        char piece[32];
        int n = (state & 3) == 0 ? snprintf(piece, sizeof piece, "%u ", unsigned(state >> 40) % 100000)
                                 : snprintf(piece, sizeof piece, "%s ", kWords[(state >> 8) % 24]);
        for (int i = 0; i < n && at < block.size(); ++i) block[at++] = piece[i];
    }
}

static int gen(const char* path, uint64_t megabytes, uint64_t seed)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::vector<char> block(1 << 20);
    uint64_t state = 0x9e3779b97f4a7c15ull ^ seed;
    for (uint64_t i = 0; i < megabytes && out; ++i) {
        fill_text(block, state);
        out.write(block.data(), std::streamsize(block.size()));
    }
    return out ? 0 : 1;
}

static int tree(const std::string& folder, int count, uint64_t kilobytes)
{
    mkdir(folder.c_str(), 0755);
    std::vector<char> block(size_t(kilobytes) * 1024);
    uint64_t state = 0x243f6a8885a308d3ull;
    for (int i = 0; i < count; ++i) {
        std::string sub = folder + "/d" + std::to_string(i % 10);
        mkdir(sub.c_str(), 0755);
        fill_text(block, state);
        std::ofstream out(sub + "/f" + std::to_string(i) + ".txt", std::ios::binary);
        out.write(block.data(), std::streamsize(block.size()));
        if (!out) return 1;
    }
    return 0;
}

static long peak_rss_kb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, 6, "VmHWM:") == 0) return std::atol(line.c_str() + 6);
    return -1;
}

int main(int argc, char** argv)
{
    MACIBM_install_hooks();
    if (argc < 4) {
        fprintf(stderr, "usage: zip_bench gen|tree|pack|unpack ...\n");
        return 2;
    }
    std::string cmd = argv[1];
    if (cmd == "gen") return gen(argv[2], std::strtoull(argv[3], nullptr, 10), argc > 4 ? std::strtoull(argv[4], nullptr, 10) : 0);
    if (cmd == "tree" && argc > 4) return tree(argv[2], std::atoi(argv[3]), std::strtoull(argv[4], nullptr, 10));
    auto start = std::chrono::steady_clock::now();
    int err;
    if (cmd == "pack")
        err = file_to_zip(argv[2], argv[3]);
    else if (cmd == "unpack")
        err = zip_to_file(argv[2], argv[3], nullptr, 0);
    else
        return 2;
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    printf("seconds=%.3f peak_rss_kb=%ld err=%d\n", seconds, peak_rss_kb(), err);
    return err ? 1 : 0;
}
