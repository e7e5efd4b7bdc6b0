// about_child: starts the application shell (MACIBM_init) and runs the
// about box as a user would: it waits for the update button, clicks it
// (through the platform's input queue), and lets the box download, check,
// unpack and launch the newer installer. The settings come from the
// command line: "--web_host=", "--pref:_proxy_host=", "--pref:_proxy_port="
// and "--pref:_update_key=".
// Exit status: 1 after a launch (the launched program takes over), 4 when
// the box showed a message instead (printed on stdout), 3 after 60 s.
#include <cstdio>

#include "UTL_cmdline.h"
#include "bk_about.h"
#include "bk_event.h"
#include "bk_finishup.h"
#include "bk_globals.h"
#include "bk_init.h"
#include "bk_windows.h"
#include "ins_art.h"
#include "ins_web.h"
#include "ins_windows.h"
#include "plat_events.h"
#include "plat_time.h"
#include "pref.h"

static void register_artwork()
{
    recall_ins_texes();
    ins_art_read_colours();
}

// Press and release the mouse on the update button (layout (492, 17)).
static void click_update_button()
{
    const int x = int(492 + mnw.origin_x), y = int(mnw.window_h - (17 + mnw.origin_y));
    PLAT_inject_mouse_move(x, y);
    PLAT_inject_mouse_button(1, x, y);
    PLAT_inject_mouse_button(0, x, y);
}

static int finish(int status)
{
    std::fflush(stdout);
    MACIBM_finishup(1);
    return status;
}

int main(int argc, char** argv)
{
    MACIBM_program_hooks hooks;
    hooks.artwork = register_artwork;
    MACIBM_install_hooks(hooks);
    MACIBM_init(argc, argv);
    stls[603] = "OK";
    pref.IO_set(pref_set_installer, 0);
    INS_take_proxy_port();
    WEB_take_command_line();
    MACIBM_startwind(994);
    const uint64_t deadline = PLAT_microseconds() + 60000000u;
    bool clicked = false;
    while (mnw.current_window == 994 && PLAT_microseconds() < deadline) {
        MACIBM_about_pass();
        if (about_box.ins_state == about_offer && !clicked) {
            click_update_button();
            clicked = true;
        }
        if (about_box.ins_state == about_message) {
            std::printf("message: %s\n", about_box.err_msg.c_str());
            return finish(4);
        }
        MACIBM_event_proc();
    }
    std::printf("no launch: state %d\n", about_box.ins_state);
    return finish(3);
}
