// Reads arbitrary bytes as a server list with the about box's reader, then
// decides what the box offers. Stops the run when outside input reaches a
// fatal alert, or when the box would fetch an installer from a host the
// download client would refuse or a path not from the server's root.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "bk_about.h"
#include "bk_globals.h"
#include "bk_string.h"
#include "bk_web.h"
#include "test_support.h"

static std::string g_file;

static void remove_file() { std::filesystem::remove(g_file); }

static const std::string& list_file()
{
    if (g_file.empty()) {
        const char* base = getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/skyaboutfuzz.XXXXXX";
        const int fd = mkstemp(&pattern[0]);
        if (fd < 0) abort();
        close(fd);
        g_file = pattern;
        atexit(remove_file);
    }
    return g_file;
}

static bool fetchable(const std::string& host, const std::string& path)
{
    return host.empty() == path.empty() && (host.empty() || (MACIBM_host_name_ok(host) && path[0] == '/'));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = list_file();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    about_state s;
    sky_test::AlertRecorder alerts;
    try {
        MACIBM_about_read_list(path, &s);
        MACIBM_about_decide(&s, version_number);
    } catch (const sky_test::FatalAlert&) {
        __builtin_trap();
    }
    if (!fetchable(s.final_server, s.final_path) || !fetchable(s.beta_server, s.beta_path)) __builtin_trap();
    if (s.ins_state == about_offer && (s.installer_server.empty() || !fetchable(s.installer_server, s.installer_path)))
        __builtin_trap();
    if (s.ins_state != about_offer && s.ins_state != about_message) __builtin_trap();
    return 0;
}
