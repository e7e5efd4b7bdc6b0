// The download client against the scripted loopback server: the request as
// sent (direct and through the proxy), responses in pieces, interim heads,
// the completion rules, broken and hostile servers, the failure block in the
// log, the stall rule on a fake clock, and wrong calls.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <poll.h>

#include <chrono>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "NetloSocket.h"
#include "bk_globals.h"
#include "http.h"
#include "http_server_process.h"
#include "test_support.h"
#include "ztim.h"

namespace {

const std::string mirror = "mirror.example.invalid";  // never resolves: only the proxy can reach it

std::string failure_block(const std::string& file, const std::string& path, int done, int complete, int err,
                          int stage, int os_error, const std::string& response)
{
    return "HTTP Error for " + file + "\n   server     =" + mirror + "\n   file       =" + path +
           "\n   IsDone     =" + std::to_string(done) + "\n   IsComplete =" + std::to_string(complete) +
           "\n   IsErr      =" + std::to_string(err) + "\n   GetStat    =" + std::to_string(stage) +
           "\n   GetOSErr   =" + std::to_string(os_error) + "\n   response   =" + response + "\n\n";
}

class HttpClient : public testing::Test {
protected:
    void SetUp() override
    {
        ztim_class::reset_for_tests();
        ztim.ztim_update();
        mkdir((dir / "www").c_str(), 0755);
        mkdir((dir / "rec").c_str(), 0755);
        sky_test::write_file(dir / "www/a b.txt", "spaced file\n");
        sky_test::write_file(dir / "www/f.bin", body);
        sky_test::write_file(dir / "www/empty", "");
        sky_test::write_file(dir / "www/s.bin", small);
    }
    void TearDown() override
    {
        http.clear_slots();
        http.proxy_host.clear();
        http.proxy_port_int = 0;
        gProxyExclude.clear();
    }

    // Starts the server with these rules and points the proxy at it.
    void start(const std::vector<std::string>& rules)
    {
        std::vector<std::string> args = {"--root", dir / "www", "--record", dir / "rec",
                                         "--lifetime", sky_test::server_lifetime_s};
        for (const std::string& r : rules) {
            args.push_back("--rule");
            args.push_back(r);
        }
        server.reset(new sky_test::HttpServerProcess(args));
        ASSERT_GT(server->port(), 0);
        http.proxy_host = "127.0.0.1";
        http.proxy_port_int = server->port();
    }

    // Polls one slot until it answers (bounded: about 5 s); -1 when it never does.
    int run(int slot, const std::string& path, const std::string& file, const std::string& host = mirror)
    {
        for (int i = 0; i < 20000; ++i) {
            ztim.ztim_update();
            const int r = http.net_check(slot, host, path, file);
            if (r != 0) return r;
            usleep(250);
        }
        return -1;
    }

    std::string request(int n) { return sky_test::read_file(dir / ("rec/request-" + std::to_string(n))); }

    sky_test::TempDir dir;
    sky_test::LogCapture log;
    sky_test::AlertRecorder alerts;
    std::unique_ptr<sky_test::HttpServerProcess> server;
    const std::string body = std::string(200000, 'b') + "end";
    const std::string small = std::string(1000, 's') + "end";
};

}  // namespace

TEST_F(HttpClient, DirectRequestIsSentByteForByte)
{
    start({});
    http.proxy_port_int = 0;  // straight to the server
    const std::string dest = dir / "direct.txt";
    down_class r("127.0.0.1", (unsigned short)server->port(), "/a b.txt", false, HTTP_request_fields("127.0.0.1"),
                 nullptr, 0, dest.c_str());
    for (int i = 0; i < 20000 && r.running(); ++i, usleep(250)) r.DoProcessing();
    ASSERT_TRUE(r.succeeded());
    EXPECT_EQ(request(1),
              "GET /a%20b.txt HTTP/1.1\r\nConnection: close\r\nHost: 127.0.0.1\r\n"
              "User-agent: Installer-APL/a-15\r\n\r\n");
    EXPECT_EQ(sky_test::read_file(dest), "spaced file\n");
    EXPECT_EQ(r.received, 12);
    EXPECT_EQ(r.content_length, 12);
}

