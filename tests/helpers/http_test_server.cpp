#include "bk_hooks.h"
// http_test_server: a small scripted HTTP/1.1 server on 127.0.0.1 for tests
// and benchmarks. It shares no code with the program's own client.
//
// It serves the files of a folder, answers proxy-form requests
// ("GET http://any.host/path HTTP/1.1") exactly like origin-form ones, so it
// is also the proxy that a client's proxy setting points at, records every
// request head it receives, and misbehaves on purpose where a script says so.
//
// Command line:
//   http_test_server [--root DIR] [--port N] [--record DIR] [--script FILE]
//                    [--rule "PATH OPTION..."]... [--lifetime SECONDS]
//   --root DIR       folder whose files are served (default: the working folder)
//   --port N         port to listen on (default 0: the system picks one)
//   --record DIR     write each request head, byte for byte, to DIR/request-K
//                    (K = 1, 2, ... in order of arrival)
//   --script FILE    rules, one per line ("#" starts a comment line)
//   --rule TEXT      one more rule, as a script line
//   --lifetime S     exit after S seconds whatever happens (default 300)
// Once listening it prints "port N" and a line feed on standard output, then
// serves until it receives SIGTERM or SIGINT or its lifetime ends.
//
// A rule is a path and options separated by blanks: "PATH OPTION...". PATH is
// the decoded request path ("/dir/a file.txt"), or a shell pattern that
// matches it ("*" every request, "*/All/*" every path with that folder; a
// "*" also matches '/'). The
// first rule that matches a request and has uses left applies; a request no
// rule matches is served normally. Options:
//   status=CODE       answer with CODE; the body is the file when it exists,
//                     else a short text page
//   interim=CODE      send an interim head "HTTP/1.1 CODE Continue" first
//   raw=FILE          send FILE's bytes as the whole response (FILE relative
//                     to the script's folder, or absolute)
//   length-delta=D    announce a Content-Length D bytes off the real one
//   no-length         announce no Content-Length
//   endless-headers   send a status line and then header lines forever
//   delay-ms=M        wait M ms before answering
//   chunk=N           send the response in pieces of N bytes ...
//   pause-ms=M        ... with M ms between pieces (default 2)
//   gate=FIFO         send each piece, the first one too, only once a byte
//                     can be taken from the named pipe FIFO (relative to the
//                     script's folder, or absolute), instead of pausing: the
//                     test says when each piece goes, one byte a piece, and
//                     the connections waiting share the bytes
//   close-after=N     close the connection after N bytes of the response
//   stall-after=N     after N bytes of the response go silent, keeping the
//                     connection open until the peer closes it
//   times=N           the rule applies to its first N requests only
// Any rule's response closes the connection after it; otherwise connections
// stay open for further requests unless the client asks "Connection: close".
#include <arpa/inet.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// [SECTION] configuration
struct rule {
    std::string path;            // decoded path, or a shell pattern of paths
    int status = 0;              // 0: from the file
    int interim = 0;             // 0: none
    std::string raw;             // file of a verbatim response; empty: none
    long long length_delta = 0;  // added to the announced length
    bool no_length = false;
    bool endless_headers = false;
    int delay_ms = 0;
    size_t chunk = 0;            // 0: one piece
    int pause_ms = 2;
    std::string gate;            // named pipe a byte is taken from per piece; empty: none
    long long close_after = -1;  // -1: never
    long long stall_after = -1;  // -1: never
    int times = -1;              // uses left; -1 unlimited
};

struct server_config {
    std::string root = ".";
    std::string record_dir;
    int port = 0;
    int lifetime_s = 300;
    std::vector<rule> rules;
};

static server_config g_config;
static std::mutex g_rules_lock;
static std::atomic<int> g_request_count{0};
static std::atomic<int> g_stop{0};  // set by the signal handler, read by every connection thread

static void die(const std::string& text)
{
    fprintf(stderr, "http_test_server: %s\n", text.c_str());
    exit(2);
}

