// TEX_bind: the texture-binding cache and the texture environments.
#include "TEX_bind.h"

#include <GL/glext.h>

#include "OGL_extensions.h"
#include "bk_alert.h"
#include "bk_globals.h"

// [SECTION] GL table
// The compressed uploads go through the entry points that the capability
// check loaded; without them there is nothing to call.
static void compressed_image(GLenum target, GLint level, GLenum format, GLsizei w, GLsizei h, GLint border,
                             GLsizei bytes, const void* data)
{
    if (glExt.glCompressedTexImage2DARB)
        glExt.glCompressedTexImage2DARB(target, level, format, w, h, border, bytes, data);
}

static void compressed_sub_image(GLenum target, GLint level, GLint x, GLint y, GLsizei w, GLsizei h,
                                 GLenum format, GLsizei bytes, const void* data)
{
    if (glExt.glCompressedTexSubImage2DARB)
        glExt.glCompressedTexSubImage2DARB(target, level, x, y, w, h, format, bytes, data);
}

// The unit switch of the capability check's table when it is loaded (the
// one the state cache uses too), else the core call.
static void active_texture(GLenum unit)
{
    if (glCore.glActiveTextureARB) glCore.glActiveTextureARB(unit);
    else glActiveTexture(unit);
}

static TEX_gl_procs real_gl()
{
    // The wrappers look up their entry points at each call, so this table can be built during
    // static initialisation, before the capability check has loaded anything.
    TEX_gl_procs p;
    p.BindTexture = glBindTexture;
    p.ActiveTexture = active_texture;
    p.TexEnvi = glTexEnvi;
    p.TexEnvf = glTexEnvf;
    p.TexEnvfv = glTexEnvfv;
    p.TexParameteri = glTexParameteri;
    p.TexParameterf = glTexParameterf;
    p.TexImage2D = glTexImage2D;
    p.TexSubImage2D = glTexSubImage2D;
    p.CompressedTexImage2D = compressed_image;
    p.CompressedTexSubImage2D = compressed_sub_image;
    p.DeleteTextures = glDeleteTextures;
    p.GetIntegerv = glGetIntegerv;
    p.GetTexLevelParameteriv = glGetTexLevelParameteriv;
    p.PixelStorei = glPixelStorei;
    p.Enable = glEnable;
    p.Disable = glDisable;
    return p;
}

TEX_gl_procs texGL = real_gl();

// Puts back every entry of the table but leaves g_bind alone; what the cache remembers from calls
// made through other entries is dropped only by TEX_reset_bind.
void TEX_gl_restore() { texGL = real_gl(); }

// [SECTION] globals
UTL_stat gKillTex("perf/kill_tex", stat_debug_switch, 0.0f);

// The cache initialisers below spell out one -1 per unit. Raising this without extending them
// would start the extra units at 0, which reads as texture 0 already bound instead of unknown.
const int tex_bind_units = 8;
const int env_bind_only = 24;  // mode: bind, leave the environment alone

// What each unit last got; -1 unknown.
struct tex_bind_cache {
    int o_tex[tex_bind_units] = {-1, -1, -1, -1, -1, -1, -1, -1};  // GL texture name
    int o_mod[tex_bind_units] = {-1, -1, -1, -1, -1, -1, -1, -1};  // environment mode value
};
static tex_bind_cache g_bind;

// [SECTION] combiner recipes
// One argument: source and operand.
struct env_arg {
    GLenum src, op;
};
// When a recipe sets the constant colour.
enum const_when { const_none, const_before, const_after_mode, const_between_modes };

// One row per combiner mode. rgb_n and alpha_n say how many arguments are sent to GL; the NO_ARG
// entries after them are padding and are not sent.
struct env_recipe {
    int        mode;
    const_when when;
    float      constant;       // the constant colour's four components
    GLenum     rgb_fn;
    int        rgb_n;
    env_arg    rgb[3];
    GLenum     alpha_fn;
    int        alpha_n;
    env_arg    alpha[3];
    float      alpha_scale;    // 0: not set
};

#define PREV_C {GL_PREVIOUS, GL_SRC_COLOR}
#define PREV_A {GL_PREVIOUS, GL_SRC_ALPHA}
#define PREV_1A {GL_PREVIOUS, GL_ONE_MINUS_SRC_ALPHA}
#define TEX_C {GL_TEXTURE, GL_SRC_COLOR}
#define TEX_A {GL_TEXTURE, GL_SRC_ALPHA}
#define CONST_C {GL_CONSTANT, GL_SRC_COLOR}
#define CONST_A {GL_CONSTANT, GL_SRC_ALPHA}
#define PRIM_C {GL_PRIMARY_COLOR, GL_SRC_COLOR}
#define NO_ARG {0, 0}

