// Reads arbitrary bytes as a server list. Stops the run when outside input
// reaches a fatal alert, or when the table holds a server the download
// client would refuse, more than ten servers, a server filed under a
// release name that is not one plain folder name, or an index outside it.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "bk_globals.h"
#include "bk_string.h"
#include "ins_globals.h"
#include "ins_serverlist.h"
#include "ins_web.h"
#include "test_support.h"

static int no_browser(const std::string&) { return 0; }

static std::string g_file;

static void remove_file() { std::filesystem::remove(g_file); }

static const std::string& list_file()
{
    if (g_file.empty()) {
        const char* base = getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/skysrvfuzz.XXXXXX";
        const int fd = mkstemp(&pattern[0]);
        if (fd < 0) abort();
        close(fd);
        g_file = pattern;
        atexit(remove_file);
        MACIBM_set_page_opener(no_browser);
    }
    return g_file;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = list_file();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    install_name = no_install_name;
    stg.server_count = -1;
    app_done = 0;
    sky_test::AlertRecorder alerts;
    try {
        SRV_read_list(path);
    } catch (const sky_test::FatalAlert&) {
        __builtin_trap();
    }
    if (stg.server_count > max_servers) __builtin_trap();
    for (int i = 0; i < stg.server_count; ++i) {
        const std::string& p = server_path[i];
        if (!MACIBM_host_name_ok(server_name[i]) || p.empty() || p[0] != '/' || p.back() != '/') __builtin_trap();
    }
    if (stg.server_count > 0 && (stg.server_index < 0 || stg.server_index >= stg.server_count)) __builtin_trap();
    return 0;
}
