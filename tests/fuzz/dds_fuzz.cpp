// Fuzz target of the DDS header reader; an accepted chain is copied and
// turned upside down level by level, as the texture loader does. No input
// may raise an alert.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "TEX_dds.h"
#include "bk_alert.h"

static bool no_alert_from_content(int, const std::string[4], int, const char*, int) { std::abort(); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MACIBM_set_alert_hook(no_alert_from_content);
    for (int exact = 0; exact < 2; ++exact) {
        const unsigned char* levels = nullptr;
        TEX_image_desc desc;
        if (!TEX_load_dds("fuzz.dds", data, data + size, levels, desc, exact)) continue;
        std::vector<unsigned char> chain(levels, levels + TEX_bytes_needed_for_image(desc));
        TEX_flip_y(desc, chain.data());
    }
    return 0;
}
