// The allocation forms (size 0, the new-handler loop, exhaustion) and the
// memory report: its size format at each boundary, its sections, 64-bit
// addresses printed whole, and its place before a logged alert.
#include <gtest/gtest.h>

#include <sstream>

#include "bk_alert.h"
#include "bk_globals.h"
#include "UTL_remote_cmd.h"
#include "bk_memory.h"
#include "test_support.h"

namespace {

// Sets the data-path prefix (where "MemoryLog.txt" goes) for one test.
struct ReportTest : ::testing::Test {
    // app_path is a global, so TearDown empties it again; otherwise the next test would inherit
    // this test's directory.
    void SetUp() override { app_path = dir.path(); }
    void TearDown() override { app_path.clear(); }
    std::string memory_log() const { return sky_test::read_file(dir / "MemoryLog.txt"); }
    sky_test::TempDir dir;
};

// The search resumes one character after each hit, so overlapping matches count too: "aa" occurs
// twice in "aaa".
size_t count_of(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

}  // namespace

// [SECTION] size format
TEST(SizeFormat, NumberAndSuffixAtTheBoundaries)
{
    // The switch to K and to M comes at 1.4 units, not 1: 1.4 * 1024 is 1433.6, so 1433 stays in
    // bytes and 1434 becomes 1K. The quotient is cut, not rounded: 1468006 / 1024 is 1433.6 and
    // gives 1433. G starts only above 14 GiB, which is why 4 GiB still reads 4096M.
    struct {
        unsigned long long bytes;
        uint32_t number;
        char suffix;
    } cases[] = {
        {0, 0, 'B'},
        {1433, 1433, 'B'},
        {1434, 1, 'K'},
        {1468006, 1433, 'K'},
        {1468007, 1, 'M'},
        {4ull << 30, 4096, 'M'},
        {14ull << 30, 14336, 'M'},  // 14 GiB exactly is not above the limit
        {15032385537ull, 14, 'G'},
        {1ull << 47, 131072, 'G'},
        {~0ull, 0xFFFFFFFFu, 'G'},  // too large for the column: the largest number, not its low bits
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mem_to_number(c.bytes), c.number) << c.bytes;
        EXPECT_EQ(mem_to_suffix(c.bytes), c.suffix) << c.bytes;
    }
}

TEST(SizeFormat, SharingModeTexts)
{
    // The index is the mode: 1 to 7 have names, while 0 and the values past the end must fall back
    // to "Unknown".
    const char* want[] = {"Unknown", "Copy-on-write", "Private", "Empty", "Shared",
                          "True-Shared", "Private-Aliased", "Shared-Aliased", "Unknown", "Unknown"};
    for (int mode = 0; mode <= 9; ++mode) EXPECT_STREQ(sm_string((unsigned char)mode), want[mode]) << mode;
}

// [SECTION] allocation forms
TEST(Allocation, ZeroBytesGiveDistinctPointers)
{
    // All three blocks stay allocated until the comparisons are done, since an allocator may hand
    // out a freed address again.
    void* a = ::operator new(0);
    void* b = ::operator new[](0);
    void* c = ::operator new(0, std::nothrow);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_NE(a, b);
    EXPECT_NE(a, c);
    ::operator delete(a);
    ::operator delete[](b);
    ::operator delete(c, std::nothrow);
    // Null is ignored by every delete form.
    ::operator delete(nullptr);
    ::operator delete[](nullptr);
    ::operator delete(nullptr, std::nothrow);
    ::operator delete[](nullptr, std::nothrow);
}

TEST(Allocation, TaggedFormsAllocateAndFree)
{
    // The block goes back through the plain delete, so the tagged forms must take memory from the
    // same allocator as the untagged ones.
    int* p = new ("tag", 12) int(7);
    EXPECT_EQ(*p, 7);
    ::operator delete(p);
    char* q = new (std::nothrow, "tag", 13) char[32];
    ASSERT_NE(q, nullptr);
    ::operator delete[](q);
}

namespace {
int handler_calls = 0;
// Operator new calls the installed handler after each failure and tries again, for as long as
// there is one. Removing the handler on the second call ends that loop; a handler that merely
// returned would keep it going forever.
void give_up_after_two()
{
    if (++handler_calls >= 2) std::set_new_handler(nullptr);
}
void throw_from_handler() { throw std::bad_alloc(); }
}  // namespace

