// The texture manager's reference table through the recording GL seam:
// manual and named refs, reference counts, release and purge, slot reuse,
// the name map, binding of refs that hold nothing, the failure flags and
// the fatal misuses.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <pthread.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "../TEX/tex_gl_seam.h"
#include "bk_globals.h"
#include "test_support.h"
#include "tman.h"
#include "tman_test_util.h"

using sky_test::AlertRecorder;
using sky_test::FatalAlert;
using tman_test::fill_scratch;
using tman_test::slot;

namespace {

// The tests feed the manager in two ways: scratch() always has a picture to upload, and missing()
// names a file that is not there. AlertRecorder turns a fatal alert into a FatalAlert exception,
// so a test can go on and inspect the manager after one.
class TmanTable : public ::testing::Test {
protected:
    tex_seam::Installed seam_;  // before the manager: the blank texture uploads through it
    tman_test::Fresh fresh_;
    AlertRecorder alerts_;
    sky_test::LogCapture log_;

    // Fills the shared scratch image first, because a name starting with "scratch_array" makes the
    // manager read its pixels from there and not from a file. Ref 0 asks for a slot by name, and a
    // positive ref up to 1129 is a manual slot. The default flags hold colour mode 2, which gives
    // GL_RGBA.
    int scratch(int ref, const std::string& name, int w = 4, int h = 4, int flags = 0x402)
    {
        fill_scratch(w, h, 10, 20, 30);
        return tman.load_texture(4, ref, flags, 101, name);
    }
    // A file load that finds nothing (no such file under any extension).
    int missing(int ref, tex_fail_mode fail, const std::string& name = "/nonexistent/dir/pic.png")
    {
        return tman.load_texture(fail, ref, 0x405, 101, name);
    }
    // The try has to come from a second thread, because the thread that holds this lock can take
    // it again and would see it as free. A successful try is undone at once, so the probe leaves
    // the lock as it found it.
    static bool lock_is_free()
    {
        int rc = -1;
        std::thread t([&] {
            rc = pthread_mutex_trylock(&tman.mutex);
            if (rc == 0) pthread_mutex_unlock(&tman.mutex);
        });
        t.join();
        return rc == 0;
    }
};

TEST_F(TmanTable, TheBlankTextureIsARealGreyTexture)
{
    // Nothing but the blank has been registered at this point, which is why both totals below are
    // 1.
    const ref_dat_struct& b = slot(tman_blank_ref);
    EXPECT_EQ(b.name, "t_blank_gray");
    EXPECT_EQ(b.state, tex_loaded);
    EXPECT_EQ(b.gl_id, tman_blank_ref);
    EXPECT_EQ(b.format, GL_RGB);
    EXPECT_EQ(b.tex_dx, 8);
    EXPECT_GT(b.vram, 0);
    EXPECT_EQ(tman.total_texes(), 1);
    EXPECT_EQ(tman.loaded_texes(), 1);
}

TEST_F(TmanTable, ManualAndNamedRefs)
{
    // Drops the upload of the blank from the record.
    seam_.clear();
    // The given ref also becomes the GL id. Named requests get slots from 1130 on, directly after
    // the last manual ref.
    EXPECT_EQ(scratch(389, "scratch_array:hardwired textures"), 389);
    EXPECT_EQ(scratch(0, "scratch_array:a"), 1130);
    EXPECT_EQ(scratch(0, "scratch_array:a"), 1130);  // found by name: no second upload
    EXPECT_EQ(scratch(0, "scratch_array:b"), 1131);
    EXPECT_EQ(tex_seam::rec().count("image 0 4x4"), 3);
    // The table grows just far enough for the highest ref: 1131 needs 1132 entries, as ref 0 has
    // one too.
    EXPECT_EQ(tman.ref_dat.size(), 1132u);

    const struct {
        // A ref_count of -1 marks a slot that is not counted, as for manual refs. The two requests
        // for "scratch_array:a" leave 2 on the slot they share.
        int ref, gl_id, ref_count;
        const char* name;
    } expected[] = {
        {389, 389, -1, "scratch_array:hardwired textures"},
        {1130, 1130, 2, "scratch_array:a"},
        {1131, 1131, 1, "scratch_array:b"},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.ref);
        EXPECT_EQ(slot(e.ref).gl_id, e.gl_id);
        EXPECT_EQ(slot(e.ref).ref_count, e.ref_count);
        EXPECT_EQ(slot(e.ref).name, e.name);
        EXPECT_EQ(slot(e.ref).state, tex_loaded);
        EXPECT_EQ(slot(e.ref).format, GL_RGBA);
        EXPECT_EQ(slot(e.ref).dx, 4);
    }
    EXPECT_EQ(tman.total_texes(), 4);  // with the blank
    EXPECT_EQ(tman.loaded_texes(), 4);
    // A ref never loaded but inside the table is a fresh slot.
    EXPECT_EQ(slot(500).name, "un-inited");
    EXPECT_EQ(slot(500).state, tex_unloaded);
    EXPECT_EQ(slot(500).ref_count, -1);
    EXPECT_EQ(slot(500).fail_mode, 4);
    EXPECT_EQ(scratch(0, ""), 0);  // an empty name loads nothing
    EXPECT_EQ(alerts_.count(), 0u);
}

