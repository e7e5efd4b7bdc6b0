// Web pages open through xdg-open found on PATH, by argument vector.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "plat_launch.h"
#include "test_support.h"

using namespace sky_test;

namespace {

// PATH and the probe's record file for one test, put back afterwards.
class ProbeEnvironment {
public:
    // The old PATH is copied into a string before setenv, which may invalidate the pointer from
    // getenv. The new value replaces the whole search path, so a real xdg-open elsewhere is not
    // found.
    ProbeEnvironment(const std::string& path, const std::string& record)
    {
        const char* old = getenv("PATH");
        old_path_ = old ? old : "";
        setenv("PATH", path.c_str(), 1);
        setenv("SKY_PROBE_RECORD", record.c_str(), 1);
    }
    ~ProbeEnvironment()
    {
        setenv("PATH", old_path_.c_str(), 1);
        unsetenv("SKY_PROBE_RECORD");
    }

private:
    std::string old_path_;
};

// The page opener does not hand back the record, so its file is polled for, at most 400 times 10
// ms, about 4 s.
std::vector<std::string> wait_for_record(const std::string& record)
{
    for (int i = 0; i < 400 && !path_exists(record); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::istringstream in(read_file(record));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace

TEST(WebPages, OpenedByXdgOpenWithThePageAsOneArgument)
{
    TempDir tmp;
    ASSERT_EQ(0, mkdir((tmp / "bin").c_str(), 0755));
    // The probe runs under the name xdg-open, which is why the record's first line is that name.
    ASSERT_EQ(0, symlink((std::string(SKY_HELPER_DIR) + "/folders_probe").c_str(), (tmp / "bin/xdg-open").c_str()));
    // A shell would split this at the space and the ampersand and run the touch; passed as one
    // argument it arrives unchanged.
    std::string page = "https://www.example.com/a b?x=1&y=$(touch pwned);q";
    {
        ProbeEnvironment env(tmp / "bin", tmp / "record");
        EXPECT_EQ(0, PLAT_open_web_page(page));
        EXPECT_EQ((std::vector<std::string>{"xdg-open", page}), wait_for_record(tmp / "record"));
    }
    EXPECT_FALSE(path_exists("pwned"));

    // Refused before anything starts; and no xdg-open on PATH is reported.
    ProbeEnvironment env(tmp / "empty", tmp / "record2");
    EXPECT_EQ(EINVAL, PLAT_open_web_page(""));
    // A leading dash would make xdg-open read the page as an option.
    EXPECT_EQ(EINVAL, PLAT_open_web_page("--help"));
    // The folder named by PATH was not created, so the search finds nothing.
    EXPECT_EQ(ENOENT, PLAT_open_web_page("https://www.example.com/"));
    EXPECT_FALSE(path_exists(tmp / "record2"));
}
