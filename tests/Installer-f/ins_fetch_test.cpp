// The server list and the directory archive against misbehaving loopback
// servers on the fake clock: retries paced 1, 2, 4 ... 30 s with a log that
// grows by one line a try, a damaged directory archive that fails over
// without an alert, and the screen's note once every server has failed.
#include "ins_fetch.h"
#include "ins_screen.h"
#include "ins_serverlist.h"
#include "ins_transfer_fixture.h"

namespace {

using xfer_fixture::release_file;

class Fetch : public xfer_fixture::TransferTest {
protected:
    void SetUp() override
    {
        TransferTest::SetUp();
        FETCH_reset();
        SRV_forget_failures();
        web.host = "www.maker.example";
        web.serverlist_page = "/serverlist.txt";
    }
    void TearDown() override
    {
        FETCH_reset();
        SRV_forget_failures();
        TransferTest::TearDown();
    }

    // Runs frames of 50 ms on the clock for the given seconds, calling
    // poll each frame; the pause in effect is recorded each time it
    // changes. The clock stands still while a request is under way, so
    // the pace does not depend on how fast the machine answers.
    std::vector<float> frames(sky_test::FakeClock& clock, float seconds, void (*poll)(), float (*pause)())
    {
        std::vector<float> pauses;
        for (float t = 0, i = 0; t < seconds && i < 400000; ++i) {
            if (!http.slots[0] && !http.slots[1]) {
                clock.advance_seconds(0.05);
                t += 0.05f;
            }
            ztim.ztim_update();
            const float before = pause();
            poll();
            if (pause() != before) pauses.push_back(pause());
            usleep(200);
        }
        return pauses;
    }

    // The directory file of a one-file release zipped into both mirrors.
    void publish_directory()
    {
        publish({{"All/a.txt", "a"}});
        for (const char* mirror : {"www/a/R/", "www/b/R/"})
            ASSERT_EQ(file_to_zip(temp_path + "directory.txt", root + mirror + "directory.txt.zip"), 0);
        unlink((temp_path + "directory.txt").c_str());
    }

    static int lines(const std::string& text) { return int(std::count(text.begin(), text.end(), '\n')); }
};

// No network: the server list is tried after 1, 2, 4 ... 30 s, the log
// holds the failure block once and one line a try, and the screen keeps
// looking for servers.
TEST_F(Fetch, ServerListRetriesArePacedAndTheLogStaysSmall)
{
    sky_test::FakeClock clock;
    ztim_class::reset_for_tests();
    ztim.ztim_update();
    stg.server_count = -1;
    http.proxy_host = "127.0.0.1";
    http.proxy_port_int = sky_test::refused_port();
    const std::vector<float> pauses = frames(clock, 120, FETCH_poll_server_list, FETCH_list_pause);
    EXPECT_EQ(pauses, (std::vector<float>{1, 2, 4, 8, 16, 30}));
    EXPECT_EQ(stg.server_count, -1);
    // Tries at 0, 1, 3, 7, 15, 31, 61 and 91 s: one line each, and the
    // client's failure block once.
    const std::string text = log.text();
    EXPECT_EQ(lines(text), 10 + 8) << text;
    // The proxy refused, not the server: the line names the proxy.
    const std::string proxy = "127.0.0.1:" + std::to_string(http.proxy_port_int);
    EXPECT_NE(text.find("Server list from www.maker.example: connection to the proxy " + proxy +
                        " failed: Connection refused; trying again in 30 s.\n"),
              std::string::npos)
        << text;
    scr_status_in in;
    EXPECT_EQ(SCR_status_line(in).text, "Looking for servers... you need internet for this...");
    std::string note;
    ASSERT_TRUE(FETCH_list_failure_note(&note));
    EXPECT_EQ(note.rfind("I could not reach the proxy " + proxy + ": connection refused. Next try in ", 0), 0u)
        << note;

    // The network comes back: the next try reads the list.
    xfer_fixture::make_parent(root + "www/serverlist.txt");
    sky_test::write_file(root + "www/serverlist.txt",
                         "I\n820 version\nSERVERS\nFINAL R\nSERVER a.example\n/a/\nA\nENDOFLIST\n");
    serve();
    frames(clock, 31, FETCH_poll_server_list, FETCH_list_pause);
    EXPECT_EQ(stg.server_count, 1);
    EXPECT_EQ(install_name, "R");
    EXPECT_EQ(FETCH_list_pause(), 0);
    EXPECT_FALSE(FETCH_list_failure_note(&note));
}

// A mirror serving a damaged or wrong directory archive is a failed
// download: the other mirror is asked next, even by a random source that
// always points back at the first, and nothing is shown as an alert.
TEST_F(Fetch, BadDirectoryArchiveFailsOverWithoutAnAlert)
{
    const struct {
        const char* what;
        std::string bytes;  // mirror a's archive
    } rows[] = {
        {"damaged", "PK\x03\x04 not a zip at all"},
        {"without the directory file", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        sky_test::FakeClock clock;
        prepare(tmp.path() + row.what + "/");
        FETCH_reset();
        SRV_forget_failures();
        publish_directory();
        const std::string a_zip = root + "www/a/R/directory.txt.zip";
        if (row.bytes.empty()) {
            sky_test::write_file(root + "other.txt", "not the directory");
            ASSERT_EQ(file_to_zip(root + "other.txt", a_zip), 0);
        } else {
            sky_test::write_file(a_zip, row.bytes);
        }
        serve();
        stg.dir_state = 0;
        stg.server_index = 0;
        sky_test::FakeRandom random({0});
        frames(clock, 5, FETCH_poll_directory, FETCH_directory_pause);
        EXPECT_EQ(stg.dir_state, 1);
        EXPECT_EQ(stg.server_index, 1);
        EXPECT_EQ(alerts.count(), 0u) << alerts.text();
        EXPECT_TRUE(sky_test::path_exists(temp_path + "directory.txt"));
        auto asked = requests_by_path();
        EXPECT_EQ(asked["/a/R/directory.txt.zip"], 1);
        EXPECT_EQ(asked["/b/R/directory.txt.zip"], 1);
        EXPECT_NE(log.text().find("Directory from mirror-a.example: its directory.txt.zip cannot be unpacked"),
                  std::string::npos)
            << log.text();
    }
}

// No server serves the directory: the tries are paced as the transfer's,
// and once both servers have failed the screen says so in plain words.
TEST_F(Fetch, NoServerServesTheDirectory)
{
    sky_test::FakeClock clock;
    prepare(tmp.path());
    serve({"* status=404"});
    stg.dir_state = 0;
    std::string note[3];
    ztim.ztim_update();
    for (int i = 0; i < 20000 && FETCH_directory_pause() == 0; ++i, usleep(250)) FETCH_poll_directory();
    ASSERT_EQ(FETCH_directory_pause(), 1);
    EXPECT_FALSE(FETCH_no_directory_note(note));
    const std::vector<float> pauses = frames(clock, 60, FETCH_poll_directory, FETCH_directory_pause);
    EXPECT_EQ(pauses, (std::vector<float>{2, 4, 8, 16, 30}));
    int tries = 0;
    for (const auto& p : requests_by_path()) tries += p.second;
    EXPECT_EQ(tries, 6);
    ASSERT_TRUE(FETCH_no_directory_note(note));
    EXPECT_EQ(note[0], "I could not get the list of files of R from any of its 2 servers.");
    EXPECT_EQ(note[2].find("I keep trying"), 0u);
    EXPECT_EQ(alerts.count(), 0u);
}

}  // namespace
