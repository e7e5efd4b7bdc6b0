// Command-line parsing over arbitrary bytes: the bytes cut at NUL become the
// argument vector, and the whole input is also parsed as one command string.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "UTL_cmdline.h"
#include "UTL_convert.h"
#include "bk_globals.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> parts(1, "program");
    size_t start = 0;
    for (size_t i = 0; i <= bytes.size(); ++i)
        if (i == bytes.size() || bytes[i] == 0) {
            parts.push_back(bytes.substr(start, i - start));
            start = i + 1;
        }
    std::vector<const char*> argv;
    for (const std::string& p : parts) argv.push_back(p.c_str());

    UTL_cmdline parsed;
    parsed.parse_unix(int(argv.size()), argv.data());
    for (size_t i = 1; i < parts.size(); ++i) {
        const std::string& p = parts[i];
        std::string key = p.substr(0, p.find('='));
        if (!parsed.has_option(key.c_str())) __builtin_trap();
        (void)str_to_int(p);
    }
    UTL_cmdline line;
    line.parse_win(bytes.c_str());
    return 0;
}
