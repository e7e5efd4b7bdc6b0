// Reads arbitrary bytes as a directory file and compares them with a small
// destination folder. Stops the run when outside input reaches a fatal
// alert, or when the model holds a path that could lead out of the
// destination, an empty history, or an uncompared current version.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bk_globals.h"
#include "ins_directory.h"
#include "ins_globals.h"
#include "ins_release.h"
#include "ins_web.h"
#include "test_support.h"

namespace fs = std::filesystem;

static int no_browser(const std::string&) { return 0; }

// One scratch folder per process: "directory.txt" beside "dest/", which
// holds a file and a link the records may name.
static std::string g_scratch;

static void remove_scratch()
{
    std::error_code ec;
    fs::remove_all(g_scratch, ec);
}

static const std::string& scratch()
{
    if (g_scratch.empty()) {
        const char* base = getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/skydirfuzz.XXXXXX";
        if (!mkdtemp(&pattern[0])) abort();
        g_scratch = pattern + "/";
        fs::create_directories(g_scratch + "dest/Resources");
        std::ofstream(g_scratch + "dest/Resources/a.txt") << "a";
        fs::create_symlink("a.txt", g_scratch + "dest/Resources/l");
        atexit(remove_scratch);
        MACIBM_set_page_opener(no_browser);
    }
    return g_scratch;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string dir = scratch();
    {
        std::ofstream out(dir + "directory.txt", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    dest_dir_path = dir + "dest/";
    app_done = 0;
    stg.download_os = int(size % 5) + 1;
    sky_test::AlertRecorder alerts;
    int result = 0;
    try {
        result = read_directory(dir + "directory.txt", "fuzz");
    } catch (const sky_test::FatalAlert&) {
        __builtin_trap();  // outside input must never reach a fatal alert
    }
    if (result != 2 && result != 3) __builtin_trap();
    if (result == 2 && !sim_info.empty()) __builtin_trap();
    for (const file_history_struct& h : sim_info) {
        if (h.versions.empty()) __builtin_trap();
        for (const file_version_struct& v : h.versions) {
            if (REL_path_problem(v.path) || v.medium < 0 || v.medium > medium_max || v.platform < 0 ||
                v.platform > plat_max)
                __builtin_trap();
        }
        const std::string& have = h.versions.back().sig_have;
        if (have != "NONE" && have.size() != 32) __builtin_trap();
    }
    if (stg.kb_to_fetch < 0 || stg.kb_to_install < 0) __builtin_trap();
    return 0;
}
