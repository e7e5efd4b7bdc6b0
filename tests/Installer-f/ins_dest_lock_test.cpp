// One installer per destination: two real installers given the same
// folder, from two program folders, against a loopback server with a
// release of a few thousand files. Started together or a second apart,
// one installs, the other says the folder is taken, waits, and then finds
// the folder complete; the folder ends as the release, byte for byte. And
// a folder that did not exist when it was compared is locked once INSTALL
// makes it: taken meanwhile, nothing is written into it.
#include <fcntl.h>
#include <sys/file.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "http_server_process.h"
#include "ins_lock.h"
#include "ins_program.h"

namespace {

using ins_program::tail;

const char* const busy_line =
    "Another Skyrova Installer is working on this folder. Wait until it ends, or choose another destination.";

class DestinationLock : public ::testing::Test {
protected:
    // The release, made once for every test here.
    static std::string& folder()
    {
        static std::string path;
        return path;
    }
    static std::string& release_name()
    {
        static std::string name;
        return name;
    }
    static std::string& setup_error()
    {
        static std::string error;
        return error;
    }
    // NOTE: a fatal failure in SetUpTestSuite makes GoogleTest skip the
    // tests, and CTest counts skips as passes; keep the failure and fail
    // every test with it instead.
    static void SetUpTestSuite()
    {
        if (!folder().empty()) return;  // made once, also when the tests are repeated
        static sky_test::TempDir dir;
        folder() = dir.path();
        setup_error() = ins_program::make_served_release(folder(), 2500, &release_name());
    }
    void SetUp() override { ASSERT_TRUE(setup_error().empty()) << setup_error(); }

    ins_program::run installer(const std::string& name, int port, const std::string& dest,
                               const std::string& script) const
    {
        ins_program::run r;
        r.where = tmp / (name + "/");
        r.args = {"-path", dest, "--pref:_rename_folder=0"};
        for (const std::string& a : ins_program::through_proxy(port)) r.args.push_back(a);
        r.script = script;
        // The second installer waits for the whole of the first one's
        // transfer, slow under a sanitizer on a loaded machine.
        r.timeout_s = 280;
        r.drive_timeout_s = 240;
        return r;
    }

