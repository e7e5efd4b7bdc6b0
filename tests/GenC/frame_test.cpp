// The frame loop, windows and clicks on a real GL context, with input
// injected through the platform's event seam.
#include "shell_fixture.h"
#include "TEX_bind.h"
#include "bk_display.h"
#include "bk_web.h"

using shell_test::ShellFixture;

namespace {

struct seen_click {
    int frames = 0, down = 0;
    float x = 0, y = 0;
};
seen_click g_seen;

void record_click()
{
    ++g_seen.frames;
    if (!mnw.mouse_down) return;
    g_seen.down = 1;
    g_seen.x = mnw.mouse_x;
    g_seen.y = mnw.mouse_y;
}

}  // namespace

TEST_F(ShellFixture, FirstFrameOpensTheMainWindowAndFramesAdvanceTheClock)
{
    frame();
    EXPECT_EQ(mnw.current_window, 0);
    EXPECT_EQ(mnw.dialog, 0);
    const int frames = ztim.frame_count;
    const float t0 = ztim.elapsed;
    for (int i = 0; i < 3; ++i) {
        clock.advance_seconds(0.5);
        MACIBM_event_proc();
    }
    EXPECT_EQ(ztim.frame_count, frames + 3);
    EXPECT_NEAR(ztim.elapsed - t0, 1.5f, 0.01f);
}

TEST_F(ShellFixture, InjectedClickReachesTheApplicationOfTheCurrentWindow)
{
    g_seen = seen_click();
    MACIBM_set_app_update(record_click);
    frame();
    click(300, 400);
    frame();
    EXPECT_EQ(g_seen.down, 1);
    EXPECT_FLOAT_EQ(g_seen.x, 300);
    EXPECT_FLOAT_EQ(g_seen.y, 400);
    frame();
    EXPECT_EQ(mnw.mouse_down, 0) << "a press lasts one frame";

    // A dialog window: the application is not run, the click is in the
    // window's own layout.
    MACIBM_startwind(997);
    const int frames = g_seen.frames;
    click(40, 50);
    frame();
    EXPECT_EQ(g_seen.frames, frames);
    EXPECT_EQ(mnw.mouse_down, 1);
    EXPECT_FLOAT_EQ(mnw.mouse_x, 40);
    EXPECT_FLOAT_EQ(mnw.mouse_y, 50);
}

TEST_F(ShellFixture, WindowsTakeTheirSizeTitleAndCentredOrigin)
{
    struct row {
        int id;
        float w, h, ox, oy;
        int dialog;
        const char* title;
    };
    const row rows[] = {
        {0, 1024, 768, 0, 0, 0, nullptr}, {1, 500, 300, 262, 234, 1, "EULA"},
        {2, 600, 380, 212, 194, 1, "Prefs"}, {995, 420, 250, 302, 259, 1, ""},
        {997, 700, 146, 162, 311, 1, ""},   {12345, 1024, 768, 0, 0, 0, nullptr},
    };
    stls[0] = "kept";
    for (const row& r : rows) {
        mnw.open_menu = 3;
        mnw.wheel = 5;
        active_popup_code = select_popup_code = 4321;  // a list left open in the last window
        MACIBM_startwind(r.id);
        EXPECT_EQ(active_popup_code, 0) << r.id;      // it must not reopen by itself
        EXPECT_EQ(select_popup_code, 0) << r.id;
        EXPECT_EQ(mnw.current_window, r.id);
        EXPECT_FLOAT_EQ(mnw.nominal_w, r.w) << r.id;
        EXPECT_FLOAT_EQ(mnw.nominal_h, r.h) << r.id;
        EXPECT_FLOAT_EQ(mnw.origin_x, r.ox) << r.id;
        EXPECT_FLOAT_EQ(mnw.origin_y, r.oy) << r.id;
        EXPECT_EQ(mnw.dialog, r.dialog) << r.id;
        EXPECT_EQ(mnw.open_menu, -1);
        EXPECT_EQ(mnw.wheel, 0);
        if (r.title) {
            EXPECT_EQ(stls[0], r.title) << r.id;
        }
        stls[0] = "kept";
    }
    EXPECT_EQ(menu[1519].l, -1);
    EXPECT_EQ(menu[1519].t, -1);
}

