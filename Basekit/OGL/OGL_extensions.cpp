// OGL_extensions: GL capability detection and entry points.
//
// Sections: types and globals, lookup, version and flags, work-arounds,
// entry points, limits, switches, log, hardware checks, public.
#include "OGL_extensions.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>

#include "OGL_record.h"
#include "UTL_cmdline.h"
#include "bk_alert.h"
#include "bk_globals.h"
#include "plat_gl.h"

// [SECTION] types and globals
OGL_extensions glExt;
// Core calls that the probing below goes through. init_entry_points fills the table completely or
// resets it, and init_extensions calls it first when the table is not loaded.
OGL_core_procs glCore;

// Limits read for the log only, and the version number; they live for one
// run of init_extensions.
struct ext_probe {
    int version = 0;          // major x 100 + minor x 10
    int vprog_native = 0;     // vertex-program native instructions
    int fprog[4] = {0, 0, 0, 0};  // fragment native instructions, ALU, tex, indirections
    int vshader[5] = {0, 0, 0, 0, 0};  // attribs, uniforms, varyings, combined units, vertex units
    int fshader_uniforms = 0;
    // Three outcomes reach the log: n/a when GLSL is off, a null-string mark when GL gives no
    // text, else GL's own version text.
    std::string glsl_version = "n/a";
    float point_size[2] = {0, 0};
};

static const char* const empty_text = "";

// [SECTION] lookup
void* aglGetProcAddress(const char* name)
{
    // The tests run left to right and stop at the first mismatch, so an empty or one-letter name
    // is never read past its terminator. A name such as wglFoo gets null without the platform
    // being asked.
    if (!name || name[0] != 'g' || name[1] != 'l') return nullptr;
    return reinterpret_cast<void*>(PLAT_gl_get_proc(name));
}

// Looks one name up into the member Slot of e, through its recording thunk;
// a missing one is logged and clears the group's flag.
template <auto Slot> static void load_proc(OGL_extensions& e, const char* name, int& flag)
{
    using pfn = std::remove_reference_t<decltype(e.*Slot)>;
    // The wrapped pointer is stored first and then tested. flag is only ever cleared here, so one
    // missing name turns the whole group off, while the remaining names are still tried and each
    // missing one is logged.
    e.*Slot = OGL_record_proc<Slot>(reinterpret_cast<pfn>(aglGetProcAddress(name)), name);
    if (e.*Slot) return;
    jer << "WARNING: extension missing proc " << name << "\n";
    flag = 0;
}

static bool has_ext(const char* name)
{
    // strstr needs a real string: init_extensions must have set ren.gl_extensions through gl_text,
    // which never yields null, before this runs.
    return std::strstr(ren.gl_extensions, name) != nullptr;
}

static bool has_text(const char* haystack, const char* needle)
{
    return std::strstr(haystack, needle) != nullptr;
}

// GL answers null for a string it cannot give (no context, a broken
// driver); such a string reads as empty.
static const char* gl_text(GLenum which)
{
    const GLubyte* s = glCore.glGetString(which);
    return s ? reinterpret_cast<const char*>(s) : empty_text;
}

static int gl_int(GLenum which)
{
    // GL leaves the variable alone when it rejects a query, so an unsupported limit reads as 0
    // rather than as garbage.
    GLint v = 0;
    glCore.glGetIntegerv(which, &v);
    return v;
}

// [SECTION] version and flags
int OGL_version_number(const char* version)
{
    if (!version) return 100;
    int major = 0, minor = 0;
    // Text after the minor number is ignored: 2.1.2 gives 2 x 100 + 1 x 10 = 210.
    if (std::sscanf(version, "%d.%d", &major, &minor) == 2) return major * 100 + minor * 10;
    static const struct { const char* prefix; int number; } known[] = {
        {"1.1", 110}, {"1.2", 120}, {"1.3", 130}, {"1.4", 140}, {"1.5", 150}, {"2.0", 200}, {"2.1", 210}};
    for (const auto& k : known)
        if (std::strncmp(version, k.prefix, 3) == 0) return k.number;
    // A text that does not begin with a number, such as OpenGL ES 2.0, ends here. 100 lies below
    // the lowest version used in flag_rules, 120, so only the extension list can then switch these
    // features on.
    return 100;
}