static long long number_option(const std::string& key, const std::string& value)
{
    char* end = nullptr;
    const long long v = strtoll(value.c_str(), &end, 10);
    if (value.empty() || *end) die("bad number for " + key + ": " + value);
    return v;
}

static rule parse_rule(const std::string& line, const std::string& base_dir)
{
    std::istringstream in(line);
    rule r;
    if (!(in >> r.path)) die("empty rule");
    std::string word;
    while (in >> word) {
        const size_t eq = word.find('=');
        const std::string key = word.substr(0, eq);
        const std::string value = eq == std::string::npos ? "" : word.substr(eq + 1);
        if (key == "status") r.status = int(number_option(key, value));
        else if (key == "interim") r.interim = int(number_option(key, value));
        else if (key == "raw") r.raw = (!value.empty() && value[0] == '/') ? value : base_dir + value;
        else if (key == "length-delta") r.length_delta = number_option(key, value);
        else if (key == "no-length") r.no_length = true;
        else if (key == "endless-headers") r.endless_headers = true;
        else if (key == "delay-ms") r.delay_ms = int(number_option(key, value));
        else if (key == "chunk") r.chunk = size_t(number_option(key, value));
        else if (key == "pause-ms") r.pause_ms = int(number_option(key, value));
        else if (key == "gate") r.gate = (!value.empty() && value[0] == '/') ? value : base_dir + value;
        else if (key == "close-after") r.close_after = number_option(key, value);
        else if (key == "stall-after") r.stall_after = number_option(key, value);
        else if (key == "times") r.times = int(number_option(key, value));
        else die("unknown rule option: " + word);
    }
    return r;
}

static void read_script(const std::string& file)
{
    std::ifstream in(file);
    if (!in) die("cannot read script " + file);
    const size_t slash = file.rfind('/');
    const std::string base = slash == std::string::npos ? "" : file.substr(0, slash + 1);
    std::string line;
    while (std::getline(in, line)) {
        const size_t start = line.find_first_not_of(" \t\r");
        if (start == std::string::npos || line[start] == '#') continue;
        g_config.rules.push_back(parse_rule(line.substr(start), base));
    }
}

static void parse_command_line(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) die("missing value after " + arg);
        const std::string value = argv[++i];
        if (arg == "--root") g_config.root = value;
        else if (arg == "--port") g_config.port = int(number_option(arg, value));
        else if (arg == "--record") g_config.record_dir = value;
        else if (arg == "--script") read_script(value);
        else if (arg == "--rule") g_config.rules.push_back(parse_rule(value, ""));
        else if (arg == "--lifetime") g_config.lifetime_s = int(number_option(arg, value));
        else die("unknown option " + arg);
    }
}

// Takes one use of the first matching rule; false when none applies.
static bool find_rule(const std::string& path, rule* out)
{
    std::lock_guard<std::mutex> g(g_rules_lock);
    for (rule& r : g_config.rules) {
        if (r.times == 0 || (r.path != path && fnmatch(r.path.c_str(), path.c_str(), 0) != 0)) continue;
        if (r.times > 0) --r.times;
        *out = r;
        return true;
    }
    return false;
}

// [SECTION] socket helpers
static void pause_ms(int ms)
{
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

static bool send_all(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// Waits until the peer closes (or the server stops).
static void wait_for_peer_close(int fd)
{
    char sink[4096];
    while (!g_stop) {
        pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, 100) < 0 && errno != EINTR) return;
        if (p.revents == 0) continue;
        const ssize_t n = recv(fd, sink, sizeof(sink), 0);
        if (n <= 0) return;
    }
}

// [SECTION] requests
struct request {
    std::string head;    // the bytes up to and with the empty line
    std::string method;
    std::string path;    // decoded
    bool close = false;  // the client wants the connection closed
};

