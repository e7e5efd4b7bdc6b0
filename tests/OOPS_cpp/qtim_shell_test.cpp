// The recorder inside the real shell, in a child process (movie_child): a
// movie recorded through the frame loop's hook reads back complete; under a
// small file-size limit the failed write is the movie step's fatal alert,
// the program ends with status 1, and no half-written movie is left.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../GenC/shell_process.h"
#include "qtim.h"
#include "qtim_probe.h"
#include "test_support.h"

namespace {

const std::string child = std::string(SKY_HELPER_DIR) + "/movie_child";
const std::vector<std::string> display_vars = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
const std::vector<std::string> offscreen = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy"};

std::string take_1(const sky_test::TempDir& dir)
{
    char buf[64];
    return dir / qtim_take_name(1, buf);
}

TEST(QtimShell, FrameLoopRecordsACompleteMovie)
{
#if !SKY_HAVE_MOVIE
    GTEST_SKIP() << "built with SKY_MOVIE off: nothing records";
#endif
    sky_test::TempDir dir;
    shell_test::Process p(child, dir.path(), {"--frames=6"}, display_vars, offscreen);
    ASSERT_TRUE(p.started());
    ASSERT_EQ(0, p.wait(120)) << sky_test::read_file(dir / "stdout.txt") << sky_test::read_file(dir / "stderr.txt");
    const std::string out = sky_test::read_file(dir / "stdout.txt");
    const size_t at = out.find("finished take=1 frames=");
    ASSERT_NE(std::string::npos, at) << out;
    const int sent = std::atoi(out.c_str() + at + 23);
    EXPECT_GE(sent, 3);
    EXPECT_EQ(std::string::npos, out.find("alert")) << out;

    const qtim_probe::Movie m = qtim_probe::probe(dir, take_1(dir));
    EXPECT_EQ("mjpeg", m.codec);
    EXPECT_EQ(640, m.width);  // the 1024 x 768 window at the movie width
    EXPECT_EQ(480, m.height);
    EXPECT_EQ(sent, m.frames);
}

// The samples are written as the compressor appends them: the first one
// past the limit fails there, on the compressor thread, and its alert ends
// the program through the main thread.
TEST(QtimShell, WriteFailureUnderAFileSizeLimitIsTheFatalAlertAndLeavesNoMovie)
{
#if !SKY_HAVE_MOVIE
    GTEST_SKIP() << "built with SKY_MOVIE off: nothing records";
#endif
    sky_test::TempDir dir;
    shell_test::Process p(child, dir.path(), {"--limit=60000", "--frames=12"}, display_vars, offscreen);
    ASSERT_TRUE(p.started());
    EXPECT_EQ(1, p.wait(120));
    const std::string out = sky_test::read_file(dir / "stdout.txt");
    // -27: EFBIG, the limit
    EXPECT_NE(std::string::npos, out.find("alert type=2: Could not AddMediaSample. |  | AddMediaSample failed. | -27"))
        << out;
    EXPECT_EQ(std::string::npos, out.find("finished")) << out;
    EXPECT_FALSE(sky_test::path_exists(take_1(dir))) << "the incomplete movie stayed";
}

}  // namespace
