// http: the polled HTTP/1.1 download client.
#include "http.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "NetloSocket.h"
#include "bk_alert.h"
#include "bk_globals.h"
#include "bk_string.h"
#include "bk_types.h"
#include "io_errcodes.h"
#include "ztim.h"

std::vector<std::string> gProxyExclude;
int ot_inited = 0;
http_class http;

static const long receive_size = 1 << 20;  // bytes taken by one receive

// [SECTION] response head parser
static bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Characters of a field name (RFC 9110 token).
static bool is_token_char(unsigned char c)
{
    if (c >= 'a' && c <= 'z') return true;
    if (c >= 'A' && c <= 'Z') return true;
    if (is_digit(char(c))) return true;
    return c != 0 && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

static std::string trim_blanks(const char* begin, const char* end)
{
    while (begin < end && (*begin == ' ' || *begin == '\t')) ++begin;
    while (end > begin && (end[-1] == ' ' || end[-1] == '\t')) --end;
    return std::string(begin, end);
}

// "HTTP/" digits "." digits SP three digits, then end of line or SP and a
// reason of printable text.
static bool parse_status_line(const char* p, const char* end, http_response_head* head)
{
    if (end - p < 5 || std::memcmp(p, "HTTP/", 5) != 0) return false;
    p += 5;
    const char* start = p;
    while (p < end && is_digit(*p)) ++p;
    if (p == start || p == end || *p != '.') return false;
    start = ++p;
    while (p < end && is_digit(*p)) ++p;
    if (p == start || p == end || *p != ' ') return false;
    ++p;
    if (end - p < 3 || !is_digit(p[0]) || !is_digit(p[1]) || !is_digit(p[2])) return false;
    head->status_code = (p[0] - '0') * 100 + (p[1] - '0') * 10 + (p[2] - '0');
    p += 3;
    if (p == end) return head->status_code >= 100;
    if (*p != ' ') return false;
    for (const char* q = p + 1; q < end; ++q)
        if ((unsigned char)(*q) < 0x20 && *q != '\t') return false;
    head->status_text = std::string(p + 1, end);
    return head->status_code >= 100;
}

// Digits only, at most 18 of them, so the value always fits in 64 bits.
static bool parse_length(const std::string& text, int64_t* value)
{
    if (text.empty() || text.size() > 18) return false;
    int64_t v = 0;
    for (char c : text) {
        if (!is_digit(c)) return false;
        v = v * 10 + (c - '0');
    }
    *value = v;
    return true;
}

// One field line. Lines that are not "token ':' value" are dropped, as old
// servers send them; a bad or contradicting Content-Length is fatal, since
// it decides where the body ends.
static bool take_field(const char* p, const char* end, http_response_head* head)
{
    const char* colon = p;
    while (colon < end && is_token_char((unsigned char)*colon)) ++colon;
    if (colon == p || colon == end || *colon != ':') return true;
    std::string name(p, colon);
    for (char& c : name) c = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
    const std::string value = trim_blanks(colon + 1, end);
    if (name == "content-length") {
        int64_t length = 0;
        if (!parse_length(value, &length)) return false;
        if (head->content_length >= 0 && head->content_length != length) return false;
        head->content_length = length;
    }
    head->headers.emplace(name, value);
    return true;
}

long HTTP_parse_head(const char* data, size_t size, http_response_head* head)
{
    *head = http_response_head();
    const size_t limit = size < size_t(http_max_head_bytes) ? size : size_t(http_max_head_bytes);
    const char* const base = data;
    const char* p = data;
    const char* const end = data + limit;
    bool status_seen = false;
    while (true) {
        const char* eol = p;
        while (eol + 1 < end && !(eol[0] == '\r' && eol[1] == '\n')) ++eol;
        if (eol + 1 >= end) return size >= size_t(http_max_head_bytes) ? http_too_long : http_need_more;
        if (!status_seen) {
            // Stray empty lines before a status line are skipped.
            if (eol != p) {
                if (!parse_status_line(p, eol, head)) return http_bad;
                status_seen = true;
            }
        } else if (eol == p) {
            return long(eol + 2 - base);
        } else if (!take_field(p, eol, head)) {
            return http_bad;
        }
        p = eol + 2;
    }
}

// [SECTION] proxy choice
bool UseProxy(const char* server, unsigned short)
{
    // A port that does not fit 16 bits would wrap to some other port.
    if (http.proxy_port_int <= 0 || http.proxy_port_int > 65535 || http.proxy_host.empty()) return false;
    const std::string name(server ? server : "");
    for (const std::string& tail : gProxyExclude)
        if (name.size() >= tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0)
            return false;
    return true;
}

unsigned short ProxyPort(const char* server, unsigned short port)
{
    return UseProxy(server, port) ? (unsigned short)(http.proxy_port_int) : port;
}

const char* ProxyHost(const char* server, unsigned short port)
{
    return UseProxy(server, port) ? http.proxy_host.c_str() : server;
}

// [SECTION] request text
// A server name goes into the request line and the Host field: only
// host-name characters, so no name can add lines to the request.
static bool sendable_server_name(const char* server)
{
    if (!server || !*server) return false;
    for (const char* p = server; *p; ++p) {
        const char c = *p;
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || is_digit(c) || c == '-' ||
                        c == '_' || c == '.';
        if (!ok) return false;
    }
    return true;
}

// Blanks become "%20". Control characters (never part of a file name on a
// server) are escaped as well, so a path can never end the request line,
// and so are bytes above 0x7F (Latin-1 or UTF-8 names), which strict
// servers refuse raw; the server decodes them back to the same bytes.
static std::string path_for_request(const char* path)
{
    std::string out;
    for (const char* p = path ? path : ""; *p; ++p) {
        const unsigned char c = (unsigned char)*p;
        if (c == ' ') {
            out += "%20";
        } else if (c < 0x20 || c >= 0x7f) {
            char hex[4];
            snprintf(hex, sizeof(hex), "%%%02X", c);
            out += hex;
        } else {
            out += char(c);
        }
    }
    return out;
}

static std::string build_request(bool proxy, const char* path, bool post,
                                 const std::map<std::string, std::string>& fields, const char* body,
                                 int body_length)
{
    std::string text = post ? "POST " : "GET ";
    if (proxy) {
        text += "http://";
        auto host = fields.find("Host");
        if (host != fields.end()) text += host->second;
    }
    text += path_for_request(path);
    text += " HTTP/1.1\r\n";
    for (const auto& field : fields) text += field.first + ": " + field.second + "\r\n";
    if (body) text += "Content-Length: " + std::to_string(body_length) + "\r\n";
    text += "\r\n";
    if (body && body_length > 0) text.append(body, size_t(body_length));
    return text;
}

// [SECTION] request set-up
down_class::down_class(const char* server, unsigned short port, const char* path, bool post,
                       const std::map<std::string, std::string>& header_fields, const char* body,
                       int body_length, const char* file)
    : socket(nullptr), got_header(false), status_code(0), dest_fd(-1), error(0), content_length(-1),
      received(0), last_activity(ztim.elapsed), state(down_connecting), port(port), server(server), bytes_in(0),
      mark_bytes(0)
{
    if (file) dest_path = app_path + file;
    if (body_length < 0) body_length = 0;
    const bool proxy = UseProxy(server, port);
    if (proxy) this->proxy = std::string(ProxyHost(server, port)) + ":" + std::to_string(ProxyPort(server, port));
    const unsigned long address =
        sendable_server_name(server) ? NetloSocket::LookupAddress(ProxyHost(server, port)) : 0;
    if (address == 0) {
        // The "Translated server" line goes out with the failure block.
        error = err_net_host_not_found;
        set_state(down_failed);
        return;
    }
    status_code = -1;
    socket = new NetloSocket(0, false);
    socket->Connect(address, ProxyPort(server, port));
    const std::string text = build_request(proxy, path, post, header_fields, body, body_length);
    send_buf.assign(text.begin(), text.end());
}

down_class::~down_class()
{
    close_file(false);
    delete socket;
}

// [SECTION] state machine
void down_class::set_state(down_state next) { state = next; }

void down_class::DoProcessing()
{
    if (!socket) return;
    switch (state) {
        case down_connecting: step_connecting(); break;
        case down_sending: step_sending(); break;
        case down_head:
        case down_body: step_receiving(); break;
        case down_done:
        case down_failed: break;
    }
}

void down_class::step_connecting()
{
    const int status = socket->GetStatus();
    if (status == netlo_connected) {
        set_state(down_sending);
        step_sending();
    } else if (status == netlo_closed || status == netlo_error) {
        fail(0, "");
    }
}

void down_class::step_sending()
{
    const int status = socket->GetStatus();
    if (status != netlo_connected) {
        fail(0, "");
        return;
    }
    const long sent = socket->http_WriteData(send_buf.data(), long(send_buf.size()));
    if (sent > 0) send_buf.erase(send_buf.begin(), send_buf.begin() + sent);
    if (send_buf.empty()) {
        set_state(down_head);
        take_head();  // bytes that came while the request was going out
    }
    // A server may answer before it has read the whole request.
    if (running()) step_receiving();
}

// One receive of up to 64 KiB into the buffer all slots share, then as much
// parsing and writing as the bytes allow.
void down_class::step_receiving()
{
    static char buffer[receive_size];
    if (socket->GetStatus() != netlo_connected) {
        fail(0, "");
        return;
    }
    const long n = socket->ReadData(buffer, receive_size);
    if (n < 0) {
        fail(0, "");
        return;
    }
    if (n > 0) {
        note_progress(n);
        recv_buf.insert(recv_buf.end(), buffer, buffer + n);
        if (state == down_head) take_head();
        else if (state == down_body) take_body();
        else if (recv_buf.size() > size_t(http_max_head_bytes))  // flooded before our request went out
            fail(EMSGSIZE, "sent a response head longer than " + std::to_string(http_max_head_bytes) + " bytes");
    }
    if (running() && n == 0 && socket->ReceivedRelease()) {
        socket->Disconnect();
        if (got_header)
            fail(0, "closed the connection after " + std::to_string(received) + " of " +
                        std::to_string(content_length) + " body bytes");
        else
            fail(0, "closed the connection before the end of the response head");
    }
}

// A trickle is no better than silence: the stall clock restarts only once
// another http_stall_min_bytes have come in, so a server that sends less
// than that in http_stall_seconds is stalled.
void down_class::note_progress(long bytes)
{
    bytes_in += bytes;
    if (bytes_in - mark_bytes < http_stall_min_bytes) return;
    mark_bytes = bytes_in;
    last_activity = ztim.elapsed;
}

// Heads are taken from the front of the buffer; interim (1xx) heads are
// dropped and the final one decides what happens to the body.
void down_class::take_head()
{
    while (state == down_head && !recv_buf.empty()) {
        http_response_head head;
        const long used = HTTP_parse_head(recv_buf.data(), recv_buf.size(), &head);
        if (used == http_need_more) return;
        if (used == http_too_long) {
            fail(EMSGSIZE, "sent a response head longer than " + std::to_string(http_max_head_bytes) +
                               " bytes");
            return;
        }
        if (used == http_bad) {
            fail(EPROTO, "sent a malformed response head");
            return;
        }
        recv_buf.erase(recv_buf.begin(), recv_buf.begin() + used);
        status_code = head.status_code;
        status_text = head.status_text;
        if (status_code < 200) continue;
        headers = head.headers;
        content_length = head.content_length;
        got_header = true;
        if (accept_final_head()) {
            set_state(down_body);
            take_body();  // body bytes that came with the head; a length of 0 ends here
        }
    }
}

// Only a 2xx answer with a length may touch the destination, so an error
// page never replaces a file downloaded before.
bool down_class::accept_final_head()
{
    if (status_code < 200 || status_code > 299) {
        socket->Disconnect();
        fail(0, "");
        return false;
    }
    if (content_length < 0) {
        socket->Disconnect();
        fail(0, "sent no Content-Length");
        return false;
    }
    if (dest_path.empty()) return true;
    dest_fd = open(dest_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (dest_fd < 0) {
        socket->Disconnect();
        fail(errno, "");
        return false;
    }
    return true;
}

static bool write_all(int fd, const char* bytes, size_t size, int* os_error)
{
    while (size > 0) {
        const ssize_t n = write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            *os_error = n < 0 ? errno : EIO;
            return false;
        }
        bytes += n;
        size -= size_t(n);
    }
    return true;
}

void down_class::take_body()
{
    // Without a file the whole body stays in recv_buf for the caller.
    const int64_t fresh = int64_t(recv_buf.size()) - (dest_fd >= 0 ? 0 : received);
    if (fresh > 0) {
        const int64_t wanted = content_length - received;
        const size_t keep = size_t(fresh < wanted ? fresh : wanted);
        if (dest_fd >= 0) {
            int os_error = 0;
            if (keep > 0 && !write_all(dest_fd, recv_buf.data(), keep, &os_error)) {
                socket->Disconnect();
                fail(os_error, "");
                return;
            }
            recv_buf.clear();
        } else if (fresh > wanted) {
            recv_buf.resize(size_t(content_length));
        }
        received += fresh;
    }
    if (received > content_length) {
        socket->Disconnect();
        fail(EPROTO, "sent more body bytes than its Content-Length of " + std::to_string(content_length));
    } else if (received == content_length) {
        complete();
    }
}

void down_class::complete()
{
    socket->Disconnect();
    close_file(true);
    if (error == 0) set_state(down_done);
    else set_state(down_failed);
}

void down_class::fail(int code, const std::string& reason)
{
    if (error == 0) error = code;
    if (fail_reason.empty()) fail_reason = reason;
    close_file(false);
    set_state(down_failed);
}

// A checked close counts: data the system could not store must not be
// reported as downloaded.
void down_class::close_file(bool check)
{
    if (dest_fd < 0) return;
    const int result = close(dest_fd);
    dest_fd = -1;
    if (check && result != 0 && error == 0) error = errno;
}

int down_class::wait_events(short* events) const
{
    if (!socket || !running()) return -1;
    *events = state == down_connecting || state == down_sending ? POLLOUT : POLLIN;
    return socket->descriptor();
}

// [SECTION] results
bool down_class::succeeded()
{
    return state == down_done && status_code >= 200 && status_code <= 299 && content_length == received &&
           error == 0 && socket && stage() != 2;
}

int down_class::stage()
{
    if (!socket) return 0;
    const int status = socket->GetStatus();
    if (status == netlo_idle || status == netlo_connecting) return 1;
    if (status == netlo_error) return 2;
    if (status == netlo_closed) return 3;
    if (!send_buf.empty()) return 4;
    return got_header ? 5 : 6;
}

std::string down_class::failure_kind() const
{
    if (running()) return "stalled: fewer than " + std::to_string(http_stall_min_bytes) + " bytes in " +
                          std::to_string(int(http_stall_seconds)) + " s";
    if (!socket) return proxy.empty() ? "the server name could not be resolved"
                                      : "the proxy's name could not be resolved (" + proxy + ")";
    if (!fail_reason.empty()) return "the server " + fail_reason;
    if (got_header && (status_code < 200 || status_code > 299))
        return "answered " + std::to_string(status_code) + " " + status_text;
    const int code = os_error();
    if (code == 0) return "the connection ended early";
    if (got_header) return std::strerror(code);
    // NOTE: through a proxy the connection is the proxy's: blaming the
    // server would send the user to the wrong machine.
    if (!proxy.empty()) return "connection to the proxy " + proxy + " failed: " + std::strerror(code);
    return std::string("connection failed: ") + std::strerror(code);
}

// strerror's text as it reads inside a sentence.
static std::string lower_first(std::string text)
{
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z' && !(text.size() > 1 && text[1] >= 'A' && text[1] <= 'Z'))
        text[0] = char(text[0] - 'A' + 'a');
    return text;
}

std::string down_class::failure_sentence() const
{
    if (running()) return "The server " + server + " stopped sending (fewer than " +
                          std::to_string(http_stall_min_bytes) + " bytes in " +
                          std::to_string(int(http_stall_seconds)) + " s).";
    if (!socket) return proxy.empty() ? "I could not find the server " + server + ": its name does not resolve."
                                      : "I could not find the proxy " + proxy + ": its name does not resolve.";
    if (!fail_reason.empty()) return "The server " + server + " " + fail_reason + ".";
    if (got_header && (status_code < 200 || status_code > 299))
        return "The server " + server + " answered " + std::to_string(status_code) +
               (status_text.empty() ? "" : " " + status_text) + ".";
    const int code = os_error();
    if (code == 0) return "The connection to " + server + " ended early.";
    if (got_header) return "The connection to " + server + " failed: " + lower_first(std::strerror(code)) + ".";
    if (!proxy.empty()) return "I could not reach the proxy " + proxy + ": " + lower_first(std::strerror(code)) + ".";
    return "I could not reach the server " + server + ": " + lower_first(std::strerror(code)) + ".";
}

int down_class::os_error() const
{
    if (error != 0) return error;
    if (!socket) return err_net_alloc;
    return socket->GetOSError();
}

// [SECTION] the client
http_class::http_class() : proxy_port_int(0), slots{}, inited(false) {}

http_class::~http_class() { clear_slots(); }

void http_class::clear_slots()
{
    for (down_class*& slot : slots) {
        delete slot;
        slot = nullptr;
    }
}

std::map<std::string, std::string> HTTP_request_fields(const std::string& server)
{
    const std::string version(version_string);
    const std::string tail = version.size() > 4 ? version.substr(version.size() - 4) : version;
    return {{"Host", server}, {"User-agent", "Installer-APL/" + tail}, {"Connection", "close"}};
}

static void check_conventions(const std::string& server, const std::string& path)
{
    if (!server.empty() && server.back() == '/')
        MACIBM_ALERT(0, "net_check error! You have a dirchar at the end of the server name!", "You should not!",
                     "Our convention is that a server name is simply a server name... with no slash!", server,
                     t_exit);
    if (path.empty() || path[0] != '/')
        MACIBM_ALERT(0, "net_check error! You do not have a dirchar at the beginning of the directory name!",
                     "You should!",
                     "Our convention is that a directory name does start with a slash because it must include "
                     "the hard drive,which is a dir char on unix!",
                     path, t_exit);
}

static void log_failure(down_class& r, const std::string& server, const std::string& path,
                        const std::string& file)
{
    if (!r.socket && r.error == err_net_host_not_found)
        jer_here() << "Translated server " << server << " to IP addy: 0.0.0.0 and port = " << r.port << "\n";
    if (!r.fail_reason.empty()) jer_here() << "HTTP server " << server << " " << r.fail_reason << "\n";
    const int stage = r.stage();
    const bool is_err = r.error != 0 || !r.socket || stage == 2;
    jer_here() << "HTTP Error for " << file << "\n"
        << "   server     =" << server << "\n"
        << "   file       =" << path << "\n"
        << "   IsDone     =" << (stage == 3 ? 1 : 0) << "\n"
        << "   IsComplete =" << (r.content_length == r.received ? 1 : 0) << "\n"
        << "   IsErr      =" << (is_err ? 1 : 0) << "\n"
        << "   GetStat    =" << stage << "\n"
        << "   GetOSErr   =" << r.os_error() << "\n"
        << "   response   =" << r.status_text << " (#" << r.status_code << ")\n\n";
    jer_here().flush();
}

void http_class::wait_for_slots(int first, int count, int64_t timeout_us)
{
    if (timeout_us <= 0) return;
    pollfd fds[http_slot_count];
    nfds_t n = 0;
    for (int slot = std::max(first, 0); slot < first + count && slot < http_slot_count; ++slot) {
        if (!slots[slot]) continue;
        short events = 0;
        const int fd = slots[slot]->wait_events(&events);
        if (fd >= 0) fds[n++] = {fd, events, 0};
    }
    const timespec wait = {time_t(timeout_us / 1000000), long(timeout_us % 1000000) * 1000};
    (void)ppoll(fds, n, &wait, nullptr);
}

int http_class::net_check(int slot, std::string server, std::string path, const std::string& file)
{
    if (slot < 0 || slot >= http_slot_count)
        MACIBM_ALERT(0, "Too many download objects requested!", "", "", "", t_exit);
    if (!inited) {
        for (down_class*& s : slots) s = nullptr;
        NetloSocket::StartupNetworking(ot_inited == 0);
        ot_inited = 1;
        inited = true;
    }
    if (!slots[slot]) {
        check_conventions(server, path);
        slots[slot] = new down_class(server.c_str(), 80, path.c_str(), false, HTTP_request_fields(server),
                                     nullptr, 0, file.empty() ? nullptr : file.c_str());
    }
    down_class* request = slots[slot];
    request->DoProcessing();
    int result = 0;
    if (request->running()) {
        // A request that makes no progress fails quietly; callers retry elsewhere.
        if (ztim.elapsed <= request->last_activity + http_stall_seconds) return 0;
        last_failure[slot] = request->failure_kind();
        last_failure_sentence[slot] = request->failure_sentence();
        result = 2;
    } else if (request->succeeded()) {
        last_failure[slot].clear();
        last_failure_sentence[slot].clear();
        logged_failure[slot].clear();
        result = 1;
    } else {
        // Callers retry without end: the same failure over and over is
        // logged in full once, and the caller says it keeps happening.
        last_failure[slot] = request->failure_kind();
        last_failure_sentence[slot] = request->failure_sentence();
        const std::string what = server + "\n" + path + "\n" + last_failure[slot];
        if (what != logged_failure[slot]) log_failure(*request, server, path, file);
        logged_failure[slot] = what;
        result = 2;
    }
    delete request;
    slots[slot] = nullptr;
    return result;
}