TEST_F(ShellFixture, CloseBoxesAndReturnCloseSmallWindowsOnly)
{
    struct row {
        int id;
        float x, y;  // layout point of the click; x < 0: Return instead
        bool closes;
    };
    const row rows[] = {
        {1, 25, 280, true},   {1, 26, 280, false},  {1, 10, 279, false}, {1, 480, 299, true},
        {2, 5, 370, true},    {2, -1, 0, true},     {1, -1, 0, true},    {995, 10, 240, false},
        {997, 10, 140, false}, {997, -1, 0, false}, {993, 550, 470, true},
    };
    frame();
    for (const row& r : rows) {
        MACIBM_startwind(r.id);
        if (r.x < 0) PLAT_inject_key(1, 40, 0, "", 0);  // Return
        else click(r.x, r.y);
        frame();
        EXPECT_EQ(mnw.current_window, r.closes ? 0 : r.id) << r.id << " at " << r.x << "," << r.y;
        if (r.x < 0) {
            EXPECT_EQ(return_hit, r.closes ? 0 : 1) << r.id;
        }
    }
}

TEST_F(ShellFixture, PumpWaitsAndWindowEvents)
{
    struct row {
        int window, max_cpu, ticks;
    };
    for (const row& r : {row{0, 0, 1}, row{0, 1, 0}, row{995, 1, 10}, row{995, 0, 10}, row{1, 0, 1}}) {
        mnw.current_window = r.window;
        stg.use_max_cpu = r.max_cpu;
        EXPECT_EQ(MACIBM_pump_ticks(), r.ticks) << r.window << " " << r.max_cpu;
    }
    stg.use_max_cpu = 1;
    frame();
    PLAT_inject_wheel(2);
    PLAT_inject_wheel(-5);
    frame();
    EXPECT_EQ(mnw.wheel, -3);
    mnw.open_menu = 4;
    PLAT_inject_shown();  // an update restarts the current window
    frame();
    EXPECT_EQ(mnw.open_menu, -1);
    EXPECT_EQ(mnw.wheel, 0);
    EXPECT_EQ(app_done, 0);
    PLAT_inject_quit();
    frame();
    EXPECT_EQ(app_done, 1);
}

TEST_F(ShellFixture, FramesLastTheirPeriodAndRestWhenQuietOrUnseen)
{
    stg.use_max_cpu = 0;
    frame();
    // The pump waits only for what the frame's work left of the period.
    clock.advance_us(5000);
    EXPECT_EQ(MACIBM_frame_period_ms(), MACIBM_tick_ms);
    EXPECT_EQ(MACIBM_pump_wait_ms(), MACIBM_tick_ms - 5);
    clock.advance_us(20000);
    EXPECT_EQ(MACIBM_pump_wait_ms(), 0) << "a frame that took longer waits for nothing";

    struct row {
        const char* what;
        void (*act)();
        int period_ms;
    };
    const row rows[] = {
        {"a key", [] { PLAT_inject_key(1, 40, 0, "", 0); }, MACIBM_tick_ms},
        {"quiet for 2 s", [] { clock.advance_seconds(2.1); }, MACIBM_rest_ms},
        {"the mouse moved", [] { PLAT_inject_mouse_move(10, 20); }, MACIBM_tick_ms},
        {"quiet again", [] { clock.advance_seconds(2.1); }, MACIBM_rest_ms},
        {"a window opened", [] { MACIBM_startwind(1); }, MACIBM_tick_ms},
        {"quiet in the alert window", [] { MACIBM_startwind(995); clock.advance_seconds(2.1); frame(); clock.advance_seconds(2.1); }, 10 * MACIBM_tick_ms},
        {"_use_max_cpu never waits", [] { MACIBM_startwind(0); stg.use_max_cpu = 1; }, 0},
    };
    for (const row& r : rows) {
        r.act();
        frame();
        EXPECT_EQ(MACIBM_frame_period_ms(), r.period_ms) << r.what;
    }

    // A hidden window rests even while input comes.
    stg.use_max_cpu = 0;
    mnw.main_window = gl_->window();
    PLAT_inject_key(1, 40, 0, "", 0);
    frame();
    EXPECT_EQ(MACIBM_frame_period_ms(), MACIBM_rest_ms);
    PLAT_window_show(gl_->window(), 1);
    PLAT_inject_key(1, 40, 0, "", 0);
    frame();
    EXPECT_EQ(MACIBM_frame_period_ms(), MACIBM_tick_ms);
    PLAT_window_show(gl_->window(), 0);
    mnw.main_window = nullptr;
}

