// The about box on a real GL context against a loopback web host: what the
// server list makes it say and offer, its web page, and the newer
// installer's road: download, signature check with a key made at run
// time, unpacking into a folder of its own, and, in a child process, the
// launch of the program unpacked there.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "about_fixture.h"
#include "bk_about.h"
#include "bk_web.h"
#include "http.h"
#include "http_server_process.h"
#include "shell_fixture.h"
#include "shell_process.h"

using shell_test::ShellFixture;

namespace {

std::vector<std::string>& opened_pages()
{
    static std::vector<std::string> pages;
    return pages;
}
int record_page(const std::string& url)
{
    opened_pages().push_back(url);
    return 0;
}

class AboutBox : public ShellFixture {
public:
    void SetUp() override
    {
        ShellFixture::SetUp();
        char here[4096];
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        saved_cwd_ = here;
        MACIBM_set_page_opener(record_page);
        opened_pages().clear();
        web.host = web_default_host;
        http.proxy_host = "127.0.0.1";
    }
    void TearDown() override
    {
        http.clear_slots();
        http.proxy_host.clear();
        http.proxy_port_int = 0;
        MACIBM_set_page_opener(nullptr);
        MACIBM_about_reset_for_tests();
        if (chdir(saved_cwd_.c_str()) != 0) ADD_FAILURE() << "cannot go back to " << saved_cwd_;
        ShellFixture::TearDown();
    }

    // A fresh working folder and web root for one case, served by a new
    // loopback server with the rules given; the box starts afresh.
    void start_case(const std::vector<std::string>& server_rules = {})
    {
        http.clear_slots();
        server_.reset();
        work_.reset(new sky_test::TempDir);
        root_ = *work_ / "web/";
        about_test::make_root(root_);
        ASSERT_EQ(chdir(work_->path().c_str()), 0);
        requests_ = *work_ / "requests";
        ASSERT_EQ(mkdir(requests_.c_str(), 0700), 0);
        std::vector<std::string> args = {"--root", root_, "--record", requests_};
        for (const std::string& r : server_rules) args.insert(args.end(), {"--rule", r});
        server_.reset(new sky_test::HttpServerProcess(args));
        ASSERT_GT(server_->port(), 0);
        http.proxy_port_int = server_->port();
        MACIBM_about_reset_for_tests();
        stg.update_key = key_.pub;
        MACIBM_startwind(994);
    }