TEST_F(HttpClient, ProxyRequestCarriesTheServerAndTheSlotIsFreeAfterwards)
{
    start({});
    const std::string dest = dir / "proxied.txt";
    ASSERT_EQ(run(0, "/a b.txt", dest), 1);
    EXPECT_EQ(request(1),
              "GET http://" + mirror + "/a%20b.txt HTTP/1.1\r\nConnection: close\r\nHost: " + mirror +
                  "\r\nUser-agent: Installer-APL/a-15\r\n\r\n");
    EXPECT_EQ(sky_test::read_file(dest), "spaced file\n");
    EXPECT_EQ(http.slots[0], nullptr);
    EXPECT_EQ(log.text(), "");

    // The same slot at once takes the next request.
    ASSERT_EQ(run(0, "/f.bin", dir / "f.bin"), 1);
    EXPECT_EQ(sky_test::read_file(dir / "f.bin"), body);
}

TEST_F(HttpClient, ControlCharactersInAPathCannotAddRequestLines)
{
    start({});
    EXPECT_EQ(run(1, "/x\r\nEvil: 1", dir / "x"), 2);
    EXPECT_EQ(request(1).substr(0, request(1).find("\r\n")),
              "GET http://" + mirror + "/x%0D%0AEvil:%201 HTTP/1.1");
    // A server name that could do the same never reaches the network.
    log.clear();
    EXPECT_EQ(run(1, "/a b.txt", dir / "y", "evil\r\nX: y"), 2);
    EXPECT_NE(log.text().find("GetOSErr   =20011"), std::string::npos);
    EXPECT_FALSE(sky_test::path_exists(dir / "rec/request-2"));
}

TEST(HttpProxyChoice, ProxyNeedsAHostAndAPortAndSkipsExcludedServers)
{
    struct choice {
        const char* host;
        int port;
        const char* server;
        bool used;
    };
    const choice table[] = {
        {"proxy.lan", 3128, "dl.example.com", true},
        {"proxy.lan", 0, "dl.example.com", false},
        {"", 3128, "dl.example.com", false},
        {"proxy.lan", 3128, "files.internal.lan", false},  // excluded by its ending
        {"proxy.lan", 3128 + 65536, "dl.example.com", false},  // would wrap to 3128
    };
    gProxyExclude = {"internal.lan"};
    for (const choice& c : table) {
        http.proxy_host = c.host;
        http.proxy_port_int = c.port;
        EXPECT_EQ(UseProxy(c.server, 80), c.used) << c.host << " " << c.port << " " << c.server;
        EXPECT_EQ(ProxyPort(c.server, 80), c.used ? 3128 : 80);
        EXPECT_STREQ(ProxyHost(c.server, 80), c.used ? "proxy.lan" : c.server);
    }
    gProxyExclude.clear();
    http.proxy_host.clear();
    http.proxy_port_int = 0;
}

// Every scripted server behaviour: the answer, what the destination holds
// afterwards ("old" when it must be untouched), and a text the log must hold.
TEST_F(HttpClient, ScriptedServersEndAsHttpAllows)
{
    sky_test::write_file(dir / "www/raw-lower", "HTTP/1.1 200 OK\r\ncontent-LENGTH:5\r\n\r\nhello");
    sky_test::write_file(dir / "www/raw-noreason", "HTTP/1.1 200\r\nContent-Length: 2\r\n\r\nhi");
    sky_test::write_file(dir / "www/raw-bad", "HTTP/1.1 2x0 OK\r\nContent-Length: 2\r\n\r\nhi");
    sky_test::write_file(dir / "www/raw-badlength", "HTTP/1.1 200 OK\r\nContent-Length: 2e3\r\n\r\nhi");
    struct script_case {
        const char* rule;  // rule for /s.bin
        int result;
        const char* content;  // expected destination; nullptr: the body; "old": untouched; "": no check
        const char* log_text;
    };
    const script_case cases[] = {
        {"chunk=3 pause-ms=1", 1, nullptr, ""},  // head and body split across many receives
        {"interim=100", 1, nullptr, ""},
        {"interim=100 chunk=7 pause-ms=1", 1, nullptr, ""},
        {"raw=raw-lower", 1, "hello", ""},
        {"raw=raw-noreason", 1, "hi", ""},
        {"length-delta=10", 2, "", "closed the connection after 1003 of 1013 body bytes"},
        {"length-delta=-3", 2, "", "sent more body bytes than its Content-Length of 1000"},
        {"close-after=20", 2, "old", "closed the connection before the end of the response head"},
        {"no-length", 2, "old", "sent no Content-Length"},
        {"raw=raw-bad", 2, "old", "sent a malformed response head"},
        {"raw=raw-badlength", 2, "old", "sent a malformed response head"},
        {"endless-headers", 2, "old", "sent a response head longer than 65536 bytes"},
        {"status=301", 2, "old", "(#301)"},
    };
    std::vector<std::string> rules;
    for (const script_case& c : cases) {
        std::string rule = std::string("/s.bin times=1 ") + c.rule;
        const size_t raw = rule.find("raw=");
        if (raw != std::string::npos) rule.insert(raw + 4, dir.path() + "www/");
        rules.push_back(rule);
    }
    start(rules);
    for (const script_case& c : cases) {
        SCOPED_TRACE(c.rule);
        const std::string dest = dir / "dest";
        sky_test::write_file(dest, "old");
        log.clear();
        // Alternate slots: the same failure twice in a row on one slot is
        // logged once (see RepeatedFailureIsLoggedOnce).
        EXPECT_EQ(run(2 + int(&c - cases) % 2, "/s.bin", dest), c.result);
        if (!c.content) {
            EXPECT_EQ(sky_test::read_file(dest), small);
        } else if (*c.content) {
            EXPECT_EQ(sky_test::read_file(dest), c.content);
        }
        EXPECT_NE(log.text().find(c.log_text), std::string::npos) << log.text();
        if (c.result == 1) EXPECT_EQ(log.text(), "");
        else EXPECT_NE(log.text().find("HTTP Error for " + dest + "\n"), std::string::npos);
    }
}

