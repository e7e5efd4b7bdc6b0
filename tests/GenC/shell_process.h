// shell_process: runs a copy of a program from a fresh folder (the shell
// puts its log beside the program) with a chosen environment, and watches
// its files. For the start-up tests.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"

extern char** environ;

namespace shell_test {

// A program copied into the folder, started with the process environment
// minus the names in `drop`, plus `add`. With a prefix, the copy is started
// through that command (found on PATH; for example one that changes the
// user); a non-zero folder_mode is given to the folder after the copy.
class Process {
public:
    Process(const std::string& program, const std::string& folder, const std::vector<std::string>& args,
            const std::vector<std::string>& drop, const std::vector<std::string>& add,
            const std::vector<std::string>& prefix = {}, unsigned folder_mode = 0)
    {
        exe_ = folder + "program";
        sky_test::write_file(exe_, sky_test::read_file(program));
        chmod_exe();
        if (folder_mode) {
            // The output files are made first: a read-only folder takes no new ones.
            sky_test::write_file(folder + "stdout.txt", "");
            sky_test::write_file(folder + "stderr.txt", "");
            ::chmod(folder.c_str(), folder_mode);
        }
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string s = *e;
            bool keep = true;
            for (const std::string& d : drop)
                if (s.compare(0, d.size() + 1, d + "=") == 0) keep = false;
            if (keep) env.push_back(s);
        }
        env.insert(env.end(), add.begin(), add.end());
        std::vector<std::string> argv_s = prefix;
        argv_s.push_back(exe_);
        argv_s.insert(argv_s.end(), args.begin(), args.end());
        std::vector<char*> argv, envp;
        for (auto& a : argv_s) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string out = folder + "stdout.txt", err = folder + "stderr.txt";
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addchdir_np(&actions, "/");
        if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Process()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool started() const { return pid_ > 0; }
    void signal(int sig) const { kill(pid_, sig); }

    // The exit status (128 + signal when killed); -1 after the time-out.
    int wait(int seconds)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }

private:
    void chmod_exe() { ::chmod(exe_.c_str(), 0755); }
    std::string exe_;
    pid_t pid_ = -1;
};

// Waits until the file holds the text; false after the time-out.
inline bool wait_for_text(const std::string& path, const std::string& text, int seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (sky_test::path_exists(path) && sky_test::read_file(path).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

}  // namespace shell_test