    // Passes of the box, one frame each, until done() or 15 s.
    bool run_until(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (std::chrono::steady_clock::now() < deadline) {
            MACIBM_about_pass();
            if (done()) return true;
            frame();
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        return false;
    }
    bool run_until_state(std::initializer_list<int> states)
    {
        return run_until([&] {
            for (int s : states)
                if (about_box.ins_state == s) return true;
            return false;
        });
    }

    std::string work(const std::string& name) const { return *work_ / name; }

    about_test::Key key_;
    std::string root_;
    std::string requests_;  // the server writes each request head here
    std::unique_ptr<sky_test::TempDir> work_;
    std::unique_ptr<sky_test::HttpServerProcess> server_;
    std::string saved_cwd_;
};

}  // namespace

// [SECTION] what the server list says
TEST_F(AboutBox, ServerListDecidesWhatTheBoxSaysAndOffers)
{
    using about_test::server_list;
    const std::string newer = "There is a new version of Skyrova available! Visit www.corvane.example to download "
                              "the update.";
    const std::string cant = "Can't connect to the net to find latest version.";
    struct row {
        const char* name;
        std::string list;
        int state;
        std::string message;
        int is_beta;
        std::string path;  // the archive on offer
    } rows[] = {
        {"up to date", server_list(90015, true), about_message, "Your version of Skyrova is up to date.", 0, ""},
        {"latest beta", server_list(90014, true, "BETA_VERSION 90015\n"), about_message,
         "You have the latest Skyrova beta.", 0, ""},
        {"beta offered",
         server_list(90014, true, "BETA_VERSION 90016\nBETA_INSTALLER_MAC www.corvane.example /b/b.zip\n"), about_offer,
         "", 1, "/b/b.zip"},
        {"beta without its lines", server_list(90014, true, "BETA_VERSION +90016\n"), about_message,
         "There is a newer beta of Skyrova available! Visit www.corvane.example to download the update.", 1, ""},
        {"newer without installer lines", server_list(90100, false), about_message, newer, 0, ""},
        {"newer, unusable installer lines",
         server_list(90100, false,
                     "FINAL_INSTALLER_MAC bad/host /x.zip\nFINAL_INSTALLER_MAC www.corvane.example relative.zip\n"),
         about_message, newer, 0, ""},
        {"newer offered", server_list(90100, true), about_offer, "", 0, about_test::archive_path},
        {"no FINAL_VERSION", server_list(-1, true, "FINAL_VERSIONS 90100\nBETA_VERSION 99999\n"), about_message, cant,
         0, ""},
        {"FINAL_VERSION not a number", server_list(-1, true, "FINAL_VERSION 9x\nFINAL_VERSION 99999999999\n"),
         about_message, cant, 0, ""},
        {"foreign header", "I\n821 version\nSERVERS\nFINAL x\nFINAL_VERSION 90015\n", about_message, cant, 0, ""},
    };
    for (const row& r : rows) {
        start_case();
        sky_test::write_file(root_ + "serverlist.txt", r.list);
        ASSERT_TRUE(run_until([] { return about_box.ins_state != about_idle; })) << r.name;
        EXPECT_EQ(about_box.ins_state, r.state) << r.name;
        EXPECT_EQ(about_box.err_msg, r.message) << r.name;
        EXPECT_EQ(about_box.is_beta, r.is_beta) << r.name;
        EXPECT_EQ(about_box.is_latest, r.state == about_message && r.message != newer && r.is_beta == 0 ? 1 : 0)
            << r.name;
        if (r.state == about_offer) {
            EXPECT_EQ(about_box.installer_server, "www.corvane.example") << r.name;
            EXPECT_EQ(about_box.installer_path, r.path) << r.name;
        }
        // The release's name is taken only from a list whose header is read.
        EXPECT_EQ(about_box.version_str_found, r.list.find("821 version") == std::string::npos) << r.name;
    }
}

TEST_F(AboutBox, UnreachableListIsFetchedAgainAndNothingIsOffered)
{
    start_case({"/serverlist.txt status=503"});
    // The client logs a failure that repeats only once, so the attempts are
    // counted where the server received them.
    auto attempts = [&] {
        int n = 0;
        for (const auto& e : std::filesystem::directory_iterator(requests_)) n += e.is_regular_file();
        return n;
    };
    run_until([&] { return attempts() >= 3; });
    EXPECT_GE(attempts(), 3);  // once per pass while the box is open
    EXPECT_NE(log.text().find("HTTP Error for"), std::string::npos);
    EXPECT_EQ(about_box.ins_state, about_idle);
    EXPECT_EQ(about_box.version_str_found, 0);
}

// A list without a "FINAL" line is fetched once per opening of the box: a
// download it started runs to its end without being offered again.
TEST_F(AboutBox, ListWithoutFinalLineIsFetchedOncePerOpeningAndKeepsItsDownload)
{
    start_case({"/updates/installer.zip chunk=64 pause-ms=40"});
    sky_test::write_file(root_ + "serverlist.txt",
                         "I\n820 version\nSERVERS\n\nFINAL_VERSION 90100\nFINAL_INSTALLER_MAC www.corvane.example " +
                             about_test::archive_path + "\nENDOFLIST\n");
    const std::string zip = root_ + "updates/installer.zip";
    std::string body;  // not a program, and big enough to arrive over many passes
    for (int i = 0; i < 2000; ++i) body += char('a' + (i * 7919) % 26);
    zip_fixture::write(zip, {zip_fixture::file_entry(about_test::program_name, body, 0100644)});
    ASSERT_EQ(SIG_sign_file(zip, key_.seed, zip + ".sig"), sig_ok);
    auto list_fetches = [&] {
        int n = 0;
        for (const auto& e : std::filesystem::directory_iterator(requests_))
            n += sky_test::read_file(e.path().string()).find("/serverlist.txt") != std::string::npos;
        return n;
    };
    ASSERT_TRUE(run_until_state({about_offer}));
    click(492, 17);
    std::vector<int> states;  // each pass's state, from the click on
    ASSERT_TRUE(run_until([&] {
        if (states.empty() || states.back() != about_box.ins_state) states.push_back(about_box.ins_state);
        return about_box.ins_state == about_message;
    }));
    // The program in the archive cannot start: the road ends in the launch error.
    EXPECT_EQ((std::vector<int>{about_offer, about_downloading, about_unpacked, about_message}), states);
    EXPECT_EQ(about_box.err_msg.rfind("There was an error launching the installer: ", 0), 0u) << about_box.err_msg;
    EXPECT_EQ(list_fetches(), 1);
    for (int i = 0; i < 10; ++i) MACIBM_about_pass(), frame();
    EXPECT_EQ(list_fetches(), 1) << "a list that arrived waits for the box to open again";

    // Opening the box again fetches it again (Return closes the box at once;
    // its first pass has asked for the list).
    PLAT_inject_key(1, 40, 0, "", 0);
    PLAT_inject_key(0, 40, 0, "", 0);
    MACIBM_about();
    MACIBM_startwind(994);
    ASSERT_TRUE(run_until([&] { return list_fetches() == 2 && about_box.list_wanted == 0; }));
    EXPECT_EQ(about_box.ins_state, about_offer);
}

// [SECTION] web page
TEST_F(AboutBox, HomePageButtonAndAddressLengths)
{
    start_case();
    sky_test::write_file(root_ + "serverlist.txt", about_test::server_list(90015, true));
    ASSERT_TRUE(run_until_state({about_message}));
    click(191, 17);
    ASSERT_TRUE(run_until([] { return !opened_pages().empty(); }));
    EXPECT_EQ(opened_pages(), std::vector<std::string>{"http://www.corvane.example/"});

    // Addresses past the 255 a length-prefixed string held go on whole.
    for (size_t n : {256u, 300u, 499u}) {
        const std::string url = "http://www.corvane.example/" + std::string(n - 27, 'p');
        opened_pages().clear();
        go_to_URL(url);
        ASSERT_EQ(opened_pages().size(), 1u) << n;
        EXPECT_EQ(opened_pages()[0], url) << n;
    }
    sky_test::AlertRecorder alerts;
    const std::string too_long = "http://www.corvane.example/" + std::string(573, 'p');
    opened_pages().clear();
    EXPECT_THROW(go_to_URL(too_long), sky_test::FatalAlert);
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.alerts()[0].lines[0], "String too long!");
    EXPECT_EQ(alerts.alerts()[0].lines[1], too_long);
    EXPECT_TRUE(opened_pages().empty());
}