// A caller with nothing else to do sleeps on its slots: the wait ends once
// the server answers, well before its timeout, and with no connection to
// wait on it lasts the timeout.
TEST_F(HttpClient, WaitingOnSlotsEndsWhenTheServerAnswers)
{
    using steady = std::chrono::steady_clock;
    const auto ms_since = [](steady::time_point t0) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(steady::now() - t0).count();
    };
    start({"/s.bin delay-ms=300"});
    short events = 0;
    for (int i = 0; i < 2000 && events != POLLIN; ++i) {
        ASSERT_EQ(http.net_check(2, mirror, "/s.bin", dir / "s.out"), 0);
        ASSERT_GE(http.slots[2]->wait_events(&events), 0);
        usleep(500);
    }
    ASSERT_EQ(events, POLLIN);  // the request has gone out
    auto t0 = steady::now();
    http.wait_for_slots(2, 4, 5000000);
    EXPECT_GE(ms_since(t0), 150);
    EXPECT_LT(ms_since(t0), 4000);
    EXPECT_EQ(run(2, "/s.bin", dir / "s.out"), 1);

    t0 = steady::now();
    http.wait_for_slots(2, 4, 50000);
    EXPECT_GE(ms_since(t0), 40);
}

TEST_F(HttpClient, ZeroLengthBodyMakesAnEmptyFile)
{
    start({});
    const std::string dest = dir / "empty.out";
    sky_test::write_file(dest, "old");
    EXPECT_EQ(run(3, "/empty", dest), 1);
    EXPECT_TRUE(sky_test::path_exists(dest));
    EXPECT_EQ(sky_test::read_file(dest), "");
}

TEST_F(HttpClient, ErrorStatusesLeaveThePreviousFileAndLogTheFailureBlock)
{
    start({"/broken status=500"});
    sky_test::write_file(dir / "www/broken", "a page that must not land in the file");
    struct status_case {
        const char* path;
        const char* response;
    };
    for (const status_case& c : {status_case{"/missing.bin", "Not Found (#404)"},
                                 status_case{"/broken", "Internal Server Error (#500)"}}) {
        const std::string dest = dir / "kept";
        sky_test::write_file(dest, "previous download");
        log.clear();
        EXPECT_EQ(run(4, c.path, dest), 2);
        EXPECT_EQ(sky_test::read_file(dest), "previous download");
        EXPECT_EQ(log.text(), failure_block(dest, c.path, 1, 0, 0, 3, 0, c.response));
    }
}

TEST_F(HttpClient, RefusedConnectionFailsWithTheFailureBlock)
{
    http.proxy_host = "127.0.0.1";
    http.proxy_port_int = sky_test::refused_port();
    const std::string dest = dir / "refused";
    EXPECT_EQ(run(5, "/f.bin", dest), 2);
    EXPECT_EQ(log.text(), failure_block(dest, "/f.bin", 1, 0, 0, 3, ECONNREFUSED, " (#-1)"));
    EXPECT_FALSE(sky_test::path_exists(dest));
    // The connection was the proxy's: the words for the caller and the
    // user name it, not the server.
    const std::string proxy = "127.0.0.1:" + std::to_string(http.proxy_port_int);
    EXPECT_EQ(http.last_failure[5], "connection to the proxy " + proxy + " failed: Connection refused");
    EXPECT_EQ(http.last_failure_sentence[5], "I could not reach the proxy " + proxy + ": connection refused.");
}

