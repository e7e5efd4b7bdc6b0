// The command line: options, their echo in the log, and the options that
// print and end the program.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "UTL_cmdline.h"
#include "test_support.h"

namespace {

// cmdline is one global object, so it is emptied on both sides of each test to keep options from
// leaking into others. The log capture is a member and therefore already running when a test
// parses.
struct CmdlineTest : ::testing::Test {
    void SetUp() override { cmdline.clear(); }
    void TearDown() override { cmdline.clear(); }
    sky_test::LogCapture log;
};

// Puts a program path in front, as argv has it. The parser skips that entry, so it appears neither
// as an option nor in the echo.
void parse(std::vector<const char*> args)
{
    args.insert(args.begin(), "/path/to/program");
    cmdline.init_unix(int(args.size()), args.data());
}

}  // namespace

TEST_F(CmdlineTest, KeysAndValues)
{
    // A key ends at the first '=', so "--pref:_lang=1=2" has the value "1=2", and "=bare" has an
    // empty key. "-path" does not take the next argument as its value: both become options of
    // their own.
    parse({"--fps_test=3", "--no_vbos", "--pref:_lang=1=2", "--x=", "=bare", "-path", "/some folder"});
    struct Case { const char* key; int has; const char* value; };
    const Case cases[] = {
        {"--fps_test", 1, "3"},  {"--no_vbos", 1, ""},   {"--pref:_lang", 1, "1=2"},
        {"--x", 1, ""},          {"", 1, "bare"},         {"-path", 1, ""},
        {"/some folder", 1, ""}, {"--NO_VBOS", 0, ""},    {"--fps", 0, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cmdline.has_option(c.key), c.has) << c.key;
        // The value is empty for "--x=", for "--no_vbos" and for an option not given, so only
        // has_option tells these apart. Keys must match whole and in case.
        EXPECT_EQ(cmdline.get_option(c.key), c.value) << c.key;
    }
    EXPECT_EQ(cmdline.has_option("--not_given"), 0);
    EXPECT_EQ(cmdline.has_option("--not_given"), 0);  // a lookup adds nothing
}

TEST_F(CmdlineTest, EchoAndRepeatedKeyWarningInTheLog)
{
    // The last value wins. Its warning is logged before the second echo.
    parse({"--a=1", "--b", "--a=2"});
    EXPECT_EQ(log.text(),
              "     '--a'='1'\n"
              "     '--b'\n"
              "WARNING: command line option --a=2included twice.\n"
              "     '--a'='2'\n");
    EXPECT_EQ(cmdline.get_option("--a"), "2");
}

TEST_F(CmdlineTest, SingleStringFormIgnoresEmptyKeys)
{
    // Blanks and tabs separate options here, and runs of them add none. Unlike the argv form,
    // which stores "=bare" under an empty key, this one drops it.
    cmdline.init_win("  --a=1\t=bare   --b  \"q\" ");
    EXPECT_EQ(cmdline.get_option("--a"), "1");
    EXPECT_EQ(cmdline.has_option("--b"), 1);
    EXPECT_EQ(cmdline.has_option("\"q\""), 1);  // quotes mean nothing
    EXPECT_EQ(cmdline.has_option(""), 0);
}

// The print-and-exit options, through the real program.
namespace {

struct ProgramRun {
    int status;
    std::string out;
};

ProgramRun run_installer(std::vector<std::string> args)
{
    sky_test::TempDir dir;
    // A copy of its own: the program's folder is its working folder, and
    // only one program may run from a working folder at a time.
    const std::string program = dir / "installer";
    // Only the bytes are copied this way, so the execute permission is set separately before the
    // run.
    sky_test::write_file(program, sky_test::read_file(SKY_INSTALLER_EXE));
    ::chmod(program.c_str(), 0755);
    args.insert(args.begin(), program);
    const std::string out = dir / "stdout";
    ProgramRun run;
    // The offscreen driver lets the program start without a display. Errors go to a file of their
    // own, so the captured output can be compared exactly.
    run.status = sky_test::run_program(args, {"SDL_VIDEODRIVER=offscreen"}, dir.path(), out, dir / "stderr");
    run.out = sky_test::read_file(out);
    return run;
}

}  // namespace

TEST(CmdlineExit, HelpPrintsTheHelpTextAndEndsWithZero)
{
    for (const char* flag : {"-h", "--help"}) {
        ProgramRun run = run_installer({flag});
        EXPECT_EQ(run.status, 0) << flag;
        EXPECT_EQ(run.out, std::string(UTL_cmdline_help_text()) + "\n") << flag;
    }
    const std::string help = UTL_cmdline_help_text();
    // Searching backwards from position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(help.rfind("Usage: Skyrova [options...]\n\n", 0), 0u);
    EXPECT_NE(help.find("\n--no_threaded_ogl\nDisable the use of OpenGL via multiple threads.\n\nOPTIONS TO ENABLE"),
              std::string::npos);
    EXPECT_NE(help.find("This disables the use of vertex buffer objects, as defined by \n"), std::string::npos);
}

TEST(CmdlineExit, CommandListings)
{
    struct Case { std::vector<std::string> args; std::string out; };
    // Names are padded to 50 columns, then a space and the description follow:
    // "sim/operation/none" has 18 characters, which leaves 32 blanks. Without "all", one level
    // below the given prefix is listed. The last case shows the listing winning over the help
    // text.
    const Case cases[] = {
        {{"--cmnds=all"}, std::string("sim/operation/none") + std::string(50 - 18, ' ') + " Do nothing at all!\n"},
        {{"--cmnds"}, "sim/\n"},
        {{"--cmnds=sim/"}, "operation/\n"},
        {{"-h", "--cmnds=all"}, std::string("sim/operation/none") + std::string(32, ' ') + " Do nothing at all!\n"},
    };
    for (const Case& c : cases) {
        ProgramRun run = run_installer(c.args);
        EXPECT_EQ(run.status, 0) << c.args[0];
        EXPECT_EQ(run.out, c.out) << c.args[0];
    }
}