TEST_F(TmanTable, ReleasePurgeAndSlotReuse)
{
    ASSERT_EQ(scratch(0, "scratch_array:a"), 1130);
    ASSERT_EQ(scratch(0, "scratch_array:b"), 1131);
    ASSERT_EQ(scratch(0, "scratch_array:c"), 1132);
    ASSERT_EQ(scratch(389, "scratch_array:manual"), 389);
    // Release only lowers the count. The texture stays on the card until a purge, so the two steps
    // are checked apart.
    tman.release_texture(1130);
    EXPECT_EQ(slot(1130).ref_count, 0);
    EXPECT_EQ(slot(1130).state, tex_loaded);  // released, still loaded
    seam_.clear();
    tman.purge_unused_texes();
    // Comparing the whole list proves that the purge touched no other texture.
    EXPECT_EQ(tex_seam::rec().calls, std::vector<std::string>{"delete 1130"});
    EXPECT_EQ(slot(1130).format, 0);
    EXPECT_EQ(slot(1130).name, "un-inited");
    EXPECT_EQ(slot(389).state, tex_loaded);  // manual refs are never purged
    EXPECT_EQ(slot(1131).ref_count, 1);
    // The four are the blank, 389, 1131 and 1132.
    EXPECT_EQ(tman.total_texes(), 4);
    EXPECT_EQ(tman.loaded_texes(), 4);
    EXPECT_EQ(tman.tex_hash.count("scratch_array:a"), 0u);

    // The freed slot is the highest free one: a new name takes it.
    EXPECT_EQ(scratch(0, "scratch_array:d"), 1130);
    // Free two more: the highest free slot is taken first.
    tman.release_texture(1131);
    tman.release_texture(1132);
    tman.purge_unused_texes();
    // Slots 1131 and 1132 are free now. "e" takes 1132 and "f" takes 1131, so "g" finds none free
    // and the table grows by one to 1133.
    EXPECT_EQ(scratch(0, "scratch_array:e"), 1132);
    EXPECT_EQ(scratch(0, "scratch_array:f"), 1131);
    EXPECT_EQ(scratch(0, "scratch_array:g"), 1133);
    // One blank, one manual ref and the four names d, e, f and g.
    EXPECT_EQ(tman.total_texes(), 1 + 1 + 4);
    EXPECT_EQ(alerts_.count(), 0u);
}