TEST_F(HttpClient, UnresolvableServerFailsOnTheFirstCall)
{
    const std::string dest = dir / "nohost";
    EXPECT_EQ(http.net_check(0, mirror, "/f.bin", dest), 2);
    EXPECT_EQ(log.text(), "Translated server " + mirror + " to IP addy: 0.0.0.0 and port = 80\n" +
                              failure_block(dest, "/f.bin", 0, 0, 1, 0, 20011, " (#0)"));
}

TEST_F(HttpClient, DestinationThatCannotTakeTheFileFailsWithItsError)
{
    start({});
    sky_test::write_file(dir / "victim", "precious");
    ASSERT_EQ(symlink((dir / "victim").c_str(), (dir / "link").c_str()), 0);
    struct dest_case {
        std::string dest;
        int os_error;
    };
    const dest_case cases[] = {
        {dir / "link", ELOOP},              // a link is never followed
        {dir / "no/such/folder", ENOENT},
        {"/dev/full", ENOSPC},              // the write fails
    };
    for (const dest_case& c : cases) {
        SCOPED_TRACE(c.dest);
        log.clear();
        EXPECT_EQ(run(0, "/f.bin", c.dest), 2);
        EXPECT_NE(log.text().find("   IsErr      =1\n   GetStat    =3\n   GetOSErr   =" + std::to_string(c.os_error)),
                  std::string::npos) << log.text();
    }
    EXPECT_EQ(sky_test::read_file(dir / "victim"), "precious");
}

TEST_F(HttpClient, SixSlotsRunSideBySide)
{
    start({"* chunk=4096 pause-ms=1"});
    int results[http_slot_count] = {};
    for (int i = 0; i < 20000; ++i) {
        ztim.ztim_update();
        bool all = true;
        for (int s = 0; s < http_slot_count; ++s) {
            if (results[s] == 0) results[s] = http.net_check(s, mirror, "/f.bin", dir / ("six" + std::to_string(s)));
            all = all && results[s] != 0;
        }
        if (all) break;
        usleep(250);
    }
    for (int s = 0; s < http_slot_count; ++s) {
        EXPECT_EQ(results[s], 1) << s;
        EXPECT_EQ(sky_test::read_file(dir / ("six" + std::to_string(s))), body);
    }
}

TEST_F(HttpClient, StalledRequestFailsQuietlyAfterThirtySeconds)
{
    // The plain head of the 10-byte file is 98 bytes: stall before any
    // answer, and after the head and 5 body bytes.
    start({"/f.bin stall-after=0", "/slow stall-after=103"});
    sky_test::write_file(dir / "www/slow", "0123456789");
    sky_test::FakeClock clock;
    ztim_class::reset_for_tests();
    ztim.ztim_update();
    struct stall_case {
        const char* path;
        down_state state;  // where the request waits
        int64_t received;
    };
    for (const stall_case& c : {stall_case{"/f.bin", down_head, 0}, stall_case{"/slow", down_body, 5}}) {
        SCOPED_TRACE(c.path);
        ztim.ztim_update();
        const std::string dest = dir / "stall";
        for (int i = 0; i < 2000; ++i, usleep(500)) {
            ASSERT_EQ(http.net_check(0, mirror, c.path, dest), 0);
            if (http.slots[0]->state == c.state && http.slots[0]->received == c.received) break;
        }
        ASSERT_EQ(http.slots[0]->state, c.state);
        clock.advance_seconds(29.5);
        ztim.ztim_update();
        EXPECT_EQ(http.net_check(0, mirror, c.path, dest), 0);
        clock.advance_seconds(1.0);
        ztim.ztim_update();
        EXPECT_EQ(http.net_check(0, mirror, c.path, dest), 2);
        EXPECT_EQ(http.slots[0], nullptr);
    }
    EXPECT_EQ(log.text(), "");
}

// Bytes above 0x7F (a Latin-1 name) go out percent-encoded, as blanks and
// control characters do; the server decodes them to the same bytes.
TEST_F(HttpClient, BytesAboveAsciiArePercentEncoded)
{
    const std::string latin1 = "/caf\xe9 \xfc.txt";
    sky_test::write_file(dir.path() + "www" + latin1, "accented\n");
    start({});
    const std::string dest = dir / "accented";
    ASSERT_EQ(run(0, latin1, dest), 1);
    EXPECT_EQ(request(1).substr(0, request(1).find("\r\n")),
              "GET http://" + mirror + "/caf%E9%20%FC.txt HTTP/1.1");
    EXPECT_EQ(sky_test::read_file(dest), "accented\n");
}

