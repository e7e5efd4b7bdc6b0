// Fuzz target of the bitmap reader: every layout, into a caller's buffer and
// into a buffer of its own. No input may raise an alert.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "TEX_bmp.h"
#include "bk_alert.h"
#include "bk_memory.h"

static bool no_alert_from_content(int, const std::string[4], int, const char*, int) { std::abort(); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MACIBM_set_alert_hook(no_alert_from_content);
    static unsigned char buffer[1 << 20];
    const unsigned char* end = data + size;
    const int formats[] = {GL_RGB, GL_RGBA, GL_ALPHA};
    for (int i = 0; i < 3; ++i) {
        unsigned char* out = buffer;
        TEX_image_desc desc;
        TEX_load_bmp("fuzz.bmp", data, end, out, sizeof buffer, formats[i], i == 2 ? 64 : 0, i == 1, desc);
    }
    unsigned char* own = nullptr;
    TEX_image_desc desc;
    TEX_load_bmp("fuzz.bmp", data, end, own, 0, GL_RGB, 0, 0, desc);
    nedfree(own);
    return 0;
}