// One row per feature. The pointer to member lets set_flags write any int flag of OGL_extensions
// in a single loop.
struct flag_rule {
    int OGL_extensions::*flag;
    int version;           // on from this version number; 0 never by version
    const char* ext1;
    const char* ext2;      // or null
};

// Example: version 140 with an empty extension list turns on, among others, tex_clamp_avail (120),
// multitex_avail (130) and automini_avail (140), but not vbo_avail (150). Rows with version 0 need
// their extension whatever the version is.
static const flag_rule flag_rules[] = {
    {&OGL_extensions::multitex_avail, 130, "GL_ARB_multitexture", nullptr},
    {&OGL_extensions::tex_clamp_avail, 120, "GL_EXT_texture_edge_clamp", "GL_SGIS_texture_edge_clamp"},
    {&OGL_extensions::add_env_avail, 130, "GL_ARB_texture_env_add", "GL_EXT_texture_env_add"},
    {&OGL_extensions::combine_avail, 130, "GL_ARB_texture_env_combine", "GL_EXT_texture_env_combine"},
    {&OGL_extensions::dis_fog_avail, 0, "GL_NV_fog_distance", nullptr},
    {&OGL_extensions::tex_comp_avail, 130, "GL_ARB_texture_compression", nullptr},
    {&OGL_extensions::vbo_avail, 150, "GL_ARB_vertex_buffer_object", nullptr},
    {&OGL_extensions::pbo_avail, 210, "GL_ARB_pixel_buffer_object", nullptr},
    {&OGL_extensions::vprog_avail, 0, "GL_ARB_vertex_program", nullptr},
    {&OGL_extensions::fprog_avail, 0, "GL_ARB_fragment_program", nullptr},
    {&OGL_extensions::automini_avail, 140, "GL_SGIS_generate_mipmap", nullptr},
    {&OGL_extensions::aniso_avail, 0, "GL_EXT_texture_filter_anisotropic", nullptr},
    {&OGL_extensions::fsaa_avail, 130, "GL_ARB_multisample", nullptr},
    {&OGL_extensions::sprites_avail, 200, "GL_ARB_point_sprite", nullptr},
    {&OGL_extensions::depth_tex_avail, 140, "GL_ARB_depth_texture", nullptr},
    {&OGL_extensions::occlude_avail, 150, "GL_ARB_occlusion_query", nullptr},
    {&OGL_extensions::shad_objs_avail, 200, "GL_ARB_shader_objects", nullptr},
    {&OGL_extensions::vshader_avail, 200, "GL_ARB_vertex_shader", nullptr},
    {&OGL_extensions::fshader_avail, 200, "GL_ARB_fragment_shader", nullptr},
    {&OGL_extensions::gshader_avail, 0, "GL_EXT_geometry_shader4", nullptr},
    {&OGL_extensions::glsl_avail, 200, "GL_ARB_shading_language_100", nullptr},
    {&OGL_extensions::framebuf_avail, 0, "GL_EXT_framebuffer_object", nullptr},
};

static void set_flags(OGL_extensions& e, int version)
{
    for (const flag_rule& r : flag_rules) {
        const bool by_version = r.version > 0 && version >= r.version;
        const bool by_ext = has_ext(r.ext1) || (r.ext2 && has_ext(r.ext2));
        e.*r.flag = (by_version || by_ext) ? 1 : 0;
    }
}

// [SECTION] work-arounds
// NOTE: the occlusion-query work-arounds depend on old Mac system versions;
// there is no such version here, so (as when the version query fails) they
// are skipped.
static void glsl_workarounds(OGL_extensions& e)
{
    // Runs before the entry points are loaded. Clearing glsl_avail leaves the shader object flags
    // as they are; first_gen_shaders is only set here, never cleared.
    if (!e.glsl_avail) return;
    if (has_text(ren.gl_renderer, "Intel GMA 950 OpenGL Engine") && !cmdline.has_option("--use_glsl")) {
        jer << "Disabling GLSL for GMA 950.\n";
        e.glsl_avail = 0;
    } else if (std::strcmp(ren.gl_vendor, "NVIDIA CORPORATION") == 0 && !has_ext("GL_NV_fragment_program2")) {
        e.first_gen_shaders = 1;
    }
}

