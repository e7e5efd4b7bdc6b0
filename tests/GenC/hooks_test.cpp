// The hooks through which the lower layers reach the shell, and the shell
// the program: a required hook called before it is installed is a fatal
// alert naming it in the test build, and one log line (the caller going on
// without it) in the release build; an optional one is skipped without a
// word in both.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OGL_texbind.h"
#include "UTL_cmdline.h"
#include "UTL_exce.h"
#include "bk_alert.h"
#include "bk_finishup.h"
#include "bk_hooks.h"
#include "bk_thread.h"
#include "butn_opensave.h"
#include "io_listing.h"
#include "shell_fixture.h"
#include "test_support.h"
#include "tman_internal.h"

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
        {"file browser's window switch", [] { BTN_opensave_set_shell(nullptr, nullptr); },
         [] {
             std::string path;
             BTN_opensave(BTN_open_window, 0, &path);
         }},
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

namespace {

// How often the probes installed in place of the optional hooks ran.
int g_probe_calls = 0;
void probe() { ++g_probe_calls; }
int probe_no_threaded_gl() { return ++g_probe_calls, 0; }
void probe_show_init(const std::string&, float*) { ++g_probe_calls; }

void* thread_body(void*) { return nullptr; }

// A frame on the shell's GL window.
struct OptionalHooks : shell_test::ShellFixture {
    void TearDown() override
    {
        shell_test::ShellFixture::TearDown();
        MACIBM_install_hooks();
    }
};

}  // namespace

// Each case's call reaches its hooks (the probes count it), and with the
// hooks taken out it goes on without them: no alert, even under the test
// build's fatal policy for missing hooks, and no log line.
TEST_F(OptionalHooks, MissingOptionalHookIsSkippedWithoutAWord)
{
    struct Case {
        const char* hooks;
        void (*install)(bool probes);  // the probes, or nothing
        void (*call)();
    } cases[] = {
        {"per-frame step of the program",
         [](bool probes) { MACIBM_set_app_update(probes ? probe : nullptr); }, [] { frame(); }},
        {"frame hold taken and given",
         [](bool probes) {
             MACIBM_frame_hold hold;
             if (probes) hold.take = hold.give = probe;
             MACIBM_set_frame_hold(hold);
         },
         [] { frame(); }},
        {"preferences written and display given back at the end",
         [](bool probes) {
             MACIBM_finishup_steps steps;
             if (probes) steps.write_preferences = steps.restore_display = probe;
             MACIBM_set_finishup_steps(steps);
         },
         [] {
             MACIBM_finishup(1);
             jer.clear();  // it closes the log; the capture goes on
         }},
        {"threaded GL available",
         [](bool probes) {
             THREAD_gl_hooks gl;
             if (probes) gl.threaded_avail = probe_no_threaded_gl;
             THREAD_set_gl_hooks(gl);
         },
         [] {
             THREAD_init();
             pthread_t t, id, join;
             THREAD_create(thread_body, nullptr, &t, &id, &join, 1);
             UTL_thread_join(&t, &join);
             THREAD_shutdown();
         }},
        {"texture loading lines on the start-up screen",
         [](bool probes) { tman_set_show_init(probes ? probe_show_init : nullptr); },
         [] {
             tman_show_init("Loading bitmap x");
             tman_show_progress("Loading bitmap x", 0.5f);
         }},
    };
    ASSERT_TRUE(MACIBM_hooks_fatal());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hooks);
        sky_test::AlertRecorder alerts;
        c.install(true);
        g_probe_calls = 0;
        c.call();
        EXPECT_GT(g_probe_calls, 0) << "the call does not reach the hooks";

        c.install(false);
        log.clear();
        EXPECT_NO_THROW(c.call());
        EXPECT_EQ(alerts.count(), 0u) << alerts.text();
        EXPECT_EQ(log.text().find("called before it was installed"), std::string::npos) << log.text();
    }
}
