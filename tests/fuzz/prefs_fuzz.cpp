// Fuzz target: the preferences reader over arbitrary file contents, read as
// both preference sets. No input may raise an alert, and whatever the
// installer set reads must save and read back unchanged.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "UTL_cmdline.h"
#include "bk_globals.h"
#include "http.h"
#include "ins_globals.h"
#include "plat_folders.h"
#include "pref.h"
#include "test_support.h"

namespace {

struct Folders {
    std::string config;  // XDG_CONFIG_HOME, ending in '/'
    std::string app;     // the data-path prefix of the display set, ending in '/'
};

const Folders& folders()
{
    // Built on the first input only and kept for the whole process, so XDG_CONFIG_HOME is set
    // before the first preferences call.
    static Folders f = [] {
        char pattern[] = "/tmp/prefs_fuzz_XXXXXX";
        const char* base = mkdtemp(pattern);
        if (!base) __builtin_trap();
        static const std::string made_base = base;
        // The handler captures nothing, so the path has to be static. It is constructed before the
        // handler is registered, and so is destroyed only after the handler has run.
        atexit([] { PLAT_remove_tree(made_base); });
        Folders made{made_base + "/config/", made_base + "/app/"};
        mkdir(made.config.c_str(), 0700);
        mkdir(made.app.c_str(), 0700);
        mkdir((made.app + "Resources").c_str(), 0700);
        mkdir((made.app + "Resources/preferences").c_str(), 0700);
        setenv("XDG_CONFIG_HOME", made.config.c_str(), 1);
        return made;
    }();
    return f;
}

struct Installer {
    int ints[7];
    std::string dest, host, port;
    bool operator==(const Installer& o) const
    {
        for (int i = 0; i < 7; ++i)
            if (ints[i] != o.ints[i]) return false;
        return dest == o.dest && host == o.host && port == o.port;
    }
};

Installer installer_now()
{
    // The order must match in both snapshots. A new setting needs an entry here, a larger ints, a
    // higher loop bound in operator== and a start value in installer_start, or the round trip does
    // not cover it.
    return {{stg.download_os, stg.use_max_cpu, stg.rename_folder, stg.stream_count, stg.log_actions,
             stg.always_ask_dir, http.proxy_port_int},
            dest_dir_path, http.proxy_host, http.proxy_port};
}

void installer_start()
{
    stg.download_os = 1, stg.use_max_cpu = 0, stg.rename_folder = 1, stg.stream_count = 0;
    stg.log_actions = 0, stg.always_ask_dir = 0, http.proxy_port_int = 0;
    dest_dir_path = "/home/u/Skyrova/", http.proxy_host.clear(), http.proxy_port.clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Folders& f = folders();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    sky_test::LogCapture log;
    sky_test::AlertRecorder alerts;
    cmdline.clear();
    pref.dest_dir_path = &dest_dir_path;

    sky_test::write_file(f.config + "Skyrova Installer.prf", bytes);
    // Both reads start from the same values; otherwise what the first read left in the globals
    // could hide a setting that the save lost.
    installer_start();
    pref.IO_set(pref_set_installer, 0);
    const Installer read = installer_now();
    pref.IO_set(pref_set_installer, 1);
    installer_start();
    pref.IO_set(pref_set_installer, 0);
    // Compares two reads rather than file bytes, since arbitrary input need not match what a save
    // writes.
    if (!(installer_now() == read)) __builtin_trap();

    // The display set's path is relative to the data-path prefix.
    app_path = f.app;
    sky_test::write_file(f.app + "Resources/preferences/Res Aerodeck.prf", bytes);
    pref.IO_set(pref_set_display, 0);
    // Both limits are allowed: 600 passes, 599 traps. mnw is not reset between inputs.
    if (mnw.req_w < 600 || mnw.req_w > 9999 || mnw.req_h < 600 || mnw.req_h > 9999) __builtin_trap();
    pref.IO_set(pref_set_display, 1);
    app_path.clear();

    // Checked last, so it covers all five IO_set calls.
    if (alerts.count() != 0) __builtin_trap();
    return 0;
}
