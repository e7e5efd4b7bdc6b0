// The whole road of alerts raised on another thread, in a child process with
// the real alert channel: the warning is shown and logged once and the
// program goes on; the fatal alert ends the raising thread (not the
// process), is shown and logged once, and ends the program with status 1.
// Each logged alert follows a memory report in "MemoryLog.txt".
#include <gtest/gtest.h>

#include "test_support.h"

namespace {

size_t count_of(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

}  // namespace

TEST(AlertRoad, WorkerWarningAndFatalAlertAreShownOnceByTheMainThread)
{
    sky_test::TempDir dir;
    const std::string child = std::string(SKY_HELPER_DIR) + "/thread_alert_child";
    for (int run = 0; run < 2; ++run) {
        int status = sky_test::run_program({child}, {"SDL_VIDEODRIVER=offscreen"}, dir.path(), dir / "out.txt",
                                           dir / "err.txt", 60);
        ASSERT_EQ(status, 1) << "a signal means the process was aborted";

        const std::string log = sky_test::read_file(dir / "Log.txt");
        const std::string shown = sky_test::read_file(dir / "err.txt");
        EXPECT_EQ(count_of(shown, "Worker warning line"), 1u) << shown;
        EXPECT_EQ(count_of(shown, "Worker fatal line err=5.000000"), 1u) << shown;
        EXPECT_EQ(count_of(log, "\nWorker warning line\n"), 1u) << log;
        EXPECT_EQ(count_of(log, "\nWorker fatal line\nerr=5.000000\n"), 1u) << log;
        EXPECT_EQ(log.find("went on after its fatal alert"), std::string::npos) << log;
        EXPECT_EQ(log.find("was not shown"), std::string::npos) << log;

        // The order of one frame after another: warning, main goes on, worker ends, fatal.
        const size_t warning = log.find("Worker warning line");
        const size_t goes_on = log.find("main thread goes on after the warning");
        const size_t ended = log.find("worker ended");
        const size_t fatal = log.find("Worker fatal line");
        EXPECT_LT(warning, goes_on);
        EXPECT_LT(goes_on, ended);
        EXPECT_LT(ended, fatal);

        // A memory report comes before each logged alert; each run starts the file again.
        EXPECT_LT(log.find("OK check MemoryLog.txt! I just sent him a dump from "), warning);
        const std::string memory = sky_test::read_file(dir / "MemoryLog.txt");
        EXPECT_EQ(count_of(memory, "dump_mem_stats: This is the dump_mem_stats call"), 2u) << "run " << run;
    }
}