namespace {

// The pixel at the mouse after the end-of-frame cursor step drew the sprite
// of `kind` on a black window.
gl_test::Pixel cursor_sprite(gl_test::Context& gl, int kind)
{
    gl.clear(0, 0, 0);
    TEX_reset_bind();
    mnw.mouse_x = 500;
    mnw.mouse_y = 400;
    mnw.mouse_move_time = ztim.elapsed;  // not idle: the cursor is not hidden
    mnw.cursor_kind = kind;
    mouse_help_per_wind(0);
    return gl.at(500, 400);
}

bool same(const gl_test::Pixel& a, const gl_test::Pixel& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

}  // namespace

// The cursor cells of the sheet, each a flat colour of its own: the sprite
// drawn for a kind shows which cell it came from. Kinds 13 and 14 are two
// cells (the two halves of a number field); a kind past the table draws
// kind 13's.
TEST_F(ShellFixture, CursorKind14DrawsItsOwnSpriteAndLaterKindsThatOf13)
{
    std::vector<unsigned char> sheet(512 * 512 * 4, 0);
    for (int t = 0; t < 512; ++t)
        for (int s = 0; s < 512; ++s) {
            unsigned char* p = &sheet[(size_t(t) * 512 + size_t(s)) * 4];
            p[0] = (unsigned char)(40 + 20 * ((s - 168) / 32));  // column -1 .. 5
            p[1] = (unsigned char)(60 + 120 * ((t - 293) / 32 == 1));
            p[2] = 200;
            p[3] = 255;
        }
    gl_test::make_texture(388, 512, 512, sheet);
    MACIBM_startwind(0);
    const gl_test::Pixel k13 = cursor_sprite(*gl_, 13), k14 = cursor_sprite(*gl_, 14);
    const gl_test::Pixel k15 = cursor_sprite(*gl_, 15), k40 = cursor_sprite(*gl_, 40);
    const gl_test::Pixel k3 = cursor_sprite(*gl_, 3), k5 = cursor_sprite(*gl_, 5);
    recall_ins_texes();  // the real sheet again for later tests
    EXPECT_FALSE(same(k13, k14)) << k13 << " " << k14;  // rows 1 and 0 of column -1
    EXPECT_EQ(k13.r, k14.r);
    EXPECT_TRUE(same(k15, k13)) << k15;
    EXPECT_TRUE(same(k40, k13)) << k40;
    EXPECT_EQ(k3.r, k5.r);  // column 0, rows 1 and 0
    EXPECT_NE(k3.g, k5.g);
    EXPECT_NE(k3.r, k13.r);
}

// The start-up screen names the maker's site from the one web setting, as
// every other place does.
TEST_F(ShellFixture, StartupScreenNamesTheSiteOfTheWebSetting)
{
    MACIBM_startwind(0);
    const std::string saved = web.site_name;
    float fraction = 0.5f;
    std::vector<std::vector<gl_test::Pixel>> screens;
    for (const char* site : {"a.example", "a.example", "wwwwwwww.another.example"}) {
        web.site_name = site;
        gl_->clear(0, 0, 0);
        MACIBM_show_init("Starting application.", &fraction);
        screens.push_back(gl_->area(0, 0, 1024, 768));
    }
    web.site_name = saved;
    auto differ = [](const std::vector<gl_test::Pixel>& a, const std::vector<gl_test::Pixel>& b) {
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i].r != b[i].r || a[i].g != b[i].g || a[i].b != b[i].b) return true;
        return false;
    };
    EXPECT_FALSE(differ(screens[0], screens[1]));  // the same setting draws the same screen
    EXPECT_TRUE(differ(screens[0], screens[2]));   // another setting, another name on screen
}
