// Deferred scenery texture loading on a real GL context: the file read on a
// worker thread and the upload on the GL thread, files that vanish or are
// damaged between register and the read, the force-finish hook before a
// synchronous load, loading every waiting slot with a progress line every
// 40th, forcing one slot, and the count of waiting slots.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <pthread.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "../OGL/gl_test_context.h"
#include "../TEX/tex_fixtures.h"
#include "test_support.h"
#include "tman.h"
#include "tman_test_util.h"

using tman_test::slot;

namespace {

std::string png_file(int side)
{
    tex_fix::PngSpec s;
    s.w = s.h = side;
    s.color_type = PNG_COLOR_TYPE_RGB_ALPHA;
    s.rows.assign(size_t(side) * size_t(side) * 4, 0x80);
    return tex_fix::make_png(s);
}

struct shown_line {
    std::string line;
    float fraction;
    bool lock_free;  // another thread could take the manager's lock meanwhile
};
std::vector<shown_line> g_shown;

void record_progress(const std::string& line, float* fraction)
{
    bool free = false;
    std::thread([&] {
        free = pthread_mutex_trylock(&tman.mutex) == 0;
        if (free) pthread_mutex_unlock(&tman.mutex);
    }).join();
    g_shown.push_back({line, fraction ? *fraction : -1, free});
}

// The scenery loader's side: finish completes the job in flight.
struct loader : tman_force_finish_obj {
    int finished = 0;
    void finish() override
    {
        ++finished;
        run_worker();
        tman.load_scenery_async_finalize();
    }
    static void run_worker()
    {
        std::thread([] { tman.load_scenery_async_work(); }).join();
    }
};

class TmanAsync : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gl_.ok()) << gl_.error();
        g_shown.clear();
        tman_set_show_init(record_progress);
    }

    // A slot waiting for the scenery loader: its file, flags and fail mode.
    void wait_for(int ref, const std::string& file, int fail = 1, int flags = 0x5)
    {
        tman.grow_table(ref);
        ref_dat_struct& d = tman.ref_dat[size_t(ref)];
        d.name = dir_ / file;
        d.format = GL_RGBA;
        d.flags = flags;
        d.fail_mode = fail;
        d.state = tex_awaiting;
    }
    static int gl_width(int ref)
    {
        tman.bind_ref(ref, 0, 0);
        GLint w = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
        return w;
    }
    // Runs the loader's cycle once: register, read on a worker, upload here.
    static int one_job(loader& l)
    {
        if (!tman.load_scenery_async_register(&l)) return 0;
        loader::run_worker();
        tman.load_scenery_async_finalize();
        return 1;
    }

    gl_test::Context gl_{64, 64};
    tman_test::Fresh fresh_;
    sky_test::AlertRecorder alerts_;
    sky_test::LogCapture log_;
    sky_test::TempDir dir_;
};

}  // namespace

TEST_F(TmanAsync, WaitingSlotsAreReadOnAWorkerAndUploadedInRisingOrder)
{
    const int sides[] = {4, 8, 16};
    for (int i = 0; i < 3; ++i) {
        sky_test::write_file(dir_ / ("t" + std::to_string(i) + ".png"), png_file(sides[i]));
        wait_for(302 - i, "t" + std::to_string(i) + ".png");
    }
    EXPECT_EQ(tman.num_remaining_async_texes(), 3);
    loader l;
    std::vector<int> order;
    while (one_job(l)) {
        for (int ref = 300; ref <= 302; ++ref)
            if (slot(ref).state == tex_loaded && std::find(order.begin(), order.end(), ref) == order.end())
                order.push_back(ref);
        EXPECT_EQ(tman.force_finish, nullptr);
        EXPECT_EQ(tman.async_job, nullptr);
    }
    EXPECT_EQ(order, (std::vector<int>{300, 301, 302}));
    EXPECT_EQ(tman.num_remaining_async_texes(), 0);
    EXPECT_EQ(tman.async_cursor, int(tman.ref_dat.size()));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(slot(302 - i).gl_id, 302 - i);
        EXPECT_EQ(gl_width(302 - i), sides[i]);
    }
    EXPECT_EQ(tman.has_scene_load_fail(), 0);
    EXPECT_EQ(l.finished, 0);
}

TEST_F(TmanAsync, TheGLThreadKeepsDrawingAndLoadingScratchImagesWhileAFileIsRead)
{
    sky_test::write_file(dir_ / "big.png", png_file(256));
    wait_for(360, "big.png");
    loader l;
    ASSERT_EQ(tman.load_scenery_async_register(&l), 1);
    std::thread worker([] { tman.load_scenery_async_work(); });
    // Scratch loads do not touch the decode buffer: they need not wait.
    for (int i = 0; i < 20; ++i) {
        tman_test::fill_scratch(4, 4, 10, 20, 30);
        tman.load_texture(0, 361, 0x5, 101, "scratch_array_tile");
        tman.bind_ref(361, 0, 0);
        EXPECT_EQ(tman.num_remaining_async_texes(), 1);
    }
    worker.join();
    tman.load_scenery_async_finalize();
    EXPECT_EQ(l.finished, 0);
    EXPECT_EQ(gl_width(360), 256);
    EXPECT_EQ(gl_width(361), 4);
    EXPECT_EQ(tman.num_remaining_async_texes(), 0);
}

