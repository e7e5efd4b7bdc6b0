// Shader programs on a real context, with sources in a temporary
// "Resources/shaders/": what they draw read back as pixels, the variants of
// a conditional family, binding without redundant GL calls, reloading from
// disk (through the remote command) after a change, a broken file and a
// missing one, the fatal alerts at construction, and ARB programs.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "OGL_shader.h"
#include "UTL_remote_cmd.h"
#include "bk_alert.h"
#include "bk_globals.h"
#include "gl_real_driver.h"
#include "gl_test_context.h"
#include "oglp.h"
#include "test_support.h"

using gl_test::near;

namespace {

const int W = 32, H = 24;

// ftransform() gives the same position as the fixed-function pipeline, so a rectangle drawn with
// OGL_fillrect covers the same pixels whether or not a program is bound.
const char* const vert_src = "void main() { gl_Position = ftransform(); }\n";

// A fragment shader drawing one colour (components 0..1 as GLSL text).
std::string frag_src(const std::string& r, const std::string& g, const std::string& b)
{
    // gain takes part in the colour, so it stays active after linking. Until a test sets it, it is
    // 0 and the program draws black. The other uniform is never read, so the linker can drop it.
    return "uniform float unused_but_declared;\nuniform float gain;\n"
           "void main() { gl_FragColor = vec4(" + r + ", " + g + ", " + b + ", 1.0) * gain; }\n";
}

// Counts the program binds the module makes (through the wrapping loader).
PFNGLUSEPROGRAMOBJECTARBPROC real_use = nullptr;
// Both real pointers are filled in SetUp before the counting wrappers are installed. The wrappers
// call through them, so a counted bind still takes effect and the pixel checks stay meaningful.
PFNGLBINDPROGRAMARBPROC real_bind_prog = nullptr;
int use_calls = 0, bind_prog_calls = 0;
void APIENTRY counting_use(GLhandleARB p) { ++use_calls; real_use(p); }
void APIENTRY counting_bind_prog(GLenum t, GLuint p) { ++bind_prog_calls; real_bind_prog(t, p); }

// Gives each test its own context, a temporary directory that stands in as app_path, and counters
// at zero. Shaders are locals of the test bodies, so they are destroyed before TearDown lets the
// context go.
class ShaderGL : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The context comes first: looking up the driver's entry points and detecting extensions
        // below both need a current one.
        gl_.reset(new gl_test::Context(W, H));
        ASSERT_TRUE(gl_->ok()) << gl_->error();
        real_use = reinterpret_cast<PFNGLUSEPROGRAMOBJECTARBPROC>(PLAT_gl_backend_proc("glUseProgramObjectARB"));
        real_bind_prog = reinterpret_cast<PFNGLBINDPROGRAMARBPROC>(PLAT_gl_backend_proc("glBindProgramARB"));
        // From here on, binds made through glExt pass through the counters. The real pointers have
        // to be fetched above this call, from the backend itself, or a wrapper could end up
        // calling itself.
        gl_real::detect({{"glUseProgramObjectARB", gl_real::as_proc(counting_use)},
                         {"glBindProgramARB", gl_real::as_proc(counting_bind_prog)}});
        ASSERT_EQ(glExt.glsl_avail, 1);
        // Zeroed after detection, so that the tests can state exact totals of their own binds.
        use_calls = bind_prog_calls = 0;
        // app_path is a global shared with other tests, so TearDown puts the old value back.
        saved_app_path_ = app_path;
        app_path = dir_.path();
        std::filesystem::create_directories(dir_ / "Resources/shaders");
        write("plain.vert", vert_src);
    }
    void TearDown() override
    {
        // Unbinding makes GL calls, so it comes before the entry points and the context are
        // released.
        OGL_shader::unbind_shaders();
        OGL_shader_prog::unbind_shaders();
        app_path = saved_app_path_;
        // The reverse of the set-up order: the entry points are given back while the context still
        // exists.
        restore_.reset();
        gl_.reset();
    }

    // Replaces the file if it is already there; the reload tests rely on this to change a source
    // under a living shader.
    void write(const std::string& name, const std::string& text)
    {
        sky_test::write_file(dir_ / ("Resources/shaders/" + name), text);
    }
    void remove(const std::string& name) { std::remove((dir_ / ("Resources/shaders/" + name)).c_str()); }

    // Fills the window through the fixed-function path (white) with
    // whatever program is bound, and reads the centre.
    gl_test::Pixel draw()
    {
        // Black differs from the fixed-function white, so a draw that produced nothing is not
        // mistaken for one without a program.
        gl_->clear(0, 0, 0);
        OGL_fillrect(0, 1, 0, 0, W, H);
        return gl_->at(W / 2, H / 2);
    }
    // Sets the shader's gain uniform to 1 (uniforms are 0 after a link).
    static void gain(GLint loc) { glExt.glUniform1fARB(loc, 1.0f); }

    std::unique_ptr<gl_test::Context> gl_;
    // Created with the fixture, hence before SetUp calls detect and changes the entry points.
    std::unique_ptr<gl_real::Restore> restore_{new gl_real::Restore};
    sky_test::TempDir dir_;
    std::string saved_app_path_;
};

