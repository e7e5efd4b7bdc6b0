// Fuzz target: the menus file reader over arbitrary bytes, in English and
// in Korean (glyph numbers); whatever the file holds, the table keeps its
// 1520 menus of at most 300 items and nothing is fatal.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bk_alert.h"
#include "bk_globals.h"
#include "bk_menus.h"
#include "test_support.h"

static bool swallow(int, const std::string*, int type, const char*, int)
{
    if (type == t_exit) std::abort();  // a menus file must never be fatal
    return true;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string root = "/tmp/menus_fuzz." + std::to_string(getpid()) + "/";
    static const bool made = std::filesystem::create_directories(root + "menus/english") &&
                             std::filesystem::create_directories(root + "menus/korean");
    (void)made;
    MACIBM_set_alert_hook(swallow);
    mnw.window_h = 768;
    mnw._lang = (size & 1) ? 6 : 0;  // odd lengths read as Korean
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    sky_test::write_file(root + MACIBM_menus_folder(mnw._lang) + "m.txt", bytes);
    MACIBM_clear_menus(1);
    MACIBM_read_menus(root, "m.txt");
    if (menu.size() != 1520) std::abort();
    for (const menu_struct& m : menu)
        if (m.items.size() > 300 || m.title.size() > 40) std::abort();
    MACIBM_set_alert_hook(nullptr);
    mnw._lang = 0;
    return 0;
}
