// The state cache against a counting fake driver: the exact GL calls each
// state change costs, and none when nothing changes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OGL_state.h"
#include "UTL_stat.h"
#include "bk_globals.h"
#include "fake_gl.h"

namespace {

using Calls = std::vector<std::string>;

// The six arguments of OGL_setstate in call order. The rows fill them by position, so this order
// must stay in step with the calls below.
struct StateCall {
    int fog, tex, lit, alpha, depth, write;
};

struct StateCase {
    const char* name;
    // The fake's enable and disable only record calls and never change this set, so it matters
    // only where the cache asks glIsEnabled.
    std::set<GLenum> enabled_at_start;  // what GL reports before the first call
    int usable_units;
    std::vector<StateCall> before;      // calls whose GL traffic is not checked
    StateCall call;
    Calls expected;
    int num_units_after;  // the count of the last texture change (1 before any)
};

// These three differ only in the texture count, so moving from one to another costs texture calls
// alone.
const StateCall flat_tex1{fog_fals, 1, lit_fals, al_blend, deR_fals, deW_fals};
const StateCall flat_tex0{fog_fals, 0, lit_fals, al_blend, deR_fals, deW_fals};
const StateCall flat_tex3{fog_fals, 3, lit_fals, al_blend, deR_fals, deW_fals};

// The value of the registered per-frame statistic of that name; -1 when
// none is registered.
float per_frame_stat(const std::string& name)
{
    UTL_stat::init_stats();
    for (const UTL_stat* s : UTL_stat::registered(stat_per_frame))
        if (name == s->name) return s->value;
    // Distinct from 0, which a registered but unused statistic can hold.
    return -1;
}

class OGL_state_test : public ::testing::Test {
protected:
    // gtest builds a new fixture for each test, so the fake loader is in place before the body
    // runs and removed after it. Rows looped inside one test share it.
    fake_gl::Installed fake;
};

}  // namespace

TEST_F(OGL_state_test, CallsIssuedForEachChange)
{
    // Lists are compared whole, so order counts: fog, textures, lighting, blend, alpha test, depth
    // test, depth mask. Capping example: 4 units asked with 2 usable gives one enable on the
    // current unit, then units 0 and 1 selected and enabled, then a return to unit 0, leaving
    // num_units at 2. Asking for 4 again still costs two calls, because the request differs from
    // the stored 2.
    const std::vector<StateCase> rows = {
        {"first call from a bare context", {}, 4, {}, flat_tex1, {"enable TEXTURE_2D", "enable BLEND"}, 1},
        {"first call reads what GL has on", {GL_FOG, GL_LIGHTING, GL_BLEND, GL_DEPTH_TEST}, 4, {},
         {fog_true, 0, lit_true, al_blend, deR_true, deW_fals}, {}, 1},
        {"everything on", {}, 4, {}, {fog_true, 1, lit_true, al_both, deR_true, deW_true},
         {"enable FOG", "enable TEXTURE_2D", "enable LIGHTING", "enable LIGHT0", "enable BLEND", "enable ALPHA_TEST",
          "enable DEPTH_TEST", "depthmask on"},
         1},
        {"one unit off then on never switches units", {}, 4, {flat_tex1, flat_tex0}, flat_tex1,
         {"enable TEXTURE_2D"}, 1},
        {"three units after one", {}, 4, {flat_tex1}, flat_tex3,
         {"enable TEXTURE_2D", "active 1", "enable TEXTURE_2D", "active 2", "enable TEXTURE_2D", "active 0"}, 3},
        {"no units after three", {}, 4, {flat_tex3}, flat_tex0,
         {"disable TEXTURE_2D", "active 0", "disable TEXTURE_2D", "active 1", "disable TEXTURE_2D", "active 2",
          "disable TEXTURE_2D", "active 0"},
         0},
        {"more units than usable are capped", {}, 2, {}, {fog_fals, 4, lit_fals, al_blend, deR_fals, deW_fals},
         {"enable TEXTURE_2D", "active 0", "enable TEXTURE_2D", "active 1", "enable TEXTURE_2D", "active 0",
          "enable BLEND"},
         2},
        {"the same capped count asked again", {}, 2, {{fog_fals, 4, lit_fals, al_blend, deR_fals, deW_fals}},
         {fog_fals, 4, lit_fals, al_blend, deR_fals, deW_fals}, {"enable TEXTURE_2D", "active 0"}, 2},
        {"a negative count acts as none", {}, 4, {flat_tex1}, {fog_fals, -3, lit_fals, al_blend, deR_fals, deW_fals},
         {"disable TEXTURE_2D"}, 0},
        {"both alpha modes after the alpha test", {}, 4, {{fog_fals, 0, lit_fals, al_test, deR_fals, deW_fals}},
         {fog_fals, 0, lit_fals, al_both, deR_fals, deW_fals}, {"enable BLEND"}, 1},
        {"no alpha after both", {}, 4, {{fog_fals, 0, lit_fals, al_both, deR_fals, deW_fals}},
         {fog_fals, 0, lit_fals, al_none, deR_fals, deW_fals}, {"disable BLEND", "disable ALPHA_TEST"}, 1},
        {"any value but the on values means off", {}, 4, {{fog_true, 0, lit_true, al_none, deR_true, deW_true}},
         {77, 0, 77, al_none, 77, 77},
         {"disable FOG", "disable LIGHTING", "disable LIGHT0", "disable DEPTH_TEST", "depthmask off"}, 1},
    };
    for (const StateCase& r : rows) {
        SCOPED_TRACE(r.name);
        // Makes the next OGL_setstate act as a first call and puts num_units back to 1. Without it
        // a row would inherit the last one's count, such as the 0 left by the negative row.
        OGL_state_reset_for_tests();
        fake_gl::driver().enabled = r.enabled_at_start;
        ren.tex_units = r.usable_units;
        for (const StateCall& b : r.before) OGL_setstate(b.fog, b.tex, b.lit, b.alpha, b.depth, b.write);
        // Drops the calls of the preparation and also those left by the previous row.
        fake_gl::driver().calls.clear();
        const StateCall& c = r.call;
        OGL_setstate(c.fog, c.tex, c.lit, c.alpha, c.depth, c.write);
        EXPECT_EQ(fake_gl::driver().calls, r.expected);
        EXPECT_EQ(num_units, r.num_units_after);
    }
}

