// NetloSocket: non-blocking TCP and datagram sockets over POSIX.
#include "NetloSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "bk_alert.h"
#include "bk_types.h"
#include "plat_time.h"

int udp_buffer_size_snd = 16384;
int udp_buffer_size_rcv = 65536;

// [SECTION] internal helpers
// Failures that mean the connection is over rather than that a call went wrong.
static bool is_closing_kind(int e)
{
    switch (e) {
        case ENETDOWN: case ENETUNREACH: case ENETRESET: case ECONNABORTED:
        case ECONNRESET: case ETIMEDOUT: case ECONNREFUSED: case EHOSTUNREACH:
            return true;
        default:
            return false;
    }
}

static bool would_block(int e) { return e == EAGAIN || e == EWOULDBLOCK; }

static void set_non_blocking(int fd)
{
    const int flags = fcntl(fd, F_GETFL, 0);
    if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

// One poll of one descriptor with a zero time-out: the ready events, 0 for
// none (or interrupted), -1 when poll itself failed.
static int poll_now(int fd, short events)
{
    pollfd p = {fd, events, 0};
    const int n = poll(&p, 1, 0);
    if (n < 0) return errno == EINTR ? 0 : -1;
    return n == 0 ? 0 : p.revents;
}

// [SECTION] stream socket
NetloSocket::NetloSocket(unsigned short port, bool listen)
    : mSocket(-1), mStatus(netlo_idle), mOSError(0), mReceivedRelease(false), mReleased(false),
      mIsListener(false)
{
    mSocket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (mSocket < 0) {
        fprintf(stderr, "LINUX: NET: I could not even create the socket! Uh-oh!\n");
        fail(errno);
        return;
    }
    int one = 1;
    if (setsockopt(mSocket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one)) != 0)
        printf("-----------------------Could not set TCP_NODELAY on port %d-------------\n", port);
    // A listener restarted on its port must not wait for old connections
    // in TIME_WAIT to expire.
    if (listen) setsockopt(mSocket, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));

    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    if (bind(mSocket, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        fprintf(stderr, "LINUX: NET: I could not even bind the socket! Uh-oh!\n");
        fail(errno);
        return;
    }
    set_non_blocking(mSocket);
    if (listen) {
        mIsListener = true;
        if (::listen(mSocket, 128) != 0) {
            fprintf(stderr, "LINUX: NET: I could not start listening! Uh-oh!\n");
            fail(errno);
        }
    }
}

NetloSocket::NetloSocket(int descriptor)
    : mSocket(descriptor), mStatus(netlo_connected), mOSError(0), mReceivedRelease(false),
      mReleased(false), mIsListener(false)
{
    set_non_blocking(mSocket);
}

NetloSocket::~NetloSocket()
{
    if (mSocket < 0) return;
    shutdown(mSocket, SHUT_RDWR);
    close(mSocket);
}

int NetloSocket::StartupNetworking(bool) { return 1; }
void NetloSocket::ShutdownNetworking(bool) {}

void NetloSocket::fail(int os_error)
{
    mStatus = netlo_error;
    mOSError = os_error;
}