// [SECTION] entry points
#define OGL_LOAD_PROC(type, name) load_proc<&OGL_extensions::name>(e, #name, flag);

static void load_entry_points(OGL_extensions& e)
{
    int flag = 0;
    // The pattern of each proc group below: flag starts at 1, any load_proc may clear it, and the
    // result replaces the group's own flag. A feature stays on only if set_flags accepted it and
    // all its calls were found.
    if (e.vbo_avail) { flag = 1; OGL_PROCS_VBO(OGL_LOAD_PROC) e.vbo_avail = flag; }
    // Checked after the VBO group has loaded, so a VBO call that could not be found takes PBOs
    // down too. PBOs bring no calls of their own; they use the VBO ones.
    if (e.pbo_avail && !e.vbo_avail) {
        jer << "Disabling PBOs because VBOs are not available.  This probably means that VBOs are disabled "
               "for compatibility reasons.\n";
        e.pbo_avail = 0;
    }
    if (e.vprog_avail) { flag = 1; OGL_PROCS_VPROG(OGL_LOAD_PROC) e.vprog_avail = flag; }
    if (e.occlude_avail) { flag = 1; OGL_PROCS_OCCLUDE(OGL_LOAD_PROC) e.occlude_avail = flag; }
    if (e.shad_objs_avail) { flag = 1; OGL_PROCS_SHAD_OBJS(OGL_LOAD_PROC) e.shad_objs_avail = flag; }
    if (e.gshader_avail) { flag = 1; OGL_PROCS_GSHADER(OGL_LOAD_PROC) e.gshader_avail = flag; }
    if (e.vshader_avail) { flag = 1; OGL_PROCS_VSHADER(OGL_LOAD_PROC) e.vshader_avail = flag; }
    if (e.framebuf_avail) { flag = 1; OGL_PROCS_FRAMEBUF(OGL_LOAD_PROC) e.framebuf_avail = flag; }
    if (e.tex_comp_avail) { flag = 1; OGL_PROCS_TEX_COMP(OGL_LOAD_PROC) e.tex_comp_avail = flag; }
}

#undef OGL_LOAD_PROC

static void apply_dependencies(OGL_extensions& e)
{
    // Order matters: glsl_avail is decided last because it reads flags cleared above it. A driver
    // without shader objects loses vshader_avail and fshader_avail, and through them GLSL.
    if (!e.vprog_avail) e.fprog_avail = 0;
    if (!e.shad_objs_avail) {
        e.fshader_avail = 0;
        e.vshader_avail = 0;
        e.gshader_avail = 0;
    }
    if (!e.vshader_avail || !e.fshader_avail) e.glsl_avail = 0;
}

// [SECTION] limits
static int program_limit(OGL_extensions& e, GLenum target, GLenum which)
{
    GLint v = 0;
    // With the call missing, the result is 0, the same as no native support, and program_limits
    // then drops the feature unless a switch keeps it.
    if (e.glGetProgramivARB) e.glGetProgramivARB(target, which, &v);
    return v;
}

static void program_limits(OGL_extensions& e, ext_probe& p)
{
    if (e.fprog_avail) {
        p.fprog[0] = program_limit(e, GL_FRAGMENT_PROGRAM_ARB, GL_MAX_PROGRAM_NATIVE_INSTRUCTIONS_ARB);
        p.fprog[1] = program_limit(e, GL_FRAGMENT_PROGRAM_ARB, GL_MAX_PROGRAM_NATIVE_ALU_INSTRUCTIONS_ARB);
        p.fprog[2] = program_limit(e, GL_FRAGMENT_PROGRAM_ARB, GL_MAX_PROGRAM_NATIVE_TEX_INSTRUCTIONS_ARB);
        p.fprog[3] = program_limit(e, GL_FRAGMENT_PROGRAM_ARB, GL_MAX_PROGRAM_NATIVE_TEX_INDIRECTIONS_ARB);
        if (p.fprog[0] == 0 && !cmdline.has_option("--use_fprogs")) e.fprog_avail = 0;
        // This covers 0 too, so programs kept on by --use_fprogs with no native count are also
        // marked. A limit of 96 is marked, 100 is not.
        if (p.fprog[0] <= 99) e.first_gen_shaders = 1;
        const bool nvidia = has_text(ren.gl_vendor, "NVIDIA");
        if (nvidia && has_text(ren.gl_renderer, "NVIDIA NV34MAP")) e.first_gen_shaders = 1;
        if (nvidia && has_text(ren.gl_renderer, "GeForce FX")) e.first_gen_shaders = 1;
    }
    if (e.vprog_avail) {
        p.vprog_native = program_limit(e, GL_VERTEX_PROGRAM_ARB, GL_MAX_PROGRAM_NATIVE_INSTRUCTIONS_ARB);
        if (p.vprog_native == 0 && !cmdline.has_option("--use_vprogs")) e.vprog_avail = 0;
    }
}

