// widget_shell: a widget screen hosted as the application's per-frame work
// of the real shell frame (event pump, key translation, focus ring, clock),
// on a real GL context with the artwork registered as at start-up, driven
// by mouse and key events pushed through the platform's event seam.
#pragma once

#include <functional>

#include "../GenC/shell_fixture.h"
#include "butn_focus.h"
#include "butn_slider.h"
#include "plat_events.h"

namespace widget_test {

// USB keyboard usages of the keys the tests press.
enum { usage_a = 4, usage_enter = 40, usage_tab = 43, usage_f1 = 58, usage_right = 79, usage_left = 80,
       usage_down = 81, usage_up = 82 };

// A US layout: letters, digits and space.
inline int us_layout(int usage)
{
    if (usage >= 4 && usage <= 29) return 'a' + (usage - 4);
    if (usage >= 30 && usage <= 38) return '1' + (usage - 30);
    if (usage == 39) return '0';
    if (usage == 44) return ' ';
    return 0;
}

struct WidgetShell : shell_test::ShellFixture {
    void SetUp() override
    {
        ShellFixture::SetUp();
        screen() = nullptr;
        BTN_vert_slider_release_all();
        BTN_unfocus_any();
        PLAT_set_layout(us_layout);
        MACIBM_set_app_update(run_screen);
        frame();  // the first frame makes window 0 current
        // Far from the clock's start, so the first press is no double click.
        frames(1, 1.0);
    }
    void TearDown() override
    {
        screen() = nullptr;
        ShellFixture::TearDown();
    }

    // The screen drawn every frame from now on.
    static void host(std::function<void()> draw) { screen() = std::move(draw); }

    static void move(float x, float y) { PLAT_inject_mouse_move(px(x), py(y)); }
    static void press(float x, float y)
    {
        move(x, y);
        PLAT_inject_mouse_button(1, px(x), py(y));
    }
    static void release(float x, float y) { PLAT_inject_mouse_button(0, px(x), py(y)); }
    // A click that ends within its frame: press and release together.
    static void click_at(float x, float y)
    {
        press(x, y);
        release(x, y);
        frame();
    }
    // Frames of `seconds` each.
    static void frames(int n, double seconds = 0.02)
    {
        for (int i = 0; i < n; ++i) {
            clock.advance_seconds(seconds);
            MACIBM_event_proc();
        }
    }
    // A key pressed and let go, typing `text`, with plat_key_ modifiers.
    static void key(int usage, const char* text = "", int held = 0)
    {
        PLAT_inject_key(1, usage, held, text, 0);
        PLAT_inject_key(0, usage, held, "", 0);
    }
    static void type(const char* letters)
    {
        for (const char* p = letters; *p; ++p) {
            const char text[2] = {*p, 0};
            key(usage_a + (*p - 'a'), text);
        }
    }

private:
    static std::function<void()>& screen()
    {
        static std::function<void()> draw;
        return draw;
    }
    static void run_screen()
    {
        if (screen()) screen()();
    }
};

}  // namespace widget_test