// Tests ask for locations by index into this list: 0 is active, 1 is declared but unused, 2 does
// not exist. The null ends the list and is not an entry, so index 3 is out of range.
const char* const uniforms[] = {"gain", "unused_but_declared", "not_in_the_program", nullptr};

}  // namespace

TEST_F(ShaderGL, ShaderDrawsAndBindsOnlyWhenItChanges)
{
    write("blue.frag", frag_src("0.0", "0.0", "1.0"));
    sky_test::LogCapture log;
    OGL_shader a("plain.vert", "blue.frag", nullptr, uniforms);
    EXPECT_EQ(a.prefix, "// no prefix\n");
    EXPECT_EQ(a.vertex_path, "Resources/shaders/plain.vert");
    EXPECT_GE(a.get_uniform_loc(0), 0);
    EXPECT_EQ(a.get_uniform_loc(1), -1) << "declared but unused: not active";
    EXPECT_EQ(a.get_uniform_loc(2), -1);
    EXPECT_THROW(a.get_uniform_loc(3), std::out_of_range);
    EXPECT_THROW(a.get_uniform_loc(-1), std::out_of_range);

    a.bind();
    a.bind();
    // The second bind finds the shader already current and makes no GL call. Construction made
    // none either, as the count started at 0.
    EXPECT_EQ(use_calls, 1);
    // glUniform acts on the program in use, so the shader must be bound before its gain is set.
    gain(a.get_uniform_loc(0));
    EXPECT_TRUE(near(draw(), 0, 0, 255));
    OGL_shader::unbind_shaders();
    OGL_shader::unbind_shaders();
    // One bind plus one unbind; the second unbind has nothing to release.
    EXPECT_EQ(use_calls, 2);
    EXPECT_TRUE(near(draw(), 255, 255, 255)) << "fixed function again";

    // Destroying the current shader leaves none current.
    {
        // The overload taking strings and a braced list; an empty prefix gives the same default as
        // a null one.
        OGL_shader b(std::string("plain.vert"), std::string("blue.frag"), std::string(), {"gain"});
        EXPECT_EQ(b.prefix, "// no prefix\n");
        EXPECT_EQ(OGL_shader::shaders.size(), 2u);
        b.bind();
        EXPECT_EQ(use_calls, 3);
    }
    EXPECT_EQ(OGL_shader::current_shader, nullptr);
    // The destructor of the bound shader made one more call to release the program: 3 becomes 4.
    EXPECT_EQ(use_calls, 4);
    EXPECT_EQ(OGL_shader::shaders.size(), 1u);
    a.bind();
    // With no shader current, this bind cannot be skipped, although a was bound earlier in the
    // test.
    EXPECT_EQ(use_calls, 5);
    EXPECT_EQ(log.text().find("====="), std::string::npos) << log.text();
}

