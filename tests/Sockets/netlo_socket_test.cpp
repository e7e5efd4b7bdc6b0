// Socket classes on loopback: connection states, reads and writes that never
// block, the peer's release, refused connections, listeners and datagrams.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>

#include "NetloSocket.h"
#include "test_support.h"

namespace {

const unsigned long loopback = htonl(INADDR_LOOPBACK);

// Polls until the status leaves `from` (bounded: about 2 s).
int wait_status_change(NetloSocket& s, int from)
{
    int status = s.GetStatus();
    for (int i = 0; i < 2000 && status == from; ++i) {
        usleep(1000);
        status = s.GetStatus();
    }
    return status;
}

// Reads until bytes arrive or the bound runs out.
long read_some(NetloSocket& s, char* buf, long size)
{
    for (int i = 0; i < 2000; ++i) {
        const long n = s.ReadData(buf, size);
        if (n != 0 || s.ReceivedRelease()) return n;
        usleep(1000);
    }
    return 0;
}

// A port nothing listens on: bound once, then released.
unsigned short closed_port()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = loopback;
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    socklen_t len = sizeof(addr);
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
}

// A listener and a client connected to it, with the accepted end.
struct connected_pair {
    std::unique_ptr<NetloSocket> listener;
    std::unique_ptr<NetloSocket> client;
    std::unique_ptr<NetloSocket> server;

    connected_pair()
    {
        listener.reset(new NetloSocket(0, true));
        NetloSocket::ConnectionData addr;
        listener->GetAddresses(&addr);
        client.reset(new NetloSocket(0, false));
        client->Connect(loopback, addr.local_port);
        wait_status_change(*client, netlo_connecting);
        wait_status_change(*listener, netlo_idle);
        server.reset(listener->Accept());
    }
};

}  // namespace

TEST(NetloSocket, LookupAddressAnswersDottedTextAndKnownNamesAndRefusesTheRest)
{
    EXPECT_EQ(NetloSocket::LookupAddress("127.0.0.1"), loopback);
    EXPECT_EQ(NetloSocket::LookupAddress("10.1.2.3"), inet_addr("10.1.2.3"));
    EXPECT_EQ(NetloSocket::LookupAddress("localhost"), loopback);
    // Reserved never to resolve, and names no resolver could answer: all 0
    // at once, without a lookup that could hold the frame.
    for (const char* name : {"nohost.invalid", "NOHOST.INVALID.", "", "bad name", "a\r\nb", "x/y"})
        EXPECT_EQ(NetloSocket::LookupAddress(name), 0u) << name;
    EXPECT_EQ(NetloSocket::LookupAddress(nullptr), 0u);
    EXPECT_EQ(NetloSocket::LookupAddress(std::string(300, 'a').c_str()), 0u);
}

TEST(NetloSocket, ConnectToAClosedPortEndsClosedNotInError)
{
    NetloSocket s(0, false);
    ASSERT_EQ(s.GetStatus(), netlo_idle);
    s.Connect(loopback, closed_port());
    EXPECT_EQ(wait_status_change(s, netlo_connecting), netlo_closed);
    EXPECT_EQ(s.GetOSError(), ECONNREFUSED);
    char buf[8];
    EXPECT_EQ(s.ReadData(buf, sizeof(buf)), -1);
}

TEST(NetloSocket, ListenerReportsWaitingConnectionsAndAcceptHandsThemOver)
{
    NetloSocket listener(0, true);
    EXPECT_EQ(listener.GetStatus(), netlo_idle);
    EXPECT_EQ(listener.GetStatus(), netlo_idle);
    EXPECT_EQ(listener.Accept(), nullptr);
    EXPECT_EQ(listener.GetStatus(), netlo_idle);

    NetloSocket::ConnectionData laddr;
    listener.GetAddresses(&laddr);
    NetloSocket client(0, false);
    client.Connect(loopback, laddr.local_port);
    EXPECT_EQ(wait_status_change(client, netlo_connecting), netlo_connected);
    EXPECT_EQ(wait_status_change(listener, netlo_idle), netlo_connecting);
    std::unique_ptr<NetloSocket> accepted(listener.Accept());
    ASSERT_NE(accepted, nullptr);
    EXPECT_EQ(accepted->GetStatus(), netlo_connected);
    EXPECT_EQ(listener.GetStatus(), netlo_idle);

    // Byte orders of the address record: local address in host order,
    // remote address in network order (the form Connect takes).
    NetloSocket::ConnectionData caddr;
    client.GetAddresses(&caddr);
    EXPECT_EQ(caddr.local_addr, (unsigned long)INADDR_LOOPBACK);
    EXPECT_EQ(caddr.remote_addr, loopback);
    EXPECT_EQ(caddr.remote_port, laddr.local_port);
    NetloSocket::ConnectionData aaddr;
    accepted->GetAddresses(&aaddr);
    EXPECT_EQ(aaddr.remote_port, caddr.local_port);
}

