// Shared set-up of the transfer tests: a small release made in code (one
// archive per file, a directory file in the reader's format), published on
// two mirrors of one loopback test server that the client reaches through
// its proxy setting, and a driver that runs the whole update as the screen
// does: read and compare, make the folders, decide, transfer.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "bk_thread.h"
#include "http.h"
#include "http_server_process.h"
#include "ins_choose.h"
#include "ins_dirs.h"
#include "ins_fixture.h"
#include "ins_transfer.h"
#include "io_utils.h"
#include "io_zip.h"
#include "plat_time.h"
#include "ztim.h"

namespace xfer_fixture {

// One file of a release: its full path and content (a link's target text
// when link is set); older contents form its history.
struct release_file {
    release_file(std::string p, std::string c, int plat = 0, bool l = false, std::vector<std::string> o = {},
                 bool g = false)
        : path(std::move(p)), content(std::move(c)), platform(plat), link(l), older(std::move(o)), gone(g)
    {
    }
    std::string path;
    std::string content;
    int platform;
    bool link;
    std::vector<std::string> older;
    bool gone;  // the release drops it (content is then the last shipped one)
};

inline std::string md5_of(const std::string& path)
{
    std::string sig = sig_none;
    calc_file_md5(path, sig);
    return sig;
}

// Makes every missing folder on the way to path's last component.
inline void make_parent(const std::string& path)
{
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0755);
}

// Writes a file or link at path.
inline void put(const std::string& path, const std::string& content, bool link)
{
    make_parent(path);
    unlink(path.c_str());
    if (link) ASSERT_EQ(symlink(content.c_str(), path.c_str()), 0);
    else sky_test::write_file(path, content);
}

// Every file and link under root, relative path -> content or "->" target.
inline void list_tree(const std::string& root, const std::string& below, std::map<std::string, std::string>& out)
{
    DIR* d = opendir((root + below).c_str());
    if (!d) return;
    while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        const std::string rel = below + name, full = root + rel;
        struct stat st;
        if (lstat(full.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            list_tree(root, rel + "/", out);
        } else if (S_ISLNK(st.st_mode)) {
            char t[512];
            const ssize_t n = readlink(full.c_str(), t, sizeof t);
            out[rel] = "->" + std::string(t, size_t(n > 0 ? n : 0));
        } else {
            out[rel] = sky_test::read_file(full);
        }
    }
    closedir(d);
}

class TransferTest : public ins_fixture::InstallerTest {
protected:
    void SetUp() override
    {
        InstallerTest::SetUp();
        prepare(tmp.path());
    }
    // Starts afresh in the folder root (which ends in '/').
    void prepare(const std::string& folder)
    {
        server.reset();
        reset_streams();
        ins_fixture::reset_installer_state();
        next = next_class();
        log_from = log.text().size();
        root = folder;
        ztim_class::reset_for_tests();
        ztim.ztim_update();
        temp_path = root + "temp/";
        make_parent(temp_path);
        dest_dir_path = root + "dest/Skyrova/";
        install_name = "R";
        stg.download_os = 1;
        stg.log_actions = 1;
        stg.server_count = 2;
        server_name[0] = "mirror-a.example";
        server_name[1] = "mirror-b.example";
        server_path[0] = "/a/R/";
        server_path[1] = "/b/R/";
        server_desc[0] = "A";
        server_desc[1] = "B";
    }
    void TearDown() override
    {
        reset_streams();
        http.proxy_host.clear();
        http.proxy_port_int = 0;
        next = next_class();
        temp_path.clear();
        InstallerTest::TearDown();
    }

    // Packs every shipped file into both mirrors and writes the directory
    // file. Older contents only appear in the history.
    void publish(const std::vector<release_file>& files)
    {
        std::string body;
        std::string folder;
        for (const release_file& f : files) {
            const std::string dir = f.path.substr(0, f.path.rfind('/') + 1);
            const std::string name = f.path.substr(dir.size());
            if (dir != folder) body += "\nDIR " + dir + "\n";
            folder = dir;
            for (const std::string& old : f.older) {
                const std::string src = root + "old/x";
                put(src, old, f.link);
                body += ins_fixture::file_line(f.platform, 1, 1, md5_of(src), name);
            }
            const std::string src = root + ("src/" + f.path);
            put(src, f.content, f.link);
            if (f.gone) {
                if (f.older.empty()) body += ins_fixture::file_line(f.platform, 1, 1, md5_of(src), name);
                body += ins_fixture::file_line(f.platform, 0, 0, "GONE", name);
                continue;
            }
            const int kb = int(f.content.size() / 1000);
            for (const char* mirror : {"www/a/R/", "www/b/R/"}) {
                const std::string zip = root + (mirror + f.path + ".zip");
                make_parent(zip);
                ASSERT_EQ(file_to_zip(src, zip), 0) << f.path;
            }
            struct stat zip_st = {};
            stat((root + "www/a/R/" + f.path + ".zip").c_str(), &zip_st);
            const int zip_kb = list_archive_sizes ? int(zip_st.st_size / 1000) : kb;
            body += ins_fixture::file_line(f.platform, zip_kb, kb, md5_of(src), name);
        }
        sky_test::write_file(temp_path + "directory.txt", ins_fixture::directory_text(body));
    }

