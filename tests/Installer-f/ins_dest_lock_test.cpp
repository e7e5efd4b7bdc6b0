// One installer per destination: two real installers given the same
// folder, from two program folders, against a loopback server with a
// release of a few thousand files. Started together or a second apart,
// one installs, the other says the folder is taken, waits, and then finds
// the folder complete; the folder ends as the release, byte for byte. And
// a folder that did not exist when it was compared is locked once INSTALL
// makes it: taken meanwhile, nothing is written into it. And two installers
// whose folders nest, either way round: the second waits for the first.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "../GenC/shell_process.h"
#include "http_server_process.h"
#include "ins_globals.h"
#include "ins_lock.h"
#include "ins_tidy.h"
#include "ins_program.h"

namespace {

using ins_program::tail;

const char* const busy_line =
    "Another Skyrova Installer is working on this folder. Wait until it ends, or choose another destination.";

// What the tests here share: a release of `files` files, made once per test
// program and served by each test's own loopback server; a fresh folder per
// test; installer runs on destinations in it.
template <int files, class base = ::testing::Test>
class ReleaseServed : public base {
protected:
    static std::string& folder()
    {
        static std::string path;
        return path;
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
        std::string release_name;
        setup_error() = ins_program::make_served_release(folder(), files, &release_name);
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

class DestinationLock : public ReleaseServed<2500> {};

// Whichever installer comes second sees the folder taken, waits, and then
// finds it holding the release: both scripts read either screen. The server
// holds the release's files until one installer has said the folder is
// taken, so the other is still working on it then, however fast it runs.
const char* const either_script =
    "wait_status To make the download | You have selected an earlier version\n"
    "click 480 89\n"  // INSTALL
    "wait_window 1\n"
    "click 430 21\n"  // AGREE
    "wait_status INSTALLATION COMPLETE!\n"
    "click 985 89\n";  // EXIT

TEST_F(DestinationLock, TwoInstallersOnOneFolderLeaveItTheRelease)
{
    const std::string release_files = ins_program::files_md5(folder() + "src/All/");
    ASSERT_GT(release_files.size(), 2500u * 40);
    for (int apart_ms : {0, 1000}) {
        SCOPED_TRACE(std::to_string(apart_ms) + " ms apart");
        sky_test::ServerGate files_held(tmp / ("gate" + std::to_string(apart_ms)));
        ASSERT_TRUE(files_held.ok());
        sky_test::HttpServerProcess server(
            {"--root", folder() + "root/", "--lifetime", "290", "--rule", "*/All/* " + files_held.option()});
        ASSERT_GT(server.port(), 0);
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
        bool taken_seen = false;
        for (int i = 0; i < 4800 && !taken_seen; ++i) {
            taken_seen = a.log().find(busy_line) != std::string::npos || b.log().find(busy_line) != std::string::npos;
            if (!taken_seen) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        EXPECT_TRUE(taken_seen);
        // Every file, and room for tries again.
        files_held.release(16384);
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

// Another installer's locks as the lock takes them, from this test's own
// descriptors: its destination exclusive, the folders above it up to top
// shared. The descriptors, to close.
std::vector<int> hold_as_an_installer(const std::string& top, const std::string& dest)
{
    std::vector<int> fds;
    for (std::string f = dest; f.size() >= top.size(); f = f.substr(0, f.rfind('/', f.size() - 2) + 1)) {
        const int fd = ::open(f.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        EXPECT_EQ(::flock(fd, (f == dest ? LOCK_EX : LOCK_SH) | LOCK_NB), 0) << f;
        fds.push_back(fd);
    }
    return fds;
}

// Folders inside or above a held one are taken, and the lock says so and
// keeps nothing; siblings share their parents. Paths through ".." and
// folders not made yet count by the real folders they lead to.
TEST(DestinationLockItself, InsideOrAboveAHeldFolderIsBusySiblingsAreNot)
{
    sky_test::TempDir tmp;
    ASSERT_EQ(std::system(("mkdir -p '" + tmp / "p/a/in" + "' '" + tmp / "p/b" + "'").c_str()), 0);
    const struct {
        const char* held;  // the other installer's destination
        const char* taken;
        int want;
    } rows[] = {
        {"p/a/", "p/a/in/", lock_busy},    {"p/a/in/", "p/a/", lock_busy},       {"p/a/", "p/b/", lock_held},
        {"p/a/", "p/b/../a/in/", lock_busy}, {"p/a/", "p/a/new/deeper/", lock_busy}, {"p/a/", "p/c/new/", lock_absent},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.held) + " held, " + r.taken + " taken");
        const std::vector<int> other = hold_as_an_installer(tmp.path(), tmp / r.held);
        EXPECT_EQ(LOCK_take(tmp / r.taken), r.want);
        // All or nothing: a busy take keeps no lock the other could miss.
        const int probe = ::open((tmp / "p").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (const int fd : other) ::close(fd);
        EXPECT_EQ(::flock(probe, LOCK_EX | LOCK_NB) == 0, r.want == lock_busy);
        ::close(probe);
        LOCK_release();
    }
}

// Another program renames the destination back and forth while the lock
// is taken: a lock that says held has always taken the folders above the
// folder it holds as well (all or nothing), wherever the folder is.
TEST(DestinationLockItself, AFolderRenamedWhileItIsLockedIsHeldWithItsParents)
{
    sky_test::TempDir tmp;
    const std::string parent = tmp / "p", dest = tmp / "p/d", moved = tmp / "p/moved";
    ASSERT_EQ(std::system(("mkdir -p '" + dest + "'").c_str()), 0);
    std::atomic<bool> stop{false};
    std::thread renamer([&] {
        for (int i = 0; !stop.load() && i < 2000000; ++i) {
            (void)!::rename(dest.c_str(), moved.c_str());
            (void)!::rename(moved.c_str(), dest.c_str());
        }
    });
    int held = 0, held_alone = 0;
    for (int i = 0; i < 3000; ++i) {
        if (LOCK_take(dest + "/") != lock_held) continue;
        ++held;
        const int probe = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (::flock(probe, LOCK_EX | LOCK_NB) == 0) ++held_alone;
        ::close(probe);
        LOCK_release();
    }
    stop = true;
    renamer.join();
    EXPECT_GT(held, 0);
    EXPECT_EQ(held_alone, 0) << "of " << held << " locks held";
}

// Another installer makes and locks a folder the moment it appears, while
// this one makes its missing folders below it: when this one then finds the
// folder taken, nothing it made is left inside the other's folder (the
// folder itself, the other's, stays).
TEST(DestinationLockItself, FoldersMadeBeforeTheFolderWasFoundTakenAreTakenBack)
{
    sky_test::TempDir tmp;
    const std::string parent = tmp / "p";
    ASSERT_EQ(::mkdir(parent.c_str(), 0755), 0);
    const int watch = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(inotify_add_watch(watch, parent.c_str(), IN_CREATE | IN_ONLYDIR), 0);
    // The other installer: takes each new folder of parent exclusive at once.
    std::vector<int> taken;
    std::thread other([&] {
        char buffer[4096] __attribute__((aligned(__alignof__(inotify_event))));
        for (;;) {
            const ssize_t n = read(watch, buffer, sizeof buffer);
            if (n <= 0) return;
            for (ssize_t at = 0; at < n;) {
                const inotify_event* ev = reinterpret_cast<const inotify_event*>(buffer + at);
                at += ssize_t(sizeof(inotify_event) + ev->len);
                if (!ev->len || std::string(ev->name) == "stop") return;
                const int fd = ::open((parent + "/" + ev->name).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) taken.push_back(fd);
                else if (fd >= 0) ::close(fd);
            }
        }
    });
    int busy = 0, left_inside = 0;
    for (int i = 0; i < 300; ++i) {
        const std::string mine = parent + "/d" + std::to_string(i) + "/in/deeper/";
        dest_dir_path = mine;
        TIDY_start_noting();
        const bool held = LOCK_for_install();
        TIDY_stop_noting();
        if (!held && LOCK_busy()) {
            ++busy;
            if (sky_test::path_exists(parent + "/d" + std::to_string(i) + "/in")) ++left_inside;
            EXPECT_TRUE(sky_test::path_exists(parent + "/d" + std::to_string(i))) << "the other's folder";
        }
        LOCK_forget();
    }
    ASSERT_EQ(::mkdir((parent + "/stop").c_str(), 0755), 0);
    other.join();
    for (const int fd : taken) ::close(fd);
    ::close(watch);
    dest_dir_path.clear();
    std::printf("%d of 300 found the folder taken after making theirs\n", busy);
    EXPECT_EQ(left_inside, 0) << "of " << busy;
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

namespace {

// [SECTION] a destination inside, or holding, a held one

// Two real installers whose destinations nest. The first is paused (as a
// stopped job is) while it holds its folder at the licence window, so the
// second meets its locks whatever the machine's load; the second says the
// line naming the folder it waits for, and INSTALL does nothing there.
// Once the first goes on and ends, its folder is the release byte for byte
// and the second compares.
struct nested_case {
    const char* name;
    const char* made;    // folders made before the runs, blank-separated
    const char* first;   // the first installer's destination
    const char* second;  // the second's: inside, or holding, the first's
    const char* waited;  // the folder the second names as held
    const char* link;    // a link made before the runs, "TARGET NAME" as ln -s takes them; "" none
};

void PrintTo(const nested_case& c, std::ostream* os) { *os << c.name; }

const nested_case nested_cases[] = {
    {"SecondInsideTheFirst", "D/Resources", "D/", "D/Resources/", "D", ""},
    {"SecondHoldsTheFirst", "D/Resources", "D/Resources/", "D/", "D", ""},
    {"SecondIsTheParentOfANewCopy", "p", "p/Skyrova/", "p/", "p", ""},
    // The link's own folder is not above the first's: only its real path is.
    {"SecondThroughALinkIntoTheFirst", "D/Resources", "D/", "in/", "D", "D/Resources in"},
};

// Every folder and file below folder, sorted, one a line.
std::string tree_listing(const std::string& folder)
{
    std::string out;
    if (FILE* f = popen(("cd '" + folder + "' && find . -printf '%y %p\\n' | sort").c_str(), "r")) {
        char buf[4096];
        for (size_t n; (n = fread(buf, 1, sizeof(buf), f)) > 0;) out.append(buf, n);
        pclose(f);
    }
    return out;
}

// Waits until path exists; false after the time-out.
bool wait_for_file(const std::string& path, int seconds)
{
    for (int i = 0; i < seconds * 20 && !sky_test::path_exists(path); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return sky_test::path_exists(path);
}

class NestedDestinations : public ReleaseServed<400, ::testing::TestWithParam<nested_case>> {
protected:
    // The run started as a process of its own, so that it can be paused.
    static std::unique_ptr<shell_test::Process> start(const ins_program::run& r)
    {
        return std::make_unique<shell_test::Process>(SKY_INSTALLER_EXE, r.app(), r.arguments(),
                                                     std::vector<std::string>{"SDL_VIDEODRIVER", "SDL_AUDIODRIVER",
                                                                              "HOME", "XDG_CONFIG_HOME"},
                                                     r.environment());
    }
};

TEST_P(NestedDestinations, TheSecondWaitsAndWritesNothingUntilTheFirstEnds)
{
    const nested_case& c = GetParam();
    sky_test::HttpServerProcess server({"--root", folder() + "root/", "--lifetime", "290"});
    ASSERT_GT(server.port(), 0);
    const std::string root = tmp / "games/";
    ASSERT_EQ(std::system(("cd '" + tmp.path() + "' && mkdir -p games && cd games && mkdir -p " + c.made).c_str()),
              0);
    if (*c.link) {
        ASSERT_EQ(std::system(("cd '" + root + "' && ln -s " + std::string(c.link)).c_str()), 0);
    }
    const std::string held = tmp / "held.png", tried = tmp / "tried.png";
    const ins_program::run a = installer("first", server.port(), root + c.first,
                                         "wait_status To make the download | You have selected an earlier version\n"
                                         "click 480 89\n"  // INSTALL
                                         "wait_window 1\n"
                                         "shot " + held + "\n"
                                         "wait_seconds 5\n"
                                         "click 430 21\n"  // AGREE
                                         "wait_status INSTALLATION COMPLETE!\n"
                                         "click 985 89\n");  // EXIT
    const ins_program::run b = installer("second", server.port(), root + c.second,
                                         "wait_status Another Skyrova | To make the download | You have selected\n"
                                         "click 480 89\n"  // INSTALL, off while the folder is held
                                         "wait_seconds 1\n"
                                         "shot " + tried + "\n"
                                         "wait_status To make the download | You have selected\n"
                                         "click 985 89\n");
    a.prepare();
    b.prepare();
    char* real = realpath((root + c.waited).c_str(), nullptr);
    ASSERT_NE(real, nullptr);
    const std::string waited_line = std::string(busy_line) + " (" + real + ")\n";
    std::free(real);

    const std::unique_ptr<shell_test::Process> first = start(a);
    ASSERT_TRUE(wait_for_file(held, 240)) << tail(a.log());
    first->signal(SIGSTOP);
    const std::string before = tree_listing(root);
    const std::unique_ptr<shell_test::Process> second = start(b);
    ASSERT_TRUE(wait_for_file(tried, 240)) << tail(b.log());
    // While the first holds its folder: the line, naming the folder held,
    // and nothing written anywhere, INSTALL clicked or not.
    EXPECT_EQ(tree_listing(root), before) << "the second wrote while the first held its folder";
    const std::string said = b.log();
    EXPECT_NE(said.find(waited_line), std::string::npos) << tail(said);
    EXPECT_NE(said.find(std::string("Status: ") + busy_line), std::string::npos) << tail(said);
    EXPECT_EQ(said.find("Directory read and compared"), std::string::npos) << tail(said);
    ASSERT_FALSE(HasFailure());  // the second may be in an install of its own: no use going on

    first->signal(SIGCONT);
    EXPECT_EQ(first->wait(280), 0) << tail(a.log());
    EXPECT_EQ(second->wait(280), 0) << tail(b.log());
    const std::string log_a = a.log(), log_b = b.log();
    EXPECT_NE(log_a.find("Installation complete."), std::string::npos) << tail(log_a);
    EXPECT_EQ(ins_program::files_md5(root + c.first), ins_program::files_md5(folder() + "src/All/"));
    // Once the first was done, the second compared.
    EXPECT_NE(log_b.find("Directory read and compared"), std::string::npos) << tail(log_b);
}

INSTANTIATE_TEST_SUITE_P(, NestedDestinations, ::testing::ValuesIn(nested_cases),
                         [](const ::testing::TestParamInfo<nested_case>& info) { return info.param.name; });

}  // namespace