TEST(NetloSocket, ReadsNeverBlockAndThePeersReleaseIsReported)
{
    connected_pair p;
    ASSERT_NE(p.server, nullptr);
    char buf[64];
    EXPECT_EQ(p.client->ReadData(buf, sizeof(buf)), 0);
    EXPECT_EQ(p.client->GetStatus(), netlo_connected);

    EXPECT_EQ(p.server->http_WriteData("hello", 5), 5);
    ASSERT_EQ(read_some(*p.client, buf, sizeof(buf)), 5);
    EXPECT_EQ(std::string(buf, 5), "hello");

    // The peer finishing does not close this side by itself...
    p.server->Release();
    EXPECT_EQ(read_some(*p.client, buf, sizeof(buf)), 0);
    EXPECT_TRUE(p.client->ReceivedRelease());
    EXPECT_EQ(p.client->GetStatus(), netlo_connected);
    // ...until this side has released too.
    p.client->Release();
    EXPECT_EQ(p.client->ReadData(buf, sizeof(buf)), -1);
    EXPECT_EQ(p.client->GetStatus(), netlo_closed);
}

TEST(NetloSocket, WritesAcceptWhatFitsAndAGonePeerNeitherBlocksNorSignals)
{
    connected_pair p;
    ASSERT_NE(p.server, nullptr);
    // Nobody reads: the kernel buffers fill and a send takes only part.
    const std::string block(1 << 20, 'x');
    long total = 0, last = 1;
    for (int i = 0; i < 256 && last > 0; ++i) total += (last = p.client->http_WriteData(block.data(), long(block.size())));
    EXPECT_EQ(last, 0);
    EXPECT_GT(total, 0);
    EXPECT_EQ(p.client->GetStatus(), netlo_connected);

    p.server.reset();  // the peer goes away with unread data: a reset
    long result = 0;
    for (int i = 0; i < 2000 && result >= 0; ++i) {
        result = p.client->http_WriteData(block.data(), 1024);
        usleep(500);
    }
    EXPECT_EQ(result, -1);
    const int status = p.client->GetStatus();
    EXPECT_TRUE(status == netlo_closed || status == netlo_error) << status;
}

TEST(NetloSocket, DisconnectClosesAtOnce)
{
    connected_pair p;
    ASSERT_NE(p.server, nullptr);
    EXPECT_EQ(p.client->Disconnect(), 0);
    EXPECT_EQ(p.client->GetStatus(), netlo_closed);
    char buf[8];
    EXPECT_EQ(read_some(*p.server, buf, sizeof(buf)), 0);
    EXPECT_TRUE(p.server->ReceivedRelease());
}

TEST(NetloSocketUDP, DatagramsTravelAndABusyPortIsRefused)
{
    NetloSocketUDP a, b;
    ASSERT_EQ(a.udp_init(0, 2), 1);
    sockaddr_in addr = {};
    socklen_t len = sizeof(addr);
    getsockname(a.descriptor(), reinterpret_cast<sockaddr*>(&addr), &len);
    const unsigned short port = ntohs(addr.sin_port);

    EXPECT_EQ(b.udp_init(port, 2), 0);
    EXPECT_EQ(b.descriptor(), -1);
    EXPECT_EQ(b.Cleanup(), -1);

    char buf[32];
    unsigned long from = 0;
    unsigned short from_port = 0;
    EXPECT_EQ(a.ReadData(buf, sizeof(buf), &from, &from_port), -1);  // nothing waiting

    ASSERT_EQ(b.udp_init(0, 2), 1);
    char text[] = "ping";
    EXPECT_EQ(b.udp_WriteData(text, 4, INADDR_LOOPBACK, port), 4);
    long n = -1;
    for (int i = 0; i < 2000 && n < 0; ++i, usleep(1000)) n = a.ReadData(buf, sizeof(buf), &from, &from_port);
    ASSERT_EQ(n, 4);
    EXPECT_EQ(std::string(buf, 4), "ping");
    EXPECT_EQ(from, (unsigned long)INADDR_LOOPBACK);
    EXPECT_EQ(a.Cleanup(), 0);
    EXPECT_EQ(a.descriptor(), -1);
}

TEST(NetloSocketUDP, ReadingAClosedSocketIsAWrongCall)
{
    sky_test::AlertRecorder alerts;
    NetloSocketUDP s;
    char buf[4];
    EXPECT_THROW(s.ReadData(buf, sizeof(buf), nullptr, nullptr), sky_test::FatalAlert);
    EXPECT_EQ(alerts.alerts().at(0).lines[0], "Bad mWinSocket!");
}