    sky_test::TempDir tmp;
};

// Whichever installer comes second sees the folder taken, waits, and then
// finds it holding the release: both scripts read either screen.
const char* const either_script =
    "wait_status To make the download | You have selected an earlier version\n"
    "click 480 89\n"  // INSTALL
    "wait_window 1\n"
    "click 430 21\n"  // AGREE
    "wait_status INSTALLATION COMPLETE!\n"
    "click 985 89\n";  // EXIT

TEST_F(DestinationLock, TwoInstallersOnOneFolderLeaveItTheRelease)
{
    sky_test::HttpServerProcess server({"--root", folder() + "root/", "--lifetime", "290"});
    ASSERT_GT(server.port(), 0);
    const std::string release_files = ins_program::files_md5(folder() + "src/All/");
    ASSERT_GT(release_files.size(), 2500u * 40);
    for (int apart_ms : {0, 1000}) {
        SCOPED_TRACE(std::to_string(apart_ms) + " ms apart");
        // The folder exists and is empty, as a user makes one for a new copy.
        const std::string dest = tmp / ("games" + std::to_string(apart_ms) + "/Skyrova/");
        ASSERT_EQ(std::system(("mkdir -p '" + dest + "'").c_str()), 0);
        const std::string tag = std::to_string(apart_ms);
        const ins_program::run a = installer("a" + tag, server.port(), dest, either_script);
        const ins_program::run b = installer("b" + tag, server.port(), dest, either_script);
        a.prepare();
        b.prepare();
        int rc_a = -1, rc_b = -1;
        std::thread first([&] { rc_a = a.go(); });
        std::this_thread::sleep_for(std::chrono::milliseconds(apart_ms));
        std::thread second([&] { rc_b = b.go(); });
        first.join();
        second.join();
        const std::string log_a = a.log(), log_b = b.log();
        ASSERT_EQ(rc_a, 0) << tail(log_a);
        ASSERT_EQ(rc_b, 0) << tail(log_b);

        // One of them installed everything; the other said the line and,
        // once the folder was free, found nothing left to fetch.
        const bool a_waited = log_a.find(busy_line) != std::string::npos;
        const bool b_waited = log_b.find(busy_line) != std::string::npos;
        EXPECT_NE(a_waited, b_waited) << tail(log_a) << "\n----\n" << tail(log_b);
        const std::string& waited = a_waited ? log_a : log_b;
        EXPECT_NE(waited.find(std::string("Status: ") + busy_line), std::string::npos) << tail(waited);
        EXPECT_NE(waited.find(": 0 KB to download, 0 KB to install."), std::string::npos) << tail(waited);
        EXPECT_EQ(ins_program::files_md5(dest), release_files);
    }
}

// The folder does not exist when the installer compares; another process
// makes and locks it before INSTALL. INSTALL then says the line and writes
// nothing into it; once the lock is gone the folder is compared again.
TEST_F(DestinationLock, FolderMadeAfterTheComparisonIsLockedBeforeAnythingGoesIn)
{
    sky_test::HttpServerProcess server({"--root", folder() + "root/", "--lifetime", "290"});
    ASSERT_GT(server.port(), 0);
    const std::string dest = tmp / "games/Skyrova/";
    const std::string compared = tmp / "compared.png", refused = tmp / "refused.png";
    const std::string script = "wait_status To make the download\n"
                               "shot " + compared + "\n"
                               "wait_seconds 3\n"
                               "click 480 89\n"  // INSTALL
                               "wait_status Another Skyrova Installer\n"
                               "shot " + refused + "\n"
                               "wait_status To make the download\n"
                               "click 985 89\n";
    const ins_program::run r = installer("one", server.port(), dest, script);
    int rc = -1;
    std::thread run([&] { rc = r.go(); });
    // Once the installer has compared, this test takes the folder as
    // another installer would; and gives it up once refused.
    int fd = -1;
    for (int i = 0; i < 2400 && fd < 0; ++i) {
        if (sky_test::path_exists(compared)) {
            ASSERT_EQ(std::system(("mkdir -p '" + dest + "'").c_str()), 0);
            fd = ::open(dest.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    for (int i = 0; i < 2400 && !sky_test::path_exists(refused); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::close(fd);
    run.join();
    const std::string log = r.log();
    ASSERT_EQ(rc, 0) << tail(log);
    EXPECT_GE(fd, 0);
    EXPECT_NE(log.find(std::string("Status: ") + busy_line), std::string::npos) << tail(log);
    EXPECT_EQ(log.find("Licence agreed"), std::string::npos) << tail(log);
    EXPECT_EQ(log.find("Licence not agreed"), std::string::npos) << tail(log);
    EXPECT_EQ(ins_program::files_md5(tmp / "games/"), "");
    EXPECT_EQ(std::system(("test -z \"$(ls -A '" + dest + "')\"").c_str()), 0) << "nothing was written into it";
}

// The lock itself: exclusive between processes' descriptors, released by
// giving it up, and a folder that does not exist is told apart.
TEST(DestinationLockItself, TakenHeldReleasedAndAbsent)
{
    sky_test::TempDir tmp;
    const std::string dest = tmp / "d/";
    EXPECT_EQ(LOCK_take(dest), lock_absent);
    ASSERT_EQ(::mkdir(dest.c_str(), 0755), 0);
    sky_test::write_file(tmp / "file", "x");
    EXPECT_EQ(LOCK_take(tmp / "file"), lock_failed);
    const int other = ::open(dest.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(LOCK_take(dest), lock_busy);
    ::close(other);
    EXPECT_EQ(LOCK_take(dest), lock_held);
    EXPECT_EQ(LOCK_take(tmp / "d"), lock_held);  // the same folder without its '/'
    EXPECT_TRUE(LOCK_held_on(dest));
    const int again = ::open(dest.c_str(), O_RDONLY | O_DIRECTORY);
    EXPECT_NE(::flock(again, LOCK_EX | LOCK_NB), 0);
    LOCK_release();
    EXPECT_FALSE(LOCK_held_on(dest));
    EXPECT_EQ(::flock(again, LOCK_EX | LOCK_NB), 0);
    ::close(again);
}

}  // namespace

namespace {

// Choosing another destination gives the first folder's lock up and takes
// the new one's: the chooser is the real one started by its name (here a
// stand-in zenity on PATH that answers the new folder).
TEST_F(DestinationLock, ChoosingAnotherDestinationGivesTheFirstUp)
{
    sky_test::HttpServerProcess server({"--root", folder() + "root/", "--lifetime", "290"});
    ASSERT_GT(server.port(), 0);
    const std::string first = tmp / "first/Skyrova/", second = tmp / "second/";
    ASSERT_EQ(std::system(("mkdir -p '" + first + "' '" + second + "Skyrova'").c_str()), 0);
    const std::string bin = tmp / "bin/";
    ASSERT_EQ(::mkdir(bin.c_str(), 0755), 0);
    sky_test::write_file(bin + "zenity", "#!/bin/sh\necho '" + tmp / "second" + "'\n");
    ASSERT_EQ(::chmod((bin + "zenity").c_str(), 0755), 0);
    const std::string held = tmp / "held.png", moved = tmp / "moved.png";
    ins_program::run r = installer("chooser", server.port(), first,
                                   "wait_status To make the download\n"
                                   "shot " + held + "\n"
                                   "wait_seconds 2\n"
                                   "click 40 89\n"  // DESTINATION
                                   "wait_seconds 1\n"
                                   "wait_status To make the download\n"
                                   "shot " + moved + "\n"
                                   "wait_seconds 3\n"
                                   "click 985 89\n");
    r.env = {"PATH=" + bin + ":/usr/bin:/bin"};
    int rc = -1;
    std::thread run([&] { rc = r.go(); });
    // Whether another process could take a folder's lock now.
    auto free_now = [](const std::string& path) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const bool free = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (fd >= 0) ::close(fd);
        return free;
    };
    for (int i = 0; i < 2400 && !sky_test::path_exists(held); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const bool first_held = !free_now(first);
    for (int i = 0; i < 2400 && !sky_test::path_exists(moved); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const bool first_free = free_now(first), second_held = !free_now(second + "Skyrova/");
    run.join();
    const std::string log = r.log();
    ASSERT_EQ(rc, 0) << tail(log);
    EXPECT_TRUE(first_held) << tail(log);
    EXPECT_TRUE(first_free) << tail(log);
    EXPECT_TRUE(second_held) << tail(log);
    EXPECT_NE(log.find("Destination chosen: " + second + "Skyrova/"), std::string::npos) << tail(log);
}

}  // namespace