static int hex_value(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

static std::string percent_decode(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && hex_value(s[i + 1]) >= 0 && hex_value(s[i + 2]) >= 0) {
            out += char(hex_value(s[i + 1]) * 16 + hex_value(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

static std::string lower(std::string s)
{
    for (char& c : s) c = char(tolower((unsigned char)c));
    return s;
}

// Reads one request head into pending; false when the peer closed first.
static bool read_head(int fd, std::string& pending, request* req)
{
    size_t end;
    while ((end = pending.find("\r\n\r\n")) == std::string::npos) {
        if (pending.size() > 65536) return false;
        char buf[8192];
        const ssize_t n = recv(fd, buf, sizeof(buf), 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        pending.append(buf, size_t(n));
    }
    req->head = pending.substr(0, end + 4);
    pending.erase(0, end + 4);
    std::istringstream line(req->head.substr(0, req->head.find("\r\n")));
    std::string target, version;
    line >> req->method >> target >> version;
    if (lower(target).compare(0, 7, "http://") == 0) {
        const size_t slash = target.find('/', 7);
        target = slash == std::string::npos ? "/" : target.substr(slash);
    }
    req->path = percent_decode(target.substr(0, target.find('?')));
    const std::string h = lower(req->head);
    req->close = version != "HTTP/1.1" || h.find("\r\nconnection: close\r\n") != std::string::npos;
    return true;
}

static void record(const request& req)
{
    const int number = ++g_request_count;
    if (g_config.record_dir.empty()) return;
    const std::string name = g_config.record_dir + "/request-" + std::to_string(number);
    const std::string part = name + ".part";
    std::ofstream(part, std::ios::binary) << req.head;
    rename(part.c_str(), name.c_str());  // readers never see half a record
}

// [SECTION] responses
static const char* reason_for(int code)
{
    switch (code) {
        case 100: return "Continue";
        case 200: return "OK";
        case 301: return "Moved Permanently";
        case 400: return "Bad Request";
        case 404: return "Not Found";
        case 500: return "Internal Server Error";
        case 501: return "Not Implemented";
        default: return "Status";
    }
}

// The file a path names under the root, or -1. Paths with a ".." part or a
// NUL never leave the root.
static int open_served_file(const std::string& path, off_t* size)
{
    if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos) return -1;
    if (("/" + path + "/").find("/../") != std::string::npos) return -1;
    const int fd = open((g_config.root + path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return -1;
    }
    *size = st.st_size;
    return fd;
}

static std::string head_text(int code, long long length, bool with_length, bool close)
{
    std::string h = "HTTP/1.1 " + std::to_string(code) + " " + reason_for(code) + "\r\n";
    h += "Content-Type: application/octet-stream\r\n";
    if (with_length) h += "Content-Length: " + std::to_string(length) + "\r\n";
    h += close ? "Connection: close\r\n" : "Connection: keep-alive\r\n";
    return h + "\r\n";
}

// Plain serving: the head, then the file through sendfile.
static bool serve_plain(int fd, const request& req)
{
    off_t size = 0;
    const int file = req.method == "GET" ? open_served_file(req.path, &size) : -1;
    if (file < 0) {
        const int code = req.method == "GET" ? 404 : 501;
        const std::string page = std::to_string(code) + " " + reason_for(code) + "\n";
        const std::string text = head_text(code, (long long)page.size(), true, req.close) + page;
        return send_all(fd, text.data(), text.size());
    }
    const std::string head = head_text(200, (long long)size, true, req.close);
    bool ok = send_all(fd, head.data(), head.size());
    off_t offset = 0;
    while (ok && offset < size) {
        const ssize_t n = sendfile(fd, file, &offset, size_t(size - offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
    }
    close(file);
    return ok;
}

static std::string scripted_bytes(const request& req, const rule& r)
{
    if (!r.raw.empty()) {
        std::ifstream in(r.raw, std::ios::binary);
        if (!in) die("cannot read raw response " + r.raw);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    off_t size = 0;
    std::string body;
    const int file = open_served_file(req.path, &size);
    if (file >= 0) {
        body.resize(size_t(size));
        if (size > 0 && pread(file, &body[0], size_t(size), 0) != ssize_t(size)) body.clear();
        close(file);
    }
    const int code = r.status ? r.status : (file >= 0 ? 200 : 404);
    if (file < 0) body = std::to_string(code) + " " + reason_for(code) + "\n";
    std::string text;
    if (r.interim) text = "HTTP/1.1 " + std::to_string(r.interim) + " " + reason_for(r.interim) + "\r\n\r\n";
    text += head_text(code, (long long)body.size() + r.length_delta, !r.no_length, true);
    return text + body;
}

static void send_endless_headers(int fd)
{
    const std::string status = "HTTP/1.1 200 OK\r\n";
    if (!send_all(fd, status.data(), status.size())) return;
    const std::string filler(100, 'x');
    for (long i = 0; !g_stop; ++i) {
        const std::string line = "X-Filler-" + std::to_string(i) + ": " + filler + "\r\n";
        if (!send_all(fd, line.data(), line.size())) return;
    }
}

// Waits until one byte can be taken from the gate (gate_fd, opened
// non-blocking for reading and writing, so it never reads an end);
// false when the server stops first. Every connection waiting wakes, and
// one of them gets the byte.
static bool pass_gate(int gate_fd)
{
    while (!g_stop) {
        pollfd p = {gate_fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char token;
        if (read(gate_fd, &token, 1) == 1) return true;
    }
    return false;
}

// A rule's response: pieces, pauses, early close or silence as asked.
static void serve_scripted(int fd, const request& req, const rule& r)
{
    pause_ms(r.delay_ms);
    if (r.endless_headers) {
        send_endless_headers(fd);
        return;
    }
    std::string text = scripted_bytes(req, r);
    size_t limit = text.size();
    if (r.close_after >= 0 && size_t(r.close_after) < limit) limit = size_t(r.close_after);
    if (r.stall_after >= 0 && size_t(r.stall_after) < limit) limit = size_t(r.stall_after);
    const size_t piece = r.chunk ? r.chunk : limit;
    const int gate_fd = r.gate.empty() ? -1 : open(r.gate.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (!r.gate.empty() && gate_fd < 0) die("cannot open gate " + r.gate);
    bool sending = true;
    for (size_t at = 0; sending && at < limit; at += piece) {
        if (gate_fd >= 0) sending = pass_gate(gate_fd);
        else if (at > 0) pause_ms(r.pause_ms);
        sending = sending && send_all(fd, text.data() + at, std::min(piece, limit - at));
    }
    if (gate_fd >= 0) close(gate_fd);
    if (sending && r.stall_after >= 0) wait_for_peer_close(fd);
}

static void serve_connection(int fd)
{
    std::string pending;
    request req;
    while (!g_stop && read_head(fd, pending, &req)) {
        record(req);
        rule r;
        if (find_rule(req.path, &r)) {
            serve_scripted(fd, req, r);
            break;
        }
        if (!serve_plain(fd, req) || req.close) break;
    }
    // Let the client read everything before the connection goes.
    shutdown(fd, SHUT_WR);
    close(fd);
}

// [SECTION] main
static void on_signal(int) { g_stop = 1; }

static int open_listener()
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) die("socket failed");
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(g_config.port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) die("bind failed");
    if (listen(fd, 256) != 0) die("listen failed");
    socklen_t len = sizeof(addr);
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    printf("port %d\n", ntohs(addr.sin_port));
    fflush(stdout);
    return fd;
}

int main(int argc, char** argv)
{
    MACIBM_install_hooks();
    parse_command_line(argc, argv);
    signal(SIGPIPE, SIG_IGN);
    struct sigaction sa = {};
    sa.sa_handler = on_signal;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    const int listener = open_listener();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(g_config.lifetime_s);
    while (!g_stop && std::chrono::steady_clock::now() < deadline) {
        pollfd p = {listener, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
        std::thread(serve_connection, fd).detach();
    }
    close(listener);
    // NOTE: connection threads may still be serving; ending without running
    // the static destructors keeps them from reading freed rules meanwhile.
    std::fflush(stdout);
    std::_Exit(0);
}
