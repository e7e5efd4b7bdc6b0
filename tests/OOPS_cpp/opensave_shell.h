// opensave_shell: the file browser run as the program runs it, modal inside
// the real shell frame on a real GL context, with a scripted user: after
// each pass of the dialog the next step of the script looks at what the
// pass left (the dialog's state, the pixels it drew) and pushes the input
// of the next frame through the platform's event seam. The working folder
// is a fresh temporary folder, so the browser's application folder is the
// test's own.
#pragma once

#include <unistd.h>

#include <deque>
#include <functional>
#include <string>

#include "bk_globals.h"
#include "butn_list.h"
#include "butn_opensave.h"
#include "butn_preview.h"
#include "test_support.h"
#include "widget_shell.h"

namespace opensave_test {

enum { usage_escape = 41, usage_backspace = 42 };

// Layout points of the dialog's widgets.
const float list_x = 100, list_y = 180;  // a point in the list's centre row
const float open_x = 280, save_x = 282, cancel_x = 33, buttons_y = 18;
const float popup_x = 160, popup_y = 437;

struct BrowserShell : widget_test::WidgetShell {
    typedef std::function<void(const BTN_opensave_state&)> step;

    sky_test::TempDir dir;
    std::deque<step> steps;
    int passes = 0;
    double next_dt = 0.3;  // seconds of the coming frame: apart enough that clicks are single
    std::string old_cwd;

    void SetUp() override
    {
        WidgetShell::SetUp();
        BTN_list_reset();
        BTN_preview_reset();
        // The clock starts again with every test: a press of an earlier
        // test must not make the first click a double click.
        mnw.press_time = -10;
        char buf[4096];
        old_cwd = getcwd(buf, sizeof buf) ? buf : "/";
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        self() = this;
        BTN_opensave_set_pass_hook(on_pass);
    }
    void TearDown() override
    {
        BTN_opensave_set_pass_hook(nullptr);
        self() = nullptr;
        if (chdir(old_cwd.c_str()) != 0) ADD_FAILURE() << "cannot return to " << old_cwd;
        WidgetShell::TearDown();
    }

    // The script: steps played one per pass, in order.
    BrowserShell& then(step s)
    {
        steps.push_back(std::move(s));
        return *this;
    }
    BrowserShell& click(float x, float y)
    {
        return then([x, y](const BTN_opensave_state&) { click_point(x, y); });
    }
    // Two presses one short frame apart.
    BrowserShell& double_click(float x, float y)
    {
        then([this, x, y](const BTN_opensave_state&) {
            click_point(x, y);
            next_dt = 0.05;
        });
        return click(x, y);
    }
    // A double click on item i of the listing the pass showed.
    BrowserShell& double_click_item(const std::string& name)
    {
        then([this, name](const BTN_opensave_state& s) {
            click_point(list_x, item_y(s, name));
            next_dt = 0.05;
        });
        return then([name](const BTN_opensave_state& s) { click_point(list_x, item_y(s, name)); });
    }
    BrowserShell& click_item(const std::string& name)
    {
        return then([name](const BTN_opensave_state& s) { click_point(list_x, item_y(s, name)); });
    }
    BrowserShell& press_key(int usage)
    {
        return then([usage](const BTN_opensave_state&) { key(usage); });
    }
    // Characters typed with no key of their own, all in one frame.
    BrowserShell& typing(const std::string& text)
    {
        return then([text](const BTN_opensave_state&) {
            for (char c : text) {
                const char one[2] = {c, 0};
                PLAT_inject_text(one);
            }
        });
    }
    BrowserShell& check(step s) { return then(std::move(s)); }
    // Opens the folder-level pop-up, then picks item k of it.
    BrowserShell& pick_level(int k)
    {
        click(popup_x, popup_y);
        return then([k](const BTN_opensave_state&) {
            const menu_struct& m = menu[1519];
            ASSERT_EQ(mnw.open_menu, 1519) << "the pop-up opened";
            ASSERT_LT(size_t(k), m.items.size());
            const item_struct& it = m.items[size_t(k)];
            click_point((it.l + it.r) / 2.0f, (it.b + it.t) / 2.0f);
        });
    }

    // Runs the dialog with the script; every run ends: when the script is
    // played out the user presses Escape.
    int run(int window, int file_type, std::string* path)
    {
        passes = 0;
        return BTN_opensave(window, file_type, path);
    }

    // The centre row's y of the item named `name` in the pass's listing.
    static float item_y(const BTN_opensave_state& s, const std::string& name)
    {
        for (int i = 0; i < s.count; ++i)
            if (s.names[size_t(i)] == name) return list_y - 10.0f * float(i - s.scroll);
        ADD_FAILURE() << name << " is not listed in " << s.folder;
        return -1000;
    }
    static void click_point(float x, float y)
    {
        press(x, y);
        release(x, y);
    }
    // The dialog's pixels as the pass drew them, at a layout point.
    static gl_test::Pixel pixel(float x, float y)
    {
        return gl_->at(int(x + mnw.origin_x), int(y + mnw.origin_y));
    }

private:
    static BrowserShell*& self()
    {
        static BrowserShell* s = nullptr;
        return s;
    }
    static void on_pass(const BTN_opensave_state& s)
    {
        BrowserShell* t = self();
        ++t->passes;
        clock.advance_seconds(t->next_dt);
        t->next_dt = 0.3;
        if (t->steps.empty() || t->passes > 400) {
            key(usage_escape);
            return;
        }
        step next = std::move(t->steps.front());
        t->steps.pop_front();
        next(s);
    }
};

}  // namespace opensave_test
