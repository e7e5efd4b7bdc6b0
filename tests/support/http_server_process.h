// http_server_process: starts the scripted loopback HTTP server
// (tests/helpers/http_test_server.cpp; its header comment lists the options
// and the rule format) as a child process for one test, learns its port from
// the "port N" line it prints, and stops it when the test ends.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

namespace sky_test {

// The "--lifetime" a test's server gets: the longest ctest lets a test run
// (the sanitizer build's limit), so however slowly a busy machine runs the
// test its server is still there, and a server whose test was killed ends
// by itself.
const char* const server_lifetime_s = "600";

class HttpServerProcess {
public:
    // Starts the server with these arguments and waits (at most 10 s) until
    // it listens. port() is 0 when it did not start.
    explicit HttpServerProcess(const std::vector<std::string>& args,
                               const std::string& program = default_program())
    {
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0) return;
        std::vector<std::string> argv = {program};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> argp;
        for (auto& a : argv) argp.push_back(const_cast<char*>(a.c_str()));
        argp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argp.data(), environ) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        if (pid_ > 0) port_ = read_port(out[0]);
        close(out[0]);
    }
    ~HttpServerProcess()
    {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    HttpServerProcess(const HttpServerProcess&) = delete;
    HttpServerProcess& operator=(const HttpServerProcess&) = delete;

    int port() const { return port_; }

    static std::string default_program()
    {
#ifdef SKY_HELPER_DIR
        return std::string(SKY_HELPER_DIR) + "/http_test_server";
#else
        return "http_test_server";
#endif
    }

private:
    static int read_port(int fd)
    {
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            pollfd p = {fd, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            char buf[64];
            const ssize_t n = read(fd, buf, sizeof(buf));
            if (n <= 0) break;
            line.append(buf, size_t(n));
        }
        if (line.compare(0, 5, "port ") != 0) return 0;
        return std::atoi(line.c_str() + 5);
    }

    pid_t pid_ = 0;
    int port_ = 0;
};

// The test's hold on a server rule's pieces (the rule option "gate="):
// a named pipe the server takes one byte from before each piece it sends,
// so a piece goes only when the test lets it.
class ServerGate {
public:
    // Makes the pipe at path (which must not exist).
    explicit ServerGate(const std::string& path) : path_(path)
    {
        if (mkfifo(path.c_str(), 0600) == 0) fd_ = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    }
    ~ServerGate()
    {
        if (fd_ >= 0) close(fd_);
        unlink(path_.c_str());
    }
    ServerGate(const ServerGate&) = delete;
    ServerGate& operator=(const ServerGate&) = delete;

    bool ok() const { return fd_ >= 0; }
    // The rule option that puts a rule's pieces behind this gate.
    std::string option() const { return "gate=" + path_; }
    // Lets n more pieces go (at most the pipe's 64 KiB), on whichever gated
    // connections take them.
    void release(int n = 1) const
    {
        const std::string tokens(size_t(n), '\1');
        for (size_t at = 0; at < tokens.size();) {
            const ssize_t w = write(fd_, tokens.data() + at, tokens.size() - at);
            if (w <= 0) break;
            at += size_t(w);
        }
    }
    // No piece let go is still waiting for a connection to take it.
    bool all_taken() const
    {
        int waiting = 0;
        return ioctl(fd_, FIONREAD, &waiting) == 0 && waiting == 0;
    }

private:
    std::string path_;
    int fd_ = -1;
};

// A loopback port nothing listens on (it was free a moment ago): a
// connection there is refused, as with no network at all.
inline int refused_port()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    socklen_t len = sizeof(addr);
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
}

}  // namespace sky_test
