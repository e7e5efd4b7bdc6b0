// Decoding speed of the PNG reader against plain libpng (its simplified
// reading interface into one RGBA buffer), on a PNG file given on the
// command line; also the cost of a DXT5 chain written by TEX_save_dds.
// Usage: TEX_png_bench FILE.png ROUNDS OUT_DIR
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <png.h>

#include "bk_hooks.h"
#include "TEX_dds.h"
#include "TEX_png.h"

// Runs three timed stages in one process: repeated TEX_load_png decodes, repeated libpng decodes
// of the same bytes, then one TEX_save_dds call. Both decoders write to one shared buffer, so the
// save stage takes its size from the first stage's desc and its pixels from the second. A failed
// call in any stage ends the run with 1 before results are printed.
static double now_s()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

static long peak_rss_kb()
{
    rusage u;
    getrusage(RUSAGE_SELF, &u);
    // A high-water mark that never falls, in KiB on Linux.
    return u.ru_maxrss;
}

int main(int argc, char** argv)
{
    MACIBM_install_hooks();
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s FILE.png ROUNDS OUT_DIR\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const int rounds = std::atoi(argv[2]);
    // 16 MiB, exactly one 2048 x 2048 RGBA image (2048 * 2048 * 4 bytes).
    std::vector<unsigned char> buffer(size_t(16) << 20);

    TEX_image_desc desc;
    double t0 = now_s();
    for (int i = 0; i < rounds; ++i) {
        unsigned char* data = buffer.data();
        if (!TEX_load_png("bench.png", file.data(), file.data() + file.size(), data, buffer.size(), GL_RGBA, 0, 1, 0, desc))
            return 1;
    }
    double ours = (now_s() - t0) / rounds;
    // Read before the libpng loop, whose own allocations could otherwise raise the peak.
    long rss_ours = peak_rss_kb();

    t0 = now_s();
    for (int i = 0; i < rounds; ++i) {
        png_image image = {};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return 1;
        // Set after the begin call, which fills in the file's own format.
        image.format = PNG_FORMAT_RGBA;
        // Stride 0 means tightly packed rows, the layout the copy below relies on.
        if (!png_image_finish_read(&image, nullptr, buffer.data(), 0, nullptr)) return 1;
    }
    double plain = (now_s() - t0) / rounds;

    std::vector<unsigned char> rgba(buffer.begin(), buffer.begin() + size_t(desc.dx) * desc.dy * 4);
    desc.pad = 0;
    t0 = now_s();
    if (!TEX_save_dds(std::string(argv[3]) + "/bench.dds", rgba.data(), desc)) return 1;
    double dds = now_s() - t0;

    std::printf("image: %d x %d RGBA, %zu bytes of PNG\n", desc.dx, desc.dy, file.size());
    std::printf("TEX_load_png: %.2f ms per decode (%d rounds), peak RSS %ld KiB\n", ours * 1e3, rounds, rss_ours);
    std::printf("libpng simplified read: %.2f ms per decode\n", plain * 1e3);
    // Below 1 means TEX_load_png is faster: 5 ms against 10 ms gives 0.50.
    std::printf("ratio: %.2f\n", ours / plain);
    std::printf("TEX_save_dds (DXT5, whole chain, best fit): %.0f ms\n", dds * 1e3);
    return 0;
}