TEST_F(TmanAsync, AFileDamagedOrGoneBeforeTheReadIsAFailedLoad)
{
    std::string truncated = png_file(8);
    truncated.resize(truncated.size() / 2);
    std::string huge = png_file(4);
    huge[16] = 0x7F;  // the header claims a width past any texture
    const struct {
        const char* what;
        const char* contents;  // null: the file is removed
        std::string bytes;
    } cases[] = {
        {"vanished", nullptr, ""},
        {"no image at all", "", "this is not a picture"},
        {"cut short", "", truncated},
        {"absurd sides", "", huge},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tman.reset_scene_load_fail();
        log_.clear();
        sky_test::write_file(dir_ / "s.png", png_file(8));
        wait_for(310, "s.png");
        tman.async_cursor = 0;
        loader l;
        ASSERT_EQ(tman.load_scenery_async_register(&l), 1);
        if (c.contents) sky_test::write_file(dir_ / "s.png", c.bytes);
        else std::remove((dir_ / "s.png").c_str());
        loader::run_worker();
        tman.load_scenery_async_finalize();
        EXPECT_EQ(slot(310).state, tex_loaded);
        EXPECT_EQ(slot(310).gl_id, slot(tman_blank_ref).gl_id) << "the blank texture shows";
        EXPECT_EQ(tman.has_scene_load_fail(), 1);
        EXPECT_NE(log_.text().find("WARNING: we are missing the texture: " + (dir_ / "s.png")), std::string::npos);
        EXPECT_EQ(alerts_.count(), 0u);
    }
}

TEST_F(TmanAsync, ASynchronousFileLoadFinishesTheJobInFlightFirst)
{
    sky_test::write_file(dir_ / "w.png", png_file(8));
    sky_test::write_file(dir_ / "now.png", png_file(4));
    wait_for(320, "w.png");
    loader l;
    ASSERT_EQ(tman.load_scenery_async_register(&l), 1);
    // A scratch load does not use the decode buffer and does not wait.
    tman_test::fill_scratch(2, 2, 1, 2, 3);
    tman.load_texture(0, 330, 0x5, 101, "scratch_array_a");
    EXPECT_EQ(l.finished, 0);
    tman.load_texture(0, 331, 0x5, 101, dir_ / "now.png");
    EXPECT_EQ(l.finished, 1);
    EXPECT_EQ(slot(320).state, tex_loaded);
    EXPECT_EQ(gl_width(320), 8);
    EXPECT_EQ(gl_width(331), 4);
    EXPECT_EQ(tman.force_finish, nullptr);
}

TEST_F(TmanAsync, LoadingEverythingShowsEveryFortiethFileWithTheLockReleased)
{
    tman.load_all_scenery_texes();
    EXPECT_TRUE(g_shown.empty()) << "nothing waits: no progress line";
    EXPECT_EQ(tman.async_cursor, int(tman.ref_dat.size()));

    const std::string png = png_file(2);
    for (int i = 0; i < 81; ++i) {
        sky_test::write_file(dir_ / ("f" + std::to_string(i) + ".png"), png);
        wait_for(400 + i, "f" + std::to_string(i) + ".png");
    }
    wait_for(200, "f0.png");  // before the cursor: not loaded
    tman.async_cursor = 300;
    tman.lock();  // a caller that already holds the lock
    tman.load_all_scenery_texes();
    tman.unlock();
    ASSERT_EQ(g_shown.size(), 3u);
    const int shown[] = {0, 40, 80};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(g_shown[size_t(k)].line, "Loading scenery texture f" + std::to_string(shown[k]) + ".png.");
        EXPECT_FLOAT_EQ(g_shown[size_t(k)].fraction, float(shown[k]) / 81.0f);
    }
    for (int i = 0; i < 81; ++i) EXPECT_EQ(slot(400 + i).state, tex_loaded);
    EXPECT_EQ(slot(200).state, tex_awaiting);
    EXPECT_EQ(tman.num_remaining_async_texes(), 0);
    EXPECT_EQ(tman.async_cursor, int(tman.ref_dat.size()));

    // Without an outer hold the lock is free while the line shows.
    g_shown.clear();
    wait_for(500, "f1.png");
    tman.async_cursor = 0;
    tman.load_all_scenery_texes();
    ASSERT_EQ(g_shown.size(), 1u);
    EXPECT_TRUE(g_shown[0].lock_free);
}

TEST_F(TmanAsync, ForcingLoadsOnlyAWaitingSlotAndCountingStartsAtTheCursor)
{
    sky_test::write_file(dir_ / "a.png", png_file(4));
    sky_test::write_file(dir_ / "b.png", png_file(8));
    tman.load_texture(1, 340, 0x5, 101, dir_ / "a.png");
    std::remove((dir_ / "a.png").c_str());
    wait_for(341, "b.png");
    wait_for(350, "b.png");

    tman.force_load_tex(340);  // loaded: nothing, though its file is gone
    tman.force_load_tex(-1);
    tman.force_load_tex(100000);
    tman.force_load_tex(345);  // a free slot inside the table
    EXPECT_EQ(gl_width(340), 4);
    EXPECT_EQ(tman.has_scene_load_fail(), 0);
    EXPECT_EQ(alerts_.count(), 0u);

    tman.async_cursor = 345;
    EXPECT_EQ(tman.num_remaining_async_texes(), 1);
    tman.async_cursor = 0;
    EXPECT_EQ(tman.num_remaining_async_texes(), 2);
    tman.force_load_tex(341);
    EXPECT_EQ(slot(341).state, tex_loaded);
    EXPECT_EQ(gl_width(341), 8);
    EXPECT_EQ(tman.num_remaining_async_texes(), 1);

    // Past the last waiting slot register finds none and moves the cursor.
    tman.async_cursor = 351;
    loader l;
    EXPECT_EQ(tman.load_scenery_async_register(&l), 0);
    EXPECT_EQ(tman.async_cursor, int(tman.ref_dat.size()));
    EXPECT_EQ(tman.force_finish, nullptr);
}
