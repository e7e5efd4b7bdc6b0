// Fuzz target: a scenery package's "library.txt" over arbitrary bytes, and
// the region bitmap it may name. Input: the library file, optionally
// followed by "\n@@BITMAP@@\n" and the bytes of the package's "r.png".
// Two packages carry the same file so the cross-package rules run. No input
// may raise a fatal alert, grow the index past its limits, or make a lookup
// answer a path outside its package.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "bk_globals.h"
#include "bk_init.h"
#include "io_locate.h"
#include "io_locate_internal.h"
#include "plat_folders.h"
#include "test_support.h"

namespace {

const std::string& app_folder()
{
    static const std::string folder = [] {
        char pattern[] = "/tmp/library_fuzz_XXXXXX";
        const char* base = mkdtemp(pattern);
        if (!base) __builtin_trap();
        static const std::string made = base;
        atexit([] { PLAT_remove_tree(made); });
        const std::string app = made + "/";
        for (const char* f : {"Custom Scenery", "Custom Scenery/P", "Custom Scenery/Q"})
            mkdir((app + f).c_str(), 0700);
        MACIBM_fill_tables();
        return app;
    }();
    return folder;
}

// A looked-up path must be its package's folder and a path inside it.
void check_path(const std::string& path)
{
    const std::string package = extract_package(path);
    if (package.empty() || !dsf_path_stays_inside(package, path)) __builtin_trap();
}

void look_up_everything()
{
    std::vector<std::string> list;
    int n = 0;
    for (const auto& path : dsf_library) {
        if (++n > 50) break;
        for (int tile : {-180, 0, 179}) {
            std::string name = path.first;
            if (DSF_LookupLibraryResource(tile, tile / 2, name, tile)) check_path(name);
            DSF_LookupLibraryResourceMultiple(tile, tile / 2, path.first, list);
            if (list.size() > size_t(dsf_max_weighted_list) * 2) __builtin_trap();
            for (const std::string& p : list) check_path(p);
        }
        std::string name = path.first;
        if (DSF_LookupLibraryResourceAnywhere(name, n)) check_path(name);
        DSF_LookupLibraryResourceAnywhereMultiple(path.first, list);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& app = app_folder();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string mark = "\n@@BITMAP@@\n";
    const size_t split = bytes.find(mark);
    const std::string library = bytes.substr(0, split);
    const std::string bitmap = split == std::string::npos ? std::string() : bytes.substr(split + mark.size());

    sky_test::LogCapture log;
    sky_test::AlertRecorder alerts;  // a fatal alert throws and ends the run
    const std::string saved = app_path;
    app_path = app;
    for (const char* p : {"Custom Scenery/P/", "Custom Scenery/Q/"}) {
        sky_test::write_file(app + p + "library.txt", library);
        sky_test::write_file(app + p + "r.png", bitmap);
    }
    DSF_ScanSceneryFolder();
    if (scenery_packages.size() != 2 || package_problems.size() != 2 || package_is_custom.size() != 2)
        __builtin_trap();
    // One alert per package at most.
    if (alerts.count() > 2) __builtin_trap();
    look_up_everything();
    DSF_ClearLibrary();
    app_path = saved;
    return 0;
}
