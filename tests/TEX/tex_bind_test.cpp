// The binding cache and the texture environments, through the recording GL
// seam: which GL calls each bind costs, and the combiner recipes' calls.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <string>
#include <vector>

#include "OGL_extensions.h"
#include "TEX_bind.h"
#include "bk_globals.h"
#include "tex_gl_seam.h"

namespace {

// Makes texture binds and blend-level changes against recorded GL and compares the call lines they
// leave, so an extra, lost or reordered call fails a case. The fixture keeps the recorders
// installed and puts back the globals that tests set to choose combiner support or the number of
// units. A table case resets the binding cache, empties the record, makes its binds and then reads
// the record. Cache and record outlive a case, so both need a known start.
typedef std::vector<std::string> calls_t;

// One TEX_bind_ref call. With reset_before the cache is emptied first, in the middle of a case.
struct Bind {
    int name, unit, mode;
    bool reset_before;
};

struct BindCase {
    const char* what;
    int combine, kill;
    std::vector<Bind> binds;
    calls_t expected;
};

class TexBind : public ::testing::Test {
protected:
    // glExt, ren and gKillTex are globals that outlive the fixture, so a value left by one test
    // would change which calls the next one sees.
    void SetUp() override
    {
        saved_ext_ = glExt;
        saved_units_ = ren.tex_units;
    }
    void TearDown() override
    {
        glExt = saved_ext_;
        ren.tex_units = saved_units_;
        gKillTex.value = 0;
    }
    tex_seam::Installed seam_;
    OGL_extensions saved_ext_;
    int saved_units_ = 0;
};

TEST_F(TexBind, EachBindCostsOnlyWhatChanged)
{
    // Two cases show which unit stays selected. Mode 24 on unit 1 sends no environment call and
    // returns to unit 0, even when texture 5 is already bound there. Mode 0 on unit 2 leaves unit
    // 2 active, so going back to texture 3 on unit 0 costs just "active 0".
    const BindCase cases[] = {
        {"a repeated bind costs nothing", 1, 0, {{388, 0, 0, false}, {388, 0, 0, false}},
         {"bind 388", "envi MODE MODULATE"}},
        {"mode 0 is GL_MODULATE", 1, 0, {{388, 0, 0, false}, {388, 0, GL_MODULATE, false}},
         {"bind 388", "envi MODE MODULATE"}},
        {"bind only, on unit 1: the unit is selected and given back each time", 1, 0,
         {{5, 1, 24, false}, {5, 1, 24, false}}, {"active 1", "bind 5", "active 0", "active 1", "active 0"}},
        {"a reset forgets the unit", 1, 0, {{388, 0, 0, false}, {388, 0, 0, true}},
         {"bind 388", "envi MODE MODULATE", "bind 388", "envi MODE MODULATE"}},
        {"only the texture changed", 1, 0, {{1, 0, 0, false}, {2, 0, 0, false}},
         {"bind 1", "envi MODE MODULATE", "bind 2"}},
        {"only the mode changed: a GL mode value reaches GL as it is", 1, 0,
         {{2, 0, 0, false}, {2, 0, GL_REPLACE, false}}, {"bind 2", "envi MODE MODULATE", "envi MODE REPLACE"}},
        {"units keep their own memory", 1, 0, {{3, 0, 0, false}, {3, 2, 0, false}, {3, 0, 0, false}},
         {"bind 3", "envi MODE MODULATE", "active 2", "bind 3", "envi MODE MODULATE", "active 0"}},
        {"kill_tex: every texture but 388 shows the blank", 1, 1, {{389, 0, 0, false}, {388, 0, 0, false}},
         {"bind 925", "envi MODE MODULATE", "bind 388"}},
        {"without combiners a recipe number is the mode value", 0, 0, {{7, 0, 17, false}},
         {"bind 7", "envi MODE 17"}},
    };
    for (const BindCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this reset the second case would find 388 and MODULATE remembered from the first
        // and record nothing. The record is emptied after it, so it holds the case's binds alone.
        TEX_reset_bind();
        seam_.clear();
        glExt.combine_avail = c.combine;
        gKillTex.value = float(c.kill);
        for (const Bind& b : c.binds) {
            if (b.reset_before) TEX_reset_bind();
            TEX_bind_ref(b.name, b.unit, b.mode);
        }
        EXPECT_EQ(tex_seam::rec().calls, c.expected);
    }
}

TEST_F(TexBind, CombinerRecipes)
{
    // The entry point counts as well as the order: recipe 23 goes through envf and sets MODE
    // twice, and recipe 15 sets the colour before the mode.
    const struct {
        int mode;
        calls_t env;
    } cases[] = {
        {13, {"envi MODE COMBINE", "envfv COLOR 1", "envi RGB MODULATE", "envi S0RGB PREV", "envi O0RGB C",
              "envi S1RGB PREV", "envi O1RGB 1-A", "envi ALPHA REPLACE", "envi S0A CONST", "envi O0A A",
              "envf SCALE 1"}},
        {15, {"envfv COLOR 1", "envi MODE COMBINE", "envi RGB REPLACE", "envi S0RGB PREV", "envi O0RGB C",
              "envi ALPHA REPLACE", "envi S0A CONST", "envi O0A A", "envf SCALE 1"}},
        {11, {"envi MODE COMBINE", "envi RGB REPLACE", "envi S0RGB PREV", "envi O0RGB C", "envi ALPHA SUBTRACT",
              "envi S0A TEX", "envi O0A A", "envi S1A PREV", "envi O1A A", "envf SCALE 4"}},
        {22, {"envi MODE COMBINE", "envi RGB MODULATE", "envi S0RGB PREV", "envi O0RGB C", "envi S1RGB PRIM",
              "envi O1RGB C", "envi ALPHA REPLACE", "envi S0A PREV", "envi O0A A"}},
        {23, {"envf MODE COMBINE", "envfv COLOR 0", "envf MODE COMBINE", "envf RGB INTERPOLATE", "envf S0RGB PRIM",
              "envf O0RGB C", "envf S1RGB CONST", "envf O1RGB C", "envf S2RGB TEX", "envf O2RGB C",
              "envf ALPHA REPLACE", "envf S0A TEX", "envf O0A A", "envf SCALE 1"}},
    };
    // With 0 here the recipe number itself would go out as the mode value, as in the "envi MODE
    // 17" case.
    glExt.combine_avail = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        TEX_reset_bind();
        seam_.clear();
        TEX_bind_ref(9, 0, c.mode);
        calls_t expected = {"bind 9"};
        expected.insert(expected.end(), c.env.begin(), c.env.end());
        EXPECT_EQ(tex_seam::rec().calls, expected);
    }
    // Every recipe number sets GL_COMBINE; no other number does.
    for (int mode = 1; mode < 24; ++mode) {
        TEX_reset_bind();
        seam_.clear();
        TEX_bind_ref(9, 0, mode);
        // True for 1, 2 and 10 to 23. The two counts below are added because recipe 23 sets the
        // mode through envf, the others through envi.
        const bool recipe = mode == 1 || mode == 2 || mode >= 10;
        EXPECT_EQ(tex_seam::rec().count("envi MODE COMBINE") + tex_seam::rec().count("envf MODE COMBINE") > 0, recipe)
            << mode;
    }
}

TEST_F(TexBind, BlendLevelOnUsableUnitsOnly)
{
    ren.tex_units = 2;
    TEX_set_blend_level(3, 0.5f);
    TEX_set_blend_level(2, 0.5f);
    // Units count from 0, so with two units number 2 is already out of range, like 3.
    EXPECT_TRUE(tex_seam::rec().calls.empty());
    TEX_set_blend_level(1, 0.5f);
    TEX_set_blend_level(0, 0.25f);
    EXPECT_EQ(tex_seam::rec().calls,
              (calls_t{"active 1", "envfv COLOR 0.500000", "active 0", "envfv COLOR 0.250000"}));
    // The cache is not touched: a bind after it still reaches GL once.
    seam_.clear();
    TEX_bind_ref(4, 1, 0);
    TEX_bind_ref(4, 1, 0);
    EXPECT_EQ(tex_seam::rec().count("bind 4"), 1);
}

}  // namespace