static void shader_limits(OGL_extensions& e, ext_probe& p)
{
    if (e.vshader_avail) {
        p.vshader[0] = gl_int(GL_MAX_VERTEX_ATTRIBS_ARB);
        p.vshader[1] = gl_int(GL_MAX_VERTEX_UNIFORM_COMPONENTS_ARB);
        p.vshader[2] = gl_int(GL_MAX_VARYING_FLOATS_ARB);
        p.vshader[3] = gl_int(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS_ARB);
        p.vshader[4] = gl_int(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS_ARB);
    }
    if (e.fshader_avail) p.fshader_uniforms = gl_int(GL_MAX_FRAGMENT_UNIFORM_COMPONENTS_ARB);
    if (e.glsl_avail) {
        const GLubyte* v = glCore.glGetString(GL_SHADING_LANGUAGE_VERSION_ARB);
        p.glsl_version = v ? reinterpret_cast<const char*>(v) : "<null string>";
    }
}

static void render_limits(OGL_extensions& e, ext_probe& p)
{
    ren.max_aniso = 1.0f;
    ren.tex_units = 0;
    ren.tex_units = gl_int(GL_MAX_TEXTURE_UNITS);
    // These two limits are asked for only with the program extensions on; without them the
    // fixed-function unit count is used. program_limits must have run before, as it can still
    // clear both flags.
    ren.tex_image_units = e.fprog_avail ? gl_int(GL_MAX_TEXTURE_IMAGE_UNITS_ARB) : ren.tex_units;
    ren.tex_coord_sets = e.vprog_avail ? gl_int(GL_MAX_TEXTURE_COORDS_ARB) : ren.tex_units;
    if (e.aniso_avail) glCore.glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &ren.max_aniso);
    e.max_tex_size = gl_int(GL_MAX_TEXTURE_SIZE);
    glCore.glGetFloatv(GL_POINT_SIZE_RANGE, p.point_size);
    // A rejected query gives 0, so readers of ren.tex_units are given at least one unit.
    if (ren.tex_units == 0) ren.tex_units = 1;
}

// [SECTION] switches
static void apply_switches(OGL_extensions& e)
{
    // Switches only turn features off, and they run after apply_dependencies, so a dependent flag
    // has to be cleared by hand: PBOs go with VBOs here.
    if (cmdline.has_option("--no_vbos")) e.vbo_avail = e.pbo_avail = 0;
    if (cmdline.has_option("--no_pbos")) e.pbo_avail = 0;
    if (cmdline.has_option("--no_sprites")) e.sprites_avail = 0;
    if (cmdline.has_option("--no_pixel_counters")) e.occlude_avail = 0;
    if (cmdline.has_option("--no_aniso_filtering")) {
        e.aniso_avail = 0;
        // render_limits has already stored the driver's value, so it must be put back to the
        // neutral 1.0 along with the flag.
        ren.max_aniso = 1.0f;
    }
    if (cmdline.has_option("--no_hw_mipmap")) e.automini_avail = 0;
    if (cmdline.has_option("--no_vshaders")) e.vprog_avail = 0;
    if (cmdline.has_option("--no_fshaders")) e.fprog_avail = 0;
    if (cmdline.has_option("--no_glsl")) e.glsl_avail = 0;
    if (cmdline.has_option("--no_fbos")) e.framebuf_avail = 0;
    if (cmdline.has_option("--no_threaded_ogl")) e.threaded_avail = 0;
}

