// test_support: the seams every test uses: alerts recorded instead of shown,
// the log captured, the clock and the random source under the test's
// control, and a fresh temporary folder per test (kept when the test fails).
#pragma once

#include <cstdint>
#include <exception>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

namespace sky_test {

// One alert as raised.
struct RecordedAlert {
    int return_window = 0;
    std::string lines[4];
    int type = 0;
    std::string file;
    int line = 0;
    long log_at = -1;  // the log's length when it came: the lines before it (LogCapture's text)
};

// Thrown out of a fatal alert (type 2) while an AlertRecorder is active, so
// the code under test unwinds instead of ending the process.
struct FatalAlert : std::exception {
    explicit FatalAlert(const RecordedAlert& a) : alert(a) {}
    const char* what() const noexcept override { return alert.lines[0].c_str(); }
    RecordedAlert alert;
};

// Records every alert raised on the main thread while it lives. Fatal alerts
// are recorded and then thrown as FatalAlert.
class AlertRecorder {
public:
    AlertRecorder();
    ~AlertRecorder();
    AlertRecorder(const AlertRecorder&) = delete;
    AlertRecorder& operator=(const AlertRecorder&) = delete;

    const std::vector<RecordedAlert>& alerts() const;
    size_t count() const { return alerts().size(); }
    // All four lines of every alert joined, for quick matching.
    std::string text() const;
    void clear();
};

// Sends the log stream jer into memory while it lives.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    std::string text() const { return buffer_.str(); }
    void clear() { buffer_.str(""); }

private:
    std::stringbuf buffer_;
    std::streambuf* saved_ = nullptr;
};

// The platform microsecond counter, set by the test while it lives.
class FakeClock {
public:
    explicit FakeClock(uint64_t start_us = 1000000);
    ~FakeClock();
    void set_us(uint64_t us);
    void advance_us(uint64_t us);
    void advance_seconds(double s) { advance_us(uint64_t(s * 1e6 + 0.5)); }
    uint64_t now_us() const;
    // Puts this clock back in front of the platform after a test put its
    // own counter there.
    void install() const;
};

// The random source, answering the given values in turn (the last repeats).
class FakeRandom {
public:
    explicit FakeRandom(std::vector<int> values);
    ~FakeRandom();
};

// A fresh private folder for one test; removed afterwards unless the test
// failed, so a failure can be looked at.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    // The folder's absolute path, ending in '/'.
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + name; }

private:
    std::string path_;
};

// Whole-file helpers for fixtures.
void write_file(const std::string& path, const std::string& bytes);
std::string read_file(const std::string& path);
bool path_exists(const std::string& path);

// n bytes that do not compress, different for every seed.
std::string noise(size_t n, unsigned seed);
// The MD5 of bytes, 32 lower-case hexadecimal digits.
std::string md5_hex(const std::string& bytes);

// Runs a program with arguments and an environment addition, waits, and
// returns its exit status (or 128 + signal); its output goes to the files.
int run_program(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env,
                const std::string& working_dir, const std::string& stdout_file,
                const std::string& stderr_file, int timeout_seconds = 120);

}  // namespace sky_test
