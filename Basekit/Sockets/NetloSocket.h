// NetloSocket: thin classes over BSD sockets. NetloSocket is a non-blocking
// IPv4 TCP stream socket whose connection state is polled (poll with a zero
// time-out), never waited for; it can also listen and accept. NetloSocketUDP
// is a datagram socket with fixed buffer sizes. Also the host-name lookup
// with its per-run cache.
// Depends on: POSIX sockets, the alert channel (datagram socket and wrong
// calls only). Does not: raise alerts or throw for network failures (they
// end in a status, an OS error number and a line on standard error), retry,
// or speak any protocol.
// Threads: one socket belongs to one thread (the main thread in this
// program). LookupAddress may be called from any thread; it runs the
// resolver on a short-lived helper thread so it can stop waiting after 5 s.
#pragma once

#include <netinet/in.h>

// Socket status values; callers compare them by number.
enum {
    netlo_idle = 1,        // created and bound; a listener: no connection waiting
    netlo_connecting = 2,  // a connect is under way; a listener: a connection waits
    netlo_connected = 3,   // connected
    netlo_closed = 4,      // the connection ended (either side, or a closing-kind failure)
    netlo_error = 5        // a call failed; GetOSError holds the error number
};

class NetloSocket {
public:
    struct ConnectionData {
        unsigned long  local_addr;   // local IPv4 address, host byte order
        unsigned short local_port;   // host byte order
        unsigned long  remote_addr;  // peer IPv4 address, network byte order
        unsigned short remote_port;  // host byte order
    };

    NetloSocket(unsigned short port, bool listen);
    explicit NetloSocket(int descriptor);  // takes an accepted connection
    virtual ~NetloSocket();
    NetloSocket(const NetloSocket&) = delete;
    NetloSocket& operator=(const NetloSocket&) = delete;

    static int StartupNetworking(bool first);  // always 1: nothing to start here
    static void ShutdownNetworking(bool last);  // nothing to stop here

    // IPv4 address in network byte order, 0 when the name is unknown. Dotted
    // text converts without a lookup; names are looked up once per run.
    static unsigned long LookupAddress(const char* name);

    void Connect(unsigned long address, unsigned short port);
    int  GetStatus();
    int  GetOSError() const { return mOSError; }
    bool ReceivedRelease() const { return mReceivedRelease; }
    // The descriptor, for waiting on it (poll); -1 when there is none.
    int  descriptor() const { return mSocket; }
    // Bytes read, 0 for nothing now, -1 for closed or failed.
    long ReadData(void* buffer, long size);
    // Bytes sent (maybe fewer than asked), 0 for nothing now, -1 for closed or failed.
    long http_WriteData(const void* bytes, long size);
    int  Disconnect();
    void Release();
    void GetAddresses(ConnectionData* data);
    // A new connected socket the caller owns, or null.
    NetloSocket* Accept();

private:
    void fail(int os_error);
    void finish_connect();

    int  mSocket;            // the descriptor; -1 when none could be made
    int  mStatus;            // netlo_idle .. netlo_error
    int  mOSError;           // errno of the last failure that set netlo_error (or closed a connect)
    bool mReceivedRelease;   // the peer has finished sending
    bool mReleased;          // this side has finished sending
    bool mIsListener;        // the socket listens for connections
};

// Buffer sizes of the datagram socket, bytes.
extern int udp_buffer_size_snd;  // 16384
extern int udp_buffer_size_rcv;  // 65536

class NetloSocketUDP {
public:
    NetloSocketUDP();
    virtual ~NetloSocketUDP();
    NetloSocketUDP(const NetloSocketUDP&) = delete;
    NetloSocketUDP& operator=(const NetloSocketUDP&) = delete;

    // Mode 2 is non-blocking, any other value blocking. 1 ready, 0 failed.
    int  udp_init(unsigned short port, int mode);
    void size_buffer();
    // Bytes received, or -1 (nothing waiting or a failure); the sender in host order.
    long ReadData(void* buffer, long size, unsigned long* address, unsigned short* port);
    long udp_WriteData(void* bytes, long size, unsigned long address, unsigned short port);
    int  Cleanup();

    int descriptor() const { return mWinSocket; }

private:
    int         mWinSocket;   // the descriptor; -1 when closed
    sockaddr_in mLocalAddr;   // IPv4, the port, any local address
};

// Stands in for a debug print that is switched off: prints nothing, returns 0.
int printf_null(const char* format, ...);