TEST_F(ShaderGL, ConditionalVariantsDrawWhatTheirDefinesSay)
{
    // GREEN runs from 0 to 2, so halving it gives 0, 0.5 or 1. The value 1 is expected as 128,
    // within the tolerance of 2.
    write("flags.frag", frag_src("float(RED)", "float(GREEN) / 2.0", "0.0"));
    const char* const defines[] = {"RED", "GREEN", nullptr};
    // RED has 2 values and GREEN 3, which makes 6 variants. The first define is the lowest digit,
    // so id = red + 2 * green: red 0 and green 2 give 4, red 1 and green 1 give 3.
    const int counts[] = {2, 3};
    OGL_shader_conditional family("plain.vert", "flags.frag", uniforms, defines, counts, "#version 110\n");
    EXPECT_EQ(family.variants.size(), 6u);
    struct Case {
        int red, green;
        int id;
        int r, g;  // expected pixel
    };
    const std::vector<Case> rows = {{0, 0, 0, 0, 0}, {1, 0, 1, 255, 0}, {0, 2, 4, 0, 255}, {1, 1, 3, 255, 128}};
    for (const Case& c : rows) {
        SCOPED_TRACE(c.id);
        const int flags[] = {c.red, c.green};
        EXPECT_EQ(family.id_from_flags(flags), c.id);
        family.bind(c.id);
        gain(family.get_uniform_loc(c.id, 0));
        EXPECT_TRUE(near(draw(), c.r, c.g, 0, 2)) << draw();
        EXPECT_EQ(family.variants[size_t(c.id)]->prefix,
                  "#version 110\n#define RED " + std::to_string(c.red) + "\n#define GREEN " +
                      std::to_string(c.green) + "\n");
    }
    // Id 2 is red 0, green 1, which no row above binds.
    EXPECT_EQ(family.variants[2], nullptr) << "variants are built on first use";
    EXPECT_THROW(family.get_uniform_loc(0, 9), std::out_of_range);
}

TEST_F(ShaderGL, VariantNumberingTable)
{
    write("flags.frag", frag_src("0.0", "0.0", "0.0"));
    struct Case {
        const char* name;
        std::vector<const char*> defines;
        const int* counts;
        size_t variants;
        std::vector<int> flags;
        int id;
    };
    // With counts 3 and 2, flags {2, 1} give 2 + 3 * 1 = 5. Without counts each define has two
    // values, so {1, 1} gives 1 + 2 * 1 = 3.
    const int three_two[] = {3, 2};
    const std::vector<Case> rows = {
        {"A 3 values, B 2", {"A", "B"}, three_two, 6, {2, 1}, 5},
        {"A 3 values, B 2, first digit", {"A", "B"}, three_two, 6, {1, 0}, 1},
        {"no counts: two values each", {"A", "B"}, nullptr, 4, {1, 1}, 3},
        {"no defines", {}, nullptr, 1, {}, 0},
    };
    for (const Case& c : rows) {
        SCOPED_TRACE(c.name);
        std::vector<const char*> list = c.defines;
        // The family finds the end of the defines by a null, which the rows leave out so that
        // their size matches the flags.
        list.push_back(nullptr);
        OGL_shader_conditional family("plain.vert", "flags.frag", nullptr, list.data(), c.counts, nullptr);
        EXPECT_EQ(family.variants.size(), c.variants);
        EXPECT_EQ(family.id_from_flags(c.flags.data()), c.id);
        // Starts at -1, which is no valid flag, so a digit that flags_from_id fails to write shows
        // up in the comparison.
        std::vector<int> back(c.flags.size(), -1);
        family.flags_from_id(c.id, back.data());
        EXPECT_EQ(back, c.flags);
    }
    // Without defines the one variant's prefix is the base, or the default.
    const char* const none[] = {nullptr};
    OGL_shader_conditional plain("plain.vert", "flags.frag", nullptr, none, nullptr, nullptr);
    // Builds the variant without binding it, which is enough to look at its prefix.
    plain.build(0);
    EXPECT_EQ(plain.variants[0]->prefix, "// no prefix\n");
    // A null list of defines is accepted as well, and counts as an empty one.
    OGL_shader_conditional based("plain.vert", "flags.frag", nullptr, nullptr, nullptr, "#version 110\n");
    based.build(0);
    EXPECT_EQ(based.variants[0]->prefix, "#version 110\n");
}

