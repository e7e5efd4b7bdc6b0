// OGL_texbind: the texture-bind door of the drawing calls.
#include "OGL_texbind.h"

#include "tman.h"

// [SECTION] default binder
// The texture manager's binding: its reference table says which GL texture
// the ref shows (the blank one for a failed load), and its binding cache
// skips binds a unit already has.
static void bind_through_tman(int ref, int unit, int env_mode) { tman.bind_ref(ref, unit, env_mode); }

static OGL_tex_binder g_binder = bind_through_tman;

// [SECTION] public
void OGL_bind_tex(int ref, int unit, int env_mode) { g_binder(ref, unit, env_mode); }

void OGL_set_tex_binder(OGL_tex_binder binder) { g_binder = binder ? binder : bind_through_tman; }