TEST_F(OGL_state_test, NothingChangedMakesNoGlCall)
{
    // Above the largest count used here, 3, so no request is capped; a repeated capped request
    // does make GL calls.
    ren.tex_units = 4;
    const StateCall states[] = {flat_tex1, flat_tex0, flat_tex3, {fog_true, 2, lit_true, al_both, deR_true, deW_true}};
    for (const StateCall& s : states) {
        OGL_setstate(s.fog, s.tex, s.lit, s.alpha, s.depth, s.write);
        fake_gl::driver().calls.clear();
        for (int i = 0; i < 1000; ++i) OGL_setstate(s.fog, s.tex, s.lit, s.alpha, s.depth, s.write);
        // The streamed front() is evaluated only when the check fails, so it is not reached on an
        // empty list.
        EXPECT_TRUE(fake_gl::driver().calls.empty()) << fake_gl::driver().calls.front();
    }
}

TEST_F(OGL_state_test, FirstCallAsksGlOnceForEachCachedState)
{
    // The first call reads six states; depth writes are known to be off.
    int asked = 0;
    // GL needs a plain function pointer, so the counter cannot be a capturing lambda. A local
    // class may not have static data members, hence the static inside count().
    struct Counter {
        static GLboolean APIENTRY is_enabled(GLenum) { return ++count(), GL_FALSE; }
        static int& count() { static int n; return n; }
    };
    // The static outlives the test, so a repeated run in one process would otherwise start from
    // the old total.
    Counter::count() = 0;
    glCore.glIsEnabled = Counter::is_enabled;
    OGL_setstate(fog_fals, 0, lit_fals, al_none, deR_fals, deW_fals);
    // Only fog differs, and the total stays 6, so this second call must read nothing back from GL.
    OGL_setstate(fog_true, 0, lit_fals, al_none, deR_fals, deW_fals);
    asked = Counter::count();
    EXPECT_EQ(asked, 6);
    EXPECT_EQ(fake_gl::driver().calls, Calls{"enable FOG"});
}

TEST_F(OGL_state_test, BufferBindingsAreCachedAndCounted)
{
    glExt.glBindBufferARB = reinterpret_cast<PFNGLBINDBUFFERARBPROC>(fake_gl::lookup("glBindBufferARB"));
    // Buffer 0 counts as already bound after a reset, so asking for it reaches neither GL nor the
    // statistic.
    OGL_bind_vbo(0);
    EXPECT_TRUE(fake_gl::driver().calls.empty());
    EXPECT_LE(per_frame_stat("num_xdl_bind"), 0);  // not made yet, or reset
    // Three requests make two binds, as the repeated 5 is skipped. The index binding is cached and
    // counted apart from this one.
    for (unsigned long b : {5ul, 5ul, 6ul}) OGL_bind_vbo(b);
    for (unsigned long b : {5ul, 5ul}) OGL_bind_vbo_ind(b);
    EXPECT_EQ(fake_gl::driver().calls, (Calls{"bind array 5", "bind array 6", "bind index 5"}));
    EXPECT_EQ(per_frame_stat("num_xdl_bind"), 2);
    EXPECT_EQ(per_frame_stat("num_xdl_bind_ind"), 1);
}
