// http: the program's HTTP/1.1 download client. The global `http` holds six
// polled download slots; a caller drives one download by calling
// http_class::net_check for its slot (once or more per frame) until it
// answers done or failed. Each slot holds one down_class: a single GET on a
// non-blocking NetloSocket whose response body streams into a file, directly
// or through the proxy. Also the resumable response-head parser.
// Depends on: NetloSocket, the clock ztim (time-outs), the log jer, the
// alert channel (wrong calls only), app_path. Does not: retry, follow
// redirections, decode chunked bodies, keep connections alive, or read the
// preferences file (that module fills the proxy fields).
// Threads: one thread at a time (the receive buffer is shared by all
// slots): the main thread, or an application thread that takes turns with
// it; a slot's failure lines go to that thread's jer_here().
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class NetloSocket;

// [SECTION] response head parser
// HTTP_parse_head results besides a positive count of bytes consumed.
enum {
    http_need_more = 0,  // no complete head yet: call again with more bytes
    http_bad = -1,       // not an HTTP response head
    http_too_long = -2   // no head within http_max_head_bytes
};
const long http_max_head_bytes = 65536;  // cap on one response head, bytes

struct http_response_head {
    int status_code = 0;        // 100..999
    std::string status_text;    // the reason text, may be empty
    // Fields by lower-case name, value without surrounding blanks; the
    // first occurrence of a name stays.
    std::map<std::string, std::string> headers;
    int64_t content_length = -1;  // bytes; -1 when not announced
};

// Parses the one response head (status line, fields, empty line) at the
// front of data. Returns the bytes it spans (> 0), http_need_more, http_bad
// or http_too_long. Call again from the start of the same bytes once more
// have arrived; after a head is consumed the next one starts after it.
long HTTP_parse_head(const char* data, size_t size, http_response_head* head);

// [SECTION] one request
// Where a request stands; GetStat in the failure log is derived from it.
enum down_state {
    down_connecting,  // the connect is under way
    down_sending,     // connected; request bytes still to send
    down_head,        // request sent; waiting for or reading the response head
    down_body,        // head accepted; body bytes going into the file
    down_done,        // every announced byte is in the closed file
    down_failed       // finished without a good file: see error, fail_reason, socket
};

class down_class {
public:
    down_class(const char* server, unsigned short port, const char* path, bool post,
               const std::map<std::string, std::string>& header_fields, const char* body,
               int body_length, const char* file);
    ~down_class();
    down_class(const down_class&) = delete;
    down_class& operator=(const down_class&) = delete;

    // One non-blocking step: at most one send and one receive.
    void DoProcessing();

    bool running() const { return state == down_connecting || state == down_sending ||
                                  state == down_head || state == down_body; }
    // What the next step waits for on the connection: its descriptor and
    // POLLOUT while connecting or sending, POLLIN while receiving; -1 when
    // the request has no connection or is over.
    int wait_events(short* events) const;
    bool succeeded();
    // The stage number of the failure log: 0 no socket, 1 connecting,
    // 2 socket error, 3 closed, 4 sending, 5 body, 6 head.
    int stage();
    // The OS error of the failure log.
    int os_error() const;

    NetloSocket*      socket;       // the connection, owned; null when the name was not resolved
    std::vector<char> send_buf;     // request bytes not yet sent
    std::vector<char> recv_buf;     // received bytes not yet consumed
    bool        got_header;         // the response head ended with a final status
    int         status_code;        // 0 no connection, -1 awaiting the status line, then the status
    std::string status_text;        // reason text of the final status line
    std::map<std::string, std::string> headers;  // final head's fields by lower-case name
    int         dest_fd;            // the destination file while open (O_NOFOLLOW), else -1
    std::string dest_path;          // app_path + file; empty when no file was given
    int         error;              // 0, 20011 unresolved, or an errno (file, or EPROTO/EMSGSIZE for a bad response)
    int64_t     content_length;     // announced body bytes, -1 until known
    int64_t     received;           // body bytes received (written to the file when there is one)
    float       last_activity;      // ztim.elapsed at construction and whenever http_stall_min_bytes more came, s
    down_state  state;              // see down_state
    std::string fail_reason;        // why a bad response failed; empty otherwise
    unsigned short port;            // the server's port as asked
    std::string server;             // the server's name as asked
    std::string proxy;              // "host:port" of the proxy the request goes through; empty when direct
    int64_t     bytes_in;           // response bytes received (head and body)
    int64_t     mark_bytes;         // bytes_in when last_activity was last moved

    // What the request came to, in a few words for the log ("connection
    // refused", "answered 404 Not Found", "stalled: ...").
    std::string failure_kind() const;
    // The same as one sentence for the user, naming who failed: the proxy
    // when it could not be reached, the server and its status when it
    // answered ("I could not reach the proxy 127.0.0.1:8080: connection
    // refused.").
    std::string failure_sentence() const;

private:
    void set_state(down_state next);
    void note_progress(long bytes);
    void step_connecting();
    void step_sending();
    void step_receiving();
    void take_head();
    void take_body();
    bool accept_final_head();
    void complete();
    void fail(int code, const std::string& reason);
    void close_file(bool check);
};

// [SECTION] the client
// Server names that end with an entry go direct; nothing adds to it.
extern std::vector<std::string> gProxyExclude;
extern int ot_inited;  // networking has been started

bool UseProxy(const char* server, unsigned short port);
unsigned short ProxyPort(const char* server, unsigned short port);
const char* ProxyHost(const char* server, unsigned short port);

enum { http_slot_count = 6 };
const float http_stall_seconds = 30.0f;  // a request without progress this long fails
const int64_t http_stall_min_bytes = 1024;  // fewer bytes than this within the period is no progress

class http_class {
public:
    http_class();
    ~http_class();

    // 0 running, 1 done, 2 failed. Pass the same arguments until 1 or 2;
    // the slot is then free for the next request.
    int net_check(int slot, std::string server, std::string path, const std::string& file);
    // Drops every request in progress (shutdown).
    void clear_slots();
    // Waits up to timeout_us until a request in slots first..first+count-1
    // can take its next step (a connection made, bytes to read or room to
    // send), so a caller with nothing else to do does not spin.
    void wait_for_slots(int first, int count, int64_t timeout_us);

    std::string proxy_host;      // proxy host name; empty means none ("_proxy_host")
    std::string proxy_port;      // the proxy port as typed ("_proxy_port")
    int         proxy_port_int;  // the proxy port used; 0 means none ("_proxy_port_int")
    down_class* slots[http_slot_count];  // null when idle
    bool        inited;          // the first call has set the slots up
    // What the slot's last failed request came to (down_class::failure_kind),
    // kept for the caller's log line after the request is gone.
    std::string last_failure[http_slot_count];
    // The same as down_class::failure_sentence, for the screen.
    std::string last_failure_sentence[http_slot_count];
    // Server, path and kind of the failure last logged in full for the
    // slot: the same failure again is not logged again.
    std::string logged_failure[http_slot_count];
};

extern http_class http;

// The header fields net_check sends with every request to the server.
std::map<std::string, std::string> HTTP_request_fields(const std::string& server);