// [SECTION] log
static void write_log(const OGL_extensions& e, const ext_probe& p)
{
    // Called after apply_switches, so the flags shown are the ones the program will use, not what
    // the driver offers.
    jer << "OpenGL Vendor    : " << ren.gl_vendor << "\n";
    jer << "OpenGL Render    : " << ren.gl_renderer << "\n";
    jer << "OpenGL Version   : " << ren.gl_version << " (" << p.version << ")\n";
    jer << "OpenGL Extensions: " << ren.gl_extensions << "\n";
    jer << "tex_clamp_avail  : " << e.tex_clamp_avail << "\n";
    jer << "add_env_avail    : " << e.add_env_avail << "\n";
    jer << "combine_avail    : " << e.combine_avail << "\n";
    jer << "dis_fog_avail    : " << e.dis_fog_avail << "\n";
    jer << "tex_comp_avail   : " << e.tex_comp_avail << "\n";
    jer << "vbo_avail        : " << e.vbo_avail << "\n";
    jer << "pbo_avail        : " << e.pbo_avail << "\n";
    jer << "vprog_avail      : " << e.vprog_avail << " (" << p.vprog_native << ")\n";
    jer << "fprog_avail      : " << e.fprog_avail << " (" << p.fprog[0] << "/" << p.fprog[1] << "/" << p.fprog[2]
        << "/" << p.fprog[3] << ")\n";
    jer << "automini_avail   : " << e.automini_avail << "\n";
    jer << "aniso_avail      : " << e.aniso_avail << "\n";
    jer << "fsaa_avail       : " << e.fsaa_avail << "\n";
    jer << "sprites_avail    : " << e.sprites_avail << "\n";
    jer << "depth_tex_avail  : " << e.depth_tex_avail << "\n";
    jer << "occlude_avail    : " << e.occlude_avail << "\n";
    jer << "shad_objs_avail  : " << e.shad_objs_avail << "\n";
    jer << "vshader_avail    : " << e.vshader_avail << " (" << p.vshader[0] << "/" << p.vshader[1] << "/"
        << p.vshader[2] << "/" << p.vshader[3] << "/" << p.vshader[4] << "/" << p.fshader_uniforms << ")\n";
    jer << "fshader_avail    : " << e.fshader_avail << " (" << p.fshader_uniforms << ")\n";
    jer << "gshader_avail    : " << e.gshader_avail << "\n";
    jer << "glsl_avail       : " << e.glsl_avail << " (" << p.glsl_version << ")\n";
    jer << "framebuf_avail   : " << e.framebuf_avail << "\n";
    jer << "threaded_avail   : " << e.threaded_avail << "\n";
    jer << "first-gen shaders: " << e.first_gen_shaders << "\n";
    // The first count is the one before init_extensions raises it for GLSL.
    jer << "max tex units    : " << ren.tex_units << " (" << ren.tex_image_units << "/" << ren.tex_coord_sets
        << ")\n";
    jer << "max iso filtering: " << ren.max_aniso << "\n";
    jer << "max texture size : " << e.max_tex_size << "\n";
    jer << "max point size   : " << p.point_size[1] << "\n";
}

// [SECTION] hardware checks
static void check_hardware(const OGL_extensions& e, int version)
{
    // Both conditions must hold for the alert: no multitexturing and a version number of at most
    // 109, which includes the fallback 100. A driver reporting 1.1 gives 110 and passes.
    if (e.multitex_avail || version > 109) return;
    const char* line1 =
        "Your graphics hardware cannot support Skyrova. Skyrova requires a graphics card with 16 MB of VRAM "
        "and multitexturing.";
    if (cmdline.has_option("--force_run")) {
        MACIBM_ALERT(0, line1, "Your system does not meet Skyrova's hardware requirements.",
                     "You have used the force-run command inline option to run Skyrova anyway, but it may crash.",
                     "See the system requirements and support pages on the Skyrova web site.", t_alert);
    } else {
        MACIBM_ALERT(0, line1, "First, try updating your graphics drivers.",
                     "If this does not help, check your graphics card specifications.",
                     "For help, write to Skyrova support by e-mail.", t_exit);
    }
}