// A server that trickles holds a request no better than a silent one:
// fewer than 1 KB in 30 s is a stall. The fake clock moves with the bytes
// received, so the rate is exact on average whatever the machine's speed.
TEST_F(HttpClient, TrickleBelowOneKilobytePerThirtySecondsIsAStall)
{
    sky_test::write_file(dir / "www/t.bin", std::string(3000, 't'));
    start({"/t.bin chunk=10 pause-ms=5"});
    sky_test::FakeClock clock;
    struct trickle_case {
        int bytes_per_second;
        int result;
    };
    for (const trickle_case& c : {trickle_case{20, 2}, trickle_case{30, 2}, trickle_case{40, 1}}) {
        SCOPED_TRACE(c.bytes_per_second);
        ztim_class::reset_for_tests();
        clock.set_us(1000000);
        ztim.ztim_update();
        const uint64_t start_us = clock.now_us();
        int r = 0;
        float seconds = 0;
        for (int i = 0; i < 40000 && r == 0; ++i) {
            const down_class* d = http.slots[0];
            const int64_t got = d ? d->bytes_in : 0;
            clock.set_us(start_us + uint64_t(got) * 1000000 / uint64_t(c.bytes_per_second));
            ztim.ztim_update();
            seconds = float(clock.now_us() - start_us) * 1e-6f;
            r = http.net_check(0, mirror, "/t.bin", dir / "t.out");
            usleep(50);
        }
        EXPECT_EQ(r, c.result);
        if (c.result == 2) {
            // Bytes that come in a burst move the clock in a step.
            EXPECT_GE(seconds, 30);
            EXPECT_LE(seconds, 36);
            EXPECT_EQ(http.last_failure[0], "stalled: fewer than 1024 bytes in 30 s");
        }
    }
    EXPECT_EQ(log.text(), "");
}

// Callers retry a failing server without end: the same failure again on a
// slot is logged once in full; another failure, or a success between
// them, logs again. The kind stays readable for the caller's own line.
TEST_F(HttpClient, RepeatedFailureIsLoggedOnce)
{
    start({"/gone status=404"});
    const std::string dest = dir / "gone";
    EXPECT_EQ(run(1, "/gone", dest), 2);
    const std::string first = log.text();
    EXPECT_NE(first.find("HTTP Error for"), std::string::npos);
    EXPECT_EQ(http.last_failure[1], "answered 404 Not Found");
    EXPECT_EQ(http.last_failure_sentence[1], "The server " + mirror + " answered 404 Not Found.");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(run(1, "/gone", dest), 2);
    EXPECT_EQ(log.text(), first);
    EXPECT_EQ(run(1, "/s.bin", dir / "s"), 1);
    EXPECT_EQ(run(1, "/gone", dest), 2);
    EXPECT_EQ(log.text(), first + first);
    log.clear();
    http.proxy_port_int = 0;  // the mirror's name resolves nowhere
    EXPECT_EQ(http.net_check(0, mirror, "/f.bin", dest), 2);
    EXPECT_EQ(http.net_check(0, mirror, "/f.bin", dest), 2);
    EXPECT_EQ(log.text(), "Translated server " + mirror + " to IP addy: 0.0.0.0 and port = 80\n" +
                              failure_block(dest, "/f.bin", 0, 0, 1, 0, 20011, " (#0)"));
    EXPECT_EQ(http.last_failure[0], "the server name could not be resolved");
    EXPECT_EQ(http.last_failure_sentence[0], "I could not find the server " + mirror + ": its name does not resolve.");
}

TEST_F(HttpClient, WrongCallsAreFatal)
{
    struct wrong_call {
        int slot;
        const char* server;
        const char* path;
        const char* first_line;
    };
    const wrong_call calls[] = {
        {6, "a.example", "/x", "Too many download objects requested!"},
        {-1, "a.example", "/x", "Too many download objects requested!"},
        {0, "a.example/", "/x", "net_check error! You have a dirchar at the end of the server name!"},
        {0, "a.example", "x", "net_check error! You do not have a dirchar at the beginning of the directory name!"},
    };
    for (const wrong_call& c : calls) {
        alerts.clear();
        EXPECT_THROW(http.net_check(c.slot, c.server, c.path, dir / "w"), sky_test::FatalAlert);
        ASSERT_EQ(alerts.count(), 1u);
        EXPECT_EQ(alerts.alerts()[0].lines[0], c.first_line);
        EXPECT_EQ(alerts.alerts()[0].type, 2);
    }
}