// GL_SUBTRACT takes the second argument from the first, so mode 11 with texture alpha 0.75 and
// previous alpha 0.5 gives 0.25, times the scale 4, or 1.0. GL_INTERPOLATE weights the first
// argument by the third and the second by the remainder: mode 21 with a constant of 0.25 mixes a
// quarter of the texture with three quarters of the previous stage. That row does not set the
// constant itself; it uses what TEX_set_blend_level left on the unit.
static const env_recipe recipes[] = {
    {1, const_none, 0, GL_ADD, 2, {PREV_C, TEX_C, NO_ARG}, GL_REPLACE, 1, {PREV_A, NO_ARG, NO_ARG}, 1},
    {2, const_none, 0, GL_ADD, 2, {PREV_C, TEX_C, NO_ARG}, GL_ADD, 2, {PREV_A, TEX_A, NO_ARG}, 1},
    {10, const_none, 0, GL_MODULATE, 2, {PREV_C, TEX_C, NO_ARG}, GL_REPLACE, 1, {TEX_A, NO_ARG, NO_ARG}, 1},
    {11, const_none, 0, GL_REPLACE, 1, {PREV_C, NO_ARG, NO_ARG}, GL_SUBTRACT, 2, {TEX_A, PREV_A, NO_ARG}, 4},
    {12, const_none, 0, GL_REPLACE, 1, {PREV_C, NO_ARG, NO_ARG}, GL_MODULATE, 2, {PREV_1A, TEX_A, NO_ARG}, 1},
    {13, const_after_mode, 1, GL_MODULATE, 2, {PREV_C, PREV_1A, NO_ARG}, GL_REPLACE, 1, {CONST_A, NO_ARG, NO_ARG}, 1},
    {14, const_none, 0, GL_REPLACE, 1, {PREV_C, NO_ARG, NO_ARG}, GL_REPLACE, 1, {PREV_A, NO_ARG, NO_ARG}, 1},
    {15, const_before, 1, GL_REPLACE, 1, {PREV_C, NO_ARG, NO_ARG}, GL_REPLACE, 1, {CONST_A, NO_ARG, NO_ARG}, 1},
    {16, const_before, 1, GL_MODULATE, 2, {PREV_C, TEX_C, NO_ARG}, GL_REPLACE, 1, {CONST_A, NO_ARG, NO_ARG}, 1},
    {17, const_before, 1, GL_REPLACE, 1, {TEX_A, NO_ARG, NO_ARG}, GL_REPLACE, 1, {CONST_A, NO_ARG, NO_ARG}, 1},
    {18, const_none, 0, GL_INTERPOLATE, 3, {TEX_C, PREV_C, TEX_A}, GL_REPLACE, 1, {PREV_A, NO_ARG, NO_ARG}, 1},
    {19, const_none, 0, GL_INTERPOLATE, 3, {TEX_C, PREV_C, PREV_A}, GL_REPLACE, 1, {PREV_A, NO_ARG, NO_ARG}, 1},
    {20, const_none, 0, GL_MODULATE, 2, {PREV_C, TEX_A, NO_ARG}, GL_REPLACE, 1, {PREV_A, NO_ARG, NO_ARG}, 1},
    {21, const_none, 0, GL_INTERPOLATE, 3, {TEX_C, PREV_C, CONST_C}, GL_INTERPOLATE, 3, {TEX_A, PREV_A, CONST_A}, 1},
    {22, const_none, 0, GL_MODULATE, 2, {PREV_C, PRIM_C, NO_ARG}, GL_REPLACE, 1, {PREV_A, NO_ARG, NO_ARG}, 0},
    {23, const_between_modes, 0, GL_INTERPOLATE, 3, {PRIM_C, CONST_C, TEX_C}, GL_REPLACE, 1, {TEX_A, NO_ARG, NO_ARG}, 1},
};

// A null result means the mode is no recipe number, and set_environment then hands it to GL as a
// plain environment mode.
static const env_recipe* recipe_of(int mode)
{
    for (const env_recipe& r : recipes)
        if (r.mode == mode) return &r;
    return nullptr;
}

// One enum parameter of the environment; mode 23 states its parameters in
// the float form.
static void env_param(bool float_form, GLenum pname, GLenum value)
{
    if (float_form) texGL.TexEnvf(GL_TEXTURE_ENV, pname, GLfloat(value));
    else texGL.TexEnvi(GL_TEXTURE_ENV, pname, GLint(value));
}

static void env_constant(float c)
{
    // All four components get the same value, so a recipe reads the same level through CONST_C and
    // CONST_A.
    const GLfloat colour[4] = {c, c, c, c};
    texGL.TexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, colour);
}