void NetloSocket::Connect(unsigned long address, unsigned short port)
{
    if (mStatus == netlo_error) return;  // construction failed; the status says so
    mStatus = netlo_connecting;
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = in_addr_t(address);
    if (connect(mSocket, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0) {
        mStatus = netlo_connected;
        return;
    }
    const int e = errno;
    if (would_block(e) || e == EINPROGRESS || e == EINTR) return;
    // NOTE: loopback may refuse at once; that ends the connection like a
    // refusal seen later by GetStatus, so it is status 4 there too.
    if (is_closing_kind(e)) {
        mStatus = netlo_closed;
        mOSError = e;
        return;
    }
    fprintf(stderr, "LINUX: NET: Some sort of connect error! %d\n", e);
    fail(e);
}

// A non-blocking connect has finished when the socket turns writable (Linux
// also reports a refused connect so); SO_ERROR tells how it finished.
void NetloSocket::finish_connect()
{
    const int ready = poll_now(mSocket, POLLOUT);
    if (ready == 0) return;
    if (ready < 0) {
        fprintf(stderr, "LINUX: NET: Some sort of socket error while connecting! %d (errno=%d sock=%d)\n",
                ready, errno, mSocket);
        fail(errno);
        return;
    }
    int so_error = 0;
    socklen_t len = sizeof(so_error);
    if (getsockopt(mSocket, SOL_SOCKET, SO_ERROR, &so_error, &len) != 0) so_error = errno;
    if (so_error == 0 && (ready & POLLOUT) && !(ready & POLLERR)) {
        mStatus = netlo_connected;
    } else if (so_error == 0 || is_closing_kind(so_error)) {
        mStatus = netlo_closed;
        mOSError = so_error;
    } else {
        fail(so_error);
    }
}

int NetloSocket::GetStatus()
{
    if (mStatus == netlo_connecting && !mIsListener) {
        finish_connect();
    } else if (mStatus == netlo_idle && mIsListener) {
        const int ready = poll_now(mSocket, POLLIN);
        if (ready < 0) {
            fprintf(stderr, "LINUX: NET: Some sort of socket error! %d\n", ready);
            fail(errno);
        } else if (ready & POLLIN) {
            mStatus = netlo_connecting;
        } else if (ready != 0) {
            mStatus = netlo_closed;
        }
    }
    return mStatus;
}

long NetloSocket::ReadData(void* buffer, long size)
{
    if (!buffer || size < 0) MACIBM_ALERT(0, "Bad NetloSocket::ReadData call!", "", "", "", t_exit);
    // A connection that has ended has nothing more to give.
    if (mSocket < 0 || mStatus == netlo_closed || mStatus == netlo_error) return -1;
    const ssize_t n = recv(mSocket, buffer, size_t(size), MSG_DONTWAIT);
    if (n > 0) return long(n);
    if (n == 0 && size > 0) {
        mReceivedRelease = true;
        if (!mReleased) return 0;
        mStatus = netlo_closed;
        return -1;
    }
    if (n == 0) return 0;
    const int e = errno;
    if (would_block(e) || e == EINTR) return 0;
    if (is_closing_kind(e)) {
        mStatus = netlo_closed;
        return -1;
    }
    fprintf(stderr, "LINUX: NET: Some sort of error while recving! %d\n", e);
    fail(e);
    return -1;
}

long NetloSocket::http_WriteData(const void* bytes, long size)
{
    if (!bytes || size < 0) MACIBM_ALERT(0, "Bad NetloSocket::http_WriteData call!", "", "", "", t_exit);
    if (mSocket < 0 || mStatus == netlo_closed || mStatus == netlo_error) return -1;
    // MSG_NOSIGNAL: a peer that has gone away gives EPIPE, not a signal.
    const ssize_t n = send(mSocket, bytes, size_t(size), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n >= 0) return long(n);
    const int e = errno;
    if (would_block(e) || e == EINTR) return 0;
    if (is_closing_kind(e)) {
        mStatus = netlo_closed;
        return -1;
    }
    fprintf(stderr, "LINUX: NET: Some sort of error while sending! %d\n", e);
    fail(e);
    return -1;
}

int NetloSocket::Disconnect()
{
    const int result = mSocket < 0 ? -1 : shutdown(mSocket, SHUT_RDWR);
    mStatus = netlo_closed;
    return result;
}

void NetloSocket::Release()
{
    if (mSocket < 0 || shutdown(mSocket, SHUT_WR) != 0) fail(mSocket < 0 ? EBADF : errno);
    mReleased = true;
}

void NetloSocket::GetAddresses(ConnectionData* data)
{
    if (!data) MACIBM_ALERT(0, "Bad NetloSocket::GetAddresses call!", "", "", "", t_exit);
    *data = ConnectionData{0, 0, 0, 0};
    sockaddr_in addr = {};
    socklen_t len = sizeof(addr);
    if (getpeername(mSocket, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
        data->remote_addr = addr.sin_addr.s_addr;
        data->remote_port = ntohs(addr.sin_port);
    }
    len = sizeof(addr);
    if (getsockname(mSocket, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
        data->local_addr = ntohl(addr.sin_addr.s_addr);
        data->local_port = ntohs(addr.sin_port);
    }
}

NetloSocket* NetloSocket::Accept()
{
    const int fd = accept4(mSocket, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (mIsListener && mStatus != netlo_error) mStatus = netlo_idle;
    if (fd < 0) return nullptr;
    return new NetloSocket(fd);
}

// [SECTION] name lookup
// Results are kept for the run; a failed name is asked again only after a
// while, so a server list full of dead names does not stall every frame.
static const uint64_t lookup_retry_us = 60ull * 1000000ull;
// Longest time a lookup may hold the calling frame; a resolver that takes
// longer counts as a failure.
static const auto lookup_time_limit = std::chrono::seconds(5);

struct lookup_entry {
    unsigned long address = 0;  // network byte order; 0 failed
    uint64_t      when_us = 0;  // PLAT_microseconds at the answer
};

struct lookup_pending {
    std::mutex              lock;
    std::condition_variable answered;
    bool                    done = false;
    unsigned long           address = 0;  // network byte order; 0 failed
};

// Kept on the heap and never destroyed: a lookup thread that outlives its
// caller may still be running when the program exits.
struct lookup_cache {
    std::mutex                          lock;
    std::map<std::string, lookup_entry> entries;  // by name as given
};
static lookup_cache& cache()
{
    static lookup_cache* c = new lookup_cache;
    return *c;
}

// A name the resolver could ever answer: letters, digits, '-', '_' and '.',
// at most 253 characters. Names under "invalid" are reserved never to
// resolve, so they fail without asking.
static bool resolvable_name(const std::string& name)
{
    if (name.empty() || name.size() > 253) return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '-' || c == '_' || c == '.';
        if (!ok) return false;
    }
    std::string lower;
    for (char c : name) lower += char(c >= 'A' && c <= 'Z' ? c + 32 : c);
    while (!lower.empty() && lower.back() == '.') lower.pop_back();
    const std::string tld = "invalid";
    if (lower == tld) return false;
    return !(lower.size() > tld.size() && lower.compare(lower.size() - tld.size() - 1, std::string::npos,
                                                        "." + tld) == 0);
}

static unsigned long resolve_blocking(const std::string& name)
{
    addrinfo hints = {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &list) != 0 || !list) return 0;
    unsigned long address = 0;
    for (addrinfo* a = list; a && !address; a = a->ai_next)
        if (a->ai_family == AF_INET && a->ai_addr)
            address = reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(list);
    return address;
}

// The lookup runs on a helper thread so the caller can give up after the
// time limit; the thread then finishes on its own and its answer is dropped.
static unsigned long resolve_with_limit(const std::string& name)
{
    auto pending = std::make_shared<lookup_pending>();
    std::thread([pending, name] {
        const unsigned long address = resolve_blocking(name);
        std::lock_guard<std::mutex> g(pending->lock);
        pending->address = address;
        pending->done = true;
        pending->answered.notify_all();
    }).detach();
    std::unique_lock<std::mutex> g(pending->lock);
    pending->answered.wait_for(g, lookup_time_limit, [&] { return pending->done; });
    return pending->done ? pending->address : 0;
}

unsigned long NetloSocket::LookupAddress(const char* name)
{
    if (!name) return 0;
    in_addr dotted;
    if (inet_aton(name, &dotted) != 0 && dotted.s_addr != INADDR_NONE) return dotted.s_addr;
    const std::string key(name);
    if (!resolvable_name(key)) return 0;
    lookup_cache& c = cache();
    {
        std::lock_guard<std::mutex> g(c.lock);
        auto it = c.entries.find(key);
        if (it != c.entries.end() &&
            (it->second.address != 0 || PLAT_microseconds() - it->second.when_us < lookup_retry_us))
            return it->second.address;
    }
    const unsigned long address = resolve_with_limit(key);
    std::lock_guard<std::mutex> g(c.lock);
    c.entries[key] = lookup_entry{address, PLAT_microseconds()};
    return address;
}

// [SECTION] datagram socket
NetloSocketUDP::NetloSocketUDP() : mWinSocket(-1), mLocalAddr() {}

NetloSocketUDP::~NetloSocketUDP() { Cleanup(); }

int NetloSocketUDP::udp_init(unsigned short port, int mode)
{
    mLocalAddr = sockaddr_in();
    mLocalAddr.sin_family = AF_INET;
    mLocalAddr.sin_port = htons(port);
    mLocalAddr.sin_addr.s_addr = htonl(INADDR_ANY);
    mWinSocket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (mWinSocket < 0) return 0;
    if (bind(mWinSocket, reinterpret_cast<sockaddr*>(&mLocalAddr), sizeof(mLocalAddr)) != 0) {
        Cleanup();
        return 0;
    }
    if (mode == 2) {
        const int flags = fcntl(mWinSocket, F_GETFL, 0);
        if (flags < 0 || fcntl(mWinSocket, F_SETFL, flags | O_NONBLOCK) != 0) {
            MACIBM_ALERT(0, "Could not set net to non-blocking!", "", "", "", t_alert);
            Cleanup();
            return 0;
        }
    }
    size_buffer();
    return 1;
}

void NetloSocketUDP::size_buffer()
{
    const int sizes[2] = {udp_buffer_size_snd, udp_buffer_size_rcv};
    const int names[2] = {SO_SNDBUF, SO_RCVBUF};
    for (int i = 0; i < 2; ++i)
        if (setsockopt(mWinSocket, SOL_SOCKET, names[i], &sizes[i], sizeof(int)) != 0)
            MACIBM_ALERT(0, "Could not set socket size!", "", "", "", t_exit);
    for (int i = 0; i < 2; ++i) {
        int value = 0;
        socklen_t len = sizeof(value);
        if (getsockopt(mWinSocket, SOL_SOCKET, names[i], &value, &len) != 0)
            MACIBM_ALERT(0, "Could not set socket size!", "", "", "", t_exit);
    }
}

long NetloSocketUDP::ReadData(void* buffer, long size, unsigned long* address, unsigned short* port)
{
    if (mWinSocket < 0) {
        MACIBM_ALERT(0, "Bad mWinSocket!", "", "", "", t_exit);
        return -1;
    }
    sockaddr_in from = {};
    socklen_t len = sizeof(from);
    const ssize_t n = recvfrom(mWinSocket, buffer, size_t(size < 0 ? 0 : size), 0,
                               reinterpret_cast<sockaddr*>(&from), &len);
    if (n < 0) return -1;
    if (address) *address = ntohl(from.sin_addr.s_addr);
    if (port) *port = ntohs(from.sin_port);
    return long(n);
}

long NetloSocketUDP::udp_WriteData(void* bytes, long size, unsigned long address, unsigned short port)
{
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(uint32_t(address));
    return long(sendto(mWinSocket, bytes, size_t(size < 0 ? 0 : size), MSG_NOSIGNAL,
                       reinterpret_cast<sockaddr*>(&to), sizeof(to)));
}

int NetloSocketUDP::Cleanup()
{
    if (mWinSocket == -1) return -1;
    const int result = close(mWinSocket);
    mWinSocket = -1;
    return result;
}

// [SECTION] debug print
int printf_null(const char*, ...) { return 0; }
