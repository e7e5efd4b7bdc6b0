// shell_fixture: the shell on a real GL context (hidden window, offscreen
// driver, one per suite) with the embedded artwork registered as start-up
// does it, input pushed through the platform's event seam, the window
// record as start-up leaves it, the empty menu table, a fake clock, and
// helpers that click at layout positions of the current window.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "../OGL/gl_test_context.h"
#include "bk_alert.h"
#include "bk_event.h"
#include "bk_init.h"
#include "bk_menus.h"
#include "bk_windows.h"
#include "ins_art.h"
#include "keys.h"
#include "plat_events.h"
#include "test_support.h"
#include "ztim.h"

namespace shell_test {

struct ShellFixture : ::testing::Test {
    static void SetUpTestSuite()
    {
        gl_.reset(new gl_test::Context(1024, 768));
        if (!gl_->ok()) return;
        const uintptr_t p = reinterpret_cast<uintptr_t>(scratch_array_storage);
        scratch_array = scratch_array_storage + ((16 - p % 16) % 16);
        recall_ins_texes();
        ins_art_read_colours();
    }
    static void TearDownTestSuite() { gl_.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(gl_->ok()) << gl_->error();
        MACIBM_install_hooks();
        mnw.current_window = 0;
        mnw.window_w = 1024;
        mnw.window_h = 768;
        OGL_pix_specs(0);
        ztim_class::reset_for_tests();
        PLAT_events_reset();
        MACIBM_event_reset_for_tests();
        MACIBM_clear_menus(1);
        MACIBM_set_app_update(nullptr);
        MACIBM_set_menu_handler(nullptr);
        keys = keys_class();
        stg = stg_class();
        stg.use_max_cpu = 1;  // poll: the injected input is already queued
        mnw.current_window = -1;
        mnw.dialog = 0;
        mnw.keys_off = 0;
        return_hit = escape_hit = delete_hit = app_done = 0;
        active_popup_code = select_popup_code = popup_menu_select = 0;
        stls[1802].clear();
    }
    void TearDown() override
    {
        MACIBM_set_app_update(nullptr);
        MACIBM_set_menu_handler(nullptr);
        PLAT_set_layout(nullptr);
        PLAT_events_reset();
    }

    // Window pixels (origin top left) of a layout point of the current window.
    static int px(float x) { return int(x + mnw.origin_x); }
    static int py(float y) { return int(mnw.window_h - (y + mnw.origin_y)); }

    static void click(float x, float y)
    {
        PLAT_inject_mouse_move(px(x), py(y));
        PLAT_inject_mouse_button(1, px(x), py(y));
        PLAT_inject_mouse_button(0, px(x), py(y));
    }
    static void frame()
    {
        clock.advance_seconds(0.02);
        MACIBM_event_proc();
    }

    sky_test::LogCapture log;
    static std::unique_ptr<gl_test::Context> gl_;
    static sky_test::FakeClock clock;
};

// The shell with its window shown and the pump's real waits (no
// "_use_max_cpu"), as frames that rest or skip drawing need it.
struct ShownWindowFixture : ShellFixture {
    void SetUp() override
    {
        ShellFixture::SetUp();
        stg.use_max_cpu = 0;
        mnw.main_window = gl_->window();
        PLAT_window_show(gl_->window(), 1);
    }
    void TearDown() override
    {
        PLAT_window_show(gl_->window(), 0);
        mnw.main_window = nullptr;
        ShellFixture::TearDown();
    }
};

inline std::unique_ptr<gl_test::Context> ShellFixture::gl_;
inline sky_test::FakeClock ShellFixture::clock;

}  // namespace shell_test
