// test_support: seams for the tests.
#include "test_support.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include <gtest/gtest.h>

#include "bk_alert.h"
#include "bk_globals.h"
#include "md5.h"
#include "bk_hooks.h"
#include "plat_time.h"

// Puts the program's global seams under a test's control: the alert hook, the log stream, the
// microsecond counter and the random source are taken over in a constructor and released in the
// destructor. The hook functions are free functions, so what they record or answer sits in
// file-level statics shared between instances; two FakeClocks alive together would move the same
// time. Recorded alerts also note the position in jer, which ties them to the text a LogCapture
// holds. The remaining helpers make fixture files and folders, hash bytes and run child programs
// under a time limit.
extern char** environ;

namespace sky_test {

// [SECTION] hooks
// Every test program runs with the hooks the shell installs at start-up, as
// the program does; a test that needs one missing takes it out itself.
[[maybe_unused]] static const bool g_hooks_installed = (MACIBM_install_hooks(), true);

// [SECTION] alerts
static std::vector<RecordedAlert> g_alerts;
// Counts the live recorders, which share g_alerts: the first one in clears the list and the last
// one out removes the hook, so an inner recorder neither loses the outer one's alerts nor ends its
// recording.
static int g_recorders = 0;

static bool record_alert(int return_window, const std::string lines[4], int type, const char* file, int line)
{
    RecordedAlert a;
    a.return_window = return_window;
    for (int i = 0; i < 4; ++i) a.lines[i] = lines[i];
    a.type = type;
    a.file = file ? file : "";
    a.line = line;
    // tellp answers -1 when the stream is in a failed state, the same value as the field's
    // default.
    a.log_at = long(jer.tellp());
    g_alerts.push_back(a);
    // The alert is stored before the throw, so it is still in the list after the code under test
    // has unwound.
    if (type == t_exit) throw FatalAlert(a);
    return true;
}

AlertRecorder::AlertRecorder()
{
    if (g_recorders++ == 0) g_alerts.clear();
    MACIBM_set_alert_hook(record_alert);
}

AlertRecorder::~AlertRecorder()
{
    if (--g_recorders == 0) MACIBM_set_alert_hook(nullptr);
}

const std::vector<RecordedAlert>& AlertRecorder::alerts() const { return g_alerts; }

std::string AlertRecorder::text() const
{
    std::string all;
    // Empty lines add their line end too, so an alert with a single used line still contributes
    // four.
    for (const RecordedAlert& a : g_alerts)
        for (const std::string& l : a.lines) all += l + "\n";
    return all;
}

void AlertRecorder::clear() { g_alerts.clear(); }

// [SECTION] log
LogCapture::LogCapture()
{
    saved_ = jer.rdbuf();
    // NOTE: jer's own rdbuf() always answers its file buffer, as a file
    // stream's does; swap the stream's buffer through basic_ios and clear a
    // failed state so writes land.
    saved_ = static_cast<std::ostream&>(jer).rdbuf(&buffer_);
    jer.clear();
    jer.setf(std::ios::fixed, std::ios::floatfield);
}

LogCapture::~LogCapture()
{
    // The old buffer must be back before buffer_ is destroyed, or jer would keep writing into a
    // dead object.
    static_cast<std::ostream&>(jer).rdbuf(saved_);
    jer.clear();
}

// [SECTION] clock and randomness
static uint64_t g_fake_us = 0;
static uint64_t fake_microseconds() { return g_fake_us; }

FakeClock::FakeClock(uint64_t start_us)
{
    g_fake_us = start_us;
    PLAT_set_microsecond_source(fake_microseconds);
}
FakeClock::~FakeClock() { PLAT_set_microsecond_source(nullptr); }
void FakeClock::set_us(uint64_t us) { g_fake_us = us; }
void FakeClock::advance_us(uint64_t us) { g_fake_us += us; }
uint64_t FakeClock::now_us() const { return g_fake_us; }
void FakeClock::install() const { PLAT_set_microsecond_source(fake_microseconds); }

static std::vector<int> g_random_values;
static size_t g_random_next = 0;
// Values {4, 9} answer 4, 9, 9, 9 and so on; an empty list answers 0.
static int fake_random()
{
    if (g_random_values.empty()) return 0;
    int v = g_random_values[g_random_next < g_random_values.size() ? g_random_next : g_random_values.size() - 1];
    ++g_random_next;
    return v;
}

FakeRandom::FakeRandom(std::vector<int> values)
{
    g_random_values = std::move(values);
    g_random_next = 0;
    PLAT_set_random_source(fake_random);
}
FakeRandom::~FakeRandom() { PLAT_set_random_source(nullptr); }

// [SECTION] files
TempDir::TempDir()
{
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/skytest.XXXXXX";
    // mkdtemp replaces the X characters in place, so it needs a writable, zero-terminated copy of
    // the pattern.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back(0);
    if (!mkdtemp(buf.data())) {
        ADD_FAILURE() << "mkdtemp failed: " << std::strerror(errno);
        path_ = "/tmp/";
        return;
    }
    path_ = std::string(buf.data()) + "/";
}

TempDir::~TempDir()
{
    // The info is null when no test is running; the folder is then removed as after a pass.
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    if (info && info->result()->Failed()) {
        std::fprintf(stderr, "kept the failing test's folder: %s\n", path_.c_str());
        return;
    }
    // Errors go into ec, because a destructor must not throw. The walk reaches a folder's entry
    // before descending into it, so its mode is changed in time, and symlinks are skipped because
    // chmod would follow them to their target.
    std::error_code ec;
    // Make every folder writable again first, so tests that removed write bits clean up.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->is_directory(ec) && !it->is_symlink(ec)) chmod(it->path().c_str(), 0700);
    std::filesystem::remove_all(path_, ec);
}

void write_file(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

std::string read_file(const std::string& path)
{
    // A file that cannot be opened reads as an empty string; path_exists tells the two cases
    // apart.
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool path_exists(const std::string& path)
{
    struct stat st;
    // lstat does not follow links, so a dangling symlink counts as existing.
    return lstat(path.c_str(), &st) == 0;
}

std::string noise(size_t n, unsigned seed)
{
    std::string s(n, '\0');
    // A zero state would stay zero through the shifts below; the + 1 makes seed 0 start from 1,
    // whose first step gives 0x42021 and so the byte 0x21. The odd multiplier keeps different
    // seeds on different states.
    uint32_t x = seed * 2654435761u + 1;
    for (char& c : s) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        c = char(x);
    }
    return s;
}

std::string md5_hex(const std::string& bytes)
{
    MD5_CTX c;
    MD5Init(&c);
    MD5UpdateWide(&c, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    MD5Final(&c);
    char text[33];
    MD5DigestToText(c.digest, text);
    return std::string(text, 32);
}

// [SECTION] child programs
int run_program(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env,
                const std::string& working_dir, const std::string& stdout_file,
                const std::string& stderr_file, int timeout_seconds)
{
    std::vector<std::string> env_strings;
    for (char** e = environ; *e; ++e) env_strings.push_back(*e);
    for (const std::string& e : extra_env) env_strings.push_back(e);
    std::vector<char*> envp, args;
    // Pointers are taken once env_strings is complete, since a later push_back could move the
    // strings.
    for (auto& s : env_strings) envp.push_back(const_cast<char*>(s.c_str()));
    envp.push_back(nullptr);
    for (auto& s : argv) args.push_back(const_cast<char*>(s.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A child that reads its input gets end of file at once instead of waiting on the test's
    // terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, stdout_file.empty() ? "/dev/null" : stdout_file.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, stderr_file.empty() ? "/dev/null" : stderr_file.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Actions run in the order added, so relative output paths are opened from the caller's
    // folder, before the change of directory.
    if (!working_dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, working_dir.c_str());
    pid_t pid = 0;
    // argv needs at least the program's path, which is used as given: posix_spawn does not search
    // PATH.
    int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;

    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
    int status = 0;
    // WNOHANG answers 0 while the child is still running.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // Reaps the killed child so that no zombie stays behind; -2 then marks the timeout.
            waitpid(pid, &status, 0);
            return -2;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // A child ended by SIGKILL, signal 9, gives 137.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

}  // namespace sky_test
