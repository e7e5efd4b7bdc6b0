// GL capability detection against fake drivers: each row is one GL
// identity (strings, limits, missing entry points, command line) and the
// flags, render limits, log lines and alerts it must give.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "OGL_extensions.h"
#include "UTL_cmdline.h"
#include "bk_globals.h"
#include "fake_gl.h"
#include "test_support.h"

namespace {

const char* const all_exts =
    "GL_ARB_multitexture GL_ARB_vertex_program GL_ARB_fragment_program GL_EXT_texture_filter_anisotropic "
    "GL_EXT_framebuffer_object GL_EXT_geometry_shader4 GL_NV_fog_distance GL_ARB_pixel_buffer_object";
// Just what both program flags need. Rows use it where the other extensions would only blur the
// result.
const char* const programs = "GL_ARB_multitexture GL_ARB_vertex_program GL_ARB_fragment_program";

// Rows fill this in by position, so the order of the fields matters. Those from alert_type on have
// defaults, and a case that needs another value sets it by name after it is built.
struct CapCase {
    const char* name;
    const char* vendor;
    const char* renderer;
    const char* version;
    const char* extensions;
    std::vector<const char*> args;           // command line after the program name
    std::map<GLenum, GLint> ints;            // driver limits
    std::set<std::string> missing;           // entry points the driver lacks
    std::map<std::string, int> flags;        // flags to check
    std::vector<std::string> log_in_order;   // must appear, in this order
    std::vector<std::string> log_lacks;      // must not appear
    int alert_type = 0;                      // 0: no alert
    int tex_units = -1;                      // ren after the call; -1: not checked
    float aniso = 0;                         // driver's maximum anisotropy
    // Native instruction limits that the fake driver reports. Anything above 0 keeps the programs
    // on; 0 turns them off unless a switch keeps them.
    GLint fprog_native = 200, vprog_native = 200;
    const char* glsl_version = "1.20";
};

// Maps the short names used in the rows to members of glExt. at() throws for an unknown name, so a
// mistyped flag fails the test instead of passing unnoticed.
int flag_of(const std::string& name)
{
    static const std::map<std::string, int OGL_extensions::*> by_name = {
        {"multitex", &OGL_extensions::multitex_avail},   {"tex_clamp", &OGL_extensions::tex_clamp_avail},
        {"add_env", &OGL_extensions::add_env_avail},     {"combine", &OGL_extensions::combine_avail},
        {"dis_fog", &OGL_extensions::dis_fog_avail},     {"tex_comp", &OGL_extensions::tex_comp_avail},
        {"vbo", &OGL_extensions::vbo_avail},             {"pbo", &OGL_extensions::pbo_avail},
        {"vprog", &OGL_extensions::vprog_avail},         {"fprog", &OGL_extensions::fprog_avail},
        {"automini", &OGL_extensions::automini_avail},   {"aniso", &OGL_extensions::aniso_avail},
        {"fsaa", &OGL_extensions::fsaa_avail},           {"sprites", &OGL_extensions::sprites_avail},
        {"depth_tex", &OGL_extensions::depth_tex_avail}, {"occlude", &OGL_extensions::occlude_avail},
        {"shad_objs", &OGL_extensions::shad_objs_avail}, {"vshader", &OGL_extensions::vshader_avail},
        {"fshader", &OGL_extensions::fshader_avail},     {"gshader", &OGL_extensions::gshader_avail},
        {"glsl", &OGL_extensions::glsl_avail},           {"first_gen", &OGL_extensions::first_gen_shaders},
        {"framebuf", &OGL_extensions::framebuf_avail},   {"threaded", &OGL_extensions::threaded_avail},
    };
    return glExt.*by_name.at(name);
}

const GLenum units = GL_MAX_TEXTURE_UNITS, image_units = GL_MAX_TEXTURE_IMAGE_UNITS_ARB,
             coord_sets = GL_MAX_TEXTURE_COORDS_ARB;

// Most rows stand alone. Where a case is a named variable, it is pushed, changed in a few fields
// and pushed again, so a field that is not set again keeps the value of the variant before it.
// Check that when inserting one in between.
std::vector<CapCase> cases()
{
    std::vector<CapCase> c;
    // The extension list is empty, so what is on comes from the version alone. The digits in the
    // driver suffix must not disturb the 210.
    c.push_back({"version with driver suffix is 2.1", "V", "R", "2.1 NVIDIA-1.5.36", "", {}, {}, {},
                 {{"multitex", 1}, {"vbo", 1}, {"pbo", 1}, {"glsl", 1}, {"sprites", 1}, {"vprog", 0},
                  {"fprog", 0}, {"aniso", 0}, {"dis_fog", 0}, {"gshader", 0}, {"framebuf", 0}, {"threaded", 1}},
                 {"OpenGL Version   : 2.1 NVIDIA-1.5.36 (210)\n", "glsl_avail       : 1 (1.20)\n"}, {}});
    // Buffer objects and occlusion queries are part of GL 1.5, pixel buffers only of 2.1. They
    // were never on here, so the line about disabling them must not appear.
    c.push_back({"1.5.4 without the PBO extension", "V", "R", "1.5.4 Build 7", "GL_ARB_multitexture", {}, {}, {},
                 {{"vbo", 1}, {"pbo", 0}, {"sprites", 0}, {"glsl", 0}, {"occlude", 1}},
                 {"(150)\n", "vbo_avail        : 1\n", "pbo_avail        : 0\n"}, {"Disabling PBOs"}});
    // Falling back to 1.0 means that multitexture has to come from the extension; without it this
    // would be the fatal case further down.
    c.push_back({"unreadable version counts as 1.0", "V", "R", "OpenGL ES-CM", "GL_ARB_multitexture", {}, {}, {},
                 {{"multitex", 1}, {"tex_clamp", 0}, {"vbo", 0}}, {"OpenGL Version   : OpenGL ES-CM (100)\n"}, {}});
    // The version promises the feature, but the lookup of one function fails. The log order shows
    // the chain: the missing function first, then pixel buffers following vertex buffers, then the
    // summary.
    c.push_back({"missing buffer entry point turns VBOs and then PBOs off", "V", "R", "2.1", "", {}, {},
                 {"glMapBufferARB"}, {{"vbo", 0}, {"pbo", 0}, {"shad_objs", 1}},
                 {"WARNING: extension missing proc glMapBufferARB\n",
                  "Disabling PBOs because VBOs are not available.  This probably means that VBOs are disabled "
                  "for compatibility reasons.\n",
                  "vbo_avail        : 0\n"},
                 {}});
    // Two functions are missing and both are logged, so the lookup goes on after the first
    // failure. Shader objects then take both shader kinds and GLSL with them.
    c.push_back({"missing shader entry point takes GLSL down with it", "V", "R", "2.1", "", {}, {},
                 {"glUniform1fARB", "glUniform2fARB"}, {{"shad_objs", 0}, {"vshader", 0}, {"fshader", 0}, {"glsl", 0}},
                 {"WARNING: extension missing proc glUniform1fARB\n", "WARNING: extension missing proc glUniform2fARB\n",
                  "vshader_avail    : 0 (0/0/0/0/0/0)\n", "glsl_avail       : 0 (n/a)\n"},
                 {}});
    // The fake driver would report 200 native instructions, yet the log shows zeros: limits of a
    // feature that is off are not reported.
    c.push_back({"fragment programs need vertex programs", "V", "R", "1.5", "GL_ARB_fragment_program", {}, {}, {},
                 {{"fprog", 0}, {"vprog", 0}}, {"fprog_avail      : 0 (0/0/0/0)\n"}, {}});
    c.push_back({"program limits are logged", "V", "R", "2.1", programs, {}, {}, {},
                 {{"fprog", 1}, {"vprog", 1}, {"first_gen", 0}},
                 {"vprog_avail      : 1 (200)\n", "fprog_avail      : 1 (200/11/12/13)\n"}, {}});
    // The other limits are still logged as 11/12/13, unlike the row where the extension rule
    // fails: here the programs were found first and turned off for their native count of 0.
    CapCase no_native{"no native fragment instructions", "V", "R", "2.1", programs, {}, {}, {},
                      {{"fprog", 0}, {"vprog", 1}, {"first_gen", 1}}, {"fprog_avail      : 0 (0/11/12/13)\n"}, {}};
    no_native.fprog_native = 0;
    c.push_back(no_native);
    no_native.name = "--use_fprogs keeps them";
    no_native.args = {"--use_fprogs"};
    // The switch saves the programs only. The shaders still count as first generation, because the
    // native count is still 0.
    no_native.flags = {{"fprog", 1}, {"first_gen", 1}};
    no_native.log_in_order = {"fprog_avail      : 1 (0/11/12/13)\n"};
    c.push_back(no_native);
    // Fragment programs stay on although vertex programs go off. They depend on the vertex program
    // extension, not on the native vertex count, so moving the dependency check after the native
    // check would break this row.
    CapCase no_vertex{"no native vertex instructions", "V", "R", "2.1", programs, {}, {}, {},
                      {{"vprog", 0}, {"fprog", 1}}, {"vprog_avail      : 0 (0)\n"}, {}};
    no_vertex.vprog_native = 0;
    c.push_back(no_vertex);
    no_vertex.name = "--use_vprogs keeps them";
    no_vertex.args = {"--use_vprogs"};
    no_vertex.flags = {{"vprog", 1}};
    no_vertex.log_in_order = {"vprog_avail      : 1 (0)\n"};
    c.push_back(no_vertex);
    // The switch acts on the assembly-style vertex programs; GLSL vertex shaders stay on. The 200
    // in the log shows that the limit was read all the same.
    c.push_back({"--no_vshaders turns off vertex programs only", "V", "R", "2.1", programs, {"--no_vshaders"}, {},
                 {}, {{"vprog", 0}, {"vshader", 1}, {"glsl", 1}, {"fprog", 1}}, {"vprog_avail      : 0 (200)\n"}, {}});
    CapCase aniso{"--no_aniso_filtering", "V", "R", "2.1", "GL_EXT_texture_filter_anisotropic",
                  {"--no_aniso_filtering"}, {}, {}, {{"aniso", 0}},
                  {"aniso_avail      : 0\n", "max iso filtering: 1.000000\n"}, {}};
    // The driver offers 16, but with the feature off the logged maximum has to be 1.
    aniso.aniso = 16;
    c.push_back(aniso);
    aniso.name = "anisotropy read while on";
    aniso.args = {};
    aniso.flags = {{"aniso", 1}};
    aniso.log_in_order = {"aniso_avail      : 1\n", "max iso filtering: 16.000000\n"};
    c.push_back(aniso);
    // Zero units are raised to 1, while the values in brackets stay as the driver gave them. GL
    // 1.3 includes multitexture, so no alert is due.
    CapCase zero_units{"a driver with 0 texture units", "V", "R", "1.3", "", {}, {{units, 0}}, {}, {},
                       {"max tex units    : 1 (0/0)\n"}, {}};
    zero_units.tex_units = 1;
    c.push_back(zero_units);
    CapCase glsl_units{"GLSL uses the image units", "V", "R", "2.1", programs, {},
                       {{units, 4}, {image_units, 16}, {coord_sets, 8}}, {}, {{"glsl", 1}},
                       {"max tex units    : 4 (16/8)\n"}, {}};
    // The log line gives the 4 fixed-function units, but ren takes the 16 image units because GLSL
    // is on.
    glsl_units.tex_units = 16;
    c.push_back(glsl_units);
    // Copies the case above, expected log line included: the driver's numbers stay the same and
    // only the count in ren falls back to 4.
    CapCase no_glsl_units = glsl_units;
    no_glsl_units.name = "without GLSL the usable units stay";
    no_glsl_units.args = {"--no_glsl"};
    no_glsl_units.flags = {{"glsl", 0}};
    no_glsl_units.tex_units = 4;
    c.push_back(no_glsl_units);
    CapCase old_gl{"GL 1.0 without multitexture is fatal", "V", "R", "1.0", "", {}, {}, {}, {{"multitex", 0}},
                   {"OpenGL Version   : 1.0 (100)\n"}, {}};
    // Only version 1.0 without multitexture raises the alert; the 1.1 row below has the same gap
    // and stays quiet.
    old_gl.alert_type = t_exit;
    c.push_back(old_gl);
    old_gl.name = "--force_run turns it into a warning";
    old_gl.args = {"--force_run"};
    old_gl.alert_type = t_alert;
    c.push_back(old_gl);
    c.push_back({"GL 1.1 without multitexture raises nothing", "V", "R", "1.1", "", {}, {}, {}, {{"multitex", 0}},
                 {"(110)\n"}, {}});
    // The name has to be exactly Generic; the Generic Card row below shows that a longer name does
    // not count.
    c.push_back({"a software renderer is accepted and logged", "V", "Generic", "2.1", "", {}, {}, {}, {},
                 {"OpenGL Render    : Generic\n", "software renderer (Generic)"}, {}});
    // Here the name is followed by version details, so llvmpipe is recognised without matching the
    // whole text.
    c.push_back({"Mesa's llvmpipe is a software renderer", "Mesa", "llvmpipe (LLVM 15.0.6, 256 bits)", "4.5", "",
                 {}, {}, {}, {}, {"software renderer (llvmpipe"}, {}});
    c.push_back({"a renderer that only begins with Generic is not", "V", "Generic Card", "2.1", "", {}, {}, {}, {},
                 {}, {"software renderer"}});
    c.push_back({"GMA 950 loses GLSL", "V", "Intel GMA 950 OpenGL Engine", "2.1", "", {}, {}, {}, {{"glsl", 0}},
                 {"Disabling GLSL for GMA 950.\n", "glsl_avail       : 0 (n/a)\n"}, {}});
    c.push_back({"--use_glsl keeps it", "V", "Intel GMA 950 OpenGL Engine", "2.1", "", {"--use_glsl"}, {}, {},
                 {{"glsl", 1}}, {}, {"Disabling GLSL"}});
    // No program extensions are listed, so the flag cannot come from a native count of 0. It comes
    // from the vendor text, and the next row shows that letter case counts.
    c.push_back({"exact NVIDIA vendor marks first-generation shaders", "NVIDIA CORPORATION", "R", "2.1", "", {}, {},
                 {}, {{"first_gen", 1}}, {"first-gen shaders: 1\n"}, {}});
    c.push_back({"another letter case does not", "Nvidia Corporation", "R", "2.1", "", {}, {}, {},
                 {{"first_gen", 0}}, {"first-gen shaders: 0\n"}, {}});
    // This vendor text is not the exact one, and the native count is 200, so only the renderer
    // name is left to set the flag.
    c.push_back({"GeForce FX with fragment programs", "NVIDIA Corp.", "GeForce FX 5200", "2.1", programs, {}, {}, {},
                 {{"first_gen", 1}}, {}, {}});
    // Everything is on offer, so each 0 comes from a switch. Pixel buffers have no switch in this
    // row and go with the vertex buffers. --no_fshaders turns off fragment programs but leaves
    // GLSL fragment shaders on.
    c.push_back({"switches turn features off after every rule", "V", "R", "2.1", all_exts,
                 {"--no_vbos", "--no_sprites", "--no_pixel_counters", "--no_hw_mipmap", "--no_fshaders", "--no_fbos",
                  "--no_threaded_ogl"},
                 {}, {},
                 {{"vbo", 0}, {"pbo", 0}, {"sprites", 0}, {"occlude", 0}, {"automini", 0}, {"fprog", 0},
                  {"fshader", 1}, {"framebuf", 0}, {"threaded", 0}, {"gshader", 1}, {"dis_fog", 1}},
                 {"threaded_avail   : 0\n"}, {}});
    CapCase no_glsl_text{"GLSL version text missing", "V", "R", "2.1", "", {}, {}, {}, {{"glsl", 1}},
                         {"glsl_avail       : 1 (<null string>)\n"}, {}};
    // A missing GLSL version text does not turn GLSL off; it only shows as <null string> in the
    // log, whereas the other strings read as empty.
    no_glsl_text.glsl_version = nullptr;
    c.push_back(no_glsl_text);
    // A null version counts as 1.0 and null extensions give no multitexture, so this would be the
    // fatal case. --force_run turns it into a warning.
    CapCase nulls{"null GL strings read as empty", nullptr, nullptr, nullptr, nullptr, {"--force_run"}, {}, {},
                  {{"multitex", 0}}, {"OpenGL Vendor    : \n", "OpenGL Version   :  (100)\n"}, {}};
    nulls.alert_type = t_alert;
    c.push_back(nulls);
    return c;
}

void set_command_line(const std::vector<const char*>& args)
{
    std::vector<const char*> argv = {"installer"};
    argv.insert(argv.end(), args.begin(), args.end());
    // The command line is global. Without clearing it, switches from the row before would still be
    // in force.
    cmdline.clear();
    cmdline.init_unix(int(argv.size()), argv.data());
}

// Each search starts where the last match ended, so the right lines in the wrong order fail too.
// The ASSERT leaves only this helper; the caller goes on with the row's other checks.
void expect_log_in_order(const std::string& log, const std::vector<std::string>& wanted)
{
    size_t at = 0;
    for (const std::string& w : wanted) {
        const size_t found = log.find(w, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << w << "\nlog:\n" << log;
        at = found + w.size();
    }
}

}  // namespace

TEST(OGL_extensions, CapabilityRulesForEachGlIdentity)
{
    for (const CapCase& c : cases()) {
        SCOPED_TRACE(c.name);
        fake_gl::Installed fake;
        fake_gl::Driver& d = fake_gl::driver();
        d.vendor = c.vendor;
        d.renderer = c.renderer;
        d.version = c.version;
        d.extensions = c.extensions;
        d.glsl_version = c.glsl_version;
        d.ints = {{units, 4}, {GL_MAX_TEXTURE_SIZE, 2048}};
        // Row limits replace the common ones by key: a units value of 0 overrides the 4 set above.
        for (const auto& kv : c.ints) d.ints[kv.first] = kv.second;
        d.floats[GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT] = c.aniso;
        d.fprog_native = c.fprog_native;
        d.vprog_native = c.vprog_native;
        d.missing = c.missing;
        // Has to come before init_extensions, which acts on the switches.
        set_command_line(c.args);

        sky_test::AlertRecorder alerts;
        sky_test::LogCapture log;
        try {
            // A t_exit alert leaves this call by an exception. It is caught so that the flags, log
            // lines and limits set up to that point can still be checked.
            glExt.init_extensions();
        } catch (const sky_test::FatalAlert&) {
        }
        for (const auto& kv : c.flags) EXPECT_EQ(flag_of(kv.first), kv.second) << kv.first;
        expect_log_in_order(log.text(), c.log_in_order);
        for (const std::string& absent : c.log_lacks) EXPECT_EQ(log.text().find(absent), std::string::npos) << absent;
        if (c.tex_units >= 0) {
            EXPECT_EQ(ren.tex_units, c.tex_units);
        }
        if (c.alert_type == 0) {
            EXPECT_EQ(alerts.count(), 0u) << alerts.text();
        } else {
            ASSERT_EQ(alerts.count(), 1u);
            EXPECT_EQ(alerts.alerts()[0].type, c.alert_type);
            // rfind with position 0 tests only the beginning, so the rest of the line may vary.
            EXPECT_EQ(alerts.alerts()[0].lines[0].rfind("Your graphics hardware cannot support Skyrova.", 0), 0u);
        }
        // Checked for the fatal rows as well, so the limits have to be read before the alert is
        // raised.
        EXPECT_EQ(glExt.max_tex_size, 2048);
    }
    // The last row leaves --force_run behind, which would change the outcome of later tests.
    cmdline.clear();
}

TEST(OGL_extensions, MacLookupAnswersOnlyGlNames)
{
    fake_gl::Installed fake;
    // The name contains GL but does not begin with gl, so the lookup has to answer null for it, as
    // it does for an empty or null name.
    EXPECT_EQ(aglGetProcAddress("CGLEnable"), nullptr);
    EXPECT_EQ(aglGetProcAddress("CGLGetCurrentContext"), nullptr);
    EXPECT_EQ(aglGetProcAddress(""), nullptr);
    EXPECT_EQ(aglGetProcAddress(nullptr), nullptr);
    EXPECT_NE(aglGetProcAddress("glBindBufferARB"), nullptr);
    // The same name is asked for again after the driver loses it, so the answer may not be
    // remembered from the first lookup.
    fake_gl::driver().missing = {"glBindBufferARB"};
    EXPECT_EQ(aglGetProcAddress("glBindBufferARB"), nullptr);
}

TEST(OGL_extensions, LoadedEntryPointsComeFromTheLoader)
{
    fake_gl::Installed fake;
    fake_gl::driver().extensions = all_exts;
    sky_test::LogCapture log;
    glExt.init_extensions();
    // The table holds the recording layer's thunks, which call the loader's
    // functions.
    fake_gl::driver().calls.clear();
    // Detection may record calls of its own, so the list was emptied just before. It must now hold
    // this one bind and nothing else.
    glExt.glBindBufferARB(GL_ARRAY_BUFFER_ARB, 7);
    EXPECT_EQ(fake_gl::driver().calls, std::vector<std::string>{"bind array 7"});
    GLint native = 0;
    glExt.glGetProgramivARB(GL_FRAGMENT_PROGRAM_ARB, GL_MAX_PROGRAM_NATIVE_INSTRUCTIONS_ARB, &native);
    // native started at 0, so the value can only have come from the fake driver through the loaded
    // function.
    EXPECT_EQ(native, fake_gl::driver().fprog_native);
    EXPECT_NE(glExt.glGenerateMipmapEXT, nullptr);
    EXPECT_NE(glExt.glProgramParameteriEXT, nullptr);
}

TEST(OGL_extensions, VersionNumbers)
{
    // The number is major * 100 + minor * 10, so 1.5.4 gives 150 and its third part is ignored.
    // Text after the minor digit does no harm, as in 1.4x, but a missing minor digit, as in "2.",
    // makes the whole text unreadable and gives 100.
    const struct { const char* text; int number; } rows[] = {
        {"2.1 NVIDIA-1.5.36", 210}, {"1.5.4", 150}, {"4.5 (Compatibility Profile) Mesa 22.3.6", 450},
        {"1.2", 120},  {"junk", 100}, {"", 100}, {nullptr, 100}, {"2.", 100}, {"1.4x", 140}};
    // The null row needs its own label, because a null char pointer must not be written to a
    // stream.
    for (const auto& r : rows) EXPECT_EQ(OGL_version_number(r.text), r.number) << (r.text ? r.text : "(null)");
}
