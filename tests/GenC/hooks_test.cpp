// The hooks through which the lower layers reach the shell: a hook called
// before it is installed is a fatal alert naming it in the test build, and
// one log line (the caller going on without it) in the release build.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OGL_texbind.h"
#include "UTL_cmdline.h"
#include "UTL_exce.h"
#include "bk_alert.h"
#include "bk_hooks.h"
#include "io_listing.h"
#include "test_support.h"

namespace {

// Puts every hook back, whatever a case took out.
struct HooksTest : ::testing::Test {
    void TearDown() override { MACIBM_install_hooks(); }
};

}  // namespace

TEST_F(HooksTest, MissingHookIsAFatalAlertNamingIt)
{
    struct Case {
        const char* hook;
        void (*take_out)();
        void (*call)();
    } cases[] = {
        {"command names under a path", [] { io_set_command_names(nullptr); },
         [] {
             std::vector<std::string> names;
             std::vector<int> codes;
             opensave_getitems("sim/", file_type_commands, names, codes);
         }},
        {"texture manager side of the drawing calls", [] { OGL_set_tex_manager(nullptr); },
         [] { OGL_bind_tex(5, 0, 0); }},
        {"exception passage to the main thread", [] { UTL_exce_set_passage(nullptr); },
         [] { exce_class("line", "", "", "", "f.cpp", 1, 1).Report(); }},
        // The alert's own hook: the fatal alert that reports it meets the
        // same missing hook and must still arrive, not recurse.
        {"alert passage to the main thread", [] { MACIBM_set_alert_forward(nullptr); },
         [] { MACIBM_ALERT(0, "a warning", "", "", "", t_alert); }},
    };
    ASSERT_TRUE(MACIBM_hooks_fatal());
    for (const Case& c : cases) {
        sky_test::AlertRecorder alerts;
        c.take_out();
        bool fatal = false;
        try {
            c.call();
        } catch (const sky_test::FatalAlert& a) {
            fatal = true;
            EXPECT_EQ(a.alert.lines[0], std::string("Hook \"") + c.hook + "\" called before it was installed!");
        }
        EXPECT_TRUE(fatal) << c.hook;
        MACIBM_install_hooks();
    }
}

TEST(HooksRelease, MissingHookIsOneLogLineAndTheCallerGoesOn)
{
    sky_test::TempDir dir;
    const int status = sky_test::run_program({std::string(SKY_HELPER_DIR) + "/hook_probe", dir / "Log.txt"}, {},
                                             dir.path(), dir / "out.txt", dir / "err.txt");
    ASSERT_EQ(status, 0) << sky_test::read_file(dir / "err.txt");
    // Nothing listed before the hook is installed, the table's one level after.
    EXPECT_EQ(sky_test::read_file(dir / "out.txt"), "0 0 1\n");
    EXPECT_EQ(sky_test::read_file(dir / "Log.txt"),
              "Hook \"command names under a path\" called before it was installed!\n");
}
