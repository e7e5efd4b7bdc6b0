// The crash handler: a child that crashes on purpose leaves
// "crash_log.txt" with the signal, the address and a symbolised stack (also
// after a stack overflow); the listing's formats and limits; the memory
// check; the hex listing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <algorithm>
#include <cstring>

#include "UTL_debug.h"
#include "test_support.h"

namespace {

// Runs fn(fd) and answers what it wrote.
template <typename F>
std::string written_by(F fn)
{
    sky_test::TempDir dir;
    const std::string path = dir / "out.txt";
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    fn(fd);
    close(fd);
    return sky_test::read_file(path);
}

// Whether text matches pattern, where '#' stands for one or more decimal
// digits and '%' for one or more lower-case hexadecimal digits.
bool matches(const char* text, const char* pattern)
{
    if (!*pattern) return !*text;
    if (*pattern == '#' || *pattern == '%') {
        const char* digits = *pattern == '#' ? "0123456789" : "0123456789abcdef";
        if (!*text || !std::strchr(digits, *text)) return false;
        for (const char* t = text; *t && std::strchr(digits, *t); ++t)
            if (matches(t + 1, pattern + 1)) return true;
        return false;
    }
    return *text == *pattern && matches(text + 1, pattern + 1);
}

// The line of text that starts with start, or "".
std::string line_starting(const std::string& text, const std::string& start)
{
    size_t at = text.rfind(start, 0) == 0 ? 0 : text.find("\n" + start);
    if (at == std::string::npos) return "";
    if (text[at] == '\n') ++at;
    return text.substr(at, text.find('\n', at) - at);
}

}  // namespace

// [SECTION] start-up

