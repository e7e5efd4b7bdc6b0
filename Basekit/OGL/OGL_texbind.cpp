// OGL_texbind: the texture-bind door of the drawing calls.
#include "OGL_texbind.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include "OGL_extensions.h"

// [SECTION] default binder
// Binds the ref as the GL texture name on the unit and modulates it with the
// current colour; the unit is put back to 0, which the state cache expects.
static void bind_gl_name(int ref, int unit, int /*env_mode*/)
{
    if (unit != 0 && glCore.glActiveTextureARB) glCore.glActiveTextureARB(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, GLuint(ref));
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    if (unit != 0 && glCore.glActiveTextureARB) glCore.glActiveTextureARB(GL_TEXTURE0);
}

static OGL_tex_binder g_binder = bind_gl_name;

// [SECTION] public
void OGL_bind_tex(int ref, int unit, int env_mode) { g_binder(ref, unit, env_mode); }

void OGL_set_tex_binder(OGL_tex_binder binder) { g_binder = binder ? binder : bind_gl_name; }
