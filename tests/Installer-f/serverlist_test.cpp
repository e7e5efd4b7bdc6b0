// The server list: records into the server table and the release name,
// malformed servers skipped, refused headers, and the server choice with
// the random source under the test's control.
#include <algorithm>

#include "ins_fixture.h"
#include "ins_serverlist.h"

using namespace ins_fixture;
using sky_test::FakeRandom;
using sky_test::write_file;

namespace {

// The table as text: "host|path|desc;" per server.
std::string table()
{
    std::string out;
    for (int i = 0; i < stg.server_count; ++i) out += server_name[i] + "|" + server_path[i] + "|" + server_desc[i] + ";";
    return out;
}

class ServerList : public InstallerTest {
protected:
    int read(const std::string& body)
    {
        write_file(tmp / "serverlist.txt", serverlist_text(body));
        return SRV_read_list(tmp / "serverlist.txt");
    }
};

TEST_F(ServerList, Records)
{
    struct Case {
        const char* what;
        std::string body;
        std::string name;
        std::string servers;
    } cases[] = {
        {"release name, then servers",
         "BETA 9.00b15\nFINAL 9.00r1\nSERVER dl1.example.com\n/pub/\nFirst Mirror\n"
         "SERVER dl2.example.com\n/files/sky/\nSecond Mirror (Europe)\nENDOFLIST\n",
         "9.00r1", "dl1.example.com|/pub/9.00r1/|First Mirror;dl2.example.com|/files/sky/9.00r1/|Second Mirror (Europe);"},
        {"a server before the release name keeps the start name",
         "SERVER early.example.com\n/a/\nEarly\nFINAL 9.00r1\nSERVER late.example.com\n/b/\nLate\n", "9.00r1",
         "early.example.com|/a/Not Yet Scanned/|Early;late.example.com|/b/9.00r1/|Late;"},
        {"two release names: the later wins, servers between keep the earlier",
         "FINAL one\nSERVER a.example\n/x/\nA\nFINAL two\nSERVER b.example\n/y/\nB\n", "two",
         "a.example|/x/one/|A;b.example|/y/two/|B;"},
        {"look-alike keywords are skipped",
         "SERVERS x\nFINAL_VERSION 10\nBETA_INSTALLER_MAC y\nserver a.example\nFINAL r2\n", "r2", ""},
        {"blank lines and leading blanks between the three lines",
         "  \t FINAL r3 with blanks  \n\n   SERVER\th.example\n\n\n   /p/\n \n  The Desc  \n", "r3 with blanks  ",
         ""},  // the release name holds blanks: still one plain folder name
        {"CR LF line ends", "FINAL r4\r\nSERVER h.example\r\n/p/\r\nDesc\r\n", "r4", "h.example|/p/r4/|Desc;"},
        {"ENDOFLIST as the last bytes ends the list",
         "FINAL r5\nSERVER h.example\n/p/\nD\nENDOFLIST", "r5", "h.example|/p/r5/|D;"},
        {"anything after ENDOFLIST is ignored",
         "FINAL r6\nENDOFLIST\nSERVER h.example\n/p/\nD\nFINAL later\n", "r6", ""},
        {"no servers", "FINAL r7\n", "r7", ""},
    };
    for (const Case& c : cases) {
        reset_installer_state();
        EXPECT_EQ(read(c.body), 1) << c.what;
        EXPECT_EQ(install_name, c.name) << c.what;
        if (std::string(c.what).find("leading blanks") != std::string::npos)
            EXPECT_EQ(table(), "h.example|/p/r3 with blanks  /|The Desc  ;") << c.what;
        else
            EXPECT_EQ(table(), c.servers) << c.what;
        const std::string t = table();
        EXPECT_EQ(stg.server_count, int(std::count(t.begin(), t.end(), ';')));
    }
    EXPECT_EQ(alerts.count(), 0u);
}

TEST_F(ServerList, MalformedServersAreSkippedWithALogLine)
{
    ASSERT_EQ(read("FINAL r1\n"
                   "SERVER\n/empty-host/\nNo host\n"
                   "SERVER bad/host.example\n/p/\nSlash in host\n"
                   "SERVER host.example/\n/p/\nTrailing slash\n"
                   "SERVER evil.example\r\nHost: other\n/p/\nHeader injection\n"
                   "SERVER good.example\nno-slash/\nRelative folder\n"
                   "SERVER good.example\n/ok/\nGood\n"),
              1);
    EXPECT_EQ(table(), "good.example|/ok/r1/|Good;");
    const std::string text = log.text();
    for (const char* host : {"\"\" \"/empty-host/\"", "bad/host.example", "host.example/", "no-slash/"})
        EXPECT_NE(text.find(host), std::string::npos) << host;
    EXPECT_EQ(alerts.count(), 0u);
}

TEST_F(ServerList, ReleaseNameIsAFolderOnlyWhenPlain)
{
    struct Case {
        const char* name;
        bool plain;
    } cases[] = {{"9.00r1", true}, {"Skyrova 9 (beta)", true}, {"..", false}, {".", false},
                 {"../../etc", false}, {"a/b", false}, {"", false}};
    for (const Case& c : cases) {
        reset_installer_state();
        EXPECT_EQ(SRV_plain_folder_name(c.name), c.plain) << c.name;
        ASSERT_EQ(read(std::string("FINAL ") + c.name + "\nSERVER h.example\n/p/\nD\n"), 1);
        EXPECT_EQ(install_name, c.name);  // kept as text either way
        EXPECT_EQ(stg.server_count, c.plain ? 1 : 0) << c.name;
        if (c.plain) {
            EXPECT_EQ(server_path[0], std::string("/p/") + c.name + "/");
        }
    }
}

TEST_F(ServerList, AtMostTenServers)
{
    std::string body = "FINAL r\n";
    for (int i = 0; i < 12; ++i) body += "SERVER h" + std::to_string(i) + ".example\n/p/\nD" + std::to_string(i) + "\n";
    body += "FINAL after\n";  // the three lines of each extra server were consumed
    ASSERT_EQ(read(body), 1);
    EXPECT_EQ(stg.server_count, 10);
    EXPECT_EQ(server_name[9], "h9.example");
    EXPECT_EQ(install_name, "after");
}

TEST_F(ServerList, RefusedHeaderEndsTheRun)
{
    const std::string bodies[] = {"I\n821 version\nSERVERS\nFINAL r\n", "I\n820 version\nSERVER\nFINAL r\n",
                                  "I\n820 version\nservers\n", ""};
    for (const std::string& text : bodies) {
        reset_installer_state();
        alerts.clear();
        write_file(tmp / "serverlist.txt", text);
        EXPECT_EQ(SRV_read_list(tmp / "serverlist.txt"), 0);
        EXPECT_EQ(stg.server_count, -1);
        EXPECT_EQ(install_name, no_install_name);
        ASSERT_EQ(alerts.count(), 1u);
        EXPECT_EQ(alerts.alerts()[0].type, t_alert);
        EXPECT_EQ(opened_pages().size(), 1u);
        EXPECT_EQ(app_done, 1);
    }
    reset_installer_state();
    EXPECT_EQ(SRV_read_list(tmp / "no such list.txt"), 0);
    EXPECT_EQ(app_done, 1);
}

TEST_F(ServerList, WeightedChoice)
{
    const int top = 2147483647;  // the largest value rand() gives
    struct Case {
        int n, r, index;
    } cases[] = {
        {1, 0, 0}, {1, top, 0},
        {2, 0, 0},
        {2, 1352829887, 0},  // f^1.5 just below a half (f near 0.63, in single precision)
        {2, 1352829888, 1},  // the first value that reaches a half
        {2, top, 1},         // f rounds up to 1: clamped to the last server
        {10, 0, 0}, {10, top, 9}, {10, top / 2, 3},  // 0.5^1.5 = 0.354
        {0, 12345, 0},       // no server: the index stays usable
    };
    for (const Case& c : cases) EXPECT_EQ(SRV_weighted_index(c.n, c.r), c.index) << c.n << " " << c.r;

    // About 63 percent of the values pick the first of two servers.
    int first = 0;
    for (int k = 0; k < 1000; ++k) first += SRV_weighted_index(2, int(int64_t(top) * k / 1000)) == 0;
    EXPECT_NEAR(first, 630, 2);
}

TEST_F(ServerList, ChoiceAfterReadingAndAfterAFailedDirectory)
{
    const std::string two = "FINAL r\nSERVER a.example\n/p/\nA\nSERVER b.example\n/p/\nB\n";
    {
        FakeRandom random({2147483647});
        ASSERT_EQ(read(two), 1);
        EXPECT_EQ(stg.server_index, 1);
    }
    {
        FakeRandom random({0});
        ASSERT_EQ(read(two), 1);
        EXPECT_EQ(stg.server_index, 0);
    }
    // With nothing left out, the uniform draw is the remainder.
    struct Case {
        int n, r, index;
    } cases[] = {{3, 0, 0}, {3, 4, 1}, {3, 5, 2}, {3, 2147483647, 1}, {1, 7, 0}, {0, 9, 0}};
    for (const Case& c : cases) EXPECT_EQ(SRV_pick(c.n, 0, c.r, srv_uniform), c.index) << c.r;
}

// A failed server is left out of the next picks until it works again or
// every server has failed: a draw that would return to it goes elsewhere.
TEST_F(ServerList, PickLeavesOutServersThatFailed)
{
    const int top = 2147483647;
    struct Case {
        int n;
        unsigned failed;
        int r;
        srv_draw draw;
        int index;
    } cases[] = {
        {2, 1u, 0, srv_weighted, 1},          // the plain draw would give 0
        {2, 2u, top, srv_weighted, 0},
        {3, 1u, 0, srv_weighted, 1},          // weights among 1 and 2 keep their order
        {3, 1u, top, srv_weighted, 2},
        {3, 3u, 12345, srv_weighted, 2},      // one left
        {3, 7u, 0, srv_weighted, 0},          // all failed: over all again
        {3, 1u, 0, srv_uniform, 1},
        {3, 1u, 1, srv_uniform, 2},
        {3, 2u, 1, srv_uniform, 2},
        {3, 0x7f8u, 4, srv_uniform, 1},       // bits beyond n count for nothing
    };
    for (const Case& c : cases)
        EXPECT_EQ(SRV_pick(c.n, c.failed, c.r, c.draw), c.index) << c.n << " " << c.failed << " " << c.r;

    // Among servers 1..9 of ten, shares follow the plain weights: server 1
    // is picked more often than server 9.
    int picks[10] = {};
    for (int k = 0; k < 1000; ++k) ++picks[SRV_pick(10, 1u, int(int64_t(top) * k / 1000), srv_weighted)];
    EXPECT_EQ(picks[0], 0);
    EXPECT_GT(picks[1], picks[9]);
    EXPECT_NEAR(picks[1] + picks[2] + picks[3] + picks[4] + picks[5] + picks[6] + picks[7] + picks[8] + picks[9],
                1000, 0);

    // The memory: a random source that always points at server 0.
    stg.server_count = 3;
    SRV_forget_failures();
    FakeRandom random({0});
    SRV_server_failed(0);
    SRV_choose_after_failure(srv_weighted);
    EXPECT_EQ(stg.server_index, 1);
    SRV_server_failed(1);
    SRV_choose_after_failure(srv_weighted);
    EXPECT_EQ(stg.server_index, 2);
    SRV_server_worked(0);  // works again: back in the draw
    SRV_choose_after_failure(srv_weighted);
    EXPECT_EQ(stg.server_index, 0);
    SRV_server_failed(0);
    SRV_server_failed(2);
    EXPECT_TRUE(SRV_all_failed());
    SRV_choose_after_failure(srv_weighted);  // all failed: afresh, over all
    EXPECT_EQ(stg.server_index, 0);
    EXPECT_FALSE(SRV_all_failed());
    SRV_forget_failures();
}

TEST_F(ServerList, PausesDoubleFromOneToThirtySeconds)
{
    std::vector<float> pauses;
    float p = 0;
    for (int i = 0; i < 8; ++i) pauses.push_back(p = SRV_next_pause(p));
    EXPECT_EQ(pauses, (std::vector<float>{1, 2, 4, 8, 16, 30, 30, 30}));
}

}  // namespace