// After start-up a file-size limit fails a write with EFBIG, as a full
// disk fails it with ENOSPC, instead of ending the program with SIGXFSZ.
TEST(StartUp, FileSizeLimitFailsAWriteInsteadOfEndingTheProgram)
{
    sky_test::TempDir dir;
    const std::string path = dir / "big";
    fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        UTL_debug_init();
        struct rlimit small = {4096, 4096};
        setrlimit(RLIMIT_FSIZE, &small);
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        char block[8192] = {};
        const ssize_t first = write(fd, block, 4096);
        const ssize_t over = write(fd, block, sizeof block);
        _exit(first == 4096 && over < 0 && errno == EFBIG ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// [SECTION] crashing children
TEST(CrashReport, CrashingChildLeavesASymbolisedReport)
{
    struct {
        const char* how;
        const char* function;  // must appear in the stack
        const char* address;   // fault address line, or "" when it varies
    } cases[] = {
        {"null", "crash_child_write_null", "Addy: 0x00000000\n"},
        {"overflow", "crash_child_recurse", ""},
    };
    for (const auto& c : cases) {
        sky_test::TempDir dir;
        // Under AddressSanitizer its own handler would report instead of ours.
        int status = sky_test::run_program({std::string(SKY_HELPER_DIR) + "/crash_child", c.how},
                                           {"ASAN_OPTIONS=handle_segv=0:handle_sigbus=0:detect_leaks=0"}, dir.path(),
                                           "", dir / "err.txt", 60);
        EXPECT_EQ(status, 128 + SIGABRT) << c.how;
        const std::string report = sky_test::read_file(dir / "crash_log.txt");
        EXPECT_EQ(report.rfind("SEGV (Segmentation fault)\nSig no: 11, sig err: 0, sig code: ", 0), 0u)
            << c.how << "\n" << report;
        const std::string addy = line_starting(report, "Addy: 0x");
        EXPECT_TRUE(matches(addy.c_str(), "Addy: 0x%")) << report;
        EXPECT_GE(addy.size(), 16u);
        if (*c.address) {
            EXPECT_NE(report.find(c.address), std::string::npos) << report;
        }
        // Line 0 is the faulting function, with its image and offsets.
        const std::string line0 = line_starting(report, "  0) ");
        EXPECT_TRUE(matches(line0.c_str(), (std::string("  0) ") + c.function + " + # (crash_child + #)").c_str()))
            << c.how << "\n" << report;
        const std::string log = sky_test::read_file(dir / "Log.txt");
        EXPECT_NE(log.find("crash_child started\ncrash_child about to crash\nThis application has crashed.  Please "
                           "send the file "
                           "crash_log.txt to Corvane.\n"),
                  std::string::npos)
            << log;
    }
}

TEST(CrashReport, OverflowListingStopsAtAHundredLines)
{
    sky_test::TempDir dir;
    sky_test::run_program({std::string(SKY_HELPER_DIR) + "/crash_child", "overflow"},
                          {"ASAN_OPTIONS=handle_segv=0:detect_leaks=0"}, dir.path(), "", "", 60);
    const std::string report = sky_test::read_file(dir / "crash_log.txt");
    EXPECT_NE(report.find("\n  99) crash_child_recurse + "), std::string::npos) << report;
    EXPECT_EQ(report.find("\n  100) "), std::string::npos);
}

TEST(CrashReport, SignalHeader)
{
    siginfo_t info;
    std::memset(&info, 0, sizeof info);
    info.si_signo = 40;
    info.si_code = 2;
    info.si_addr = reinterpret_cast<void*>(0x7fffdeadbeefULL);
    EXPECT_EQ(written_by([&](int fd) { UTL_write_crash_report(fd, 40, &info, nullptr); }),
              "An unknown signal 40 has been caught.\nSig no: 40, sig err: 0, sig code: 2, status: 0\n"
              "Addy: 0x7fffdeadbeef\n");
    info.si_signo = 8;
    EXPECT_EQ(written_by([&](int fd) { UTL_write_crash_report(fd, 8, &info, nullptr); }).rfind(
                  "FPE (Floating point exception)\nSig no: 8,", 0),
              0u);
}

// [SECTION] listing
extern "C" __attribute__((noinline)) int debug_test_known_function(int x)
{
    volatile int v = x;
    return v * 3 + 1;
}

TEST(CrashReport, SymbolLinesForKnownAndUnknownAddresses)
{
    EXPECT_EQ(written_by([](int fd) { print_symbol(fd, nullptr); }), "0x00000000 (?\?\?)\n");
    const std::string known = written_by([](int fd) {
        print_symbol(fd, reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(&debug_test_known_function) + 1));
    });
    EXPECT_TRUE(matches(known.c_str(), "debug_test_known_function + 1 (tests_debug + #)\n")) << known;
}

TEST(CrashReport, FrameChainEndsAtAFallingLinkOrAfterAHundredLines)
{
    // Frames laid out upwards in memory as a real chain would be; the
    // outermost one's prev is null.
    void* const ret = reinterpret_cast<void*>(&debug_test_known_function);
    std::vector<stack_frame> frames(150);
    auto chain_of = [&](size_t length) {
        for (size_t i = 0; i < length; ++i) {
            frames[i].prev = i + 1 < length ? &frames[i + 1] : nullptr;
            frames[i].ret_addr = ret;
        }
        return &frames[0];
    };
    struct {
        size_t length;
        void* pc;
        long lines;
    } cases[] = {{3, nullptr, 2}, {1, nullptr, 0}, {150, nullptr, 100}, {2, ret, 2}, {150, ret, 100}};
    for (const auto& c : cases) {
        stack_frame* top = chain_of(c.length);
        const std::string listing = written_by([&](int fd) { UTL_dump_stack(fd, top, c.pc); });
        EXPECT_EQ(std::count(listing.begin(), listing.end(), '\n'), c.lines) << c.length;
        if (c.lines) {
            EXPECT_EQ(listing.rfind("  0) debug_test_known_function + 0 (", 0), 0u) << listing;
            EXPECT_NE(listing.find("\n  " + std::to_string(c.lines - 1) + ") debug_test_known_function + 0 ("),
                      std::string::npos)
                << listing;
        }
    }
}

// [SECTION] memory check and hex listing
TEST(ValidMemory, RangesOfMappedAndUnmappedPages)
{
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    char* two = static_cast<char*>(mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(two, MAP_FAILED);
    ASSERT_EQ(munmap(two + page, page), 0);
    int local = 0;
    EXPECT_EQ(UTL_valid_memory(nullptr, 0, 1, 1), 1);  // empty range
    EXPECT_EQ(UTL_valid_memory(&local, sizeof local, 1, 1), 1);
    EXPECT_EQ(UTL_valid_memory(two, page, 1, 1), 1);
    EXPECT_EQ(UTL_valid_memory(two + page - 8, 16, 1, 0), 0);  // crosses into the unmapped page
    EXPECT_EQ(UTL_valid_memory(two + page, 8, 0, 0), 0);
    ASSERT_EQ(mprotect(two, page, PROT_READ), 0);
    EXPECT_EQ(UTL_valid_memory(two, 8, 1, 0), 1);
    EXPECT_EQ(UTL_valid_memory(two, 8, 1, 1), 0);  // not writable
    munmap(two, page);
}

TEST(HexDump, SixteenBytesPerLineWithBlanksPastTheEnd)
{
    sky_test::TempDir dir;
    const std::string path = dir / "hex.txt";
    FILE* out = std::fopen(path.c_str(), "w");
    const char data[] = "ABCDEFGHIJKLMNOP\x01\x7fqr";
    dump_hex(out, data, 20);
    dump_hex(out, data, 0);
    std::fclose(out);
    EXPECT_EQ(sky_test::read_file(path),
              " 41424344 45464748 494A4B4C 4D4E4F50     ABCD EFGH IJKL MNOP\n"
              " 017F7172                                ..qr               \n");
}