TEST_F(ShaderGL, ReloadCommandPicksUpAChangedSource)
{
    write("live.frag", frag_src("1.0", "0.0", "0.0"));
    OGL_shader s("plain.vert", "live.frag", "#version 110\n", uniforms);
    s.bind();
    gain(s.get_uniform_loc(0));
    EXPECT_TRUE(near(draw(), 255, 0, 0));
    const GLhandleARB program = s.program;

    write("live.frag", frag_src("0.0", "1.0", "0.0"));
    ASSERT_NE(UTL_remote_cmd::find(remote_cmd_reload_shaders), nullptr);
    EXPECT_STREQ(UTL_remote_cmd::find(remote_cmd_reload_shaders)->name, "Reload Pixel Shaders...");
    UTL_remote_cmd::invoke(nullptr, remote_cmd_reload_shaders);
    EXPECT_EQ(s.program, program) << "the same program, relinked";
    EXPECT_EQ(OGL_shader::current_shader, &s);
    // Linking resets uniforms to 0 and may move them, so the location is asked for again and gain
    // set again. Without this the new code would draw black.
    gain(s.get_uniform_loc(0));
    EXPECT_TRUE(near(draw(), 0, 255, 0)) << "still current, drawing with the new code";
}

TEST_F(ShaderGL, BrokenReloadKeepsTheOldProgramAndLogsWhy)
{
    write("live.frag", frag_src("1.0", "0.0", "0.0"));
    OGL_shader s("plain.vert", "live.frag", "#version 110\n", uniforms);
    s.bind();
    struct Case {
        const char* name;
        const char* source;  // null: the file is removed
        const char* alert;
        const char* log;
    };
    // Each row overwrites or removes the file left by the row before, and the good red source is
    // never written back. The program built at the start therefore has to survive all four
    // failures. A source without main compiles but does not link, so that log entry names both
    // files instead of one.
    const std::vector<Case> rows = {
        {"does not compile", "void main() { gl_FragColor = vec4(1.0, 0.0, 0.0 }\n",
         "There was a problem processing a GLSL pixel shader.", "=====Resources/shaders/live.frag=====\n"
                                                                "   (prefix:\n#version 110\nend prefix)\n"},
        {"does not link", "void helper() {}\n", "There was a problem processing a GLSL pixel shader.",
         "=====Resources/shaders/plain.vert+Resources/shaders/live.frag====="},
        {"empty", "", "We were unable to load the shader file:",
         "Shader file missing, empty or unreadable: Resources/shaders/live.frag"},
        {"missing", nullptr, "We were unable to load the shader file:",
         "Shader file missing, empty or unreadable: Resources/shaders/live.frag"},
    };
    for (const Case& c : rows) {
        SCOPED_TRACE(c.name);
        if (c.source) write("live.frag", c.source);
        else remove("live.frag");
        sky_test::AlertRecorder alerts;
        sky_test::LogCapture log;
        do_reload();
        ASSERT_EQ(alerts.count(), size_t(shader_reload_attempts)) << "shown after each try";
        // Type 1 is the alert that lets the program go on; a failure at construction gives type 2.
        EXPECT_EQ(alerts.alerts()[0].type, 1);
        EXPECT_EQ(alerts.alerts()[0].lines[0], c.alert);
        EXPECT_NE(log.text().find(c.log), std::string::npos) << log.text();
        EXPECT_NE(log.text().find("the previous program stays"), std::string::npos);
        // The shader is not bound again here, so the failed reload must itself leave the old
        // program in use.
        gain(s.get_uniform_loc(0));
        EXPECT_TRUE(near(draw(), 255, 0, 0)) << "the old program still draws";
    }
}