// [SECTION] the newer installer
// Every way the archive can fail to be the maker's: nothing is unpacked and
// nothing runs; a good signature unpacks the program into its own folder.
TEST_F(AboutBox, SignatureDecidesWhetherTheInstallerIsUnpacked)
{
    using about_test::write_archive;
    const std::string not_signed = "The downloaded installer is not signed by the maker (";
    struct row {
        const char* name;
        std::function<void(AboutBox&)> serve;  // writes root/updates/
        std::vector<std::string> rules;
        int state;
        std::string message;  // err_msg begins with it
    } rows[] = {
        {"good signature",
         [](AboutBox& t) {
             write_archive(t.root_ + "updates/installer.zip", t.work("marker"));
             SIG_sign_file(t.root_ + "updates/installer.zip", t.key_.seed, t.root_ + "updates/installer.zip.sig");
         },
         {}, about_unpacked, ""},
        {"unsigned", [](AboutBox& t) { write_archive(t.root_ + "updates/installer.zip", t.work("marker")); }, {},
         about_message, "I was unable to download the installer's signature, so it was not unpacked or launched."},
        {"wrong key",
         [](AboutBox& t) {
             write_archive(t.root_ + "updates/installer.zip", t.work("marker"));
             about_test::Key other;
             SIG_sign_file(t.root_ + "updates/installer.zip", other.seed, t.root_ + "updates/installer.zip.sig");
         },
         {}, about_message, not_signed + "the signature does not match"},
        {"archive changed after signing",
         [](AboutBox& t) {
             const std::string zip = t.root_ + "updates/installer.zip";
             write_archive(zip, t.work("marker"));
             SIG_sign_file(zip, t.key_.seed, zip + ".sig");
             write_archive(zip, t.work("marker") + "2");
         },
         {}, about_message, not_signed + "the signature does not match"},
        {"signature of another file",
         [](AboutBox& t) {
             const std::string zip = t.root_ + "updates/installer.zip";
             write_archive(zip + ".other", t.work("other marker"));
             SIG_sign_file(zip + ".other", t.key_.seed, zip + ".sig");
             write_archive(zip, t.work("marker"));
         },
         {}, about_message, not_signed + "the signature does not match"},
        {"truncated signature",
         [](AboutBox& t) {
             const std::string zip = t.root_ + "updates/installer.zip";
             write_archive(zip, t.work("marker"));
             SIG_sign_file(zip, t.key_.seed, zip + ".sig");
             sky_test::write_file(zip + ".sig", sky_test::read_file(zip + ".sig").substr(0, 40));
         },
         {}, about_message, not_signed + "the signature is malformed"},
        {"truncated download",
         [](AboutBox& t) {
             const std::string zip = t.root_ + "updates/installer.zip";
             write_archive(zip, t.work("marker"));
             SIG_sign_file(zip, t.key_.seed, zip + ".sig");
         },
         {"/updates/installer.zip close-after=150"}, about_message,
         "I was unable to download the installer from the net."},
        {"entry that would escape",
         [](AboutBox& t) {
             const std::string zip = t.root_ + "updates/installer.zip";
             zip_fixture::write(zip, {zip_fixture::file_entry("../../escaped", "x"),
                                      zip_fixture::file_entry(about_test::program_name,
                                                              about_test::marker_program(t.work("marker")), 0100755)});
             SIG_sign_file(zip, t.key_.seed, zip + ".sig");
         },
         {}, about_message, "There was an error unzipping the installer: "},
    };
    for (const row& r : rows) {
        start_case(r.rules);
        sky_test::write_file(root_ + "serverlist.txt", about_test::server_list(90100, true));
        r.serve(*this);
        ASSERT_TRUE(run_until_state({about_offer})) << r.name;
        click(492, 17);
        ASSERT_TRUE(run_until_state({about_unpacked, about_message})) << r.name << ": " << about_box.ins_state;
        EXPECT_EQ(about_box.ins_state, r.state) << r.name << ": " << about_box.err_msg;
        EXPECT_EQ(about_box.err_msg.rfind(r.message, 0), 0u) << r.name << ": " << about_box.err_msg;
        const std::string program = work(std::string(about_update_folder) + about_test::program_name);
        if (r.state == about_unpacked) {
            EXPECT_EQ(about_box.installer_app_name, about_test::program_name);
            EXPECT_TRUE(sky_test::path_exists(program)) << r.name;
            continue;  // the launch itself: the next test, in a process of its own
        }
        for (int i = 0; i < 5; ++i) {  // the box goes on showing the message
            MACIBM_about_pass();
            frame();
        }
        EXPECT_EQ(about_box.ins_state, about_message) << r.name;
        EXPECT_FALSE(sky_test::path_exists(program)) << r.name;
        EXPECT_FALSE(sky_test::path_exists(work("marker"))) << r.name;
        EXPECT_FALSE(sky_test::path_exists(work("escaped"))) << r.name;
        EXPECT_FALSE(sky_test::path_exists(work("Resources/escaped"))) << r.name;
    }
}

