// Fuzz target of the texture loader's file path: the input's first two
// bytes choose the resolution level and the load flags, the rest is the
// texture file, found by the extension search and decoded by content,
// scaled, repacked and "uploaded" through the recording GL seam. No file
// may raise an alert.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "../TEX/tex_gl_seam.h"
#include "bk_alert.h"
#include "bk_globals.h"
#include "tman.h"

static bool no_alert_from_content(int, const std::string[4], int, const char*, int) { std::abort(); }

static const std::string& folder()
{
    static std::string dir;
    if (dir.empty()) {
        char tmpl[] = "/tmp/tman_fuzz.XXXXXX";
        if (!mkdtemp(tmpl)) std::abort();
        dir = tmpl;
    }
    return dir;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    MACIBM_set_alert_hook(no_alert_from_content);
    tex_seam::Installed seam;
    tman_reset_for_tests();
    tman_register_blank();
    mnw.tex_res_level = data[0] % 6;
    const int b = data[1];
    static const int modes[] = {1, 2, 3, 4, 5, 7};  // every colour mode but depth
    const int flags = 0x400 | modes[b % 6] | (b & 0x08) | ((b & 0x80) ? 0x2000 : 0) | ((b & 0x40) ? 0x200 : 0) |
                      ((b & 0x10) ? 0x10 : 0);
    const std::string path = folder() + "/t.png";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 2), std::streamsize(size - 2));
    }
    tman.load_texture(0, 300, flags, 101, path);
    tman.load_texture(0, 0, flags, 101, path);
    tman_reset_for_tests();
    MACIBM_set_alert_hook(nullptr);
    return 0;
}