namespace {
// The user mends the file while the first reload alert shows.
std::string* g_mend_path = nullptr;
// Counts the alerts, to show that the second try succeeded without another one.
int g_mend_alerts = 0;
bool mend_on_alert(int, const std::string[4], int, const char*, int)
{
    ++g_mend_alerts;
    // This goes behind the shader class's back: current_shader still names the shader while GL has
    // no program in use. The reload has to bind it again for the later draw to be blue.
    glExt.glUseProgramObjectARB(0);  // as the alert window does before it draws
    sky_test::write_file(*g_mend_path, frag_src("0.0", "0.0", "1.0"));
    return true;
}
}  // namespace

TEST_F(ShaderGL, ReloadTriesAgainAfterTheUserMendsTheFile)
{
    write("live.frag", frag_src("1.0", "0.0", "0.0"));
    OGL_shader s("plain.vert", "live.frag", nullptr, uniforms);
    s.bind();
    write("live.frag", "this is not GLSL\n");
    // The hook reaches this local through a global pointer, so the hook is removed before the test
    // returns.
    std::string path = dir_ / "Resources/shaders/live.frag";
    g_mend_path = &path;
    g_mend_alerts = 0;
    sky_test::LogCapture log;
    MACIBM_set_alert_hook(mend_on_alert);
    OGL_shader::reload_all_shaders(1);
    MACIBM_set_alert_hook(nullptr);
    EXPECT_EQ(g_mend_alerts, 1);
    gain(s.get_uniform_loc(0));
    EXPECT_TRUE(near(draw(), 0, 0, 255));
    EXPECT_EQ(log.text().find("previous program stays"), std::string::npos);
}

TEST_F(ShaderGL, FailuresAtConstructionAreFatal)
{
    write("good.frag", frag_src("1.0", "0.0", "0.0"));
    write("bad.frag", "void main() { syntax error }\n");
    write("nomain.frag", "void helper() {}\n");
    write("empty.frag", "");
    struct Case {
        const char* name;
        const char* vert;
        const char* frag;
        std::string lines[4];
    };
    const std::string fix = "Re-run the Skyrova installer/updater to correct this problem.";
    const std::vector<Case> rows = {
        {"missing vertex file", "absent.vert", "good.frag",
         {"We were unable to load the shader file:", "Resources/shaders/absent.vert", "", fix}},
        {"empty fragment file", "plain.vert", "empty.frag",
         {"We were unable to load the shader file:", "Resources/shaders/empty.frag", "", fix}},
        {"compile error", "plain.vert", "bad.frag",
         {"There was a problem processing a GLSL pixel shader.",
          "You may need to rerun the installer or update your graphics drivers.", "Resources/shaders/plain.vert",
          "Resources/shaders/bad.frag"}},
        {"link error", "plain.vert", "nomain.frag",
         {"There was a problem processing a GLSL pixel shader.",
          "You may need to rerun the installer or update your graphics drivers.", "Resources/shaders/plain.vert",
          "Resources/shaders/nomain.frag"}},
    };
    for (const Case& c : rows) {
        SCOPED_TRACE(c.name);
        sky_test::AlertRecorder alerts;
        sky_test::LogCapture log;
        EXPECT_THROW(OGL_shader(c.vert, c.frag, nullptr, nullptr), sky_test::FatalAlert);
        ASSERT_EQ(alerts.count(), 1u);
        EXPECT_EQ(alerts.alerts()[0].type, 2);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(alerts.alerts()[0].lines[i], c.lines[i]) << i;
        // A constructor that throws normally gets no destructor call, so the entry has to be taken
        // out on the failure path. A leftover pointer would be followed by the next reload.
        EXPECT_TRUE(OGL_shader::shaders.empty()) << "the half-made shader left the registry";
    }
}

