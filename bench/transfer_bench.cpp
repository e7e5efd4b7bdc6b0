// transfer_bench: a full install by the transfer engine over loopback.
//   transfer_bench --make DATA [--files N] [--bytes B]
//       writes a release under DATA: the files (DATA/src/All/...), one
//       archive per file (DATA/www/R/All/....zip), DATA/directory.txt and
//       DATA/md5.txt (md5sum's list of the same files, relative paths).
//   transfer_bench --install DATA --port P --dest DIR --temp DIR
//       installs the release served by the test server on port P (through
//       the client's proxy setting) into DIR, as the screen runs it: read
//       and compare, folders, decisions, then grab_files until done.
//       Prints "seconds=S files=N peak_kb=K".
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bk_globals.h"
#include "bk_hooks.h"
#include "http.h"
#include "ins_choose.h"
#include "ins_directory.h"
#include "ins_dirs.h"
#include "ins_globals.h"
#include "ins_release.h"
#include "ins_transfer.h"
#include "io_utils.h"
#include "io_zip.h"
#include "ztim.h"

static void make_parents(const std::string& path)
{
    for (size_t s = path.find('/', 1); s != std::string::npos; s = path.find('/', s + 1))
        mkdir(path.substr(0, s).c_str(), 0755);
}

// File sizes spread from 1 KB to about twice the mean, summing to bytes.
static std::vector<size_t> file_sizes(int n, size_t bytes, std::mt19937& rng)
{
    std::vector<size_t> sizes(static_cast<size_t>(n));
    const size_t mean = bytes / size_t(n);
    std::uniform_int_distribution<size_t> pick(1000, 2 * mean - 1000);
    size_t total = 0;
    for (size_t& s : sizes) total += (s = pick(rng));
    sizes.back() = sizes.back() + bytes > total ? sizes.back() + bytes - total : 1000;
    return sizes;
}

static int make_release(const std::string& data, int n, size_t bytes)
{
    std::mt19937 rng(7);
    const std::vector<size_t> sizes = file_sizes(n, bytes, rng);
    std::string directory = "I\n900 version\nINSTALLER\n\n";
    std::ofstream sums(data + "/md5.txt");
    std::string folder;
    std::vector<char> buf;
    for (int i = 0; i < n; ++i) {
        char dir[64], name[32];
        snprintf(dir, sizeof dir, "All/Resources/set%02d/part%d/", i / 100, (i / 10) % 10);
        snprintf(name, sizeof name, "file%05d.dat", i);
        const std::string src = data + "/src/" + dir + name;
        make_parents(src);
        buf.resize(sizes[size_t(i)]);
        // Half random, half repeated: archives compress about two to one.
        for (size_t b = 0; b < buf.size(); ++b) buf[b] = b % 512 < 256 ? char(rng()) : char(b >> 9);
        std::ofstream(src, std::ios::binary).write(buf.data(), std::streamsize(buf.size()));
        const std::string zip = data + "/www/R/" + dir + name + ".zip";
        make_parents(zip);
        if (file_to_zip(src, zip) != 0) return 1;
        std::string sig;
        calc_file_md5(src, sig);
        struct stat st;
        stat(zip.c_str(), &st);
        if (folder != dir) directory += std::string("\nDIR ") + dir + "\n";
        folder = dir;
        directory += "FILE 0 0 90015 " + std::to_string(st.st_size / 1000) + " " +
                     std::to_string(buf.size() / 1000) + " " + sig + " " + name + "\n";
        sums << sig << "  " << std::string(dir).substr(4) << name << "\n";
    }
    std::ofstream(data + "/directory.txt") << directory;
    return 0;
}

static long peak_kb()
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, 6, "VmHWM:") == 0) return std::atol(line.c_str() + 6);
    return -1;
}

static int install(const std::string& data, int port, const std::string& dest, const std::string& temp)
{
    temp_path = temp + "/";
    dest_dir_path = dest + "/";
    install_name = "R";
    stg.server_count = 1;
    stg.server_index = 0;
    stg.download_os = 3;
    server_name[0] = "bench.invalid";
    server_path[0] = "/R/";
    http.proxy_host = "127.0.0.1";
    http.proxy_port_int = port;
    const auto t0 = std::chrono::steady_clock::now();
    ztim.ztim_update();
    if (read_directory(data + "/directory.txt", "bench") != 3) return 1;
    make_dirs();
    if (!choose_files()) return 1;
    reset_streams();
    int r = 0;
    for (auto slice = t0; r == 0;) {
        r = grab_files();
        const auto now = std::chrono::steady_clock::now();
        if (now - slice > std::chrono::milliseconds(10)) {
            ztim.ztim_update();
            slice = now;
        }
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    printf("seconds=%.3f files=%zu peak_kb=%ld install_error=%d\n", s, sim_info.size(), peak_kb(),
           stg.install_error);
    return stg.install_error;
}

int main(int argc, char** argv)
{
    MACIBM_install_hooks();
    std::string make, data, dest, temp;
    int port = 0, files = 5000;
    size_t bytes = 1000000000;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i], v = argv[i + 1];
        if (a == "--make") make = v;
        else if (a == "--install") data = v;
        else if (a == "--port") port = std::atoi(v.c_str());
        else if (a == "--dest") dest = v;
        else if (a == "--temp") temp = v;
        else if (a == "--files") files = std::atoi(v.c_str());
        else if (a == "--bytes") bytes = size_t(std::atoll(v.c_str()));
    }
    jer.open("/dev/null");
    if (!make.empty()) return make_release(make, files, bytes);
    if (data.empty() || !port || dest.empty() || temp.empty()) {
        fprintf(stderr, "usage: see the head of transfer_bench.cpp\n");
        return 2;
    }
    return install(data, port, dest, temp);
}
