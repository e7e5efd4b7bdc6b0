// Fuzz target: the file browser preview's reading of vehicle files (binary
// header, then the header block and its four texts) and of flight records
// (text header, then the records up to the comment), over arbitrary bytes.
// The reader's fields point straight at the fuzzer's buffer, which has no
// terminating zero and ends at a guarded boundary, so any read past the
// file is caught.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "butn_preview.h"
#include "test_support.h"
#include "zmap.h"

static void point_at(zmap_class& map, const uint8_t* data, size_t size)
{
    map.begin = map.cursor = size ? data : nullptr;
    map.end = size ? data + size : nullptr;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    sky_test::LogCapture log;
    zmap_class map;

    point_at(map, data, size);
    unsigned char top[BTN_veh_block_bytes];
    const bool read = BTN_preview_read_vehicle(map, top);
    for (int offset : {1552, 1052, 2052, 1012}) {
        const std::string text = BTN_preview_vehicle_text(top, offset);
        if (text.size() > size_t(BTN_veh_block_bytes - offset)) abort();
        if (!read && !text.empty()) abort();  // a refused file previews as empty
    }

    point_at(map, data, size);
    const std::string comment = BTN_preview_read_comment(map);
    if (comment.size() > size_t(BTN_preview_text_max)) abort();
    if (comment.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) abort();

    // The bytes belong to the fuzzer: nothing to unmap.
    map.begin = map.cursor = map.end = nullptr;
    return 0;
}