// A signed archive whose program cannot be started: the box says so and
// this program goes on.
TEST_F(AboutBox, ProgramThatCannotStartShowsTheLaunchError)
{
    start_case();
    sky_test::write_file(root_ + "serverlist.txt", about_test::server_list(90100, true));
    const std::string zip = root_ + "updates/installer.zip";
    zip_fixture::write(zip, {zip_fixture::file_entry(about_test::program_name, "not a program", 0100644)});
    ASSERT_EQ(SIG_sign_file(zip, key_.seed, zip + ".sig"), sig_ok);
    ASSERT_TRUE(run_until_state({about_offer}));
    click(492, 17);
    ASSERT_TRUE(run_until_state({about_message}));
    EXPECT_EQ(about_box.err_msg.rfind("There was an error launching the installer: ", 0), 0u) << about_box.err_msg;
    EXPECT_NE(log.text().find("Launching: Resources/preferences/update/Skyrova Installer"), std::string::npos);
}

// The modal box returns once another window is current (Return closes it).
TEST_F(AboutBox, ModalLoopEndsWhenTheWindowCloses)
{
    start_case({"/serverlist.txt status=404"});
    frame();
    PLAT_inject_key(1, 40, 0, "", 0);  // Return
    PLAT_inject_key(0, 40, 0, "", 0);
    MACIBM_about();
    EXPECT_EQ(mnw.current_window, 0);
}

// The whole road in a program of its own: the box, clicked as a user
// would, launches the signed program unpacked under its working folder
// and ends; the program records that it ran.
TEST(AboutLaunch, SignedInstallerIsLaunchedFromItsOwnFolder)
{
    sky_test::TempDir dir;
    const std::string root = dir / "web/", app = dir / "app/", home = dir / "home";
    about_test::make_root(root);
    ::mkdir(app.c_str(), 0755);
    ::mkdir(home.c_str(), 0755);
    about_test::Key key;
    sky_test::write_file(root + "serverlist.txt", about_test::server_list(90100, true));
    about_test::write_archive(root + "updates/installer.zip", dir / "marker");
    ASSERT_EQ(SIG_sign_file(root + "updates/installer.zip", key.seed, root + "updates/installer.zip.sig"), sig_ok);
    sky_test::HttpServerProcess server({"--root", root});
    ASSERT_GT(server.port(), 0);

    shell_test::Process p(std::string(SKY_HELPER_DIR) + "/about_child", app,
                          {"--web_host=www.corvane.example", "--pref:_proxy_host=127.0.0.1",
                           "--pref:_proxy_port=" + std::to_string(server.port()), "--pref:_update_key=" + key.pub},
                          {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY", "HOME", "XDG_CONFIG_HOME"},
                          {"SDL_VIDEODRIVER=offscreen", "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config"});
    ASSERT_TRUE(p.started());
    EXPECT_EQ(p.wait(90), 1) << sky_test::read_file(app + "stdout.txt");
    EXPECT_TRUE(shell_test::wait_for_text(dir / "marker", "ran 0", 20));
    const std::string log = sky_test::read_file(app + "Log.txt");
    EXPECT_NE(log.find("Launching: Resources/preferences/update/Skyrova Installer"), std::string::npos) << log;
}