static void apply_recipe(const env_recipe& r)
{
    static const GLenum rgb_src[3] = {GL_SOURCE0_RGB, GL_SOURCE1_RGB, GL_SOURCE2_RGB};
    static const GLenum rgb_op[3] = {GL_OPERAND0_RGB, GL_OPERAND1_RGB, GL_OPERAND2_RGB};
    static const GLenum alpha_src[3] = {GL_SOURCE0_ALPHA, GL_SOURCE1_ALPHA, GL_SOURCE2_ALPHA};
    static const GLenum alpha_op[3] = {GL_OPERAND0_ALPHA, GL_OPERAND1_ALPHA, GL_OPERAND2_ALPHA};
    const bool f = r.mode == 23;
    if (r.when == const_before) env_constant(r.constant);
    // This case states the combine mode twice, here and again just below, with the constant colour
    // between the two.
    if (r.when == const_between_modes) {
        env_param(f, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        env_constant(r.constant);
    }
    env_param(f, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    if (r.when == const_after_mode) env_constant(r.constant);
    env_param(f, GL_COMBINE_RGB, r.rgb_fn);
    for (int i = 0; i < r.rgb_n; ++i) {
        env_param(f, rgb_src[i], r.rgb[i].src);
        env_param(f, rgb_op[i], r.rgb[i].op);
    }
    env_param(f, GL_COMBINE_ALPHA, r.alpha_fn);
    for (int i = 0; i < r.alpha_n; ++i) {
        env_param(f, alpha_src[i], r.alpha[i].src);
        env_param(f, alpha_op[i], r.alpha[i].op);
    }
    // The scale stays with the texture unit until it is set again. Rows with scale 1 therefore
    // send it too, or the 4 from mode 11 would carry over; a row with 0 keeps whatever the unit
    // had.
    if (r.alpha_scale != 0) texGL.TexEnvf(GL_TEXTURE_ENV, GL_ALPHA_SCALE, r.alpha_scale);
}

// [SECTION] binding
static void set_environment(int mode)
{
    const env_recipe* r = glExt.combine_avail ? recipe_of(mode) : nullptr;
    if (r) apply_recipe(*r);
    else texGL.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, mode);
}

// Binds a texture and sets the environment on one unit, sending GL only what differs from g_bind.
// This holds only while binds and mode changes on these units come through here, or TEX_reset_bind
// follows them.
void TEX_bind_ref(int name, int unit, int mode)
{
    if (unit < 0 || unit >= tex_bind_units) {
        MACIBM_ALERT(0, "Bad TEX_bind_ref call!", "texture unit out of range", std::to_string(unit), "", t_exit);
        return;
    }
    // Done before the cache is compared, so 0 and GL_MODULATE count as the same mode and switching
    // between them costs no GL call.
    if (mode == 0) mode = GL_MODULATE;
    // The name is replaced before the comparison as well, so with the switch on, successive binds
    // of different textures to a unit collapse into one.
    if (gKillTex.value != 0 && name != 388) name = 925;
    int& o_tex = g_bind.o_tex[unit];
    int& o_mod = g_bind.o_mod[unit];
    // o_mod never holds env_bind_only, so a call with that mode does not return here even when the
    // texture matches; the separate tests below then skip the bind and the environment.
    if (name == o_tex && mode == o_mod) return;
    // Unit 0 is the resting active unit: calls for it skip the switch, and calls for other units
    // must switch back before returning, or the next unit 0 bind would land on the wrong unit.
    if (unit > 0) texGL.ActiveTexture(GL_TEXTURE0 + unit);
    if (name != o_tex) {
        texGL.BindTexture(GL_TEXTURE_2D, GLuint(name));
        o_tex = name;
    }
    // A bind-only call leaves o_mod as it was, so the cache still names the environment the unit
    // really has and a later call with that mode need not set it again.
    if (mode != env_bind_only && mode != o_mod) {
        o_mod = mode;
        set_environment(mode);
    }
    if (unit > 0) texGL.ActiveTexture(GL_TEXTURE0);
}

void TEX_reset_bind()
{
    // Makes no GL call; with every entry unknown, the next bind on a unit sends its texture again,
    // and its environment too unless the mode is env_bind_only.
    g_bind = tex_bind_cache();
}

void TEX_delete_texture(GLuint name)
{
    texGL.DeleteTextures(1, &name);
    // GL may hand a deleted name out again, and a stale entry would make the new texture look
    // already bound and skip its bind. The environment belongs to the unit, not the texture, so
    // o_mod stays valid.
    for (int& bound : g_bind.o_tex)
        if (bound == int(name)) bound = -1;
}

// Sets the constant colour that mode 21 blends by. It belongs to the unit and is not cached, so it
// survives texture changes, but a recipe that sets its own constant overwrites it and the level
// must then be set again. A unit out of range is ignored without an alert.
void TEX_set_blend_level(int unit, float level)
{
    if (unit < 0 || unit >= ren.tex_units) return;
    if (unit > 0) texGL.ActiveTexture(GL_TEXTURE0 + unit);
    env_constant(level);
    if (unit > 0) texGL.ActiveTexture(GL_TEXTURE0);
}
