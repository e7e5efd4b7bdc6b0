// The GL form of the alert: a modal window 995 run by frames of the event
// loop, accepted by its button or by Return.
#include "bk_alert_window.h"
#include "bk_globals.h"
#include "shell_fixture.h"

using shell_test::ShellFixture;

namespace {

struct AlertWindow : ShellFixture {
    void SetUp() override
    {
        ShellFixture::SetUp();
        frame();  // window 0 is current
        MACIBM_set_alert_gl_form(MACIBM_alert_window);
        ogl_inited = 1;
        stls[603] = "OK";
    }
    void TearDown() override
    {
        ogl_inited = 0;
        MACIBM_set_alert_gl_form(nullptr);
        ShellFixture::TearDown();
    }
    // The button at (W/2, 18) of the 420 x 250 window once it is current.
    static void click_button() { click_window_point(302 + 210, 259 + 18); }
    static void click_window_point(int x, int y_up)
    {
        PLAT_inject_mouse_move(x, 768 - y_up);
        PLAT_inject_mouse_button(1, x, 768 - y_up);
        PLAT_inject_mouse_button(0, x, 768 - y_up);
    }
};

}  // namespace

TEST_F(AlertWindow, ClickOnTheButtonClosesItAndPutsTheMouseBack)
{
    mnw.mouse_x = 123;
    mnw.mouse_y = 456;
    const int frames = ztim.frame_count;
    click_button();
    __MACIBM_alert(0, "Something to say", "", "", "", t_alert, "here.cpp", 5);
    EXPECT_EQ(mnw.current_window, 0);
    EXPECT_EQ(mnw.dialog, 0);
    EXPECT_FLOAT_EQ(mnw.mouse_x, 123);
    EXPECT_FLOAT_EQ(mnw.mouse_y, 456);
    EXPECT_GE(ztim.frame_count, frames + 1) << "the window ran frames of its own";
    EXPECT_NE(log.text().find("\nSomething to say\n\n\n\n(here.cpp line 5)\n"), std::string::npos);
}

TEST_F(AlertWindow, ReturnPressedBeforeTheAlertOpenedDoesNotDismissIt)
{
    // Return of the frame that raised the alert; the click comes later, in
    // the alert's own frames.
    return_hit = 1;
    const int frames = ztim.frame_count;
    click_button();
    __MACIBM_alert(0, "Seen before dismissed", "", "", "", t_alert, "here.cpp", 6);
    EXPECT_GE(ztim.frame_count, frames + 1);
    EXPECT_EQ(return_hit, 0);
    EXPECT_EQ(mnw.current_window, 0);
}

TEST_F(AlertWindow, ReturnAcceptsAndAClickBesideTheButtonDoesNot)
{
    click_window_point(302 + 320, 259 + 18);  // inside the window, off the button
    PLAT_inject_key(1, 40, 0, "", 0);         // then Return
    __MACIBM_alert(2, "Go to the prefs", "", "", "", t_alert, "here.cpp", 7);
    EXPECT_EQ(mnw.current_window, 2) << "the window to return to";
}

TEST_F(AlertWindow, EmptyWarningShowsNothingButIsStillReported)
{
    const int frames = ztim.frame_count;
    __MACIBM_alert(0, "", "", "", "", t_alert, "here.cpp", 8);
    EXPECT_EQ(ztim.frame_count, frames);
    EXPECT_EQ(mnw.current_window, 0);
    EXPECT_NE(log.text().find("\n\n\n\n\n(here.cpp line 8)\n"), std::string::npos);
}