TEST(Allocation, ExhaustionRunsTheNewHandlerThenFails)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's allocator stops the process on an impossible size";
#endif
    // 2^62 bytes exceed any address space in use, so the request fails at once without using up
    // the machine's memory.
    const size_t impossible = size_t(1) << 62;
    handler_calls = 0;
    std::set_new_handler(give_up_after_two);
    EXPECT_THROW(static_cast<void>(::operator new(impossible)), std::bad_alloc);
    EXPECT_EQ(handler_calls, 2);  // retried after each call, until no handler was left

    std::set_new_handler(nullptr);
    EXPECT_THROW(static_cast<void>(::operator new[](impossible, "tag", 1)), std::bad_alloc);
    EXPECT_EQ(::operator new(impossible, std::nothrow), nullptr);
    EXPECT_EQ(::operator new[](impossible, std::nothrow, "tag", 2), nullptr);

    // A nothrow form must turn even an exception thrown by the handler into a null result.
    std::set_new_handler(throw_from_handler);
    EXPECT_EQ(::operator new(impossible, std::nothrow), nullptr);
    // The handler is global to the process and would otherwise stay in force for the tests that
    // follow.
    std::set_new_handler(nullptr);
}

// [SECTION] report
TEST_F(ReportTest, ReportHasEverySectionAndAppendsWithinARun)
{
    sky_test::LogCapture log;
    dump_mem_stats("first reason", jer, app_path);
    dump_mem_stats("second reason", jer, app_path);
    EXPECT_EQ(log.text(), "OK check MemoryLog.txt! I just sent him a dump from first reason\n"
                          "OK check MemoryLog.txt! I just sent him a dump from second reason\n");
    const std::string report = memory_log();
    EXPECT_EQ(count_of(report, "dump_mem_stats: first reason\n"), 1u);
    EXPECT_EQ(count_of(report, "dump_mem_stats: second reason\n"), 1u);
    // Finding both reasons, in this order, shows that the second dump was added after the first
    // and did not replace it.
    EXPECT_LT(report.find("first reason"), report.find("second reason"));
    for (const char* part :
         {"OS X Info:\n    Page size:            4K      This is the size of one virtual memory page.\n",
          "    I will now print the entire map of virtual memory.\n"
          "        Address           Size    r-private r-shared sharing-mode (ref count)\n",
          "    Total gap:       ", "NED-MALLOC INFO:\n    This version of Skyrova is using the NED allocator.\n",
          "    Total Used Space:  ", "    Releasable Space:  "})
        EXPECT_EQ(count_of(report, part), 2u) << part;

    // Address lines show the whole 64-bit address (the stack lies above
    // 4 GiB); sizes fill five columns and a suffix.
    std::istringstream lines(report);
    std::string line;
    int high_addresses = 0;
    while (std::getline(lines, line)) {
        if (line.rfind("        0x", 0) != 0) continue;
        // Eight spaces and "0x" take up 10 characters, so the digits start at 10 and end is the
        // column just after them.
        const size_t end = line.find_first_not_of("0123456789ABCDEF", 10);
        ASSERT_NE(end, std::string::npos) << line;
        EXPECT_GE(end - 10, 8u) << line;
        if (end - 10 > 8) ++high_addresses;
        // After the address come six spaces, five columns of number and the suffix, which is thus
        // at end + 11. With 12 digits, end is 22 and the suffix is at 33. The length is asserted
        // first because that position is read below.
        ASSERT_GE(line.size(), end + 12) << line;
        EXPECT_EQ(line.substr(end, 6), "      ") << line;
        EXPECT_NE(std::string("BKMG").find(line[end + 11]), std::string::npos) << line;
    }
    // This also fails when no address line was found at all, in which case the loop would have
    // checked nothing.
    EXPECT_GT(high_addresses, 0) << report.substr(0, 3000);
    const size_t rsize = report.find("\n    Rsize:            ");
    ASSERT_NE(rsize, std::string::npos);
    // The label with its leading newline is 23 characters and the size field 6, so the text after
    // the size starts at 29.
    EXPECT_EQ(report.substr(rsize + 29, 11), "      This ") << report.substr(rsize, 60);
}

TEST_F(ReportTest, RemoteCommandTwoWritesAReport)
{
    sky_test::LogCapture log;
    UTL_remote_cmd::invoke(nullptr, remote_cmd_dump_memory);
    EXPECT_NE(memory_log().find("dump_mem_stats: Remote Commanded Dump\n"), std::string::npos);
}

TEST_F(ReportTest, LoggedAlertFollowsAMemoryReport)
{
    // SDL's offscreen driver lets the alert run without a display; it has to be chosen before SDL
    // starts its video.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    sky_test::LogCapture log;
    // The function is called directly, not through the macro, so that the file and line in the
    // expected text are fixed.
    __MACIBM_alert(0, "Something to say", "", "", "", t_alert, "r.cpp", 5);
    const std::string text = log.text();
    const size_t report = text.find("OK check MemoryLog.txt! I just sent him a dump from This is the dump_mem_stats call");
    const size_t lines = text.find("\nSomething to say\n\n\n\n(r.cpp line 5)\n");
    ASSERT_NE(report, std::string::npos) << text;
    ASSERT_NE(lines, std::string::npos) << text;
    EXPECT_LT(report, lines);
    EXPECT_NE(memory_log().find("NED-MALLOC INFO:"), std::string::npos);
}