    // Starts the server with these rules (one per line) and points the
    // client's proxy at it.
    void serve(const std::vector<std::string>& rules = {})
    {
        std::string script;
        for (const std::string& r : rules) script += r + "\n";
        sky_test::write_file(root + "rules.txt", script);
        mkdir((root + "requests").c_str(), 0700);
        server.reset(new sky_test::HttpServerProcess({"--root", root + "www", "--script", root + "rules.txt", "--record",
                                                      root + "requests", "--lifetime", sky_test::server_lifetime_s}));
        ASSERT_GT(server->port(), 0);
        http.proxy_host = "127.0.0.1";
        http.proxy_port = std::to_string(server->port());
        http.proxy_port_int = server->port();
    }

    // Reads and compares, makes the folders, decides, then runs the engine
    // as the screen does until it reports the end. Returns grab_files'
    // final result, or -1 when it did not end within 20000 passes of the
    // frame loop. With a fake clock, every pass takes 50 ms of it; when
    // time_passes is given, only the passes it allows do (and count), and
    // the others wait for the connections, so what only the real clock
    // brings (a server's answer) is never outrun by the fake one.
    // after_call, when given, runs after every call of the engine.
    int install(sky_test::FakeClock* clock = nullptr, const std::function<void()>& after_call = nullptr,
                const std::function<bool()>& time_passes = nullptr)
    {
        if (read_directory(temp_path + "directory.txt", "scan") != 3) return -2;
        make_dirs();
        if (!choose_files()) return -3;
        reset_streams();
        stg.install_error = 0;
        for (int frame = 0; frame < 20000;) {
            const bool passes = !time_passes || time_passes();
            if (passes) {
                ++frame;
                if (clock) clock->advance_seconds(0.05);
            }
            ztim.ztim_update();
            for (int i = 0; i < 100; ++i) {
                const int r = grab_files();
                if (after_call) after_call();
                if (r) return r;
            }
            if (passes) usleep(300);
            else XFER_wait(xfer_wait_us);
        }
        return -1;
    }

    // The destination holds every shipped file of the release byte for byte
    // (links with their target text), and nothing the engine left behind.
    void expect_installed(const std::vector<release_file>& files)
    {
        std::map<std::string, std::string> tree;
        list_tree(dest_dir_path, "", tree);
        for (const release_file& f : files) {
            const std::string rel = REL_relative_path(f.path);
            if (f.gone) {
                EXPECT_EQ(tree.count(rel), 0u) << rel;
                continue;
            }
            EXPECT_EQ(tree[rel], (f.link ? "->" : "") + f.content) << rel;
        }
        for (const auto& e : tree) {
            EXPECT_EQ(e.first.find(".skyrova-"), std::string::npos) << e.first;
            EXPECT_EQ(e.first.find(".skyzip-"), std::string::npos) << e.first;
        }
        std::map<std::string, std::string> temp;
        list_tree(temp_path, "", temp);
        for (const auto& e : temp) EXPECT_EQ(e.first.find(".zip"), std::string::npos) << e.first;
    }

    // How many requests asked for each path.
    std::map<std::string, int> requests_by_path()
    {
        std::map<std::string, int> count;
        for (int i = 1;; ++i) {
            std::ifstream in(root + ("requests/request-" + std::to_string(i)));
            if (!in) break;
            std::string method, target;
            in >> method >> target;
            const size_t slash = target.find('/', 7);
            ++count[target.substr(slash)];
        }
        return count;
    }

    // How many times since the last prepare an entry failed on the server
    // named (any server when empty), as the engine logs each failure. The
    // red panel's flag is no witness: another stream's success may clear it
    // within the same call.
    int server_failures(const std::string& server = "") const
    {
        std::istringstream lines(log.text().substr(log_from));
        int count = 0;
        for (std::string line; std::getline(lines, line);)
            count += line.rfind("Server " + server, 0) == 0 && line.find(" failed for ") != std::string::npos ? 1 : 0;
        return count;
    }

    std::string root;  // the test's folder, ending in '/'
    bool list_archive_sizes = false;  // publish lists each archive's own size (else the file's)
    std::unique_ptr<sky_test::HttpServerProcess> server;
    size_t log_from = 0;  // where the log stood at the last prepare
};

// The same with the worker threads running; the test drives the engine
// itself after begin_install.
class WorkersTransferTest : public TransferTest {
protected:
    void SetUp() override
    {
        THREAD_init();
        THREAD_make_workers();
        TransferTest::SetUp();
    }
    void TearDown() override
    {
        TransferTest::TearDown();
        EXPECT_EQ(XFER_unpacking(), 0);
        THREAD_shutdown();
    }
    // Reads, makes the folders and decides as install() does.
    void begin_install()
    {
        ASSERT_EQ(read_directory(temp_path + "directory.txt", "scan"), 3);
        make_dirs();
        ASSERT_EQ(choose_files(), 1);
        reset_streams();
    }
};

}  // namespace xfer_fixture
