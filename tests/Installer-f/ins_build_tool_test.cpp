// The builder's command-line program under the offscreen video driver: a
// build with enough files to draw the progress strip ends with status 0
// and a release; a fatal alert ends it with status 1 and its lines on
// standard error; a wrong command line with status 2.
#include "ins_build_fixture.h"

using build_fixture::BuildTest;
namespace fs = std::filesystem;

class BuildToolTest : public BuildTest {
protected:
    int run(std::vector<std::string> args)
    {
        args.insert(args.begin(), SKY_BUILD_TOOL);
        return sky_test::run_program(args, {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy"}, tmp.path(),
                                     tmp / "stdout.txt", tmp / "stderr.txt", 60);
    }
    std::string err() const { return sky_test::read_file(tmp / "stderr.txt"); }
};

TEST_F(BuildToolTest, BuildsAReleaseAndDrawsItsStrip)
{
    // More than 20 files: the compression step draws the strip.
    for (int i = 0; i < 45; ++i) file("All/Resources/data/file " + std::to_string(i) + ".txt", std::to_string(i));
    ASSERT_EQ(run({src, bld.old_dir_path, dst}), 0) << err();
    EXPECT_TRUE(fs::exists(release() + "directory.txt.zip"));
    EXPECT_TRUE(fs::exists(release() + "All/Resources/data/file 44.txt.zip"));
    EXPECT_NE(err().find("OK compression is done."), std::string::npos) << err();
    const std::string log = sky_test::read_file(dst + "Build log.txt");
    EXPECT_NE(log.find("47 files compressed"), std::string::npos) << log;
    EXPECT_EQ(log.find("No GL window"), std::string::npos) << log;
}

TEST_F(BuildToolTest, FatalAlertEndsWithStatusOne)
{
    file("All/loose.txt", "a file directly in All\n");
    EXPECT_EQ(run({src, bld.old_dir_path, dst, "--log=" + tmp / "log.txt"}), 1);
    EXPECT_NE(err().find("I FOUND A FILE INSIDE THE 'ALL' FOLDER!"), std::string::npos) << err();
    EXPECT_NE(sky_test::read_file(tmp / "log.txt").find(src + "All/loose.txt"), std::string::npos);
}

TEST_F(BuildToolTest, WrongCommandLineEndsWithStatusTwo)
{
    const std::vector<std::vector<std::string>> wrong = {
        {},
        {src, bld.old_dir_path},
        {src, tmp / "no such file", dst},
        {src, bld.old_dir_path, dst, "extra"},
        {src, bld.old_dir_path, dst, "--version_number=abc"},
    };
    for (const std::vector<std::string>& args : wrong) {
        EXPECT_EQ(run(args), 2) << args.size();
        EXPECT_NE(err().find("usage: skyrova_build"), std::string::npos);
    }
    EXPECT_FALSE(fs::exists(release()));
}
