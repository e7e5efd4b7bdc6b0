// The maker's web host as a setting: its command-line override, refused
// host names, and the pages opened on it.
#include "UTL_cmdline.h"
#include "ins_fixture.h"

using namespace ins_fixture;

namespace {

// Both cmdline and web.host are globals that outlive a test, so the fixture puts them back before
// each run as well as after the test.
class WebSettings : public InstallerTest {
protected:
    void TearDown() override
    {
        cmdline.clear();
        web.host = web_default_host;
        InstallerTest::TearDown();
    }
    void run_with(const char* arg)
    {
        cmdline.clear();
        web.host = web_default_host;
        const char* argv[] = {"installer", arg};
        // A null argument stands for a run with no options: the count of 1 ends the list before
        // argv[1], so the null pointer is not part of it.
        cmdline.parse_unix(arg ? 2 : 1, argv);
        WEB_take_command_line();
    }
};

TEST_F(WebSettings, CommandLineOverride)
{
    struct Case {
        const char* arg;
        std::string host;
    } cases[] = {
        {nullptr, web_default_host},
        {"--web_host=mirror.example.org", "mirror.example.org"},
        {"--web_host=127.0.0.1", "127.0.0.1"},
        {"--web_host=", web_default_host},
        {"--web_host=evil.example/path", web_default_host},
        {"--web_host=http://x.example", web_default_host},
        {"--web_host=a.example\r\nX: y", web_default_host},
        {"--web_host", web_default_host},
    };
    for (const Case& c : cases) {
        // Emptied per row, so that a message left by an earlier row cannot satisfy this row's
        // check.
        log.clear();
        run_with(c.arg);
        EXPECT_EQ(web.host, c.host) << (c.arg ? c.arg : "(none)");
        // An option that was given but not used must leave a log line, even with an empty value or
        // no value at all.
        if (c.arg && c.host == web_default_host) {
            EXPECT_NE(log.text().find("Ignoring --web_host"), std::string::npos);
        }
    }
}

TEST_F(WebSettings, PagesOnTheWebHost)
{
    run_with("--web_host=mirror.example.org");
    EXPECT_EQ(WEB_url(web.serverlist_page), "http://mirror.example.org/serverlist.txt");
    EXPECT_EQ(WEB_open_page(web.store_page), 0);
    EXPECT_EQ(WEB_open_page(web.download_page), 0);
    // The list holds only pages that were opened, in order. The server list URL was built but not
    // opened, so it is absent.
    EXPECT_EQ(opened_pages(),
              (std::vector<std::string>{"http://mirror.example.org/store.html", "http://mirror.example.org/demo.html"}));
    // The URL joins host and page with nothing between them, so the slash has to come from the
    // page.
    for (const std::string* page : {&web.serverlist_page, &web.download_page, &web.store_page})
        EXPECT_EQ(page->at(0), '/');
}

}  // namespace