// A software renderer draws everything, only slower: it is accepted, and
// the log says so instead of stopping the user with an alert.
static bool is_software_renderer(const char* r)
{
    // Compared whole, because a word like generic could also occur inside a longer name. The
    // markers below are searched for instead, as llvmpipe, for one, is followed by details of its
    // build.
    static const char* const exact[] = {"GENERIC", "Generic", "generic", "Mesa GLX Indirect"};
    for (const char* name : exact)
        if (std::strcmp(r, name) == 0) return true;
    return has_text(r, "llvmpipe") || has_text(r, "softpipe") || has_text(r, "Software Rasterizer") ||
           has_text(r, "swrast");
}

// [SECTION] public
template <auto Slot> static void load_core(const char* name)
{
    using pfn = std::remove_reference_t<decltype(glCore.*Slot)>;
    // Unlike load_proc it neither logs nor flags a miss; init_entry_points checks the slots
    // together afterwards.
    glCore.*Slot = OGL_record_proc<Slot>(reinterpret_cast<pfn>(aglGetProcAddress(name)), name);
}

int OGL_extensions::init_entry_points()
{
    load_core<&OGL_core_procs::glEnable>("glEnable");
    load_core<&OGL_core_procs::glDisable>("glDisable");
    load_core<&OGL_core_procs::glIsEnabled>("glIsEnabled");
    load_core<&OGL_core_procs::glDepthMask>("glDepthMask");
    load_core<&OGL_core_procs::glActiveTextureARB>("glActiveTextureARB");
    load_core<&OGL_core_procs::glGetString>("glGetString");
    load_core<&OGL_core_procs::glGetIntegerv>("glGetIntegerv");
    load_core<&OGL_core_procs::glGetFloatv>("glGetFloatv");
    const bool all = glCore.glEnable && glCore.glDisable && glCore.glIsEnabled && glCore.glDepthMask &&
                     glCore.glActiveTextureARB && glCore.glGetString && glCore.glGetIntegerv && glCore.glGetFloatv;
    if (all) return 0;
    // Empties the table so that no partly filled one is left behind.
    glCore = OGL_core_procs();
    MACIBM_ALERT(0, "Could not load code for framework", "The OpenGL library has no core functions.", "", "",
                 t_exit);
    return -1;
}

void OGL_extensions::init_extensions()
{
    // Needs a current GL context. When the core calls cannot be loaded, it returns with the
    // feature flags and ren as they were.
    if (!glCore.loaded() && init_entry_points() != 0) return;
    ext_probe p;
    // The strings come first: set_flags, the work-arounds and the hardware checks read them from
    // ren.
    ren.gl_vendor = gl_text(GL_VENDOR);
    ren.gl_renderer = gl_text(GL_RENDERER);
    ren.gl_version = gl_text(GL_VERSION);
    ren.gl_extensions = gl_text(GL_EXTENSIONS);
    p.version = OGL_version_number(ren.gl_version);

    set_flags(*this, p.version);
    // Cleared once before the work-arounds, since glsl_workarounds and program_limits only ever
    // set it.
    first_gen_shaders = 0;
    glsl_workarounds(*this);
    // The order from here is fixed: loading may clear flags, dependencies spread that, limits are
    // asked only for what is left, and the switches have the last word before the log.
    load_entry_points(*this);
    apply_dependencies(*this);
    program_limits(*this, p);
    shader_limits(*this, p);
    render_limits(*this, p);
    apply_switches(*this);
    write_log(*this, p);
    // Shaders can reach more image units than the fixed-function count: 4 and 16 make tex_units
    // 16. Placed after apply_switches, so --no_glsl keeps the lower count.
    if (glsl_avail && ren.tex_image_units > ren.tex_units) ren.tex_units = ren.tex_image_units;

    check_hardware(*this, p.version);
    if (is_software_renderer(ren.gl_renderer))
        jer << "OpenGL renderer is a software renderer (" << ren.gl_renderer << "): accepted, drawing will be "
            << "slower.\n";
    // Pushes the report out now, so a crash in later start-up or drawing does not lose it.
    jer.flush();
}
