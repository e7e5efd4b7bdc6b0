// OGL_state: the GL state cache and buffer-binding caches.
#include "OGL_state.h"

#include <mutex>

#include "OGL_extensions.h"
#include "UTL_stat.h"
#include "bk_globals.h"

// [SECTION] globals
int num_units = 1;
// The binding counts, per-frame statistics made by the first real bind of
// each kind (null until then).
static UTL_stat* g_vbo_binds = nullptr;      // "num_xdl_bind"
static UTL_stat* g_vbo_ind_binds = nullptr;  // "num_xdl_bind_ind"

// What the cache last told GL; filled from GL on the first call.
struct state_cache {
    bool inited = false;
    int  o_fog = 1;   // last fog argument
    int  o_tex = 0;   // last texture-unit count, capped
    int  o_lit = 3;   // last lighting argument
    int  o_alB = 0;   // blending on
    int  o_alT = 0;   // alpha test on
    int  o_deR = 9;   // last depth-test argument
    int  o_deW = 11;  // last depth-write argument; the shell's set-up turns writes off
    unsigned long last_vbo = 0, last_vbo_ind = 0;  // buffer names last bound
};
static state_cache g_cache;
static std::mutex g_init_lock;

// [SECTION] internal helpers
static void read_initial_state()
{
    std::lock_guard<std::mutex> lock(g_init_lock);
    if (g_cache.inited) return;
    if (!glCore.loaded()) glExt.init_entry_points();
    g_cache.o_fog = glCore.glIsEnabled(GL_FOG) ? fog_true : fog_fals;
    g_cache.o_tex = glCore.glIsEnabled(GL_TEXTURE_2D) ? num_units : 0;
    g_cache.o_lit = glCore.glIsEnabled(GL_LIGHTING) ? lit_true : lit_fals;
    g_cache.o_alB = glCore.glIsEnabled(GL_BLEND) ? 1 : 0;
    g_cache.o_alT = glCore.glIsEnabled(GL_ALPHA_TEST) ? 1 : 0;
    g_cache.o_deR = glCore.glIsEnabled(GL_DEPTH_TEST) ? deR_true : deR_fals;
    g_cache.o_deW = deW_fals;
    g_cache.inited = true;
}

static void set_cap(GLenum cap, bool on)
{
    if (on) glCore.glEnable(cap);
    else glCore.glDisable(cap);
}

// Texture units: unit 0 alone needs no unit switch; beyond it, units are
// switched in rising order and unit 0 is left active (the cache's invariant).
static void set_texture_units(int textures)
{
    set_cap(GL_TEXTURE_2D, textures > 0);
    int n = textures < 0 ? 0 : textures;
    if (n > ren.tex_units) n = ren.tex_units;
    num_units = n;
    const int old = g_cache.o_tex;
    if (n > 1 || old > 1) {
        for (int k = 0; k < 8; ++k)
            if (old <= k && k < n) {
                glCore.glActiveTextureARB(GL_TEXTURE0 + k);
                glCore.glEnable(GL_TEXTURE_2D);
            }
        for (int k = 0; k < 8; ++k)
            if (n <= k && k < old) {
                glCore.glActiveTextureARB(GL_TEXTURE0 + k);
                glCore.glDisable(GL_TEXTURE_2D);
            }
        glCore.glActiveTextureARB(GL_TEXTURE0);
    }
    g_cache.o_tex = n;
}

// [SECTION] state cache
void OGL_setstate(int fog, int textures, int lighting, int alpha, int depth_test, int depth_write)
{
    if (!g_cache.inited) read_initial_state();
    state_cache& c = g_cache;
    if (fog != c.o_fog) set_cap(GL_FOG, fog == fog_true);
    if (textures != c.o_tex) set_texture_units(textures);
    if (lighting != c.o_lit) {
        set_cap(GL_LIGHTING, lighting == lit_true);
        set_cap(GL_LIGHT0, lighting == lit_true);
    }
    const int blend = (alpha == al_blend || alpha == al_both) ? 1 : 0;
    const int test = (alpha == al_test || alpha == al_both) ? 1 : 0;
    if (blend != c.o_alB) set_cap(GL_BLEND, blend);
    if (test != c.o_alT) set_cap(GL_ALPHA_TEST, test);
    if (depth_test != c.o_deR) set_cap(GL_DEPTH_TEST, depth_test == deR_true);
    if (depth_write != c.o_deW) glCore.glDepthMask(depth_write == deW_true ? GL_TRUE : GL_FALSE);
    c.o_fog = fog;
    c.o_lit = lighting;
    c.o_alB = blend;
    c.o_alT = test;
    c.o_deR = depth_test;
    c.o_deW = depth_write;
}

// [SECTION] buffer bindings
void OGL_bind_vbo(const unsigned long& buffer)
{
    if (buffer == g_cache.last_vbo) return;
    static UTL_stat binds("num_xdl_bind", stat_per_frame, 0.0f);
    g_vbo_binds = &binds;
    binds.value += 1;
    glExt.glBindBufferARB(GL_ARRAY_BUFFER_ARB, GLuint(buffer));
    g_cache.last_vbo = buffer;
}

void OGL_bind_vbo_ind(const unsigned long& buffer)
{
    if (buffer == g_cache.last_vbo_ind) return;
    static UTL_stat binds("num_xdl_bind_ind", stat_per_frame, 0.0f);
    g_vbo_ind_binds = &binds;
    binds.value += 1;
    glExt.glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, GLuint(buffer));
    g_cache.last_vbo_ind = buffer;
}

void OGL_state_reset_for_tests()
{
    std::lock_guard<std::mutex> lock(g_init_lock);
    g_cache = state_cache();
    num_units = 1;
    if (g_vbo_binds) g_vbo_binds->value = 0;
    if (g_vbo_ind_binds) g_vbo_ind_binds->value = 0;
}
