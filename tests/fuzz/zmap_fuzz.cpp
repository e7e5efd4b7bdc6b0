// Fuzz target: the data-file header check and the text scanners over
// arbitrary bytes. The reader's fields are pointed straight at the fuzzer's
// buffer (which has no terminating zero and ends at a guarded boundary), so
// any read past end is caught.
#include <cstddef>
#include <cstdint>
#include <string>

#include "test_support.h"
#include "zmap.h"

// Reads the whole body the way a text reader does: a token and the rest of
// each line, bounded by the number of bytes (every line step advances).
static void scan_body(zmap_class& map)
{
    std::string token, value;
    for (size_t guard = 0; map.cursor < map.end && guard <= size_t(map.end - map.begin); ++guard) {
        map.TXT_str_scan_space(&token);
        map.TXT_str_scan_eoln(&value);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const int prefs[] = {9001, 0};
    static const int directory[] = {840, 900, 0};
    static const int vehicles[] = {700, 740, 8000, 810, 830, 840, 860, 900, 901, 902, 0};
    static const int negative[] = {-1, 1, 0};
    static const int* const lists[] = {prefs, directory, vehicles, negative};
    static const char* const magics[] = {nullptr, "INSTALLER", "SERVERS", ""};

    sky_test::LogCapture log;  // the parse-error line goes to memory
    zmap_class map;
    for (int type : {hdr_text, hdr_binary}) {
        for (const int* versions : lists) {
            for (const char* magic : magics) {
                map.begin = map.cursor = size ? data : nullptr;
                map.end = size ? data + size : nullptr;
                std::string rest;
                if (map.check_file(type, versions, magic, &rest) == 0) continue;
                if (type == hdr_binary) {
                    unsigned char word[8];
                    const long left = long(map.end - map.cursor);
                    map.read_n_rev(word, left < 8 ? left : 8);
                }
                scan_body(map);
            }
        }
    }
    // Scanning from the first byte, without a header, and the error line at
    // every stop.
    map.begin = map.cursor = size ? data : nullptr;
    map.end = size ? data + size : nullptr;
    for (size_t guard = 0; map.cursor < map.end && guard <= size; ++guard) {
        map.TXT_jer_line();
        map.TXT_str_scan_eoln(nullptr);
    }
    // The bytes belong to the fuzzer: nothing to unmap.
    map.begin = map.cursor = map.end = nullptr;
    return 0;
}