TEST_F(TmanTable, MisusesAreFatalAndLeaveTheLockFree)
{
    ASSERT_EQ(scratch(0, "scratch_array:a"), 1130);
    ASSERT_EQ(scratch(389, "scratch_array:manual"), 389);
    // Without a purge the slot keeps its name, which the alerts below quote. The order of the
    // cases matters too: "count below zero" takes the count from 0 to -1, and the check after the
    // loop starts from there.
    tman.release_texture(1130);  // count 0
    // All four alert lines are compared, empty ones included. The ref misuses print the number as
    // a float, 1130.000000, while the argument checks print an integer, so flags 0x4002 appear as
    // 16386.
    const struct {
        const char* what;
        std::function<void()> call;
        std::vector<std::string> lines;
    } cases[] = {
        {"unload a dynamic ref", [] { tman.unload_texture(1130); },
         {"Error: dynamic textures should be released, not unloaded.", "scratch_array:a", "1130.000000", ""}},
        {"release a manual ref", [] { tman.release_texture(389); },
         {"Trying to release a manual texture - use unload_texture.", "389.000000", "scratch_array:manual", ""}},
        {"count below zero", [] { tman.release_texture(1130); },
         {"Ref count went negative", "1130.000000", "scratch_array:a", ""}},
        {"a manual ref past 1129", [] { tman.load_texture(4, 1130, 0x402, 101, "scratch_array:x"); },
         {"Trying to bind too low or high a manual_ref!", "scratch_array:x", "value:", "1130"}},
        {"a negative ref", [] { tman.load_texture(4, -2, 0x402, 101, "scratch_array:x"); },
         {"Trying to bind too low or high a manual_ref!", "scratch_array:x", "value:", "-2"}},
        {"a load time outside 100..102", [] { tman.load_texture(4, 5, 0x402, 103, "scratch_array:x"); },
         {"Trying to create an invalid texture load_time!", "scratch_array:x", "value:", "103"}},
        {"flags past 0x3FFF", [] { tman.load_texture(4, 5, 0x4002, 101, "scratch_array:x"); },
         {"Trying to bind an invalid filter type!", "scratch_array:x", "value:", "16386"}},
        {"colour mode 0", [] { tman.load_texture(4, 5, 0x400, 101, "scratch_array:x"); },
         {"BAD color enum for tman - see tman for valid colors!  We cannot pass 0.", "", "", ""}},
        {"a scratch image wider than 2048", [] {
             // Set inside the call because the loop fills a 4 x 4 scratch image before each case,
             // which would overwrite it. That same fill brings back a valid size for whatever runs
             // next.
             scratch_dx = 2049;
             tman.load_texture(4, 6, 0x402, 101, "scratch_array:wide");
         },
         {"Trying to create a texture either less than 1 or greater than 2048!", "scratch_array:wide", "value:",
          "2049"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        alerts_.clear();
        fill_scratch(4, 4, 1, 2, 3);
        // The alert leaves the manager through an exception in the middle of a call, so this also
        // tests its way out with the lock.
        EXPECT_THROW(c.call(), FatalAlert);
        ASSERT_EQ(alerts_.count(), 1u);
        const sky_test::RecordedAlert& a = alerts_.alerts()[0];
        EXPECT_EQ(a.type, 2);
        EXPECT_EQ(std::vector<std::string>(a.lines, a.lines + 4), c.lines);
        // A lock still held here would block every other thread that needs the manager.
        EXPECT_TRUE(lock_is_free());
    }
    // Its count is now -1: there is no reference left to drop.
    alerts_.clear();
    // Dropping from 0 and dropping from below 0 are separate misuses with their own messages.
    EXPECT_THROW(tman.release_texture(1130), FatalAlert);
    EXPECT_EQ(alerts_.alerts().at(0).lines[0], "Ref count is negative - was never reffed.");
    // The last manual ref is accepted; refs outside the table are ignored.
    alerts_.clear();
    // The last case left a width of 2049 in the scratch image, which would make this valid load
    // fatal.
    fill_scratch(4, 4, 1, 2, 3);
    EXPECT_EQ(tman.load_texture(4, 1129, 0x402, 101, "scratch_array:last"), 1129);
    tman.unload_texture(-1);
    tman.release_texture(90000);
    EXPECT_EQ(alerts_.count(), 0u);
}

TEST_F(TmanTable, TheNameMapKeepsEachRefsOwnEntry)
{
    // Four manual refs under one name: the map keeps the first.
    for (int ref : {389, 390, 391, 388}) ASSERT_EQ(scratch(ref, "scratch_array:hardwired textures"), ref);
    // 389 was loaded first and owns the entry. 388 came last, so the winner is decided by load
    // order and not by the lowest number.
    EXPECT_EQ(tman.tex_hash.at("scratch_array:hardwired textures"), 389);
    // Reloading and unloading the others leaves 389's entry alone.
    EXPECT_EQ(scratch(390, "scratch_array:other"), 390);
    // 391 carries the shared name but does not own the entry, so unloading it must not erase what
    // points to 389.
    tman.unload_texture(391);
    EXPECT_EQ(tman.tex_hash.at("scratch_array:hardwired textures"), 389);
    EXPECT_EQ(tman.tex_hash.at("scratch_array:other"), 390);
    // A request by that name finds the manual ref without counting on it.
    EXPECT_EQ(scratch(0, "scratch_array:hardwired textures"), 389);
    // Had the request raised the count, the manual ref would look like a dynamic one.
    EXPECT_EQ(slot(389).ref_count, -1);
    // Unloading the owner erases the entry. 388 still carries the name, but the map is not pointed
    // at it.
    tman.unload_texture(389);
    EXPECT_EQ(tman.tex_hash.count("scratch_array:hardwired textures"), 0u);
}

TEST_F(TmanTable, BindingRefsThatHoldNothing)
{
    ASSERT_EQ(scratch(389, "scratch_array:sheet"), 389);
    // Puts 500 and 1140 inside the table as slots that hold nothing, while 5000 stays outside.
    tman.grow_table(1200);
    // Set by hand to stand for scenery that is still waiting for its file. Such a slot is expected
    // to be empty for a while, so it shows the blank without an alert.
    tman.ref_dat[1140].state = tex_awaiting;
    // The fourth alert line is the slot's name. Refs -3 and 5000 have no slot, so theirs is empty,
    // while the unused slot 500 reports "un-inited". Ref 0 is a plain request for no texture and
    // binds 0 silently.
    const struct {
        int ref;
        const char* bound;
        int alerts;
        const char* fourth;
    } cases[] = {
        {389, "bind 389", 0, ""},   {0, "bind 0", 0, ""},        {500, "bind 925", 1, "un-inited"},
        {1140, "bind 925", 0, ""},  {-3, "bind 925", 1, ""},     {5000, "bind 925", 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ref);
        alerts_.clear();
        // Several rows in turn bind 925. Resetting the remembered binding lets each bind reach the
        // seam even when the same texture was bound last.
        TEX_reset_bind();
        seam_.clear();
        tman.bind_ref(c.ref, 0, 0);
        EXPECT_EQ(tex_seam::rec().calls.at(0), c.bound);
        ASSERT_EQ(int(alerts_.count()), c.alerts);
        if (c.alerts) {
            // Type 1 is not fatal: bind_ref returns and drawing goes on with the blank.
            EXPECT_EQ(alerts_.alerts()[0].type, 1);
            EXPECT_EQ(alerts_.alerts()[0].lines[0], "missing non-scenery texture - how?");
            EXPECT_EQ(alerts_.alerts()[0].lines[3], c.fourth);
        }
        // Every later frame binds the blank again without another alert.
        alerts_.clear();
        for (int frame = 0; frame < 3; ++frame) tman.bind_ref(c.ref, 0, 0);
        EXPECT_EQ(alerts_.count(), 0u);
    }
    // Once the ref has been loaded and unloaded, binding it is news again.
    ASSERT_EQ(scratch(500, "scratch_array:later"), 500);
    tman.unload_texture(500);
    alerts_.clear();
    tman.bind_ref(500, 0, 0);
    EXPECT_EQ(alerts_.count(), 1u);
}

TEST_F(TmanTable, FailedLoadsShowTheBlankAndFollowTheirFailMode)
{
    // Modes 1, 2 and 3 each raise one flag of their own and write the warning. Mode 7 only writes
    // the warning, and mode 0 does neither.
    const struct {
        tex_fail_mode fail;
        int scene, plane, instl;
        bool logged;
    } cases[] = {
        {0, 0, 0, 0, false}, {1, 1, 0, 0, true}, {2, 0, 1, 0, true}, {3, 0, 0, 1, true}, {7, 0, 0, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fail);
        // The flags are sticky, so without the three resets the scene failure of mode 1 would
        // still be set when mode 2 is checked.
        tman.reset_scene_load_fail();
        tman.reset_plane_load_fail();
        tman.reset_instl_load_fail();
        log_.clear();
        EXPECT_EQ(missing(300, c.fail), 0);  // a manual load that failed
        // The failed slot borrows the id and size of the blank and counts as loaded, so it can be
        // bound like any other. Its vram is 0 because the memory already belongs to the blank's
        // own slot.
        EXPECT_EQ(slot(300).gl_id, tman_blank_ref);
        EXPECT_EQ(slot(300).state, tex_loaded);
        EXPECT_EQ(slot(300).tex_dx, 8);
        EXPECT_EQ(slot(300).vram, 0);
        EXPECT_EQ(tman.scene_fail, c.scene);
        EXPECT_EQ(tman.plane_fail, c.plane);
        EXPECT_EQ(tman.instl_fail, c.instl);
        const bool logged = log_.text().find("WARNING: we are missing the texture: /nonexistent/dir/pic.png.\n") !=
                            std::string::npos;
        EXPECT_EQ(logged, c.logged);
    }
    EXPECT_EQ(alerts_.count(), 0u);
    // Sticky and mutable flags: a second failure keeps 1, a muted flag stays 2
    // and reads 0, a reset lets the next failure read 1 again.
    missing(301, 2);
    EXPECT_EQ(tman.has_plane_load_fail(), 1);
    tman.mute_plane_load_fail();
    missing(301, 2);
    EXPECT_EQ(tman.plane_fail, 2);
    EXPECT_EQ(tman.has_plane_load_fail(), 0);
    tman.reset_plane_load_fail();
    missing(301, 2);
    EXPECT_EQ(tman.has_plane_load_fail(), 1);
    // Fail mode 4 ends the program with its alert.
    EXPECT_THROW(missing(302, 4), FatalAlert);
    const sky_test::RecordedAlert& a = alerts_.alerts().at(0);
    EXPECT_EQ(a.lines[0], "Trying to load a texture that you do not have!");
    EXPECT_EQ(a.lines[1], "This smacks of a mis-installed copy of Skyrova!");
    EXPECT_EQ(a.lines[3], "/nonexistent/dir/pic.png");
}

TEST_F(TmanTable, AFailedDynamicSlotKeepsItsFormatAndTheCountsHold)
{
    // The checks below are relative to these values, which already include the blank.
    const int total = tman.total_texes(), loaded = tman.loaded_texes();
    const int ref = missing(0, 0, "/nonexistent/a.png");
    EXPECT_EQ(ref, 1130);  // a dynamic request returns its slot even when the load failed
    // A purged slot reads format 0, so a format here tells a failed slot that is still in use from
    // a free one.
    EXPECT_EQ(slot(ref).format, GL_RGBA);
    EXPECT_EQ(slot(ref).ref_count, 1);
    EXPECT_EQ(missing(0, 0, "/nonexistent/b.png"), 1131);  // not handed out again
    // The name is remembered although its load failed, so the second request shares the slot and
    // adds a reference.
    EXPECT_EQ(missing(0, 0, "/nonexistent/a.png"), 1130);
    EXPECT_EQ(slot(1130).ref_count, 2);
    EXPECT_EQ(tman.total_texes(), total + 2);
    EXPECT_EQ(tman.loaded_texes(), loaded);  // nothing was uploaded

    // A loaded manual slot whose reload fails: its texture is freed on the
    // card and it no longer counts as loaded.
    ASSERT_EQ(scratch(300, "scratch_array:t"), 300);
    EXPECT_EQ(tman.loaded_texes(), loaded + 1);
    seam_.clear();
    EXPECT_EQ(missing(300, 0), 0);
    // The old texture goes and nothing is uploaded in its place, since the slot only points at the
    // blank.
    EXPECT_EQ(tex_seam::rec().calls, std::vector<std::string>{"delete 300"});
    EXPECT_EQ(tman.loaded_texes(), loaded);
    // Unloading it does not delete the blank texture.
    seam_.clear();
    // The slot holds the blank's id. Deleting that would take the picture from every other slot
    // that shows it.
    tman.unload_texture(300);
    EXPECT_EQ(tex_seam::rec().count("delete"), 0);
    EXPECT_EQ(tman.total_texes(), total + 2);
    // Each request needs its own release: two for 1130, which was asked for twice, and one for
    // 1131. Only then can the purge free both slots.
    tman.release_texture(1130);
    tman.release_texture(1130);
    tman.release_texture(1131);
    tman.purge_unused_texes();
    EXPECT_EQ(tex_seam::rec().count("delete"), 0);
    EXPECT_EQ(tman.total_texes(), total);
    EXPECT_EQ(tman.loaded_texes(), loaded);
}

TEST_F(TmanTable, WithoutTheBlankAFailedSlotShowsNothing)
{
    // The reset leaves the table without a blank, because registering it is a separate step.
    tman_reset_for_tests();
    EXPECT_EQ(missing(300, 0), 0);
    // Slot 925, the blank's, needs a table of at least 926 entries. A smaller one proves there is
    // nothing to borrow, so the failed slot falls back to id 0.
    ASSERT_LT(tman.ref_dat.size(), 926u);
    EXPECT_EQ(slot(300).gl_id, 0);
    EXPECT_EQ(slot(300).tex_dx, 0);
    EXPECT_EQ(slot(300).format, GL_RGBA);
    seam_.clear();
    tman.bind_ref(300, 0, 0);
    EXPECT_EQ(tex_seam::rec().calls.at(0), "bind 0");
    EXPECT_EQ(alerts_.count(), 0u);
}

TEST_F(TmanTable, VideoMemoryAndProgressLines)
{
    mnw.window_w = 1024, mnw.window_h = 768, mnw.window_depth = 32;
    // The frame buffer counts as video memory too: 1024 x 768 pixels of 4 bytes are 3145728 bytes.
    // The blank adds 8 x 8 x 3 = 192.
    const int frame = 1024 * 768 * 32 / 8;
    EXPECT_EQ(tman.tot_vram(), frame + 8 * 8 * 3);
    tman_reset_for_tests();
    EXPECT_EQ(tman.tot_vram(), frame);
    tman_register_blank();
    // Flag 0x8 in 0x40A asks for the mipmaps. The 64 bytes of the base level become 85.12, cut to
    // 85.
    ASSERT_EQ(scratch(405, "scratch_array-t_QT_movie", 4, 4, 0x40A), 405);  // mipmapped: x 1.33
    EXPECT_EQ(slot(405).vram, int(4 * 4 * 4 * 1.33f));

    // Load time 100 shows a line for files, not for scratch names nor the
    // interface refs.
    tman_test::progress_lines().clear();
    // Of the five loads that follow, just z.png passes every condition. This one and y.png have
    // load time 101, 392 is an interface ref, and the last load has a scratch name.
    missing(300, 0, "/nonexistent/x.png");
    tman.load_texture(0, 300, 0x405, 101, "/nonexistent/y.png");
    tman.load_texture(0, 300, 0x405, 100, "/nonexistent/z.png");
    tman.load_texture(0, 392, 0x405, 100, "/nonexistent/font.png");
    fill_scratch(4, 4, 1, 1, 1);
    tman.load_texture(4, 389, 0x502, 100, "scratch_array:hardwired textures");
    EXPECT_EQ(tman_test::progress_lines(), std::vector<std::string>{"Loading bitmap /nonexistent/z.png."});
}

TEST_F(TmanTable, ReloadingTheSameSizeOverwritesInPlace)
{
    ASSERT_EQ(scratch(405, "scratch_array-t_QT_movie", 8, 4, 0x401), 405);
    seam_.clear();
    ASSERT_EQ(scratch(405, "scratch_array-t_QT_movie", 8, 4, 0x401), 405);
    // The storage on the card already fits, so the pixels are replaced without specifying the
    // image again.
    EXPECT_EQ(tex_seam::rec().matching("sub"), std::vector<std::string>{"sub 0 8x4"});
    EXPECT_EQ(tex_seam::rec().count("image"), 0);
    seam_.clear();
    ASSERT_EQ(scratch(405, "scratch_array-t_QT_movie", 16, 4, 0x401), 405);  // a new size: specified again
    EXPECT_EQ(tex_seam::rec().matching("image"), std::vector<std::string>{"image 0 16x4"});
}

TEST_F(TmanTable, UploadSettingsFollowFlagsAndRef)
{
    // The rows build on 0x402. Adding 0x10 clamps both directions, 0x20 clamps s only, and 0x8
    // asks for mipmaps. If the card cannot build these, the levels 4x4, 2x2 and 1x1 are uploaded
    // one by one. If it can, one image and the GENERATE_MIPMAP parameter do.
    const struct {
        const char* what;
        int ref, flags, clamp_avail, aniso, automini;
        std::vector<std::string> params;
        std::vector<std::string> images;
    } cases[] = {
        {"plain", 300, 0x402, 1, 0, 0,
         {"param WRAP_S REPEAT", "param WRAP_T REPEAT", "param MIN LINEAR", "param MAG LINEAR"}, {"image 0 4x4"}},
        {"clamp both", 300, 0x412, 1, 1, 0,
         {"param WRAP_S CLAMP_TO_EDGE", "param WRAP_T CLAMP_TO_EDGE", "paramf ANISO 1", "param MIN LINEAR",
          "param MAG LINEAR"},
         {"image 0 4x4"}},
        {"clamp s only, no edge clamp", 300, 0x422, 0, 0, 0,
         {"param WRAP_S CLAMP", "param WRAP_T REPEAT", "param MIN LINEAR", "param MAG LINEAR"}, {"image 0 4x4"}},
        {"the interface sheet is filtered nearest", 388, 0x40A, 1, 0, 0,
         {"param WRAP_S REPEAT", "param WRAP_T REPEAT", "param MIN NEAREST", "param MAG NEAREST"},
         {"image 0 4x4", "image 1 2x2", "image 2 1x1"}},
        {"mipmaps from the card", 300, 0x40A, 1, 0, 1,
         {"param GENERATE_MIPMAP 1", "param WRAP_S REPEAT", "param WRAP_T REPEAT", "param MIN TRILINEAR",
          "param MAG LINEAR"},
         {"image 0 4x4"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The upload reads these globals to choose its parameters, so they are set before the
        // load.
        glExt.tex_clamp_avail = c.clamp_avail;
        glExt.aniso_avail = c.aniso;
        glExt.automini_avail = c.automini;
        // Every case loads a 4 x 4 image. If the slot kept its texture, a load of the same size
        // would overwrite it in place and record no "image" call.
        tman.unload_texture(c.ref);
        TEX_reset_bind();
        seam_.clear();
        ASSERT_EQ(scratch(c.ref, "scratch_array:t", 4, 4, c.flags), c.ref);
        // The match also catches the "paramf" line of the anisotropy setting, and the order of the
        // calls is compared as well.
        EXPECT_EQ(tex_seam::rec().matching("param"), c.params);
        EXPECT_EQ(tex_seam::rec().matching("image"), c.images);
        // Uploads are bracketed by a packed unpack alignment, put back after.
        EXPECT_EQ(tex_seam::rec().matching("store"),
                  (std::vector<std::string>{"store UNPACK_ALIGNMENT 1", "store UNPACK_ALIGNMENT 4"}));
        // The bind has to be the first call, because GL applies parameters and images to whichever
        // texture is bound.
        EXPECT_EQ(tex_seam::rec().calls.at(0), "bind " + std::to_string(c.ref));
    }
}

}  // namespace
