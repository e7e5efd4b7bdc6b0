// http_bench: downloads a list of files from a loopback server through the
// client's six polled slots, calling net_check in a tight loop the way the
// transfer engine does, and prints the time taken.
//   http_bench --port N --list FILE --out DIR [--slots K]
// FILE holds one server path per line ("/small/0001.bin"); each file lands
// in DIR under its base name. The requests go through the proxy setting to
// 127.0.0.1:N, so the server name need not resolve.
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bk_hooks.h"
#include "http.h"
#include "ztim.h"

static long long file_size(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? (long long)st.st_size : -1;
}

int main(int argc, char** argv)
{
    MACIBM_install_hooks();
    int port = 0, slot_count = http_slot_count;
    std::string list, out;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i], value = argv[i + 1];
        if (key == "--port") port = atoi(value.c_str());
        else if (key == "--list") list = value;
        else if (key == "--out") out = value;
        else if (key == "--slots") slot_count = atoi(value.c_str());
    }
    if (port <= 0 || list.empty() || out.empty() || slot_count < 1 || slot_count > http_slot_count) {
        fprintf(stderr, "usage: http_bench --port N --list FILE --out DIR [--slots 1..6]\n");
        return 2;
    }
    std::vector<std::string> paths;
    std::ifstream in(list);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) paths.push_back(line);

    http.proxy_host = "127.0.0.1";
    http.proxy_port_int = port;
    std::vector<int> active(size_t(slot_count), -1);  // index into paths, -1 idle
    size_t next = 0, finished = 0, failed = 0;
    const auto start = std::chrono::steady_clock::now();
    while (finished < paths.size()) {
        ztim.ztim_update();
        for (int s = 0; s < slot_count; ++s) {
            if (active[size_t(s)] < 0) {
                if (next >= paths.size()) continue;
                active[size_t(s)] = int(next++);
            }
            const std::string& path = paths[size_t(active[size_t(s)])];
            const std::string dest = out + "/" + path.substr(path.rfind('/') + 1);
            const int r = http.net_check(s, "bench.invalid", path, dest);
            if (r == 0) continue;
            if (r == 2) ++failed;
            ++finished;
            active[size_t(s)] = -1;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    long long bytes = 0;
    for (const std::string& path : paths) {
        const long long n = file_size(out + "/" + path.substr(path.rfind('/') + 1));
        if (n > 0) bytes += n;
    }
    printf("seconds=%.3f bytes=%lld files=%zu failed=%zu\n", seconds, bytes, paths.size(), failed);
    return failed ? 1 : 0;
}