TEST_F(ShaderGL, AssemblyProgramsDrawBindAndReportSyntaxErrors)
{
    ASSERT_EQ(glExt.fprog_avail, 1);
    write("green.fp", "!!ARBfp1.0\nMOV result.color, {0.0, 1.0, 0.0, 1.0};\nEND\n");
    // Position invariance places vertices as the fixed-function pipeline does; the colour is
    // passed on, and the fragment program then ignores it.
    write("pass.vp", "!!ARBvp1.0\nOPTION ARB_position_invariant;\nMOV result.color, vertex.color;\nEND\n");
    OGL_shader_prog frag(shader_kind_fragment, "green.fp");
    OGL_shader_prog vert(shader_kind_vertex, "pass.vp");
    bind_prog_calls = 0;
    frag.bind();
    frag.bind();
    vert.bind();
    // One for each kind: the repeated fragment bind is skipped, and the vertex program is tracked
    // separately from it.
    EXPECT_EQ(bind_prog_calls, 2);
    EXPECT_TRUE(near(draw(), 0, 255, 0));
    {
        // A separate object made from the same file as frag; binding it takes frag's place as the
        // current fragment program.
        OGL_shader_prog doomed(shader_kind_fragment, "green.fp");
        doomed.bind();
    }
    // Destroying the current fragment program released both kinds.
    EXPECT_EQ(OGL_shader_prog::current_shader[0], nullptr);
    EXPECT_EQ(OGL_shader_prog::current_shader[1], nullptr);
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_PROGRAM_ARB));
    EXPECT_TRUE(near(draw(), 255, 255, 255));

    // Garbage on reload: the error's position and GL's text, each try; the
    // old program stays.
    write("green.fp", "!!ARBfp1.0\nGARBAGE result.color;\nEND\n");
    {
        sky_test::AlertRecorder alerts;
        sky_test::LogCapture log;
        OGL_shader_prog::reload_all_shaders(0);
        // Only the fragment file is broken, so the vertex program adds no alerts and the first one
        // belongs to green.fp.
        ASSERT_EQ(alerts.count(), size_t(shader_reload_attempts));
        const sky_test::RecordedAlert& a = alerts.alerts()[0];
        EXPECT_EQ(a.type, 1);
        EXPECT_EQ(a.lines[0], "There was an error with your fragment program");
        // The error position is printed as a number with six decimals. Its value and GL's message
        // depend on the driver, so only the format and a non-empty text are checked.
        EXPECT_NE(a.lines[1].find(".000000"), std::string::npos) << a.lines[1];
        EXPECT_FALSE(a.lines[3].empty());
        EXPECT_NE(log.text().find("the previous program stays"), std::string::npos);
    }
    frag.bind();
    EXPECT_TRUE(near(draw(), 0, 255, 0));
    OGL_shader_prog::unbind_shaders();

    sky_test::AlertRecorder alerts;
    EXPECT_THROW(OGL_shader_prog(shader_kind_fragment, "absent.fp"), sky_test::FatalAlert);
    EXPECT_EQ(alerts.alerts().back().lines[0], "Unable to load shader");
    EXPECT_EQ(alerts.alerts().back().lines[3], "You may need to reinstall Skyrova.");
    // Only frag and vert remain: the doomed program left on destruction, the absent one when its
    // construction failed.
    EXPECT_EQ(OGL_shader_prog::shaders.size(), 2u);
}

// A plain TEST, because the fixture insists on GLSL being available.
TEST(OGL_shader_fallback, WithoutGLSLNothingIsBuiltAndTheCommandDoesNothing)
{
    GL_TEST_CONTEXT(gl, W, H);
    gl_real::Restore restore;
    // One missing entry point is enough to turn glsl_avail off.
    gl_real::detect({{"glCreateShaderObjectARB", nullptr}});
    EXPECT_EQ(glExt.glsl_avail, 0);
    ASSERT_TRUE(OGL_shader::shaders.empty());
    sky_test::AlertRecorder alerts;
    UTL_remote_cmd::invoke(nullptr, remote_cmd_reload_shaders);
    EXPECT_EQ(alerts.count(), 0u);
}
