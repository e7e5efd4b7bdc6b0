// Unpacks arbitrary bytes as a zip archive into a scratch folder and stops
// the run when anything appears or changes outside the containment root,
// when anything but the output folder appears in the root, or when a link
// under it points outside the root.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "io_zip.h"

namespace fs = std::filesystem;

// One scratch folder per process: "in.zip" and "sentinel" beside "root/",
// which holds the output folder "root/out/". Removed at exit.
static char g_scratch[4096];

static void remove_scratch()
{
    std::error_code ec;
    fs::remove_all(g_scratch, ec);
}

static std::string scratch()
{
    if (!g_scratch[0]) {
        const char* base = getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/skyzipfuzz.XXXXXX";
        if (pattern.size() >= sizeof g_scratch - 2 || !mkdtemp(&pattern[0])) abort();
        std::ofstream(pattern + "/sentinel") << "outside";
        snprintf(g_scratch, sizeof g_scratch, "%s/", pattern.c_str());
        atexit(remove_scratch);
    }
    return g_scratch;
}

static std::string read_all(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

static bool inside(const fs::path& p, const fs::path& root)
{
    std::string s = p.lexically_normal().string(), r = root.lexically_normal().string();
    if (!r.empty() && r.back() == '/') r.pop_back();
    return s == r || s.rfind(r + "/", 0) == 0;
}

static void check_scratch(const std::string& dir)
{
    for (const auto& e : fs::directory_iterator(dir)) {
        std::string name = e.path().filename().string();
        if (name != "in.zip" && name != "sentinel" && name != "root") {
            fprintf(stderr, "escaped: %s\n", e.path().c_str());
            abort();
        }
    }
    if (read_all(dir + "sentinel") != "outside") abort();
    for (const auto& e : fs::directory_iterator(dir + "root"))
        if (e.path().filename() != "out") {
            fprintf(stderr, "written beside the output folder: %s\n", e.path().c_str());
            abort();
        }
    for (const auto& e : fs::recursive_directory_iterator(dir + "root/out")) {
        if (!e.is_symlink()) continue;
        fs::path target = fs::read_symlink(e.path());
        fs::path resolved = target.is_absolute() ? target : e.path().parent_path() / target;
        if (!inside(resolved, dir + "root")) {
            fprintf(stderr, "link leads out: %s -> %s\n", e.path().c_str(), target.c_str());
            abort();
        }
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string dir = scratch();
    {
        std::ofstream out(dir + "in.zip", std::ios::binary | std::ios::trunc);
        out.write((const char*)data, std::streamsize(size));
    }
    fs::remove_all(dir + "root");
    fs::create_directories(dir + "root/out");
    std::string first;
    zip_to_file(dir + "in.zip", dir + "root/out/", &first, 0, dir + "root/");
    check_scratch(dir);
    fs::remove_all(dir + "root");
    // The install job, asked for the archive's own first name: whatever the
    // archive holds, at most that one file (and its record) lands, inside.
    fs::create_directories(dir + "root/out");
    zip_install_request request;
    request.archive = dir + "in.zip";
    request.folder = dir + "root/out/";
    request.leaf = first.empty() || first.find('/') != std::string::npos ? "f" : first;
    request.root = dir + "root/";
    request.max_bytes = 1 << 20;
    request.md5_want = std::string(32, '0');
    const zip_install_result result = zip_install_file(request);
    if (result.status == zip_install_done) abort();  // no archive matches that digest
    for (const auto& e : fs::directory_iterator(dir + "root/out")) {
        fprintf(stderr, "a refused archive left %s\n", e.path().c_str());
        abort();
    }
    check_scratch(dir);
    fs::remove_all(dir + "root");
    return 0;
}
