// The real installer as a user runs it, for tests of what its screen and
// its processes do: each run gets its own program folder (a copy of the
// binary, so its Log.txt and working folder are its own), its own home and
// preferences, a drive script, and its proxy pointed at a loopback test
// server. Also a release of many small files made with the real builder.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace ins_program {

const std::string web_host = "www.corvane.example";

// The end of a log, for failure messages.
inline std::string tail(const std::string& log) { return log.size() > 3000 ? log.substr(log.size() - 3000) : log; }

// One run of the installer in folder `where` (made here): the program
// folder where + "app/", home where + "home/", the script where +
// "drive.txt". The environment is set with env(1) so that it replaces the
// test's own HOME and PATH rather than adding a second value.
struct run {
    std::string where;
    std::vector<std::string> args;  // after the program name
    std::vector<std::string> env;   // NAME=VALUE, replacing the test's
    std::string script;
    int timeout_s = 150;
    int drive_timeout_s = 60;  // the longest a script step may wait

    std::string app() const { return where + "app/"; }
    std::string home() const { return where + "home/"; }
    std::string log() const { return sky_test::read_file(app() + "Log.txt"); }

    // Makes the folders and the copy of the program.
    // NOTE: runs started together are all prepared before the first
    // starts: a program copy still open for writing when another run
    // starts is inherited by that process and cannot be run ("text file
    // busy").
    void prepare() const
    {
        ::mkdir(where.c_str(), 0755);
        ::mkdir(app().c_str(), 0755);
        ::mkdir(home().c_str(), 0755);
        sky_test::write_file(app() + "installer", sky_test::read_file(SKY_INSTALLER_EXE));
        ::chmod((app() + "installer").c_str(), 0755);
        sky_test::write_file(where + "drive.txt", script);
    }

    // The run's environment: what it sets, NAME=VALUE each.
    std::vector<std::string> environment() const
    {
        std::vector<std::string> e = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy", "HOME=" + home(),
                                      "XDG_CONFIG_HOME=" + home() + ".config"};
        e.insert(e.end(), env.begin(), env.end());
        return e;
    }

    // The program's arguments, the drive script's included.
    std::vector<std::string> arguments() const
    {
        std::vector<std::string> a = args;
        a.push_back("--drive=" + where + "drive.txt");
        a.push_back("--drive_timeout=" + std::to_string(drive_timeout_s));
        return a;
    }

    // Starts the run (prepared first unless it was) and waits for its end;
    // its exit status.
    int go() const
    {
        if (!sky_test::path_exists(app() + "installer")) prepare();
        std::vector<std::string> argv = {"/usr/bin/env"};
        for (const std::string& e : environment()) argv.push_back(e);
        argv.push_back(app() + "installer");
        for (const std::string& a : arguments()) argv.push_back(a);
        return sky_test::run_program(argv, {}, app(), where + "out.txt", where + "err.txt", timeout_s);
    }
};

// The options that send every request to the loopback server at port.
inline std::vector<std::string> through_proxy(int port)
{
    return {"--web_host=" + web_host, "--pref:_proxy_host=127.0.0.1", "--pref:_proxy_port=" + std::to_string(port)};
}

// A release of `files` small files (and the folders that make a folder an
// installation) built by the real builder into folder + "dst/"; the web
// root folder + "root/" serves it as the only mirror. With big_bytes, one
// more file of that size, "All/Resources/data/big.bin"; with platform_file,
// also a file of the Linux folder (so a fresh install takes the release's
// name). Empty when all went well, else why not.
inline std::string make_served_release(const std::string& folder, int files, std::string* release_name,
                                       size_t big_bytes = 0, bool platform_file = false)
{
    const std::string src = folder + "src/", dst = folder + "dst/", root = folder + "root/";
    std::string cmd = "mkdir -p '" + dst + "' '" + root + "m1'";
    for (const char* f : {"All/Aircraft", "All/Airfoils", "All/Instructions", "All/Output", "All/Weapons",
                          "All/Custom Scenery", "All/Resources/plugins", "All/Resources/menus/English",
                          "All/Resources/text/English", "All/Resources/data", "Macintosh", "Windows", "Linux"})
        cmd += " '" + src + f + "'";
    if (std::system(cmd.c_str()) != 0) return "cannot make the source folders";
    sky_test::write_file(src + "All/Resources/menus/English/Skyrova.txt", "menus\n");
    sky_test::write_file(src + "All/Resources/text/English/Skyrova.txt", "texts\n");
    sky_test::write_file(src + "All/Airfoils/wing.afl", "airfoil\n");
    sky_test::write_file(src + "All/Instructions/Manual.txt", "manual\n");
    if (platform_file) {
        if (std::system(("mkdir -p '" + src + "Linux/Resources/plugins'").c_str()) != 0)
            return "cannot make the Linux folder";
        sky_test::write_file(src + "Linux/Resources/plugins/sky.xpl", "plugin\n");
    }
    for (int i = 0; i < files; ++i) {
        const std::string sub = src + "All/Resources/data/" + std::to_string(i % 40) + "/";
        if (i < 40) ::mkdir(sub.c_str(), 0755);
        // Each file's bytes name it, so a file holding another's bytes shows.
        sky_test::write_file(sub + "file " + std::to_string(i) + ".txt",
                             "file " + std::to_string(i) + " " + std::string(size_t(i % 97), 'x') + "\n");
    }
    if (big_bytes) sky_test::write_file(src + "All/Resources/data/big.bin", sky_test::noise(big_bytes, 7));
    sky_test::write_file(folder + "previous.txt", "I\n900 version\nINSTALLER\n\n");
    if (sky_test::run_program({SKY_BUILD_TOOL, src, folder + "previous.txt", dst},
                              {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy"}, folder, folder + "build.out",
                              folder + "build.err", 280) != 0)
        return "the builder failed: " + sky_test::read_file(folder + "build.err");
    FILE* ls = popen(("cd '" + dst + "' && find . -mindepth 1 -maxdepth 1 -type d -printf '%f\\n'").c_str(), "r");
    char name[512] = "";
    if (!ls || !fgets(name, sizeof(name), ls)) return "no release was built";
    pclose(ls);
    *release_name = name;
    if (!release_name->empty() && release_name->back() == '\n') release_name->pop_back();
    if (std::system(("cp -r '" + dst + *release_name + "' '" + root + "m1/'").c_str()) != 0)
        return "cannot copy the release";
    sky_test::write_file(root + "serverlist.txt", "I\n820 version\nSERVERS\n\nFINAL " + *release_name +
                                                      "\nSERVER mirror1.example\n/m1/\nMirror one\nENDOFLIST\n");
    return "";
}

// Every regular file below folder with its bytes' MD5, one line each,
// sorted; empty when the folder does not exist.
inline std::string files_md5(const std::string& folder)
{
    std::string out;
    const std::string cmd = "cd '" + folder + "' 2>/dev/null && find . -type f -exec md5sum {} + | sort";
    if (FILE* f = popen(cmd.c_str(), "r")) {
        char buf[4096];
        for (size_t n; (n = fread(buf, 1, sizeof(buf), f)) > 0;) out.append(buf, n);
        pclose(f);
    }
    return out;
}

}  // namespace ins_program
